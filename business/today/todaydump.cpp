// The Today page as data (page id `dash`).

#include "business/today/today.h"

namespace today {

// Turns the flat list from rows() back into sections. A heading opens a section, and the rows
// after it gather in `texts` and `list` until the next heading or the end of the list closes it.
// With two lessons and one debtor the result is head, counters, schedule with two rows and debtors
// with one; no expiring section appears, since rows() gives an empty student list no heading.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    const View v = derive(doc, options.now);
    json::Array counters;
    for (const Counter &c : v.counters)
        counters.push_back(pagedump::row({c.label, QString::number(c.value)},
                                         {{QStringLiteral("tone"), json::Value(c.tone)}}));
    json::Array sections{
        pagedump::section(QStringLiteral("head"), {heading(), testButton(), v.dateLine}),
        pagedump::section(QStringLiteral("counters"), {}, std::move(counters), true),
    };
    // The rows the page's list draws, one section under each heading.
    QString name;
    QStringList texts;
    json::Array list;
    // Adds nothing at the first heading, when no section is open yet. The list is moved out, so it
    // is reset before the next section fills it.
    auto close = [&] {
        if (!name.isEmpty())
            sections.push_back(pagedump::section(name, texts, std::move(list), true));
        list = {};
    };
    for (const Row &r : rows(v)) {
        if (r.kind == u"heading") {
            close();
            name = r.id == kScheduleHeading ? QStringLiteral("schedule")
                 : r.id == kDebtorsHeading  ? QStringLiteral("debtors")
                                            : QStringLiteral("expiring");
            texts = {r.title};
        } else if (r.kind == u"empty") {
            texts << r.title;
        } else {
            QStringList t{r.title};
            if (r.kind == u"lesson")
                t << r.sub;
            t << r.tag;
            list.push_back(pagedump::row(t, {{QStringLiteral("id"), json::Value(r.id)},
                                             {QStringLiteral("tone"), json::Value(r.tone)}}));
        }
    }
    // No heading follows the last section, so it is added here.
    close();
    return pagedump::page(QStringLiteral("dash"), std::move(sections));
}

} // namespace today
