// The Students page as data (page id `students`), as it opens: no search, sorted by name,
// every tag.

#include "records/students/students.h"
#include "records/students/studentstexts.h"

namespace students {

// Derives the view with a default PageState through derivePage, then writes the sections in a
// fixed order, with tags and empty present only when they apply. The options are not used.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    const PageView view = derivePage(doc, PageState{});
    json::Array sections{
        pagedump::section(QStringLiteral("head"), {texts.title, QString::number(view.total),
                                                   texts.importSign, texts.newStudent}),
        pagedump::section(QStringLiteral("search"), {texts.searchHint}),
        pagedump::section(QStringLiteral("sort"),
                          {texts.sort, texts.sortName, texts.sortBalance, texts.sortLessons})
            .with(QStringLiteral("sort"), json::Value(sortKeyId(SortKey::Name))),
    };
    // The "all tags" entry is put before the real tags, and the whole row is left out when no
    // student has a tag.
    if (!view.tags.isEmpty())
        sections.push_back(pagedump::section(QStringLiteral("tags"), QStringList{texts.allTags} + view.tags));
    if (view.noStudents()) {
        sections.push_back(pagedump::section(QStringLiteral("empty"),
                                             {texts.emptyIcon, texts.emptyTitle,
                                              texts.emptyText,
                                              texts.addFirst, texts.importFirst}));
    }
    json::Array cards;
    for (int i = 0; i < view.count(); ++i) {
        // Cards come in view order, already sorted by name. Lessons and note are added only when
        // they have text, so the position of the balance within a row varies; it is followed by
        // its unit at the end.
        const Card &c = view.card(i);
        QStringList t{c.avatar, c.name.isEmpty() ? noNameText() : c.name};
        t << c.tags;
        if (!c.lessons.isEmpty())
            t << c.lessons;
        if (!c.note.isEmpty())
            t << c.note;
        t << c.balance << texts.balanceUnit;
        cards.push_back(pagedump::row(t, {{QStringLiteral("id"), json::Value(c.id)},
                                          {QStringLiteral("state"), json::Value(balanceStateName(c.state))}}));
    }
    // Added even with no students, as a list without rows next to the empty section.
    sections.push_back(pagedump::section(QStringLiteral("list"), {}, std::move(cards), true));
    return pagedump::page(QStringLiteral("students"), std::move(sections));
}

} // namespace students
