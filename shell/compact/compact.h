#pragma once
// The compact layout's counters, notification list, tabs and menu, worked out from the
// current account document.

#include "service/json/value.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace compact {

struct Entry {
    QString icon;
    QString text;
    QString page;
};

// Today's and tomorrow's lessons (whatever their status), debtors, new leads: only the
// entries whose count is above 0, in that order.
std::vector<Entry> notifications(const json::Value &doc, const QString &today, const QString &tomorrow);
// The bell's badge: empty with no entries, "9+" above 9.
QString badgeText(std::size_t entries);

struct HomeCounters {
    int students = 0;
    int todayLessons = 0;
    int moves = 0;
    int leads = 0;
    double totalBalance = 0;
};
// The moved lessons of the last lessons array asked about, with a flag per record: the next
// array reads again only the records outside the chunks it shares with the last one.
class MovedLessons {
public:
    int count(const json::Value &lessons);

private:
    json::Value m_lessons;
    std::vector<char> m_flags;
    int m_count = 0;
};
HomeCounters homeCounters(const json::Value &doc, const QString &today, MovedLessons &moved);

struct Link {
    QString page;
    QString label;
    QString icon;
};
const std::vector<Link> &tabs();
std::vector<Link> menuItems(bool teacher);
// The pages the compact home's tiles, balance card and quick actions may lead to for a
// role: what the tabs and the menu offer it, so a teacher is not sent where the menu
// does not go (leads, finance).
QStringList homePages(bool teacher);
// The search field's placeholder: the current page's tab label, or "Kavri".
QString searchPlaceholder(const QString &page);

QVariantList toVariantList(const std::vector<Entry> &entries);
QVariantList toVariantList(const std::vector<Link> &links);

} // namespace compact
