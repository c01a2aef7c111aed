/*
 * Builds the page table once and answers every query from it. The navigation functions filter its
 * rows by place and role and return pointers into it, while pageView and pageUrl go from an id
 * through find to a view path and then a resource URL. An unknown id ends as a null pointer, an
 * empty view and an empty URL.
 */
#include "shell/root/pages.h"

#include <QFile>

#include <algorithm>

namespace pages {

namespace {
// One family sign: man, zero-width joiner, woman, zero-width joiner, girl.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

Page page(const char *id, const char *view, const char *label, const char *icon, Nav nav, bool navOwnerOnly,
          const char *compactLabel, const char *compactIcon, Compact compact, bool compactOwnerOnly)
{
    Page p;
    p.id = QString::fromUtf8(id);
    // Both layouts start with the same view; build() then replaces the compact one where it
    // differs.
    p.view = p.compactView = QString::fromUtf8(view);
    p.label = QString::fromUtf8(label);
    p.icon = QString::fromUtf8(icon);
    p.nav = nav;
    p.navOwnerOnly = navOwnerOnly;
    p.compactLabel = QString::fromUtf8(compactLabel);
    p.compactIcon = QString::fromUtf8(compactIcon);
    p.compact = compact;
    p.compactOwnerOnly = compactOwnerOnly;
    return p;
}

std::vector<Page> build()
{
    constexpr Nav Primary = Nav::Primary, Secondary = Nav::Secondary, NoNav = Nav::None;
    constexpr Compact Tab = Compact::Tab, Menu = Compact::Menu;
    std::vector<Page> t = {
        // id, desktop view; navigation label, icon, place, owner only; compact label, icon, place, owner only
        page("dash", "business/today/TodayPage", "Дашборд", "📊", Primary, false, "Главная", "🏠", Tab, false),
        page("students", "records/students/StudentsPage", "Ученики", "👥", Primary, false, "Ученики", "👥", Tab, false),
        page("schedule", "records/schedule/SchedulePage", "Расписание", "📅", Primary, false, "Расписание", "📅", Tab, false),
        page("calendar", "records/calendar/CalendarPage", "Календарь", "🗓", Primary, false, "Календарь", "🗓", Menu, false),
        page("journal", "records/journal/JournalPage", "Журнал", "📓", Primary, false, "Журнал", "📓", Menu, false),
        page("reports", "business/reports/ReportsPage", "Отчёты", "📈", Secondary, false, "Отчёты", "📈", Menu, false),
        page("groups", "records/groups/GroupsPage", "Группы", "", Secondary, false, "Группы", "", Menu, false),
        page("rooms", "records/rooms/RoomsPage", "Кабинеты", "🏫", Secondary, false, "Кабинеты", "🏫", Menu, false),
        page("leads", "business/leads/LeadsPage", "Воронка", "🎯", Secondary, true, "Воронка продаж", "🎯", Menu, true),
        page("finance", "business/finance/FinancePage", "Финансы", "💰", Secondary, true, "Финансы", "💰", Menu, true),
        // A teacher's compact menu keeps "Преподаватели"; the desktop navigation hides it.
        page("teachers", "business/teachers/TeachersPage", "Преподаватели", "🎓", Secondary, true, "Преподаватели", "🎓", Menu, false),
        page("settings", "business/settings/SettingsPage", "Настройки", "⚙️", Secondary, false, "Настройки", "⚙️", Menu, false),
        page("more", "", "", "", NoNav, false, "Меню", "☰", Tab, false),
    };
    // These fixes go by position: row 0 is "dash", row 6 is "groups" and the last is "more".
    // Inserting or moving rows above them means updating the indexes, or another page gets the
    // view or icon.
    t[0].compactView = QStringLiteral("shell/compact/CompactHome");
    t[6].icon = t[6].compactIcon = kFamily;
    t.back().compactView = QStringLiteral("shell/compact/MenuPage");
    return t;
}

// The compact menu lists the journal before the calendar; everything else keeps the
// table's order.
const QStringList kMenuOrder = {QStringLiteral("journal"), QStringLiteral("calendar")};
} // namespace

const std::vector<Page> &table()
{
    // Built on first use and not changed afterwards, so the Page pointers given out by find() and
    // the filters stay valid for as long as the table exists.
    static const std::vector<Page> t = build();
    return t;
}

const Page *find(const QString &id)
{
    // Ids are compared exactly, case included, and the first match wins, so a repeated id would
    // hide the later row.
    for (const Page &p : table()) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

std::vector<const Page *> navPages(bool teacher)
{
    std::vector<const Page *> out;
    for (const Page &p : table()) {
        // Nav::None drops "more" for everybody. The owner-only test matters just for a teacher,
        // who loses "leads", "finance" and "teachers": nine rows remain of the owner's twelve.
        if (p.nav != Nav::None && !(teacher && p.navOwnerOnly))
            out.push_back(&p);
    }
    return out;
}

std::vector<const Page *> navPages(bool teacher, Nav where)
{
    std::vector<const Page *> out;
    // Filters the role's list rather than the table, so the owner-only rule is kept in one place.
    for (const Page *p : navPages(teacher)) {
        if (p->nav == where)
            out.push_back(p);
    }
    return out;
}

std::vector<const Page *> compactPages(Compact where, bool teacher)
{
    std::vector<const Page *> out;
    for (const Page &p : table()) {
        if (p.compact == where && !(teacher && p.compactOwnerOnly))
            out.push_back(&p);
    }
    if (where == Compact::Menu) {
        // Ids in kMenuOrder rank by their index and the rest share the rank after the last one:
        // "journal" 0, "calendar" 1, others 2. The sort must be stable, because equal ranks keep
        // table order only then. So calendar, journal, reports becomes journal, calendar, reports.
        std::stable_sort(out.begin(), out.end(), [](const Page *a, const Page *b) {
            const auto rank = [](const Page *p) {
                const qsizetype i = kMenuOrder.indexOf(p->id);
                return i < 0 ? kMenuOrder.size() : i;
            };
            return rank(a) < rank(b);
        });
    }
    return out;
}

} // namespace pages

QStringList pageIds()
{
    QStringList ids;
    for (const pages::Page &p : pages::table())
        ids << p.id;
    return ids;
}

bool isPageId(const QString &id)
{
    return pages::find(id) != nullptr;
}

QString pageView(const QString &page, bool compact)
{
    const pages::Page *p = pages::find(page);
    // A known id can also give an empty view: "more" has none on the desktop.
    return p ? (compact ? p->compactView : p->view) : QString();
}

QString pageUrl(const QString &page, bool compact)
{
    const QString view = pageView(page, compact);
    // Has to come before the file check, or a page without a view would get the placeholder
    // instead of no URL.
    if (view.isEmpty())
        return {};
    // A page whose view has not been built yet shows a placeholder with its name.
    const QString path = QStringLiteral(":/Kavri/") + view + QStringLiteral(".qml");
    if (!QFile::exists(path))
        return QStringLiteral("qrc:/Kavri/shell/root/PlaceholderPage.qml");
    // The path already begins with ":/", the form QFile uses for resources, so putting "qrc" in
    // front makes it the matching URL, "qrc:/…".
    return QStringLiteral("qrc") + path;
}
