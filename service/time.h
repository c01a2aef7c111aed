#pragma once
// The dates and times the whole program agrees on. "Today" and the current month are
// UTC calendar dates (the first characters of the current instant in ISO 8601 UTC form),
// while times of day are local. East of UTC, today therefore still names the previous
// date just after local midnight.
//
// All of them read one clock, which tests can set to a fixed instant in any time zone.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace dates {

// The current instant, in the local time zone (or the zone of the instant a test set).
QDateTime now();

// Fixes the clock at `instant`; its time zone stands for the local one. An invalid
// QDateTime returns to the system clock.
void setNow(const QDateTime &instant);

// Sets the clock for one scope, then returns to the system clock.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime &instant) { setNow(instant); }
    ~ScopedClock() { setNow({}); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// YYYY-MM-DD of the UTC date now / 24 hours from now; YYYY-MM of the UTC month now.
QString today();
QString tomorrow();
QString currentMonth();

// The local calendar date (the week calendar and weekly series use it).
QDate localDate();
// Minutes since local midnight: hours × 60 + minutes.
int localMinutesOfDay();

// The same rules for a given instant.
QString utcDateOf(const QDateTime &instant);
QString utcMonthOf(const QDateTime &instant);
int localMinutesOf(const QDateTime &instant);

} // namespace dates
