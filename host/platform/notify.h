#pragma once
// The notification permission check and the send operation every desktop notification
// passes through.

#include <QString>

#include <functional>

class Notifier;
class HostCommands;

namespace notify {

using Answer = std::function<void(bool allowed)>;
using Failure = std::function<void(const QString &error)>;

// "granted"/"denied" give the provisional answer; "default" asks the host's
// "plugin:notification|is_permission_granted". When that is not allowed, the platform is
// asked to request permission (also when already "denied"), and the request's outcome is
// the answer. A failure goes to `failed` instead of `answered`.
void checkPermission(Notifier *notifier, const HostCommands *host, Answer answered, Failure failed = {});

// Shows one notification when allowed; never fails towards its caller. Failures are
// written as "push fail" to the diagnostic log.
void send(Notifier *notifier, const HostCommands *host, const QString &title, const QString &body);

} // namespace notify
