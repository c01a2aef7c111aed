#pragma once
// Week calendar logic: the week shown, the room filter and the events of each day and
// hour. Read-only: the calendar builds no documents.

#include "records/schedule/schedule.h"
#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace calendar {

inline constexpr int kFirstHour = 8;
inline constexpr int kHours = 14;             // 8:00 .. 21:00 rows
inline constexpr qint64 kAllRooms = 0;
inline constexpr qint64 kWithoutRoom = -1;

// The Monday of `today`'s week moved by `offset` weeks.
QDate weekStart(QDate today, int offset);
// "Пн 2" .. "Вс 8": the short name and the day of the month.
QString dayHead(QDate day);
// "8:00" .. "21:00"
QString hourLabel(int hour);
// The row of a lesson starting at `time`: 0 for 8:00–8:59 … 13 for 21:00–21:59; nullopt
// before 8:00, from 22:00 on, or for a time that does not read.
std::optional<int> hourRow(QStringView time);
// 0 passes every lesson, -1 those without a room (absent or 0), a room id that room's.
bool passesFilter(std::optional<qint64> roomId, qint64 filter);

struct Option {
    qint64 value = 0;
    QString text;
};
// "Все кабинеты", "Без кабинета", then "🚪 {name}" per room.
std::vector<Option> roomFilterOptions(const AccountDocument &doc);

struct Event {
    qint64 id = 0;
    QString who;      // `cal-who`
    QString detail;   // `cal-sub`: "{time} • {duration}[ • 🚪 {room}]"
    QString status;   // the stored value: the event's look
};

struct Day {
    QDate date;
    QString head;
    bool today = false;
    std::vector<Event> hours[kHours];   // events per hour row, in document order
};

struct Week {
    Day days[7];
    int eventCount() const;
};

// The week `offset` weeks from the one holding `today` (the local date), filtered.
Week derive(const AccountDocument &doc, QDate today, int offset, qint64 roomFilter);

// The same week as places only: each cell's lessons as positions in the lessons array,
// in document order. A busy studio's week holds thousands of lessons and a view shows a
// few dozen of them, so their texts are made one by one as they are drawn (eventOf).
struct Layout {
    struct DayHead {
        QDate date;
        QString head;
        bool today = false;
    };
    DayHead days[7];
    std::vector<int> cells[7][kHours];
    json::Value lessons;   // the array the positions are in
};
Layout layout(const AccountDocument &doc, QDate today, int offset, qint64 roomFilter);
// One lesson as the calendar shows it.
Event eventOf(const json::Value &lesson, const schedule::Names &names);

// The page as data.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace calendar
