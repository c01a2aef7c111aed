/*
 * Turns rows of the page table into plain navigation items and steps through the four bar
 * positions. The three item functions differ only in the query they pass to pages::navPages, so
 * order and role filtering are decided there. The position functions share one cycle list, whose
 * indexes also pick the arrows.
 */
#include "shell/nav/navigation.h"

#include "shell/root/pages.h"

#include <QVariantMap>

namespace nav {

namespace {
std::vector<Item> items(const std::vector<const pages::Page *> &rows)
{
    // Items copy the strings, so a caller holds no pointers into the page table.
    std::vector<Item> out;
    for (const pages::Page *p : rows)
        out.push_back({p->id, p->label, p->icon});
    return out;
}
} // namespace

std::vector<Item> visibleItems(bool teacher)
{
    return items(pages::navPages(teacher));
}

std::vector<Item> primaryItems(bool teacher)
{
    return items(pages::navPages(teacher, pages::Nav::Primary));
}

std::vector<Item> secondaryItems(bool teacher)
{
    return items(pages::navPages(teacher, pages::Nav::Secondary));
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
    // Must stay in the same order as cycle(), since the index found there is used here: "top" is 2
    // and gives "↑".
    static const QStringList arrows = {QStringLiteral("←"), QStringLiteral("→"),
                                       QStringLiteral("↑"), QStringLiteral("↓")};
    const qsizetype i = cycle().indexOf(position);
    return i < 0 ? QString() : arrows.at(i);
}

QString nextPosition(const QString &position)
{
    const qsizetype i = cycle().indexOf(position);
    // The modulo wraps the end to the start: "bottom" is 3, and (3 + 1) % 4 is 0, "left".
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
