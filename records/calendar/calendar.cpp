/*
 * Places the lessons of one Monday-to-Sunday week into cells of day and hour row, optionally
 * narrowed to one room. layout() does the placing: it asks the lesson index for candidates, checks
 * day, hour and room, and stores only positions in the lessons array. derive() runs layout() and
 * turns each position into text with eventOf(); a caller that draws lazily can use those two
 * itself. Between calls, roomsOf() keeps the rooms read for a filtered week.
 */
#include "records/calendar/calendar.h"

#include "records/schedule/schedule.h"
#include "service/document/keptresults.h"
#include "service/document/lessonindex.h"

namespace calendar {

// Sunday 10 March 2024 with offset 0 goes back six days to Monday the 4th; offset -1 gives 26
// February. The widening to qint64 comes before the multiplication, so a large offset does not
// overflow int.
QDate weekStart(QDate today, int offset)
{
    // dayOfWeek: Monday 1 .. Sunday 7.
    return today.addDays(1 - today.dayOfWeek()).addDays(qint64(offset) * 7);
}

QString dayHead(QDate day)
{
    static const char16_t *const kNames[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
    // The day must be valid: dayOfWeek() is 0 for an invalid date, which would index before the
    // first name.
    return QString::fromUtf16(kNames[day.dayOfWeek() - 1]) + u' ' + QString::number(day.day());
}

QString hourLabel(int hour) { return QString::number(hour) + QStringLiteral(":00"); }

std::optional<int> hourRow(QStringView time)
{
    const auto m = schedule::minutesOfDay(time);
    // The upper bound is exclusive: 21:59 is minute 1319 and lands in row 13, while 22:00 is
    // minute 1320 and has no row.
    if (!m || *m < kFirstHour * 60 || *m >= (kFirstHour + kHours) * 60)
        return std::nullopt;
    return *m / 60 - kFirstHour;
}

bool passesFilter(std::optional<qint64> roomId, qint64 filter)
{
    if (filter == kAllRooms)
        return true;
    if (filter == kWithoutRoom)
        return !roomId || *roomId == 0;
    // Both special filter values have returned by now, so a lesson without a room cannot match
    // here.
    return roomId && *roomId == filter;
}

std::vector<Option> roomFilterOptions(const AccountDocument &doc)
{
    std::vector<Option> out{{kAllRooms, QStringLiteral("Все кабинеты")},
                            {kWithoutRoom, QStringLiteral("Без кабинета")}};
    for (const json::Value &r : doc.list(RecordList::Rooms))
        out.push_back({record::id(r), QStringLiteral("🚪 ") + record::text(r["name"])});
    return out;
}

// Counts what was placed, so lessons outside the hour rows or held back by the room filter are not
// included.
int Week::eventCount() const
{
    int n = 0;
    for (const Day &d : days) {
        for (const auto &h : d.hours)
            n += int(h.size());
    }
    return n;
}

namespace {

// The rooms of a week's candidate lessons, in the index's order, kept for the next choice:
// trying one room after another in a week reads each lesson's room once.
struct WeekRooms {
    json::Value lessons;
    QDate monday;
    std::vector<std::optional<qint64>> rooms;
};

const std::vector<std::optional<qint64>> &roomsOf(const json::Value &lessonsValue, QDate monday,
                                                  const std::vector<int> &candidates)
{
    WeekRooms &kept = kept::one<WeekRooms>();
    // The room filter is not part of the match, which lets another room choice reuse the list. The
    // returned reference points into the kept entry, so a call for another week or lessons array
    // overwrites what it shows.
    if (kept.monday == monday && kept.lessons.sharesStorageWith(lessonsValue) && kept.rooms.size() == candidates.size())
        return kept.rooms;
    kept.lessons = lessonsValue;
    kept.monday = monday;
    kept.rooms.clear();
    kept.rooms.reserve(candidates.size());
    const json::Array &lessons = lessonsValue.toArray();
    for (const int at : candidates)
        kept.rooms.push_back(record::optionalInt(lessons[std::size_t(at)][u"room_id"]));
    return kept.rooms;
}

} // namespace

Layout layout(const AccountDocument &doc, QDate today, int offset, qint64 roomFilter)
{
    Layout out;
    const QDate monday = weekStart(today, offset);
    QString texts[7];
    qint64 packed[7];
    for (int i = 0; i < 7; ++i) {
        Layout::DayHead &d = out.days[i];
        d.date = monday.addDays(i);
        d.head = dayHead(d.date);
        d.today = d.date == today;
        texts[i] = d.date.toString(QStringLiteral("yyyy-MM-dd"));
        packed[i] = d.date.year() * 10000LL + d.date.month() * 100 + d.date.day();
    }
    // The seven dates are consecutive, so in text order they are one range: the index
    // hands out the lessons that may fall in it, in document order.
    const QString &first = texts[0], &last = texts[6];
    const auto index = schedule::LessonIndex::of(doc.member(u"lessons"));
    out.lessons = index->lessons();
    const json::Array &lessons = out.lessons.toArray();
    const std::vector<int> candidates = index->candidates(first, last);
    // Null means no filtering, and then no lesson's room is read. Otherwise the list runs parallel
    // to `candidates`, so it is indexed by `c`, not by the lesson's position `at`.
    const std::vector<std::optional<qint64>> *rooms =
        roomFilter != kAllRooms ? &roomsOf(out.lessons, monday, candidates) : nullptr;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const int at = candidates[c];
        const json::Value &l = lessons[std::size_t(at)];
        int day = -1;
        std::optional<int> row;
        if (index->readsAsDigits(std::size_t(at))) {
            // Date and time are digits in their shapes: the index holds them as one number.
            const qint64 key = index->key(std::size_t(at));
            // The key is the date followed by four digits of time: 202403050930 splits into
            // 20240305, compared with `packed`, and 930, which becomes 570 minutes and row 1. A
            // candidate may still match none of the seven days.
            for (int i = 0; i < 7 && day < 0; ++i) {
                if (packed[i] == key / 10000)
                    day = i;
            }
            // As hourRow reads "HH:MM" (minutes past 59 carry into the hour).
            const int hhmm = int(key % 10000);
            const int minutes = hhmm / 100 * 60 + hhmm % 100;
            if (minutes >= kFirstHour * 60 && minutes < (kFirstHour + kHours) * 60)
                row = minutes / 60 - kFirstHour;
        } else {
            const json::Value &date = l[u"date"];
            if (!date.isString())
                continue;
            // The text must equal a zero-padded date exactly; the time is parsed only once a day
            // has matched.
            const QString &d = date.toString();
            for (int i = 0; i < 7 && day < 0; ++i) {
                if (texts[i] == d)
                    day = i;
            }
            if (day >= 0)
                row = hourRow(record::text(l[u"time"]));
        }
        if (day < 0 || !row)
            continue;
        if (rooms && !passesFilter((*rooms)[c], roomFilter))
            continue;
        out.cells[day][*row].push_back(at);
    }
    return out;
}

Event eventOf(const json::Value &record, const schedule::Names &names)
{
    const Lesson lesson = Lesson::read(record);
    Event e;
    e.id = lesson.id;
    e.who = names.who(lesson);
    e.detail = lesson.time + QStringLiteral(" • ") + schedule::durationText(lesson.duration);
    // Room 0 counts as no room, as in passesFilter().
    if (lesson.roomId && *lesson.roomId != 0)
        e.detail += QStringLiteral(" • 🚪 ") + names.room(*lesson.roomId);
    e.status = lesson.status;
    return e;
}

Week derive(const AccountDocument &doc, QDate today, int offset, qint64 roomFilter)
{
    const Layout placed = layout(doc, today, offset, roomFilter);
    // Built once for the whole week and shared by every eventOf() call below.
    const schedule::Names names(doc);
    const json::Array &lessons = placed.lessons.toArray();
    Week week;
    for (int d = 0; d < 7; ++d) {
        week.days[d].date = placed.days[d].date;
        week.days[d].head = placed.days[d].head;
        week.days[d].today = placed.days[d].today;
        for (int h = 0; h < kHours; ++h) {
            for (const int at : placed.cells[d][h])
                week.days[d].hours[h].push_back(eventOf(lessons[std::size_t(at)], names));
        }
    }
    return week;
}

} // namespace calendar
