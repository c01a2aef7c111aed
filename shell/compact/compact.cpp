#include "shell/compact/compact.h"

#include "service/document/records.h"

#include "shell/root/pages.h"

#include <QVariantMap>

namespace compact {

namespace {

int lessonsOn(const json::Value &doc, const QString &date)
{
    int n = 0;
    for (const json::Value &l : doc[u"lessons"].toArray())
        n += record::lessonOn(l, date);
    return n;
}

} // namespace

std::vector<Entry> notifications(const json::Value &doc, const QString &today, const QString &tomorrow)
{
    std::vector<Entry> out;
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
    if (entries == 0)
        return {};
    return entries > 9 ? QStringLiteral("9+") : QString::number(entries);
}

HomeCounters homeCounters(const json::Value &doc, const QString &today)
{
    HomeCounters c;
    const json::Array &students = doc[u"students"].toArray();
    c.students = int(students.size());
    for (const json::Value &s : students)
        c.totalBalance += s[u"balance"].toDouble(0);
    c.todayLessons = lessonsOn(doc, today);
    for (const json::Value &l : doc[u"lessons"].toArray())
        c.moves += record::isMovedLesson(l);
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
