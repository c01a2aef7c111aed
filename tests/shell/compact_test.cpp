/*
 * Checks what the compact shell derives from an account document: notifications, badge text, home
 * counters, menu rows and home pages. Documents are written as JSON text and parsed by doc();
 * texts() flattens entries so that one list comparison covers icon, wording, target page and
 * order. Today and tomorrow are passed in as ISO dates. The moved-lessons counter carries state
 * from call to call and must agree with a count made from nothing.
 */
#include "shell/compact/compact.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {
json::Value doc(const char *text)
{
    auto v = json::parse(std::string_view(text));
    // A parse failure is recorded but does not stop the test, which goes on with a default value.
    EXPECT_TRUE(v) << text;
    return v.value_or(json::Value());
}
QStringList texts(const std::vector<compact::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.icon + ' ' + e.text + " > " + e.page;
    return out;
}
} // namespace

TEST(CompactNotifications, EntriesInOrderOnlyAboveZero)
{
    const auto d = doc(R"({
        "lessons": [{"date":"2026-12-15","status":"cancelled"}, {"date":"2026-12-16T10:00"}, {"date":"2026-12-14"}, {}],
        "students": [{"balance":-1}, {"balance":0}, {"balance":"-5"}, {}],
        "leads": [{"stage":"new"}, {"status":"новый"}, {"status":"старый"}]
    })");
    // A cancelled lesson still counts for today, and a time after the date does not hide
    // tomorrow's. The string balance "-5" is no debt, and one of the three leads counts as new.
    EXPECT_EQ(texts(compact::notifications(d, "2026-12-15", "2026-12-16")),
              (QStringList{"📅 Сегодня уроков: 1 > schedule", "🗓 Завтра уроков: 1 > schedule",
                           "💰 Ученики с долгом: 1 > students", "🎯 Новые лиды: 1 > leads"}));
    EXPECT_TRUE(compact::notifications(doc("{}"), "2026-12-15", "2026-12-16").empty());
}

TEST(CompactNotifications, Badge)
{
    EXPECT_EQ(compact::badgeText(0), "");
    EXPECT_EQ(compact::badgeText(3), "3");
    EXPECT_EQ(compact::badgeText(9), "9");
    EXPECT_EQ(compact::badgeText(10), "9+");
}

TEST(CompactHome, Counters)
{
    // Three lessons count as moved: the status "перенесён", true and the non-empty string; 0, ""
    // and null do not. The balance is 2.5 - 1 = 1.5: text or a missing balance adds nothing,
    // though all four students are counted.
    const auto d = doc(R"({
        "students": [{"balance":2.5}, {"balance":-1}, {"balance":"x"}, {}],
        "lessons": [{"date":"2026-12-15","status":"cancelled"}, {"status":"перенесён"}, {"moved":true},
                    {"moved":0}, {"moved":""}, {"moved":null}, {"moved":"yes"}],
        "leads": [{"stage":"new"}]
    })");
    compact::MovedLessons moved;
    const auto c = compact::homeCounters(d, "2026-12-15", moved);
    EXPECT_EQ(c.students, 4);
    EXPECT_EQ(c.todayLessons, 1);
    EXPECT_EQ(c.moves, 3);
    EXPECT_EQ(c.leads, 1);
    EXPECT_DOUBLE_EQ(c.totalBalance, 1.5);

    // The same counter, which has just found 3, must drop to 0 when the document has no lessons.
    const auto empty = compact::homeCounters(doc("{}"), "2026-12-15", moved);
    EXPECT_EQ(empty.students + empty.todayLessons + empty.moves + empty.leads, 0);
    EXPECT_EQ(empty.totalBalance, 0);
}

// The moved count of a changed array reads only what changed, and must still match a fresh
// count: records changed, removed and added across several chunks.
TEST(CompactHome, MovedCountFollowsChanges)
{
    json::Array lessons;
    for (int i = 0; i < 300; ++i)
        lessons.push_back(json::Value(json::Members{{"id", i}, {"moved", i % 7 == 0}}));
    compact::MovedLessons kept;
    const auto fresh = [](const json::Array &a) { return compact::MovedLessons().count(json::Value(a)); };
    ASSERT_EQ(kept.count(json::Value(lessons)), fresh(lessons));

    // Multiples of 7 below 300 give 43 moved lessons. Record 1 makes 44, the erase takes 11 (0 to
    // 63 by sevens, and record 1), leaving 33, and the two additions bring 35.
    lessons.set(1, json::Value(json::Members{{"id", 1}, {"status", "перенесён"}}));
    EXPECT_EQ(kept.count(json::Value(lessons)), fresh(lessons));
    lessons.erase(0, 70);   // eleven moved ones, across the first two chunks
    EXPECT_EQ(kept.count(json::Value(lessons)), fresh(lessons));
    lessons.insert(100, json::Value(json::Members{{"moved", true}}));
    lessons.push_back(json::Value(json::Members{{"moved", true}}));
    EXPECT_EQ(kept.count(json::Value(lessons)), fresh(lessons));
    EXPECT_EQ(fresh(lessons), 35);
    EXPECT_EQ(kept.count(json::Value()), 0);
}

TEST(CompactMenu, OwnerOnlyRowsAndPlaceholder)
{
    auto labels = [](bool teacher) {
        QStringList out;
        for (const auto &l : compact::menuItems(teacher))
            out << l.label;
        return out;
    };
    EXPECT_EQ(labels(false).size(), 9);
    EXPECT_EQ(labels(true), (QStringList{"Журнал", "Календарь", "Отчёты", "Группы", "Кабинеты", "Преподаватели", "Настройки"}));
    EXPECT_EQ(compact::searchPlaceholder("students"), "Ученики");
    EXPECT_EQ(compact::searchPlaceholder("schedule"), "Расписание");
    EXPECT_EQ(compact::searchPlaceholder("calendar"), "Kavri");
    // Compares code points, because the joiners (0x200D) that fuse three emoji into one family
    // cannot be seen in a label.
    EXPECT_EQ(compact::menuItems(false)[3].icon.toUcs4(), (QList<uint>{0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}));
}

// The home leads only where the menu goes: a teacher gets no leads tile and no finance.
TEST(CompactHome, LeadsOnlyWhereTheMenuGoes)
{
    for (const bool teacher : {false, true}) {
        const QStringList pages = compact::homePages(teacher);
        for (const char *page : {"students", "schedule", "journal"})
            EXPECT_TRUE(pages.contains(QLatin1String(page))) << page << teacher;
        for (const char *page : {"leads", "finance"})
            EXPECT_EQ(pages.contains(QLatin1String(page)), !teacher) << page << teacher;
    }
}
