// Where the service address comes from, and which addresses are refused.

#include "service/client/serviceurl.h"

#include <gtest/gtest.h>

#include <map>

using namespace service;

namespace {

// Runs a table of cases through resolveServiceUrl and compares the address, the name of its source
// and whether an error is set. A row gives the command-line arguments and two maps, one for the
// environment and one for the settings; from() turns a map into the lookup the resolver calls, so
// no real variable or settings store is needed. The rows cover precedence between the three
// places, normalisation of the address and refusal. A refused row expects an empty url but still
// names its source.
struct UrlCase {
    const char *name;
    QStringList args;
    std::map<QString, QString> env;
    std::map<QString, QString> settings;
    QString url;      // expected; empty when none or refused
    // The flag itself or the key that supplied the address. It is set for refused rows too and is
    // empty only in the row where nothing was given.
    QString source;
    bool error;
};

// The map is captured by value, so the lookup outlives the argument. A missing key gives nullopt,
// while a blank value is passed on as it is, which the row with two spaces relies on.
Lookup from(const std::map<QString, QString> &m)
{
    return [m](const QString &k) -> std::optional<QString> {
        auto it = m.find(k);
        if (it == m.end())
            return std::nullopt;
        return it->second;
    };
}

class ResolveServiceUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ResolveServiceUrl, Table)
{
    const UrlCase &k = GetParam();
    const ServiceUrl r = resolveServiceUrl(k.args, from(k.env), from(k.settings));
    // Compared as text, so normalisation counts: "/crm/" has to come out as "/crm" and LocalHost
    // in lower case.
    EXPECT_EQ(r.url.toString(), k.url);
    EXPECT_EQ(r.source, k.source);
    // Only the presence of an error is compared; its wording is printed on a mismatch.
    EXPECT_EQ(!r.error.isEmpty(), k.error) << r.error.toStdString();
    // A refused address must not look usable to a caller that asks configured() alone.
    if (k.error) {
        EXPECT_FALSE(r.configured());
    }
}

const QString E = QStringLiteral("KAVRI_SERVICE_URL");
const QString S = QStringLiteral("service_url");

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveServiceUrl,
    ::testing::Values(
        UrlCase{"nothing_set", {"kavri-crm"}, {}, {}, "", "", false},
        UrlCase{"flag", {"kavri-crm", "--service", "https://crm.example.org"}, {}, {},
                "https://crm.example.org", "--service", false},
        UrlCase{"flag_equals", {"--service=https://crm.example.org/"}, {}, {},
                "https://crm.example.org", "--service", false},
        UrlCase{"flag_beats_env_and_settings", {"--service", "https://a.example"},
                {{E, "https://b.example"}}, {{S, "https://c.example"}}, "https://a.example",
                "--service", false},
        UrlCase{"env_beats_settings", {}, {{E, "https://b.example:8443"}},
                {{S, "https://c.example"}}, "https://b.example:8443", E, false},
        UrlCase{"settings", {}, {}, {{S, "https://c.example/crm/"}}, "https://c.example/crm", S,
                false},
        UrlCase{"empty_env_falls_through", {}, {{E, "  "}}, {{S, "https://c.example"}},
                "https://c.example", S, false},
        UrlCase{"flag_without_value", {"--service"}, {}, {}, "", "--service", true},
        UrlCase{"http_remote_refused", {}, {{E, "http://crm.example.org"}}, {}, "", E, true},
        UrlCase{"http_private_lan_refused", {}, {{E, "http://192.168.1.5:8080"}}, {}, "", E,
                true},
        UrlCase{"http_127_0_0_1", {"--service", "http://127.0.0.1:8080"}, {}, {},
                "http://127.0.0.1:8080", "--service", false},
        UrlCase{"http_127_x", {"--service", "http://127.9.8.7"}, {}, {}, "http://127.9.8.7",
                "--service", false},
        UrlCase{"http_ipv6_loopback", {"--service", "http://[::1]:9000"}, {}, {},
                "http://[::1]:9000", "--service", false},
        UrlCase{"http_localhost", {"--service", "http://LocalHost:9000"}, {}, {},
                "http://localhost:9000", "--service", false},
        UrlCase{"http_localhost_lookalike", {"--service", "http://localhost.evil.example"}, {},
                {}, "", "--service", true},
        UrlCase{"ftp_refused", {"--service", "ftp://crm.example.org"}, {}, {}, "", "--service",
                true},
        UrlCase{"no_scheme_refused", {"--service", "crm.example.org"}, {}, {}, "", "--service",
                true},
        UrlCase{"user_info_refused", {"--service", "https://u:p@crm.example.org"}, {}, {}, "",
                "--service", true},
        UrlCase{"query_refused", {"--service", "https://crm.example.org/?a=1"}, {}, {}, "",
                "--service", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
