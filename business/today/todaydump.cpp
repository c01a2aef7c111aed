// The Today page as data (page id `dash`).

#include "business/today/today.h"

namespace today {

namespace {
// Turns one student list into a section: the heading is its only text, and each student becomes a
// row of name and tag with the id and tone attached. The tone belongs to the list, so its rows all
// share it.
json::Value students(const QString &name, const QString &heading, const std::vector<StudentRow> &list,
                     const QString &tone)
{
    json::Array rows;
    for (const StudentRow &s : list)
        rows.push_back(pagedump::row({s.name, s.tag}, {{QStringLiteral("id"), json::Value(s.id)},
                                                       {QStringLiteral("tone"), json::Value(tone)}}));
    return pagedump::section(name, {heading}, std::move(rows), true);
}
} // namespace

json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    // The instant comes from the options, so the dump describes that moment and not the time of
    // the run.
    const View v = derive(doc, options.now);
    json::Array counters;
    // Values become text here because a row's cells are strings; the tone is attached even when it
    // is empty.
    for (const Counter &c : v.counters)
        counters.push_back(pagedump::row({c.label, QString::number(c.value)},
                                         {{QStringLiteral("tone"), json::Value(c.tone)}}));
    json::Array lessons;
    for (const LessonRow &l : v.lessons)
        lessons.push_back(pagedump::row({l.title, l.sub, l.tag},
                                        {{QStringLiteral("id"), json::Value(l.id)},
                                         {QStringLiteral("tone"), json::Value(l.done ? QStringLiteral("ok") : QString())}}));
    // The test for a day without lessons asks v.lessons, because the local array is moved away in
    // the same call and the order in which arguments are evaluated is not fixed.
    json::Array sections{
        pagedump::section(QStringLiteral("head"), {heading(), testButton(), v.dateLine}),
        pagedump::section(QStringLiteral("counters"), {}, std::move(counters), true),
        pagedump::section(QStringLiteral("schedule"),
                          v.lessons.empty() ? QStringList{scheduleHeading(), noLessons()} : QStringList{scheduleHeading()},
                          std::move(lessons), true),
    };
    // The two lists show only when they have someone.
    if (!v.debtors.empty())
        sections.push_back(students(QStringLiteral("debtors"), debtorsHeading(), v.debtors, QStringLiteral("bad")));
    // Expiring students get an empty tone, as in the page's own list, where "bad" is kept for
    // debtors.
    if (!v.expiring.empty())
        sections.push_back(students(QStringLiteral("expiring"), expiringHeading(), v.expiring, QString()));
    return pagedump::page(QStringLiteral("dash"), std::move(sections));
}

} // namespace today
