/*
 * Turns the account document into what the Today view binds to. A document change reaches
 * rederive() through onDocumentChanged(), which also hands it to followDay(); one today::View then
 * refills the date line, the counters and the row model together.
 */
#include "business/today/todaypagemodel.h"

#include "business/today/reminders.h"
#include "service/time.h"

#include <QVariantMap>

namespace {

using today::Row;

const RoleTable<Row> kRowRoles{&Row::id, {
    {"kind", [](const Row &r) { return r.kind; }},
    {"title", [](const Row &r) { return r.title; }},
    {"sub", [](const Row &r) { return r.sub; }},
    {"tag", [](const Row &r) { return r.tag; }},
    {"tone", [](const Row &r) { return r.tone; }},
}};

} // namespace

TodayPageModel::TodayPageModel(QObject *parent)
    : PageModel(parent), m_rows(new RowsModel(kRowRoles.names(), this))
{
}

void TodayPageModel::rederive()
{
    const today::View v = today::derive(document(), dates::now());
    m_dateLine = v.dateLine;
    QVariantList counters;
    for (const today::Counter &c : v.counters)
        counters << QVariantMap{{QStringLiteral("label"), c.label}, {QStringLiteral("value"), c.value},
                                {QStringLiteral("tone"), c.tone}};
    m_counters = counters;
    m_rows->setRows(kRowRoles.rows(today::rows(v)));
    // Emitted last, so a binding that rereads on this signal finds a date line and counters from
    // the same derivation.
    emit viewChanged();
}

void TodayPageModel::testNotification()
{
    if (!app())
        return;
    reminders::sendTest(app()->platform().notifier, app()->hostCommands(), app()->platform().dialogs);
}
