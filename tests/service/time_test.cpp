// Today is the UTC date, the time of day is local.

#include "service/time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

struct TimeCase {
    const char *name;
    QDateTime local;     // the instant, in its own zone
    const char *today, *tomorrow, *month;
    int minutes;
    const char *localDate;
};

QDateTime at(int y, int mo, int d, int h, int mi, int offsetHours)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(offsetHours * 3600));
}

class Dates : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Dates, Table)
{
    const TimeCase &k = GetParam();
    dates::ScopedClock clock(k.local);
    EXPECT_EQ(dates::today(), QLatin1String(k.today));
    EXPECT_EQ(dates::tomorrow(), QLatin1String(k.tomorrow));
    EXPECT_EQ(dates::currentMonth(), QLatin1String(k.month));
    EXPECT_EQ(dates::localMinutesOfDay(), k.minutes);
    EXPECT_EQ(dates::localDate().toString(Qt::ISODate), QLatin1String(k.localDate));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dates,
    ::testing::Values(
        // East of UTC just after local midnight, today is still the previous date.
        TimeCase{"utc_plus3_0130", at(2024, 5, 2, 1, 30, 3), "2024-05-01", "2024-05-02",
                 "2024-05", 90, "2024-05-02"},
        TimeCase{"utc_plus3_0300", at(2024, 5, 2, 3, 0, 3), "2024-05-02", "2024-05-03",
                 "2024-05", 180, "2024-05-02"},
        TimeCase{"month_and_year_roll_back", at(2025, 1, 1, 0, 15, 3), "2024-12-31",
                 "2025-01-01", "2024-12", 15, "2025-01-01"},
        // West of UTC late in the evening, today is already the next date.
        TimeCase{"utc_minus5_2200", at(2024, 2, 28, 22, 0, -5), "2024-02-29", "2024-03-01",
                 "2024-02", 1320, "2024-02-28"},
        TimeCase{"utc_noon", at(2024, 12, 31, 12, 0, 0), "2024-12-31", "2025-01-01", "2024-12",
                 720, "2024-12-31"},
        TimeCase{"last_minute", at(2024, 6, 30, 23, 59, 0), "2024-06-30", "2024-07-01",
                 "2024-06", 1439, "2024-06-30"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dates, UnsetClockFollowsTheSystem)
{
    {
        dates::ScopedClock clock(at(2000, 1, 1, 0, 0, 0));
        EXPECT_EQ(dates::today(), QLatin1String("2000-01-01"));
    }
    const QString systemToday = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const QString seen = dates::today();
    // Tolerate the test running across UTC midnight.
    EXPECT_TRUE(seen == systemToday
                || seen == QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    EXPECT_NE(seen, QLatin1String("2000-01-01"));
}

} // namespace
