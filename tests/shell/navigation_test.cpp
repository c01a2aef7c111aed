/*
 * Checks which navigation items an owner and a teacher see, how the bar's position cycles, and
 * when the first-steps panel is shown. The item functions take a flag that is true for a teacher,
 * and the tests compare whole label lists, so a change in order fails as well. The onboarding
 * tests pass small JSON documents through steps(), doneCount() and shown().
 */
#include "shell/nav/navigation.h"
#include "shell/onboard/onboard.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {
QStringList labels(const std::vector<nav::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.label;
    return out;
}
} // namespace

TEST(Navigation, OwnerBarAndOverlay)
{
    EXPECT_EQ(labels(nav::primaryItems(false)),
              (QStringList{"Дашборд", "Ученики", "Расписание", "Календарь", "Журнал"}));
    EXPECT_EQ(labels(nav::secondaryItems(false)),
              (QStringList{"Отчёты", "Группы", "Кабинеты", "Воронка", "Финансы", "Преподаватели", "Настройки"}));
    // The five items of the bar and the seven of the overlay together make up the visible list.
    EXPECT_EQ(nav::visibleItems(false).size(), 12u);
}

TEST(Navigation, TeacherSeesNineItems)
{
    EXPECT_EQ(labels(nav::secondaryItems(true)), (QStringList{"Отчёты", "Группы", "Кабинеты", "Настройки"}));
    const QStringList all = labels(nav::visibleItems(true));
    // The teacher keeps the five bar items and four of the overlay: 5 + 4 = 9.
    EXPECT_EQ(all.size(), 9);
    for (const char *hidden : {"Воронка", "Финансы", "Преподаватели"})
        EXPECT_FALSE(all.contains(hidden)) << hidden;
}

TEST(Navigation, GroupsIconIsOneFamilySign)
{
    const auto items = nav::visibleItems(false);
    const auto groups = std::find_if(items.begin(), items.end(), [](const nav::Item &i) { return i.page == "groups"; });
    // Must stop the test here, since the next line reads through the iterator.
    ASSERT_NE(groups, items.end());
    EXPECT_EQ(groups->icon.toUcs4(), (QList<uint>{0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}));
}

TEST(Navigation, PositionCycleAndArrows)
{
    struct Case { const char *pos; const char *next; const char *arrow; bool bar; };
    // The cycle is left, right, top, bottom and back to left. An unknown or empty position goes to
    // left, has no arrow and is not a bar, so a bad stored value recovers on the next step.
    for (const Case c : {Case{"left", "right", "←", false}, Case{"right", "top", "→", false},
                         Case{"top", "bottom", "↑", true}, Case{"bottom", "left", "↓", true},
                         Case{"diagonal", "left", "", false}, Case{"", "left", "", false}}) {
        EXPECT_EQ(nav::nextPosition(c.pos), c.next) << c.pos;
        EXPECT_EQ(nav::arrow(c.pos), QString::fromUtf8(c.arrow)) << c.pos;
        EXPECT_EQ(nav::isBar(c.pos), c.bar) << c.pos;
    }
}

TEST(Onboard, StepsProgressAndVisibility)
{
    // The parse result is read without a check, so these texts must stay valid JSON.
    const auto empty = *json::parse(std::string_view(R"({"students":[],"lessons":[]})"));
    auto s = onboard::steps(empty, false);
    EXPECT_EQ(onboard::doneCount(s), 0);
    EXPECT_TRUE(onboard::shown(empty, false, 0));

    const auto oneStudent = *json::parse(std::string_view(R"({"students":[{"id":1}],"lessons":[]})"));
    s = onboard::steps(oneStudent, false);
    EXPECT_TRUE(s[0].done);
    EXPECT_FALSE(s[1].done);
    EXPECT_EQ(onboard::doneCount(s), 1);

    // Three steps are done: the student, the lesson, which counts although it is cancelled, and
    // the one that the `true` flag stands for.
    const auto all = *json::parse(std::string_view(R"({"students":[{"id":1}],"lessons":[{"id":2,"status":"cancelled"}]})"));
    EXPECT_EQ(onboard::doneCount(onboard::steps(all, true)), 3);
    // The last argument is the number of steps done. The panel goes once all three are, while a
    // dismissal or the teacher role hides it even at zero.
    EXPECT_FALSE(onboard::shown(all, false, 3));
    EXPECT_FALSE(onboard::shown(empty, true, 0)) << "dismissed";
    EXPECT_FALSE(onboard::shown(*json::parse(std::string_view(R"({"role":"teacher"})")), false, 0)) << "teacher";
}
