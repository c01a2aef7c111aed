// The lessons index the schedule list, the calendar week and the room checks read: made
// again from the last index after a change, it must be the index a fresh read finds, and
// a date range must hand out every lesson that may fall in it.

#include "records/calendar/calendar.h"
#include "service/document/lessonindex.h"
#include "records/schedule/schedule.h"
#include "tests/records/testdoc.h"

#include <functional>
#include <optional>

using namespace schedule;

namespace {

json::Value lesson(qint64 id, const QString &date, const QString &time, qint64 room = 0, json::Value student = json::Value(1))
{
    json::Members m{{"id", json::Value(id)}, {"student_id", std::move(student)}, {"date", json::Value(date)},
                    {"time", json::Value(time)}, {"duration", json::Value(60)}, {"status", json::Value("scheduled")}};
    if (room)
        m.emplace_back("room_id", json::Value(room));
    return json::Value(std::move(m));
}

// Several chunks of lessons over two months, unsorted, with ties, and a few whose date or
// time does not read as digits.
json::Array manyLessons()
{
    json::Array a;
    for (int i = 0; i < 300; ++i) {
        const QDate day = QDate(2024, 4, 20).addDays((i * 37) % 50);
        const QString time = QStringLiteral("%1:%2").arg(8 + i % 12, 2, 10, QChar(u'0')).arg((i % 4) * 15, 2, 10, QChar(u'0'));
        a.push_back(lesson(i + 1, day.toString(Qt::ISODate), time, i % 3, json::Value(1 + i % 3)));
    }
    a.set(20, lesson(21, "2024-04-22", "09:00", 0, json::Value("2")));   // a text is no student
    a.set(21, lesson(22, "2024-04-22", "09:00", 0, json::Value(2.7)));   // a fraction truncates
    a.set(22, lesson(23, "2024-04-22", "09:00", 0, json::Value()));
    a.set(70, lesson(71, "2024-05-06", "9:00", 1));     // an hour without its zero
    a.set(150, lesson(151, "2024-5-6", "10:00", 1));    // a date that is not digits
    a.set(200, lesson(201, "", "", 1));
    return a;
}

// Dates that are text, in [first, last], as a page reading every record would see them.
std::vector<int> inRange(const json::Array &lessons, const QString &first, const QString &last)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const QString d = lessons[i]["date"].toString();
        if (d >= first && d <= last)
            out.push_back(int(i));
    }
    return out;
}

void expectSame(const LessonIndex &made, const LessonIndex &fresh, const char *name)
{
    ASSERT_EQ(made.size(), fresh.size()) << name;
    EXPECT_EQ(made.order(), fresh.order()) << name;
    for (std::size_t i = 0; i < fresh.size(); ++i)
        ASSERT_EQ(made.id(i), fresh.id(i)) << name << " at " << i;
    const std::pair<const char *, const char *> ranges[] = {
        {"2024-05-06", "2024-05-06"}, {"2024-04-29", "2024-05-05"}, {"2024-01-01", "2024-12-31"}, {"2023-01-01", "2023-01-07"}};
    const json::Array &lessons = fresh.lessons().toArray();
    for (const auto &[first, last] : ranges) {
        const std::vector<int> got = made.candidates(QString(first), QString(last));
        EXPECT_EQ(got, fresh.candidates(QString(first), QString(last))) << name << " " << first;
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << name;
        for (const int at : inRange(lessons, first, last))
            EXPECT_TRUE(std::binary_search(got.begin(), got.end(), at)) << name << " misses " << at;
    }
    // A student's lessons are exactly those a walk over every record picks.
    for (const qint64 student : {0, 1, 2, 3}) {
        std::vector<int> walked;
        for (std::size_t i = 0; i < lessons.size(); ++i) {
            const json::Value &sid = lessons[i]["student_id"];
            if (sid.isNumber() && sid.toInt(0) == student)
                walked.push_back(int(i));
        }
        EXPECT_EQ(made.ofStudent(student), walked) << name << " student " << student;
    }
}

