/*
 * Presents the derived Today view to QML as a date line, counters and one flat list. rederive()
 * computes everything afresh from the current document and clock, flattens it with rowsOf() and
 * replaces all three parts, so nothing is carried over from the previous pass.
 */
#include "business/today/todaypagemodel.h"

#include "business/today/reminders.h"
#include "service/time.h"

#include <QVariantMap>

namespace {

// One row of the page's list; headings and the empty line use ids below 0, which no
// record has.
struct Row {
    qint64 id = 0;
    QString kind;
    QString title;
    QString sub;
    QString tag;
    QString tone;   // the tag's kind: "", "ok", "bad"
};

const RoleTable<Row> kRowRoles{&Row::id, {
    {"kind", [](const Row &r) { return r.kind; }},
    {"title", [](const Row &r) { return r.title; }},
    {"sub", [](const Row &r) { return r.sub; }},
    {"tag", [](const Row &r) { return r.tag; }},
    {"tone", [](const Row &r) { return r.tone; }},
}};

// Lays the sections out in page order. Each heading and the empty line has its own fixed negative
// id, so a heading keeps the same id whether or not the sections before it are present.
std::vector<Row> rowsOf(const today::View &v)
{
    std::vector<Row> rows;
    rows.push_back({-1, QStringLiteral("heading"), today::scheduleHeading(), {}, {}, {}});
    // The schedule heading is shown even on a free day, with this line below it; the two student
    // sections disappear together with their headings.
    if (v.lessons.empty())
        rows.push_back({-2, QStringLiteral("empty"), today::noLessons(), {}, {}, {}});
    for (const today::LessonRow &l : v.lessons)
        rows.push_back({l.id, QStringLiteral("lesson"), l.title, l.sub, l.tag, l.done ? QStringLiteral("ok") : QString()});
    if (!v.debtors.empty())
        rows.push_back({-3, QStringLiteral("heading"), today::debtorsHeading(), {}, {}, {}});
    for (const today::StudentRow &s : v.debtors)
        rows.push_back({s.id, QStringLiteral("debtor"), s.name, {}, s.tag, QStringLiteral("bad")});
    if (!v.expiring.empty())
        rows.push_back({-4, QStringLiteral("heading"), today::expiringHeading(), {}, {}, {}});
    for (const today::StudentRow &s : v.expiring)
        rows.push_back({s.id, QStringLiteral("expiring"), s.name, {}, s.tag, {}});
    return rows;
}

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
    m_rows->setRows(kRowRoles.rows(rowsOf(v)));
    // Sent once both fields are set, since dateLine and counters share this signal. The rows
    // property needs none: its pointer stays the same and only the model's contents change.
    emit viewChanged();
}

void TodayPageModel::testNotification()
{
    // The notifier, host commands and dialogs all come from the app object, so without one the
    // button does nothing.
    if (!app())
        return;
    reminders::sendTest(app()->platform().notifier, app()->hostCommands(), app()->platform().dialogs);
}
