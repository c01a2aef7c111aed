// The Journal page as data (page id `journal`) for one chosen student, with the parent
// report of the month.

#include "records/journal/journal.h"

namespace journal {

// Builds on the same derive() as the page model, so the dump and the page share one selection and
// order of lessons. Without an existing student only the head and selector sections are produced.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    const PageView view = derive(doc, options.student);
    // The first text is the chosen student's name, or the prompt in slot 0 when the student
    // doesn't exist.
    QStringList addRow{view.choices[view.studentExists ? view.chosen : 0]};
    if (view.studentExists)
        addRow << texts.report;
    json::Array sections{
        pagedump::section(QStringLiteral("head"), {texts.title}),
        pagedump::section(QStringLiteral("add-row"), addRow).with(QStringLiteral("student"), pagedump::texts(view.choices)),
    };
    if (view.studentExists) {
        QStringList cards;
        for (const Card &c : view.cards)
            cards << c.value << c.label;
        sections.push_back(pagedump::section(QStringLiteral("cards"), cards));
        json::Array rows;
        for (const Entry &e : view.entries) {
            QStringList t{e.when, e.topicLine};
            // Five stars appear whatever the grade; the grade itself travels as a field of the
            // row.
            for (int n = 1; n <= 5; ++n)
                t << texts.star;
            t << (e.topic.isEmpty() ? texts.topicHint : e.topic);
            rows.push_back(pagedump::row(t, {{QStringLiteral("id"), json::Value(e.id)},
                                             {QStringLiteral("grade"), json::Value(e.grade)}}));
        }
        // Must be read before rows is moved into the section below, after which its content can't
        // be relied on.
        const bool empty = rows.empty();
        sections.push_back(pagedump::section(QStringLiteral("list"),
                                             empty ? QStringList{emptyListText()} : QStringList{},
                                             std::move(rows), true));
        // The report reads the document again, since it needs the balance and the month's lessons,
        // which the view doesn't hold.
        sections.push_back(pagedump::section(QStringLiteral("report"),
                                             {parentReport(doc, options.student, options.monthOrCurrent())}));
    }
    return pagedump::page(QStringLiteral("journal"), std::move(sections));
}

} // namespace journal
