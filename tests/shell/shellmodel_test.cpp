// The compact counters and the pages that name today's date follow the clock as well as
// the document.

#include "business/today/todaypagemodel.h"
#include "records/calendar/calendarpagemodel.h"
#include "service/time.h"
#include "shell/root/shellmodel.h"
#include "tests/support/pagefixture.h"

#include <QSignalSpy>

namespace {

class ShellCounters : public PageFixture {};

QString todayLessons(const ShellModel &m) { return m.home().value(QStringLiteral("today")).toString(); }
QStringList texts(const ShellModel &m)
{
    QStringList out;
    for (const QVariant &e : m.notifications())
        out << e.toMap().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

TEST_F(ShellCounters, RecountAfterMidnightWithoutAChange)
{
    dates::ScopedClock clock0(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 30), Qt::UTC));
    signedIn(R"({"version":1,"lessons":[{"id":1,"date":"2026-12-16"}]})");
    ShellModel model;
    model.setApp(app.get());
    QSignalSpy counts(&model, &ShellModel::countsChanged);
    ASSERT_EQ(todayLessons(model), "0");
    ASSERT_EQ(texts(model), QStringList{"Завтра уроков: 1"});

    clock.advance(60 * 1000);   // still the same day: nothing to tell the views
    EXPECT_EQ(counts.count(), 0);

    dates::setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 40), Qt::UTC));
    clock.advance(60 * 1000);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(todayLessons(model), "1");
    EXPECT_EQ(texts(model), QStringList{"Сегодня уроков: 1"});
    EXPECT_EQ(model.badge(), "1");
}

// A page left open past midnight moves on to the new day on the next minute tick: the
// Today page's date line and lessons, the calendar's today column (across a week's end).
TEST_F(ShellCounters, PagesMoveOnToTheNewDay)
{
    dates::ScopedClock clock0(QDateTime(QDate(2026, 12, 20), QTime(23, 59, 30), Qt::UTC));
    signedIn(R"({"version":1,"students":[{"id":1,"name":"Анна","balance":5}],
                 "lessons":[{"id":2,"student_id":1,"date":"2026-12-21","time":"10:00"}]})");
    TodayPageModel today;
    today.setApp(app.get());
    CalendarPageModel calendar;
    calendar.setApp(app.get());
    QSignalSpy todayViews(&today, &TodayPageModel::viewChanged);
    const auto marked = [&] {
        QStringList out;
        for (const QVariant &d : calendar.days())
            if (d.toMap().value(QStringLiteral("today")).toBool())
                out << d.toMap().value(QStringLiteral("date")).toString();
        return out;
    };
    const QString sunday = today.dateLine();
    ASSERT_EQ(marked(), QStringList{"2026-12-20"});
    ASSERT_EQ(today.rows()->rowCount(), 2);   // heading and "no lessons"

    clock.advance(60 * 1000);   // the same day: nothing derived again
    EXPECT_EQ(todayViews.count(), 0);

    dates::setNow(QDateTime(QDate(2026, 12, 21), QTime(0, 0, 30), Qt::UTC));
    clock.advance(60 * 1000);
    EXPECT_NE(today.dateLine(), sunday);
    EXPECT_EQ(today.rows()->rowCount(), 2);   // heading and Monday's lesson
    EXPECT_EQ(today.rows()->get(1, "kind").toString(), "lesson");
    EXPECT_EQ(marked(), QStringList{"2026-12-21"});
}
