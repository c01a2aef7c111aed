#pragma once
// The page ids and what the root shows for each, in the desktop and the compact layout.

#include <QString>
#include <QStringList>

// Every page id the root can show.
inline const QStringList &pageIds()
{
    static const QStringList ids = {
        QStringLiteral("dash"), QStringLiteral("students"), QStringLiteral("schedule"),
        QStringLiteral("calendar"), QStringLiteral("journal"), QStringLiteral("reports"),
        QStringLiteral("groups"), QStringLiteral("rooms"), QStringLiteral("leads"),
        QStringLiteral("finance"), QStringLiteral("teachers"), QStringLiteral("settings"),
        QStringLiteral("more")};
    return ids;
}

inline bool isPageId(const QString &id)
{
    return pageIds().contains(id);
}

// The view file for a page id (its path in the interface module, without ".qml"), or
// empty for nothing. `dash` is the Today page on the desktop and the compact home in the
// compact layout; `more` is the compact menu and nothing on the desktop.
QString pageView(const QString &page, bool compact);
// The resource URL the window loads for the page; empty for nothing.
QString pageUrl(const QString &page, bool compact);
