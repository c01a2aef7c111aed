/*
 * Holds the Finance page's month and form, and derives the cards and rows from the current
 * document. A new document or another month leads to rederive, which replaces both and then emits
 * viewChanged. Form edits emit formChanged alone and derive nothing. Adding and removing go
 * through update, so the setters never touch the document.
 */
#include "business/finance/financepagemodel.h"

#include "service/time.h"

#include <QDate>
#include <QVariantMap>

using finance::Row;

namespace {

const RoleTable<Row> kRowRoles{&Row::id, {
    {"transactionId", [](const Row &r) { return r.id; }},
    {"title", [](const Row &r) { return r.title; }},
    {"sub", [](const Row &r) { return r.sub; }},
    {"amount", [](const Row &r) { return r.amount; }},
    {"income", [](const Row &r) { return r.income; }},
}};

} // namespace

FinancePageModel::FinancePageModel(QObject *parent)
    : PageModel(parent),
      m_month(dates::currentMonth()),
      m_rows(new LazyRowsModel(kRowRoles.names(), this))
{
}

void FinancePageModel::rederive()
{
    const AccountDocument &doc = document();
    QVariantList cards;
    // The kept LessonIncome saves recounting the lessons when just a transaction has changed.
    for (const finance::Card &c : finance::cards(finance::totals(doc, m_month, &finance::LessonIncome::kept())))
        cards << QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label},
                             {QStringLiteral("tone"), c.tone}};
    m_cards = cards;
    m_rows->setSource(std::make_shared<TableSource<finance::Row, VectorRows<finance::Row>>>(
        kRowRoles, VectorRows<finance::Row>(finance::rows(doc, m_month))));
    // Emitted last, so that QML re-reading `cards` and `empty` finds both already replaced.
    emit viewChanged();
}

void FinancePageModel::setMonth(const QString &month)
{
    if (month == m_month)
        return;
    m_month = month;
    emit monthChanged();
    rederive();
}

// Counts from the first of the month, a day every month has, so no date is clamped: "2024-01"
// shifted by -1 becomes "2023-12".
void FinancePageModel::shiftMonth(int months)
{
    QDate first = QDate::fromString(m_month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid())
        first = QDate::fromString(dates::currentMonth() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    setMonth(first.addMonths(months).toString(QStringLiteral("yyyy-MM")));
}

void FinancePageModel::setKind(const QString &kind)
{
    if (kind == m_form.kind || finance::categories(kind).isEmpty())
        return;
    m_form.kind = kind;
    // The old category may not exist under the new kind, and setCategory accepts only those of the
    // current one.
    m_form.category = finance::categories(kind).value(0);
    emit formChanged();
}

void FinancePageModel::setCategory(const QString &category)
{
    if (category == m_form.category || !categories().contains(category))
        return;
    m_form.category = category;
    emit formChanged();
}

void FinancePageModel::setAmount(const QString &amount)
{
    if (amount == m_amount)
        return;
    m_amount = amount;
    emit formChanged();
}

void FinancePageModel::setNote(const QString &note)
{
    if (note == m_form.note)
        return;
    m_form.note = note;
    emit formChanged();
}

void FinancePageModel::add()
{
    const std::optional<double> amount = finance::parseAmount(m_amount);
    if (!amount || !canUpdate())
        return;
    // The parsed amount goes into a copy; the form itself keeps the amount as typed text in
    // m_amount.
    finance::NewTransaction t = m_form;
    t.amount = *amount;
    const std::optional<AccountDocument> next = finance::addTransaction(document(), t, dates::today());
    if (!next)
        return;
    // Clearing waits for the callback, so what was typed is still there if the save does not go
    // through.
    update(*next, [this] {
        m_amount.clear();
        m_form.note.clear();
        emit formChanged();
    });
}

void FinancePageModel::remove(qint64 id)
{
    if (canUpdate())
        update(finance::deleteTransaction(document(), id));
}
