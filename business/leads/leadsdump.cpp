// The Leads page as data (page id `leads`), with the new-lead form closed.

#include "business/leads/leads.h"

namespace leads {

// Takes its data from the same counters() and board() as the page model, so a change there shows
// in both. The options are not used.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    json::Array counterRows;
    for (const Counter &c : counters(doc))
        counterRows.push_back(pagedump::row({c.value, c.label}));
    json::Array columns;
    for (const Column &col : board(doc)) {
        json::Array cards;
        for (const Card &c : col.cards) {
            QStringList texts{c.name};
            // Empty texts are left out, so a position has no fixed meaning: without a phone, the
            // origin comes second, right after the name. Code that needs to identify a card should
            // use its id.
            for (const QString &t : {c.phone, c.origin, c.note})
                if (!t.isEmpty())
                    texts << t;
            cards.push_back(pagedump::row(texts, {{QStringLiteral("id"), json::Value(c.id)}}));
        }
        // The count follows the title, and an empty column adds the placeholder: "🆕 Новые", "0",
        // "пусто".
        QStringList head{col.title, QString::number(col.cards.size())};
        if (col.cards.empty())
            head << emptyColumn();
        columns.push_back(pagedump::row(head, {{QStringLiteral("stage"), json::Value(col.key)},
                                               {QStringLiteral("cards"), json::Value(std::move(cards))}}));
    }
    return pagedump::page(QStringLiteral("leads"), {
        pagedump::section(QStringLiteral("head"), {heading()}),
        pagedump::section(QStringLiteral("counters"), {}, std::move(counterRows), true),
        pagedump::section(QStringLiteral("add-row"), {newLeadButton()}),
        pagedump::section(QStringLiteral("board"), {}, std::move(columns), true),
    });
}

} // namespace leads
