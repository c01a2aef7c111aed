/*
 * Hands a URL to the platform's desktop object if there is one; otherwise the call does nothing.
 */
#include "shell/root/appcontext.h"

#include "host/platform/desktop.h"

void AppContext::openUrl(const QUrl &url) const
{
    if (m_deps.platform.desktop)
        m_deps.platform.desktop->openUrl(url);
}
