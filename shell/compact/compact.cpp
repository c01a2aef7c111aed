/*
 * Turns the account document into what the compact layout displays. Record counts become
 * notification entries and home counters, while the page table supplies the tabs and menu as
 * links. Both kinds of list can then be converted to variant lists of maps. The functions keep no
 * document state of their own; the moved-lesson cache belongs to the caller, who passes it in.
 */
#include "shell/compact/compact.h"

#include "service/document/lessonindex.h"
#include "service/document/records.h"

#include "shell/root/pages.h"

#include <QVariantMap>

namespace compact {

namespace {

int lessonsOn(const json::Value &doc, const QString &date)
{
    // A date's lessons through the shared index: the counts follow every change, and a
    // studio's lessons are far too many to walk each time.
    int n = 0;
    // Only a full YYYY-MM-DD string, 10 characters, is looked up; an empty or shorter date counts
    // as 0 lessons.
    if (date.size() != 10)
        return n;
    schedule::forEachLessonDated(doc[u"lessons"], date, [&](const json::Value &) { ++n; });
    return n;
}

} // namespace

std::vector<Entry> notifications(const json::Value &doc, const QString &today, const QString &tomorrow)
{
    std::vector<Entry> out;
    // Each text needs a %1 for the count; a count of 0 adds no entry.
    auto add = [&](int n, const char *icon, const QString &text, const char *page) {
        if (n > 0)
            out.push_back({QString::fromUtf8(icon), text.arg(n), QString::fromLatin1(page)});
    };
    add(lessonsOn(doc, today), "📅", QStringLiteral("Сегодня уроков: %1"), "schedule");
    add(lessonsOn(doc, tomorrow), "🗓", QStringLiteral("Завтра уроков: %1"), "schedule");
    int debtors = 0;
    for (const json::Value &s : doc[u"students"].toArray())
        debtors += record::inDebt(s);
    add(debtors, "💰", QStringLiteral("Ученики с долгом: %1"), "students");
    int newLeads = 0;
    for (const json::Value &l : doc[u"leads"].toArray())
        newLeads += record::isNewLead(l);
    add(newLeads, "🎯", QStringLiteral("Новые лиды: %1"), "leads");
    return out;
}

QString badgeText(std::size_t entries)
{
    // Counts entries, not what they add up to: 5 lessons today and 2 debtors give "2".
    if (entries == 0)
        return {};
    return entries > 9 ? QStringLiteral("9+") : QString::number(entries);
}

// Keeps one flag per record of the last array, so m_lessons, m_flags and m_count must always be
// replaced together.
int MovedLessons::count(const json::Value &lessons)
{
    if (m_lessons.sharesStorageWith(lessons))
        return m_count;
    const json::Array &now = lessons.toArray();
    // Differs from both real flags, 0 and 1, so records that no shared run covers can be told
    // apart below.
    constexpr char kUnread = 2;
    std::vector<char> flags(now.size(), kUnread);
    if (m_lessons.isArray()) {
        // A run with fromA 3, fromB 4 and count 2 copies old flags 3 and 4 to places 4 and 5, so
        // records that shifted keep their answers.
        for (const json::Array::Run &run : json::Array::sharedRuns(m_lessons.toArray(), now))
            std::copy_n(m_flags.begin() + std::ptrdiff_t(run.fromA), run.count,
                        flags.begin() + std::ptrdiff_t(run.fromB));
    }
    int n = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] == kUnread)
            flags[i] = record::isMovedLesson(now[i]) ? 1 : 0;
        n += flags[i];
    }
    // Replaced only now, because the runs above index the old array and its flags.
    m_lessons = lessons;
    m_flags = std::move(flags);
    m_count = n;
    return n;
}

HomeCounters homeCounters(const json::Value &doc, const QString &today, MovedLessons &moved)
{
    HomeCounters c;
    const json::Array &students = doc[u"students"].toArray();
    c.students = int(students.size());
    // Balances are summed with their signs, so 5000 and -2000 give 3000; a missing balance adds 0.
    for (const json::Value &s : students)
        c.totalBalance += s[u"balance"].toDouble(0);
    c.todayLessons = lessonsOn(doc, today);
    // The saving depends on the caller passing the same MovedLessons each time; a fresh one reads
    // every lesson.
    c.moves = moved.count(doc[u"lessons"]);
    c.leads = int(doc[u"leads"].toArray().size());
    return c;
}

namespace {
std::vector<Link> links(const std::vector<const pages::Page *> &rows)
{
    std::vector<Link> out;
    for (const pages::Page *p : rows)
        out.push_back({p->id, p->compactLabel, p->compactIcon});
    return out;
}
} // namespace

const std::vector<Link> &tabs()
{
    // Built once, at the first call, so the returned reference stays valid; the menu depends on
    // the role and is built per call.
    static const std::vector<Link> t = links(pages::compactPages(pages::Compact::Tab));
    return t;
}

std::vector<Link> menuItems(bool teacher)
{
    return links(pages::compactPages(pages::Compact::Menu, teacher));
}

QStringList homePages(bool teacher)
{
    QStringList out;
    for (const Link &l : tabs())
        out << l.page;
    for (const Link &l : menuItems(teacher))
        out << l.page;
    return out;
}

QString searchPlaceholder(const QString &page)
{
    // Only tabs are searched, so a page found just in the menu gets the fallback.
    for (const Link &t : tabs()) {
        if (t.page == page)
            return t.label;
    }
    return QStringLiteral("Kavri");
}

QVariantList toVariantList(const std::vector<Entry> &entries)
{
    QVariantList out;
    for (const Entry &e : entries)
        out << QVariantMap{{QStringLiteral("icon"), e.icon}, {QStringLiteral("text"), e.text},
                           {QStringLiteral("page"), e.page}};
    return out;
}

QVariantList toVariantList(const std::vector<Link> &links)
{
    QVariantList out;
    for (const Link &l : links)
        out << QVariantMap{{QStringLiteral("page"), l.page}, {QStringLiteral("label"), l.label},
                           {QStringLiteral("icon"), l.icon}};
    return out;
}

} // namespace compact
