#pragma once
// Where the account service is: `--service URL` on the command line, else the
// environment variable KAVRI_SERVICE_URL, else the settings key `service_url`. Nothing
// set means the program runs its own service on 127.0.0.1.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace service {

inline constexpr auto kServiceUrlEnv = "KAVRI_SERVICE_URL";
inline constexpr auto kServiceUrlKey = "service_url";

struct ServiceUrl {
    QUrl url;          // empty when none is configured (and on error)
    QString source;    // "--service", "KAVRI_SERVICE_URL", "service_url"; empty when none
    QString error;     // set when a configured address is refused

    bool configured() const { return !url.isEmpty(); }
};

using Lookup = std::function<std::optional<QString>(const QString &name)>;

// `args` are the program's arguments (argv[0] included or not); `env` and `settings`
// look a name up. The first source that gives a non-empty value decides.
ServiceUrl resolveServiceUrl(const QStringList &args, const Lookup &env, const Lookup &settings);

// Accepts https://host[:port][/prefix], and http:// only for a loopback host
// (127.0.0.0/8, ::1, localhost): a token must not cross a network in the clear.
ServiceUrl checkServiceUrl(const QString &text);

bool isLoopbackHost(const QString &host);

} // namespace service
