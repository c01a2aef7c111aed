#pragma once
// The desktop navigation's table and its position cycle.

#include <QString>
#include <QVariantList>

#include <vector>

namespace nav {

struct Item {
    QString page;
    QString label;
    QString icon;
};

// The rows offered to the role, in the page table's order.
std::vector<Item> visibleItems(bool teacher);
// Bar positions: the five primary pages in the bar, the rest in the "Ещё" overlay.
std::vector<Item> primaryItems(bool teacher);
std::vector<Item> secondaryItems(bool teacher);

// "←", "→", "↑", "↓"; empty for a position that is none of the four.
QString arrow(const QString &position);
// The next position of the cycle left → right → top → bottom → left; anything else → left.
QString nextPosition(const QString &position);
// "top" and "bottom" give the bar; every other value gives the sidebar.
bool isBar(const QString &position);

// For views: a list of {page, label, icon} maps.
QVariantList toVariantList(const std::vector<Item> &items);

} // namespace nav
