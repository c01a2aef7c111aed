#pragma once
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
