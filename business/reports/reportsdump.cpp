// The Reports page as data (page id `reports`), for `--month` or the current UTC month.

#include "business/reports/reports.h"
#include "shell/kit/commontexts.h"

namespace reports {

json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    const View v = derive(doc, options.monthOrCurrent());
    json::Array cardRows;
    for (const Card &c : cards(v.figures))
        cardRows.push_back(pagedump::row({c.value, c.label}));
    json::Array rows;
    for (const StudentRow &r : v.rows)
        rows.push_back(pagedump::row({r.name, rowSub(r), rowPaid(r), rowBalance(r)},
                                     {{QStringLiteral("id"), json::Value(r.id)},
                                      {QStringLiteral("balanceLow"), json::Value(rowBalanceLow(r))}}));
    const bool empty = rows.empty();
    return pagedump::page(QStringLiteral("reports"), {
        pagedump::section(QStringLiteral("head"), {heading()}),
        // The month field shows its placeholder when the month is empty (all time).
        pagedump::section(QStringLiteral("add-row"),
                          {v.month.isEmpty() ? CommonTexts::get().monthHint : v.month, downloadButton()}),
        pagedump::section(QStringLiteral("cards"), {}, std::move(cardRows), true),
        pagedump::section(QStringLiteral("list"), empty ? QStringList{rowsHeading(), noRows()} : QStringList{rowsHeading()},
                          std::move(rows), true),
    });
}

} // namespace reports
