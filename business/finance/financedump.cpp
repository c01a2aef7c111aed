// The Finance page as data (page id `finance`), for `--month` or the current UTC month.

#include "business/finance/finance.h"
#include "business/finance/financetexts.h"
#include "shell/kit/commontexts.h"

namespace finance {

// Builds its sections from the same totals, cards and rows functions as the page. No LessonIncome
// is passed, so the lesson income is counted afresh and the one kept for the page stays untouched.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    const QString month = options.monthOrCurrent();
    json::Array cardRows;
    for (const Card &c : cards(totals(doc, month)))
        cardRows.push_back(pagedump::row({c.value, c.label}, {{QStringLiteral("tone"), json::Value(c.tone)}}));
    json::Array rows;
    // The qualified name is needed because the local array `rows` hides the function.
    for (const Row &r : finance::rows(doc, month))
        rows.push_back(pagedump::row({r.title, r.sub, r.amount, CommonTexts::get().remove},
                                     {{QStringLiteral("id"), json::Value(r.id)},
                                      {QStringLiteral("income"), json::Value(r.income)}}));
    // Read before the array is moved into the list section below; afterwards its size could no
    // longer decide whether the "no transactions" text is shown.
    const bool empty = rows.empty();
    const QStringList kinds{texts.income, texts.expense};
    // The cards and list sections take their entries by move, as neither array is used again.
    return pagedump::page(QStringLiteral("finance"), {
        pagedump::section(QStringLiteral("head"), {heading()}),
        pagedump::section(QStringLiteral("month"), {texts.prevMonth, month, texts.nextMonth}),
        pagedump::section(QStringLiteral("cards"), {}, std::move(cardRows), true),
        // The form as it opens: an income of the first category.
        pagedump::section(QStringLiteral("add-row"),
                          {kinds.first(), categories(QStringLiteral("income")).first(), texts.amountHint,
                           texts.commentHint, CommonTexts::get().add}),
        pagedump::section(QStringLiteral("list"), empty ? QStringList{noRows()} : QStringList{}, std::move(rows), true),
    });
}

} // namespace finance
