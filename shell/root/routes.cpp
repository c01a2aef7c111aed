/*
 * Turns a page id and the layout flag into a QML file, first as a path inside the interface module
 * and then as a URL the window can load. pageView answers the two layout-dependent ids by itself
 * and looks the others up in a table; pageUrl builds on its answer and checks that the resource
 * exists.
 */
#include "shell/root/routes.h"

#include <QFile>
#include <QHash>

QString pageView(const QString &page, bool compact)
{
    if (page == QLatin1String("dash"))
        return compact ? QStringLiteral("shell/compact/CompactHome") : QStringLiteral("business/today/TodayPage");
    if (page == QLatin1String("more"))
        return compact ? QStringLiteral("shell/compact/MenuPage") : QString();
    static const QHash<QString, QString> views = {
        {QStringLiteral("students"), QStringLiteral("records/students/StudentsPage")},
        {QStringLiteral("schedule"), QStringLiteral("records/schedule/SchedulePage")},
        {QStringLiteral("calendar"), QStringLiteral("records/calendar/CalendarPage")},
        {QStringLiteral("journal"), QStringLiteral("records/journal/JournalPage")},
        {QStringLiteral("reports"), QStringLiteral("business/reports/ReportsPage")},
        {QStringLiteral("groups"), QStringLiteral("records/groups/GroupsPage")},
        {QStringLiteral("rooms"), QStringLiteral("records/rooms/RoomsPage")},
        {QStringLiteral("leads"), QStringLiteral("business/leads/LeadsPage")},
        {QStringLiteral("finance"), QStringLiteral("business/finance/FinancePage")},
        {QStringLiteral("teachers"), QStringLiteral("business/teachers/TeachersPage")},
        {QStringLiteral("settings"), QStringLiteral("business/settings/SettingsPage")},
    };
    // QHash::value gives an empty string for an id outside the table, which pageUrl passes on as
    // an empty URL.
    return views.value(page);
}

QString pageUrl(const QString &page, bool compact)
{
    const QString view = pageView(page, compact);
    if (view.isEmpty())
        return {};
    // A page whose view has not been built yet shows a placeholder with its name.
    const QString path = QStringLiteral(":/Kavri/") + view + QStringLiteral(".qml");
    // QFile wants the ":/" form and the URL the "qrc:/" form, so "students" is checked as
    // :/Kavri/records/students/StudentsPage.qml and returned with "qrc" in front.
    if (!QFile::exists(path))
        return QStringLiteral("qrc:/Kavri/shell/root/PlaceholderPage.qml");
    return QStringLiteral("qrc") + path;
}
