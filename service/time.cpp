/*
 * Derives dates and minutes of the day from one clock, now(), which returns the instant held in
 * fixed() or else the system time.
 */
#include "service/time.h"

#include <optional>

namespace dates {
namespace {

// Read and set on the interface thread only.
std::optional<QDateTime> &fixed()
{
    static std::optional<QDateTime> value;
    return value;
}

} // namespace

QDateTime now()
{
    if (fixed())
        return *fixed();
    return QDateTime::currentDateTime();
}

void setNow(const QDateTime &instant)
{
    if (instant.isValid())
        fixed() = instant;
    else
        fixed().reset();
}

QString utcDateOf(const QDateTime &instant)
{
    return instant.toUTC().date().toString(Qt::ISODate);
}

QString utcMonthOf(const QDateTime &instant)
{
    // The first seven characters of YYYY-MM-DD: "2024-03-09" gives "2024-03".
    return utcDateOf(instant).left(7);
}

int localMinutesOf(const QDateTime &instant)
{
    // Read in the instant's own zone without conversion. Seconds are dropped, so 23:59:59 gives
    // 1439.
    const QTime t = instant.time();
    return t.hour() * 60 + t.minute();
}

QString today() { return utcDateOf(now()); }

QString tomorrow() { return utcDateOf(now().addSecs(24 * 60 * 60)); }

QString currentMonth() { return utcMonthOf(now()); }

QDate localDate() { return now().date(); }

int localMinutesOfDay() { return localMinutesOf(now()); }

} // namespace dates
