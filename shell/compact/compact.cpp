#include "shell/compact/compact.h"

#include <QVariantMap>

namespace compact {

namespace {

int lessonsOn(const json::Value &doc, const QString &date)
{
    int n = 0;
    for (const json::Value &l : doc[u"lessons"].toArray()) {
        if (l[u"date"].toString().left(10) == date)
            ++n;
    }
    return n;
}

// A student's or group's balance: anything but a number counts as 0.
double balanceOf(const json::Value &record)
{
    return record[u"balance"].toDouble(0);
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
    for (const json::Value &s : doc[u"students"].toArray()) {
        if (balanceOf(s) < 0)
            ++debtors;
    }
    add(debtors, "💰", QStringLiteral("Ученики с долгом: %1"), "students");
    int newLeads = 0;
    for (const json::Value &l : doc[u"leads"].toArray()) {
        const json::Value &status = l[u"status"];
        if (status.isString() && status.toString() == QStringLiteral("новый"))
            ++newLeads;
    }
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
        c.totalBalance += balanceOf(s);
    c.todayLessons = lessonsOn(doc, today);
    for (const json::Value &l : doc[u"lessons"].toArray()) {
        const json::Value &status = l[u"status"];
        if ((status.isString() && status.toString() == QStringLiteral("перенесён")) || l[u"moved"].truthy())
            ++c.moves;
    }
    c.leads = int(doc[u"leads"].toArray().size());
    return c;
}

const std::vector<Link> &tabs()
{
    static const std::vector<Link> t = {
        {QStringLiteral("dash"), QStringLiteral("Главная"), QStringLiteral("🏠")},
        {QStringLiteral("students"), QStringLiteral("Ученики"), QStringLiteral("👥")},
        {QStringLiteral("schedule"), QStringLiteral("Расписание"), QStringLiteral("📅")},
        {QStringLiteral("more"), QStringLiteral("Меню"), QStringLiteral("☰")},
    };
    return t;
}

std::vector<Link> menuItems(bool teacher)
{
    struct Row {
        Link link;
        bool ownerOnly;
    };
    static const std::vector<Row> rows = {
        {{QStringLiteral("journal"), QStringLiteral("Журнал"), QStringLiteral("📓")}, false},
        {{QStringLiteral("calendar"), QStringLiteral("Календарь"), QStringLiteral("🗓")}, false},
        {{QStringLiteral("reports"), QStringLiteral("Отчёты"), QStringLiteral("📈")}, false},
        // The same single family sign as the desktop navigation (joined by zero-width joiners).
        {{QStringLiteral("groups"), QStringLiteral("Группы"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")}, false},
        {{QStringLiteral("rooms"), QStringLiteral("Кабинеты"), QStringLiteral("🏫")}, false},
        {{QStringLiteral("leads"), QStringLiteral("Воронка продаж"), QStringLiteral("🎯")}, true},
        {{QStringLiteral("finance"), QStringLiteral("Финансы"), QStringLiteral("💰")}, true},
        {{QStringLiteral("teachers"), QStringLiteral("Преподаватели"), QStringLiteral("🎓")}, false},
        {{QStringLiteral("settings"), QStringLiteral("Настройки"), QStringLiteral("⚙️")}, false},
    };
    std::vector<Link> out;
    for (const Row &r : rows) {
        if (!(teacher && r.ownerOnly))
            out.push_back(r.link);
    }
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
