/*
 * Tells the layout whether the platform is a phone or tablet and whether the system looks dark,
 * each of which an environment variable can force.
 */
#include "host/platform/device.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSysInfo>

namespace device {

bool isPhoneOrTabletIdentity(const QString &identity)
{
    for (const char *word : {"android", "iphone", "ipad", "mobile"}) {
        if (identity.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString platformIdentity()
{
    const QByteArray forced = qgetenv("KAVRI_DEVICE_IDENTITY");
    // A variable set to an empty string counts as not set.
    if (!forced.isEmpty())
        return QString::fromUtf8(forced);
    return QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::prettyProductName();
}

bool systemPrefersDark()
{
    const QByteArray forced = qgetenv("KAVRI_SYSTEM_DARK");
    // Only "1" forces dark; another non-empty value, such as "0" or "true", forces light.
    if (!forced.isEmpty())
        return forced == "1";
    if (!qGuiApp)
        return false;
    // Qt 6.4 has no colour-scheme hint: a dark theme paints light text on a dark window.
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::WindowText).lightness() > p.color(QPalette::Window).lightness();
}

} // namespace device
