/*
 * Decides whether a notification may be shown, then shows it. send() hands two callbacks to
 * checkPermission(), which takes the answer from the notifier's own state or, when that is
 * undecided, from a host command. Both routes end in finish(), and only an allowed answer reaches
 * show().
 */
#include "host/platform/notify.h"

#include "host/hostcommands.h"
#include "host/platform/log.h"
#include "host/platform/notifier.h"

namespace notify {

namespace {
// A provisional yes is final. A no leads to one platform request, whose outcome counts as allowed
// only when it is exactly "granted"; "default" is a refusal.
void finish(Notifier *notifier, bool provisional, const Answer &answered)
{
    if (provisional) {
        answered(true);
        return;
    }
    notifier->requestPermission([answered](const QString &state) { answered(state == QLatin1String("granted")); });
}
} // namespace

void checkPermission(Notifier *notifier, const HostCommands *host, Answer answered, Failure failed)
{
    // Wraps the optional callback: calling an empty std::function would throw, so without `failed`
    // the error is dropped.
    auto fail = [failed](const QString &error) {
        if (failed)
            failed(error);
    };
    if (!notifier)
        return fail(QStringLiteral("notifications unavailable"));
    const QString state = notifier->permission();
    if (state == QLatin1String("granted") || state == QLatin1String("denied"))
        return finish(notifier, state == QLatin1String("granted"), answered);
    if (!host)
        return fail(QStringLiteral("command plugin:notification|is_permission_granted not found"));
    // The reply handler holds the raw notifier pointer, so the notifier must still exist when the
    // command answers.
    host->invoke(QStringLiteral("plugin:notification|is_permission_granted"), {},
                 [notifier, answered, fail](const HostCommands::Result &r) {
                     if (!r.ok)
                         return fail(r.error);
                     finish(notifier, r.value.toBool(), answered);
                 });
}

void send(Notifier *notifier, const HostCommands *host, const QString &title, const QString &body)
{
    checkPermission(
        notifier, host,
        [notifier, title, body](bool allowed) {
            if (!allowed)
                return;
            if (!notifier->show(title, body))
                qCWarning(lcNotify) << "push fail" << "the notification could not be shown";
        },
        [](const QString &error) { qCWarning(lcNotify) << "push fail" << error; });
}

} // namespace notify
