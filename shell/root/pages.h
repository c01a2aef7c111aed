#pragma once
// The page table: every page id, the view the root shows for it in each layout, and
// where and for whom each navigation offers it. Routing, the desktop navigation (sidebar,
// bar and its "Ещё" overlay), the compact tabs, the compact menu and the compact home
// all read this one table.
//
// A new page: put its view at the path named here (e.g. records/rooms/RoomsPage.qml);
// until the file exists the root shows a placeholder.

#include <QString>
#include <QStringList>

#include <vector>

namespace pages {

// Where the desktop navigation offers a page: in the sidebar always; in the bar
// positions either in the bar itself (primary) or in the "Ещё" overlay (secondary).
enum class Nav { None, Primary, Secondary };
// Where the compact layout offers a page: a bottom tab, a menu row, or neither.
enum class Compact { None, Tab, Menu };

struct Page {
    QString id;
    QString view;          // desktop view: path in the interface module without ".qml"
    QString compactView;   // the compact layout's view
    // Desktop navigation.
    QString label;
    QString icon;
    Nav nav = Nav::None;
    bool navOwnerOnly = false;       // hidden from a teacher in the desktop navigation
    // Compact layout: the tab or menu row's label and icon.
    QString compactLabel;
    QString compactIcon;
    Compact compact = Compact::None;
    bool compactOwnerOnly = false;   // left out of the compact menu for a teacher
};

// Every page, in the desktop navigation's order; `more` (the compact menu) last.
const std::vector<Page> &table();
// The row for an id, or nullptr.
const Page *find(const QString &id);

// The desktop navigation's rows for a role, in table order; all of them or one kind.
std::vector<const Page *> navPages(bool teacher);
std::vector<const Page *> navPages(bool teacher, Nav where);
// The compact layout's tabs, or its menu rows for a role (in the menu's own order).
std::vector<const Page *> compactPages(Compact where, bool teacher = false);

} // namespace pages

// Every page id the root can show.
QStringList pageIds();
bool isPageId(const QString &id);

// The view file for a page id (its path in the interface module, without ".qml"), or
// empty for nothing. `dash` is the Today page on the desktop and the compact home in the
// compact layout; `more` is the compact menu and nothing on the desktop.
QString pageView(const QString &page, bool compact);
// The resource URL the window loads for the page; empty for nothing.
QString pageUrl(const QString &page, bool compact);
