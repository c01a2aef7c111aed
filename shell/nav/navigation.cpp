#include "shell/nav/navigation.h"

#include <QVariantMap>

namespace nav {

const std::vector<Item> &table()
{
    static const std::vector<Item> items = {
        {QStringLiteral("dash"), QStringLiteral("Дашборд"), QStringLiteral("📊"), false},
        {QStringLiteral("students"), QStringLiteral("Ученики"), QStringLiteral("👥"), false},
        {QStringLiteral("schedule"), QStringLiteral("Расписание"), QStringLiteral("📅"), false},
        {QStringLiteral("calendar"), QStringLiteral("Календарь"), QStringLiteral("🗓"), false},
        {QStringLiteral("journal"), QStringLiteral("Журнал"), QStringLiteral("📓"), false},
        {QStringLiteral("reports"), QStringLiteral("Отчёты"), QStringLiteral("📈"), false},
        // One family sign: man, zero-width joiner, woman, zero-width joiner, girl.
        {QStringLiteral("groups"), QStringLiteral("Группы"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), false},
        {QStringLiteral("rooms"), QStringLiteral("Кабинеты"), QStringLiteral("🏫"), false},
        {QStringLiteral("leads"), QStringLiteral("Воронка"), QStringLiteral("🎯"), true},
        {QStringLiteral("finance"), QStringLiteral("Финансы"), QStringLiteral("💰"), true},
        {QStringLiteral("teachers"), QStringLiteral("Преподаватели"), QStringLiteral("🎓"), true},
        {QStringLiteral("settings"), QStringLiteral("Настройки"), QStringLiteral("⚙️"), false},
    };
    return items;
}

std::vector<Item> visibleItems(bool teacher)
{
    std::vector<Item> out;
    for (const Item &i : table()) {
        if (!(teacher && i.hiddenForTeacher))
            out.push_back(i);
    }
    return out;
}

namespace {
bool isPrimary(const QString &page)
{
    return page == QLatin1String("dash") || page == QLatin1String("students")
           || page == QLatin1String("schedule") || page == QLatin1String("journal")
           || page == QLatin1String("calendar");
}
} // namespace

std::vector<Item> primaryItems(bool teacher)
{
    std::vector<Item> out;
    for (const Item &i : visibleItems(teacher)) {
        if (isPrimary(i.page))
            out.push_back(i);
    }
    return out;
}

std::vector<Item> secondaryItems(bool teacher)
{
    std::vector<Item> out;
    for (const Item &i : visibleItems(teacher)) {
        if (!isPrimary(i.page))
            out.push_back(i);
    }
    return out;
}

namespace {
const QStringList &cycle()
{
    static const QStringList c = {QStringLiteral("left"), QStringLiteral("right"),
                                  QStringLiteral("top"), QStringLiteral("bottom")};
    return c;
}
} // namespace

QString arrow(const QString &position)
{
    static const QStringList arrows = {QStringLiteral("←"), QStringLiteral("→"),
                                       QStringLiteral("↑"), QStringLiteral("↓")};
    const qsizetype i = cycle().indexOf(position);
    return i < 0 ? QString() : arrows.at(i);
}

QString nextPosition(const QString &position)
{
    const qsizetype i = cycle().indexOf(position);
    return i < 0 ? cycle().constFirst() : cycle().at((i + 1) % cycle().size());
}

bool isBar(const QString &position)
{
    return position == QLatin1String("top") || position == QLatin1String("bottom");
}

QVariantList toVariantList(const std::vector<Item> &items)
{
    QVariantList out;
    out.reserve(qsizetype(items.size()));
    for (const Item &i : items)
        out << QVariantMap{{QStringLiteral("page"), i.page}, {QStringLiteral("label"), i.label},
                           {QStringLiteral("icon"), i.icon}};
    return out;
}

} // namespace nav
