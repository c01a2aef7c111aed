/*
 * Decides which service address the program uses and refuses one that is malformed or would send
 * traffic unencrypted to another machine. resolveServiceUrl picks a single raw text by source
 * order and passes it to checkServiceUrl, which returns either a normalised URL or an error text.
 * A refused address ends the search: the error is returned with its source, and lower-ranked
 * sources are not tried.
 */
#include "service/client/serviceurl.h"

#include <QHostAddress>

namespace service {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress addr;
    // Only literal addresses parse here and no name lookup is made, so a name other than localhost
    // is not loopback even if it would resolve to 127.0.0.1.
    if (!addr.setAddress(host))
        return false;
    return addr.isLoopback();
}

ServiceUrl checkServiceUrl(const QString &text)
{
    ServiceUrl r;
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    // Text without a scheme, such as "example.com", can parse as a bare path, so an empty host is
    // refused as well.
    if (!url.isValid() || url.host().isEmpty()) {
        r.error = QStringLiteral("service address \"%1\" is not a valid URL").arg(trimmed);
        return r;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host())) {
            r.error = QStringLiteral("service address \"%1\" uses plain http; only https is "
                                     "accepted except for a loopback host (127.0.0.1, ::1, "
                                     "localhost)")
                          .arg(trimmed);
            return r;
        }
    } else if (scheme != QLatin1String("https")) {
        r.error = QStringLiteral("service address \"%1\" must start with https://").arg(trimmed);
        return r;
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        r.error = QStringLiteral("service address \"%1\" must be scheme, host, port and "
                                 "path only")
                      .arg(url.toString(QUrl::RemoveUserInfo));
        return r;
    }
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    r.url = url;
    return r;
}

ServiceUrl resolveServiceUrl(const QStringList &args, const Lookup &env, const Lookup &settings)
{
    std::optional<QString> value;
    QString source;
    const QString flag = QStringLiteral("--service");
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == flag) {
            // A trailing flag fails at once, even when an earlier argument already gave an
            // address.
            if (i + 1 >= args.size()) {
                ServiceUrl r;
                r.source = flag;
                r.error = QStringLiteral("--service needs an address");
                return r;
            }
            value = args.at(i + 1);
            source = flag;
            // Steps over the address so that it is not read as a flag. The loop keeps going, so
            // the last occurrence wins.
            ++i;
        } else if (a.startsWith(flag + u'=')) {
            value = a.mid(flag.size() + 1);
            source = flag;
        }
    }
    // Blank text counts as not set: `--service=` falls through to the environment. An empty lookup
    // function is treated as finding nothing.
    if (!value || value->trimmed().isEmpty()) {
        value = env ? env(QLatin1String(kServiceUrlEnv)) : std::nullopt;
        source = QLatin1String(kServiceUrlEnv);
    }
    if (!value || value->trimmed().isEmpty()) {
        value = settings ? settings(QLatin1String(kServiceUrlKey)) : std::nullopt;
        source = QLatin1String(kServiceUrlKey);
    }
    if (!value || value->trimmed().isEmpty())
        return {};
    ServiceUrl r = checkServiceUrl(*value);
    r.source = source;
    return r;
}

} // namespace service