TEST(LessonIndex, MadeFromTheLastIndexEqualsAFreshOne)
{
    const json::Value before(manyLessons());
    const LessonIndex previous(before);
    const struct {
        const char *name;
        std::function<void(json::Array &)> change;
    } cases[] = {
        {"a time moved in the middle", [](json::Array &a) { a.set(130, lesson(131, "2024-04-21", "07:00")); }},
        {"one removed", [](json::Array &a) { a.erase(64); }},
        {"a stretch removed", [](json::Array &a) { a.erase(10, 100); }},
        {"inserted in the middle", [](json::Array &a) { a.insert(100, lesson(900, "2024-05-06", "09:00")); }},
        {"a series appended", [](json::Array &a) {
             for (int k = 0; k < 52; ++k)
                 a.push_back(lesson(1000 + k, QDate(2024, 5, 6).addDays(7 * k).toString(Qt::ISODate), "15:00"));
         }},
        {"a date made unreadable", [](json::Array &a) { a.set(5, lesson(6, "06.05.2024", "10:00")); }},
        {"every odd one made readable", [](json::Array &a) {
             a.set(70, lesson(71, "2024-05-06", "09:00"));
             a.set(150, lesson(151, "2024-05-06", "10:00"));
             a.set(200, lesson(201, "2024-05-06", "11:00"));
         }},
        {"a record rewritten unchanged", [](json::Array &a) { a.set(3, json::Value(a[3].toObject().toMembers())); }},
        {"all gone", [](json::Array &a) { a.clear(); }},
        {"another document", [](json::Array &a) { a = json::Array{lesson(1, "2024-05-06", "10:00")}; }},
    };
    for (const auto &c : cases) {
        json::Array next = before.toArray();
        c.change(next);
        const json::Value now(next);
        expectSame(LessonIndex(now, previous), LessonIndex(now), c.name);
    }
}

TEST(LessonIndex, TheSameArrayIsIndexedOnce)
{
    const json::Value a(manyLessons());
    json::Array changed = a.toArray();
    changed.set(0, lesson(1, "2024-06-01", "10:00"));
    const json::Value b(changed);
    const auto first = LessonIndex::of(a);
    EXPECT_EQ(LessonIndex::of(a), first);
    expectSame(*LessonIndex::of(b), LessonIndex(b), "the next array");
    expectSame(*LessonIndex::of(a), LessonIndex(a), "back to the first");
}

TEST(LessonIndex, ForgetLetsTheLessonsGo)
{
    std::optional<json::Value> lessons = json::Value(manyLessons());
    const json::Array::Weak seen(lessons->toArray());
    LessonIndex::of(*lessons);
    lessons.reset();
    EXPECT_FALSE(seen.expired()) << "the kept index holds the lessons";
    LessonIndex::forget();
    EXPECT_TRUE(seen.expired());
}

// Records whose date or time does not read as digits are still seen by every page.
TEST(LessonIndex, PagesSeeLessonsWithUnusualTimes)
{
    json::Members doc{{"students", json::Value(json::Array{json::Value(json::Members{{"id", json::Value(1)}, {"name", json::Value("Анна")}})})},
                      {"rooms", json::Value(json::Array{json::Value(json::Members{{"id", json::Value(1)}, {"name", json::Value("Зал")}})})},
                      {"lessons", json::Value(manyLessons())}};
    const AccountDocument studio{json::Value(std::move(doc))};
    Form form;
    form.who = 1;
    form.room = 1;
    form.date = "2024-05-06";
    form.time = "09:30";
    EXPECT_EQ(firstDateConflict(studio, form).value_or(QString()), "9:00");
    EXPECT_EQ(weeklyConflicts(studio, form).value(0), "2024-05-06 9:00");
    const calendar::Week week = calendar::derive(studio, QDate(2024, 5, 6), 0, 1);
    bool shown = false;
    for (const calendar::Event &e : week.days[0].hours[1])
        shown = shown || e.id == 71;
    EXPECT_TRUE(shown);
}

} // namespace
