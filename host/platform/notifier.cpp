/*
 * Tells whether desktop notifications can be shown and sends one. On Linux both go over the D-Bus
 * session bus: the permission is worked out afresh on each query from whether a notification
 * service is running or can be started, and no answer is kept between calls.
 */
#include "host/platform/notifier.h"

#include "host/platform/log.h"

#include <QtGlobal>
#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace {
#if defined(Q_OS_LINUX)
const auto kService = QStringLiteral("org.freedesktop.Notifications");
const auto kPath = QStringLiteral("/org/freedesktop/Notifications");

bool notificationServiceAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Activatable services count too: the daemon may start on first use.
    const auto registered = bus.interface()->isServiceRegistered(kService);
    if (registered.isValid() && registered.value())
        return true;
    // The first argument of the reply is the list of names. An empty reply is ruled out first,
    // because constFirst() needs an element.
    const auto activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return !activatable.arguments().isEmpty()
           && activatable.arguments().constFirst().toStringList().contains(kService);
}
#endif
} // namespace

QString SystemNotifier::permission() const
{
#if defined(Q_OS_LINUX)
    return notificationServiceAvailable() ? QStringLiteral("granted") : QStringLiteral("denied");
#else
    return QStringLiteral("granted");
#endif
}

// Answers before it returns and without a prompt, so the callback must be set.
void SystemNotifier::requestPermission(Answered answered)
{
    answered(permission());
}

bool SystemNotifier::show(const QString &title, const QString &body)
{
#if defined(Q_OS_LINUX)
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The casts fix the D-Bus types that Notify expects. Id 0 replaces no earlier notification,
    // and -1 leaves the expiry to the service.
    call << QStringLiteral("Kavri CRM") << quint32(0) << QStringLiteral("kavri-crm") << title << body
         << QStringList() << QVariantMap() << qint32(-1);
    // Fire and forget: the answer only carries an id we do not use.
    return QDBusConnection::sessionBus().send(call);
#else
    Q_UNUSED(title);
    Q_UNUSED(body);
    return false;
#endif
}
