// The permission check and the send operation every notification passes through.

#include "host/platform/notify.h"
#include "host/hostcommands.h"
#include "host/platform/log.h"
#include "host/platform/notifier.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {
QStringList g_log;
void capture(const QString &line) { g_log << line; }
} // namespace

TEST(PermissionCheck, StatesRequestsAndHostAnswer)
{
    struct Case {
        const char *state;
        const char *afterRequest;
        bool withHost;
        int requests;
        const char *outcome;   // "yes", "no" or "fail"
    };
    const Case cases[] = {
        {"granted", "", true, 0, "yes"},
        {"denied", "", true, 1, "no"},           // asked again even when already denied
        {"denied", "granted", true, 1, "yes"},
        {"default", "granted", true, 1, "yes"},  // the host says no for "default": request
        {"default", "denied", true, 1, "no"},
        {"default", "", false, 0, "fail"},       // no host command: failure, no request
    };
    for (const Case &c : cases) {
        FakeNotifier n;
        n.state = c.state;
        n.afterRequest = c.afterRequest;
        HostCommands host(nullptr, &n);
        QString outcome;
        notify::checkPermission(&n, c.withHost ? &host : nullptr,
                                [&](bool allowed) { outcome = allowed ? "yes" : "no"; },
                                [&](const QString &) { outcome = "fail"; });
        EXPECT_EQ(outcome, c.outcome) << c.state << "→" << c.afterRequest;
        EXPECT_EQ(n.requests, c.requests) << c.state;
    }
}

TEST(SendNotification, ShowsWhenAllowedAndLogsFailures)
{
    g_log.clear();
    diaglog::setSink(&capture);
    FakeNotifier n;
    n.state = "granted";
    HostCommands host(nullptr, &n);
    notify::send(&n, &host, "🔔 Тест Kavri CRM", "Уведомления работают!");
    EXPECT_EQ(n.shown, QStringList{"🔔 Тест Kavri CRM|Уведомления работают!"});

    n.state = "denied";
    notify::send(&n, &host, "t", "b");
    EXPECT_EQ(n.shown.size(), 1) << "refused: nothing shown";
    EXPECT_TRUE(g_log.filter("push fail").isEmpty()) << "and nothing logged";

    n.state = "granted";
    n.failShow = true;
    notify::send(&n, &host, "t", "b");
    notify::send(&n, nullptr, "t", "b");   // granted needs no host command; the show still fails
    n.state = "default";
    notify::send(&n, nullptr, "t", "b");
    EXPECT_EQ(g_log.filter("push fail").size(), 3);
    diaglog::setSink(nullptr);
}
