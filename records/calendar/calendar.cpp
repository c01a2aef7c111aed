#include "records/calendar/calendar.h"

#include "records/schedule/schedule.h"

namespace calendar {

QDate weekStart(QDate today, int offset)
{
    // dayOfWeek: Monday 1 .. Sunday 7.
    return today.addDays(1 - today.dayOfWeek()).addDays(qint64(offset) * 7);
}

QString dayHead(QDate day)
{
    static const char16_t *const kNames[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
    return QString::fromUtf16(kNames[day.dayOfWeek() - 1]) + u' ' + QString::number(day.day());
}

QString hourLabel(int hour) { return QString::number(hour) + QStringLiteral(":00"); }

std::optional<int> hourRow(QStringView time)
{
    const auto m = schedule::minutesOfDay(time);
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

int Week::eventCount() const
{
    int n = 0;
    for (const Day &d : days) {
        for (const auto &h : d.hours)
            n += int(h.size());
    }
    return n;
}

Week derive(const AccountDocument &doc, QDate today, int offset, qint64 roomFilter)
{
    Week week;
    const QDate monday = weekStart(today, offset);
    QString texts[7];
    for (int i = 0; i < 7; ++i) {
        Day &d = week.days[i];
        d.date = monday.addDays(i);
        d.head = dayHead(d.date);
        d.today = d.date == today;
        texts[i] = d.date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // The seven dates are consecutive, so in text order they are one range: the index
    // hands out the lessons that may fall in it, in document order.
    const QString &first = texts[0], &last = texts[6];
    const schedule::Names names(doc);
    const auto index = schedule::LessonIndex::of(doc.member(u"lessons"));
    const json::Array &lessons = index->lessons().toArray();
    for (const int at : index->candidates(first, last)) {
        const json::Value &l = lessons[std::size_t(at)];
        const json::Value &date = l["date"];
        if (!date.isString())
            continue;
        const QString d = date.toString();
        if (d < first || d > last)
            continue;
        int day = -1;
        for (int i = 0; i < 7 && day < 0; ++i) {
            if (texts[i] == d)
                day = i;
        }
        if (day < 0)
            continue;
        const Lesson lesson = Lesson::read(l);
        const auto row = hourRow(lesson.time);
        if (!row || !passesFilter(lesson.roomId, roomFilter))
            continue;
        Event e;
        e.id = lesson.id;
        e.who = names.who(lesson);
        e.detail = lesson.time + QStringLiteral(" • ") + schedule::durationText(lesson.duration);
        if (lesson.roomId && *lesson.roomId != 0)
            e.detail += QStringLiteral(" • 🚪 ") + names.room(*lesson.roomId);
        e.status = lesson.status;
        week.days[day].hours[*row].push_back(std::move(e));
    }
    return week;
}

} // namespace calendar
