/*
 * Turns the current document and a chosen month into the figures, cards and student rows that QML
 * shows. A document change and a month change both go through rederive, which replaces the view,
 * the cards and the row source together before viewChanged goes out. download writes out the view
 * already held, so the file covers the month on the page.
 */
#include "business/reports/reportspagemodel.h"

#include "shell/kit/saveflow.h"
#include "service/time.h"

#include <QVariantMap>

using reports::StudentRow;

namespace {

const RoleTable<StudentRow> kRowRoles{&StudentRow::id, {
    {"studentId", [](const StudentRow &r) { return r.id; }},
    {"name", [](const StudentRow &r) { return r.name; }},
    {"sub", [](const StudentRow &r) { return reports::rowSub(r); }},
    {"paid", [](const StudentRow &r) { return reports::rowPaid(r); }},
    {"balance", [](const StudentRow &r) { return reports::rowBalance(r); }},
    {"balanceLow", [](const StudentRow &r) { return reports::rowBalanceLow(r); }},
}};

} // namespace

ReportsPageModel::ReportsPageModel(QObject *parent)
    : PageModel(parent), m_rows(new LazyRowsModel(kRowRoles.names(), this))
{
    // Only the month is filled in here. The first onDocumentChanged passes it on to rederive,
    // which brings the figures and rows.
    m_view.month = dates::currentMonth();
}

void ReportsPageModel::rederive(const QString &month)
{
    m_view = reports::KeptView::kept().of(document(), month);
    QVariantList cards;
    for (const reports::Card &c : reports::cards(m_view.figures))
        cards << QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label}};
    m_cards = cards;
    // The model object stays the same, as the constant rows property promises; only its source is
    // swapped.
    m_rows->setSource(std::make_shared<TableSource<reports::StudentRow, VectorRows<reports::StudentRow>>>(
        kRowRoles, VectorRows<reports::StudentRow>(m_view.rows)));
    emit viewChanged();
}

void ReportsPageModel::setMonth(const QString &month)
{
    if (month == m_view.month)
        return;
    // m_view has to be replaced before monthChanged, because handlers of the signal read month()
    // from it.
    rederive(month);
    emit monthChanged();
}

void ReportsPageModel::download()
{
    if (!app())
        return;
    saveflow::save(app()->platform().dialogs, app()->platform().desktop, reports::fileName(m_view.month),
                   QStringLiteral("CSV"), reports::reportCsv(m_view));
}
