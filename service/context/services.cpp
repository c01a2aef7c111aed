/*
 * Hands a URL to the platform's desktop service, when there is one.
 */
#include "service/context/services.h"

#include "host/platform/desktop.h"

void Services::openUrl(const QUrl &url) const
{
    if (m_deps.platform.desktop)
        m_deps.platform.desktop->openUrl(url);
}
