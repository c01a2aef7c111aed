// Week calendar and journal logic: week starts, hour placement, the room filter, the
// journal's order, averages, topics and the parent report.

#include "records/calendar/calendar.h"
#include "records/journal/journal.h"
#include "tests/records/testdoc.h"

namespace {

TEST(CalendarWeek, StartsOnMonday)
{
    // Each case gives a date, a week offset and the Monday expected from them. The offset moves by
    // whole weeks after the step back to Monday: 2024-12-29 is a Sunday whose own week begins on
    // 23 December, so offset 1 gives 30 December.
    const struct {
        const char *today;
        int offset;
        const char *monday;
    } cases[] = {
        {"2024-05-06", 0, "2024-05-06"},    // a Monday begins its own week
        {"2024-05-12", 0, "2024-05-06"},    // a Sunday: six days back
        {"2024-05-08", 0, "2024-05-06"},
        {"2025-01-01", 0, "2024-12-30"},    // across the year end
        {"2024-12-29", 1, "2024-12-30"},
        {"2024-05-08", -1, "2024-04-29"},   // across the month end
        {"2024-05-08", 520, "2034-04-24"},  // no limit either way
        {"2024-05-08", -520, "2014-05-19"},
    };
    for (const auto &c : cases) {
        const QDate today = QDate::fromString(c.today, Qt::ISODate);
        // The date and offset go into the failure message because the cases share this one line,
        // and the loop carries on after a mismatch.
        EXPECT_EQ(calendar::weekStart(today, c.offset).toString(Qt::ISODate), c.monday)
            << c.today << " " << c.offset;
    }
}

TEST(CalendarWeek, Heads)
{
    // An empty document is enough here, since the heads come from the date alone. 31 December 2024
    // is a Tuesday, so the week runs from Monday the 30th into January.
    const auto week = calendar::derive(AccountDocument(), QDate(2024, 12, 31), 0, calendar::kAllRooms);
    QStringList heads;
    // The star is added only by this test, so that one string checks both the heads and which
    // single day is marked as today.
    for (const auto &d : week.days)
        heads << d.head + (d.today ? "*" : "");
    EXPECT_EQ(heads.join(u','), "Пн 30,Вт 31*,Ср 1,Чт 2,Пт 3,Сб 4,Вс 5");
    EXPECT_EQ(calendar::hourLabel(8), "8:00");
    EXPECT_EQ(calendar::hourLabel(21), "21:00");
}

TEST(CalendarWeek, HourRows)
{
    // Rows count from 8:00, so the row is the hour minus 8: 10:30 gives 2 and 21:59 gives 13, the
    // last row. Times outside 08:00 to 21:59 and empty text give no row, which differs from row 0.
    EXPECT_EQ(calendar::hourRow(u"07:59"), std::nullopt);
    EXPECT_EQ(calendar::hourRow(u"08:00"), 0);
    EXPECT_EQ(calendar::hourRow(u"10:30"), 2);
    EXPECT_EQ(calendar::hourRow(u"21:59"), 13);
    EXPECT_EQ(calendar::hourRow(u"22:00"), std::nullopt);
    EXPECT_EQ(calendar::hourRow(u""), std::nullopt);
}

// Each lesson covers one edge. 10 and 11 share an hour with their minutes out of order, 12 is a
// group lesson on Sunday in the last row, and 13 names a student and a room that are not listed.
// 14 has no time, 15 falls on the next Monday and 16 starts before the first row.
const char *kWeek = R"({"students":[{"id":1,"name":"Анна"}],
  "groups":[{"id":5,"name":"Хор"}],
  "rooms":[{"id":7,"name":"Зал"}],
  "lessons":[
    {"id":10,"student_id":1,"date":"2024-05-06","time":"10:45","duration":90,"status":"scheduled","room_id":7},
    {"id":11,"student_id":1,"date":"2024-05-06","time":"10:00","duration":60,"status":"cancelled"},
    {"id":12,"student_id":0,"group_id":5,"date":"2024-05-12","time":"21:59","duration":45,"status":"done","room_id":0},
    {"id":13,"student_id":2,"date":"2024-05-08","time":"12:00","duration":60,"status":"done","room_id":3},
    {"id":14,"student_id":1,"date":"2024-05-08","time":"","duration":60,"status":"scheduled"},
    {"id":15,"student_id":1,"date":"2024-05-13","time":"10:00","duration":60,"status":"scheduled"},
    {"id":16,"student_id":1,"date":"2024-05-07","time":"07:59","duration":60,"status":"scheduled"}]})";

// Flattens the grid to "day/hour:id", with day 0 as Monday and the row turned back into a clock
// hour, so row 2 reads 10. The order inside a cell is kept, so comparing strings checks placement,
// order and absence at once.
QString cells(const calendar::Week &week)
{
    QStringList out;
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < calendar::kHours; ++h) {
            for (const auto &e : week.days[d].hours[h])
                out << QStringLiteral("%1/%2:%3").arg(d).arg(h + calendar::kFirstHour).arg(e.id);
        }
    }
    return out.join(u' ');
}

TEST(CalendarWeek, EventsByStartHourAndFilter)
{
    const auto doc = docOf(kWeek);
    const QDate wednesday(2024, 5, 8);
    const auto all = calendar::derive(doc, wednesday, 0, calendar::kAllRooms);
    // Document order within an hour, not minutes; 07:59 and an empty time nowhere.
    EXPECT_EQ(cells(all), "0/10:10 0/10:11 2/12:13 6/21:12");
    EXPECT_TRUE(all.days[2].today);
    // Row 2 is 10:00. It holds both the scheduled and the cancelled lesson, as status does not
    // keep a lesson off the calendar.
    const auto &ev = all.days[0].hours[2];
    EXPECT_EQ(ev[0].who, "Анна");
    // The duration is split into hours and minutes, and a zero part is dropped: 90 gives "1 ч 30
    // мин", 60 gives "1 ч" and 45 gives "45 мин".
    EXPECT_EQ(ev[0].detail, "10:45 • 1 ч 30 мин • 🚪 Зал");
    EXPECT_EQ(ev[0].status, "scheduled");
    EXPECT_EQ(ev[1].detail, "10:00 • 1 ч");
    EXPECT_EQ(all.days[6].hours[13][0].who, "👥 Хор");
    EXPECT_EQ(all.days[6].hours[13][0].detail, "21:59 • 45 мин");   // room 0 is no room
    // Student 2 is not in the fixture, so a dash stands in for the name and the lesson still
    // shows.
    EXPECT_EQ(all.days[2].hours[4][0].who, "—");
    EXPECT_EQ(all.days[2].hours[4][0].detail, "12:00 • 1 ч • 🚪 ");   // a removed room

    // Times read as the hour row reads them, whether or not they have the usual shape:
    // minutes past 59 carry into the next hour, one-digit hours count, 22:00 is off.
    const auto odd = docOf(R"({"lessons":[
        {"id":1,"date":"2024-05-08","time":"10:75"},{"id":2,"date":"2024-05-08","time":"9:30"},
        {"id":3,"date":"2024-05-08","time":"21:60"},{"id":4,"date":"2024-05-08","time":"7:59"},
        {"id":5,"date":"2024-05-08","time":"21:59:30"},{"id":6,"date":"2024-5-8","time":"10:00"}]})");
    // 10:75 counts as 11:15 and lands in row 11, while 21:60 becomes 22:00 and drops out. Seconds
    // in 21:59:30 do no harm. Lesson 6 has a valid time but is left out, as its date lacks the
    // zero padding.
    EXPECT_EQ(cells(calendar::derive(odd, wednesday, 0, calendar::kAllRooms)), "2/9:2 2/11:1 2/21:5");

    // Without a room: absent or 0; a removed room's lessons still carry its id.
    EXPECT_EQ(cells(calendar::derive(doc, wednesday, 0, calendar::kWithoutRoom)), "0/10:11 6/21:12");
    // Lesson 13 is in room 3, so it appears neither here nor under the filter for lessons without
    // a room.
    EXPECT_EQ(cells(calendar::derive(doc, wednesday, 0, 7)), "0/10:10");
    EXPECT_EQ(cells(calendar::derive(doc, wednesday, 1, calendar::kAllRooms)), "0/10:15");
    // A lesson moved out of its room counts under its new place at the next choice.
    const AccountDocument moved = doc.setRecordFields(RecordList::Lessons, 10, {{"room_id", json::Value(0)}});
    EXPECT_EQ(cells(calendar::derive(moved, wednesday, 0, 7)), "");
    EXPECT_EQ(cells(calendar::derive(moved, wednesday, 0, calendar::kWithoutRoom)), "0/10:10 0/10:11 6/21:12");
    // The edit produced a separate document, so the first one still has lesson 10 in room 7.
    EXPECT_EQ(cells(calendar::derive(doc, wednesday, 0, 7)), "0/10:10");

    QStringList filter;
    for (const auto &o : calendar::roomFilterOptions(doc))
        filter << QString::number(o.value) + "=" + o.text;
    // The two fixed choices come before the rooms. Filter value 0 means all rooms, whereas a
    // lesson's room_id of 0 means no room, so the two zeros must not be mixed up.
    EXPECT_EQ(filter.join(u'|'), "0=Все кабинеты|-1=Без кабинета|7=🚪 Зал");
}

// Lessons 13 and 14 were not held, and 15 belongs to a group that has student 1 as a member; none
// of them may reach that student's journal. 10 and 12 share a date to test the order by time, 16
// differs from them in the case of its topic, and 17 has a zero grade and an empty topic.
const char *kJournal = R"({"students":[{"id":1,"name":"Анна","balance":4},{"id":2,"name":"Борис"}],
  "groups":[{"id":5,"name":"Хор","student_ids":[1]}],
  "lessons":[
    {"id":10,"student_id":1,"date":"2024-05-02","time":"15:00","status":"done","grade":5,"topic":"Гаммы"},
    {"id":11,"student_id":1,"date":"2024-05-10","time":"09:00","status":"done","grade":4,"topic":"Аккорды"},
    {"id":12,"student_id":1,"date":"2024-05-02","time":"18:00","status":"done","topic":"Гаммы"},
    {"id":13,"student_id":1,"date":"2024-05-20","time":"10:00","status":"cancelled","grade":2},
    {"id":14,"student_id":1,"date":"2024-05-21","time":"10:00","status":"scheduled"},
    {"id":15,"student_id":0,"group_id":5,"date":"2024-05-22","time":"10:00","status":"done","grade":1},
    {"id":16,"student_id":1,"date":"2024-04-28","time":"11:00","status":"done","grade":3,"topic":"гаммы"},
    {"id":17,"student_id":1,"date":"2024-04-10","time":"11:00","status":"done","grade":0,"topic":""}]})";

TEST(Journal, HeldLessonsNewestFirst)
{
    const auto v = journal::derive(docOf(kJournal), 1);
    ASSERT_TRUE(v.studentExists);
    QStringList when;
    for (const auto &e : v.entries)
        when << e.when;
    // The time breaks the tie between the two lessons of 2 May, with the later one first.
    EXPECT_EQ(when.join(u','), "2024-05-10 09:00,2024-05-02 18:00,2024-05-02 15:00,2024-04-28 11:00,2024-04-10 11:00");
    EXPECT_EQ(v.entries[1].topicLine, "Гаммы");
    EXPECT_EQ(v.entries[4].topicLine, "тема не указана");
    EXPECT_EQ(v.entries[4].grade, 0);
    ASSERT_EQ(v.cards.size(), 3u);
    EXPECT_EQ(v.cards[0].value, "5");
    EXPECT_EQ(v.cards[1].value, "4.0");   // 5, 4, 3; ungraded and 0 left out
    EXPECT_EQ(v.cards[2].value, "3");     // Аккорды, Гаммы, гаммы
    // Topics come in journal order, newest first, and are compared with case. The repeated "Гаммы"
    // appears once and the empty topic is skipped.
    EXPECT_EQ(journal::topicsCovered(v.entries).join(u','), "Аккорды,Гаммы,гаммы");

    // Zero needs its own check because the group lesson carries student_id 0, which must not pass
    // for a student.
    EXPECT_FALSE(journal::derive(docOf(kJournal), 0).studentExists);
    EXPECT_FALSE(journal::derive(docOf(kJournal), 404).studentExists);
    EXPECT_TRUE(journal::derive(docOf(kJournal), 2).entries.empty());
}

TEST(Journal, AverageRounding)
{
    // Builds entries that have only a grade set, in which 0 stands for ungraded and must count
    // neither in the sum nor in the divisor: 5, 4, 0 gives 9 / 2.
    auto avg = [](std::initializer_list<int> grades) {
        std::vector<journal::Entry> entries;
        for (int g : grades) {
            journal::Entry e;
            e.grade = g;
            entries.push_back(e);
        }
        return journal::averageText(entries);
    };
    EXPECT_EQ(avg({5, 4, 0}), "4.5");
    EXPECT_EQ(avg({4}), "4.0");
    EXPECT_EQ(avg({5, 4, 4, 4}), "4.3");   // 4.25, an exact tie, goes up
    EXPECT_EQ(avg({}), "—");
    EXPECT_EQ(avg({0, 0}), "—");
    EXPECT_EQ(avg({5, 5, 4}), "4.7");      // 4.666…
    // Rounding must follow the stored value. Multiplying by ten first would land exactly on 43.5
    // in double arithmetic and give 4.4.
    EXPECT_EQ(journal::oneDecimal(4.35), "4.3");   // stored just below 4.35
    EXPECT_EQ(journal::oneDecimal(4.95), "5.0");   // stored just above 4.95
    EXPECT_EQ(journal::oneDecimal(9.96), "10.0");
    EXPECT_EQ(journal::oneDecimal(0.04), "0.0");
}

TEST(Journal, ParentReportByteForByte)
{
    const auto doc = docOf(kJournal);
    // The count and the average cover the chosen month only: three held lessons, of which two are
    // graded, so (5 + 4) / 2. The topics cover the whole journal, which is why "гаммы" from April
    // is listed.
    EXPECT_EQ(journal::parentReport(doc, 1, "2024-05").toStdString(),
              "Отчёт о занятиях | Анна\n"
              "Период: 2024-05\n"
              "Проведено уроков: 3\n"
              "Средняя оценка: 4.5 / 5\n"
              "Пройденные темы: Аккорды, Гаммы, гаммы\n"
              "Остаток пакета: 4 уроков\n"
              "Спасибо, что занимаетесь с нами! Kavri CRM");
    // A month without held lessons still lists earlier topics; no balance reads 0.
    EXPECT_EQ(journal::parentReport(doc, 2, "2024-06").toStdString(),
              "Отчёт о занятиях | Борис\n"
              "Период: 2024-06\n"
              "Проведено уроков: 0\n"
              "Средняя оценка: — / 5\n"
              "Пройденные темы: —\n"
              "Остаток пакета: 0 уроков\n"
              "Спасибо, что занимаетесь с нами! Kavri CRM");
    EXPECT_EQ(journal::parentReport(doc, 1, "2024-06").split(u'\n')[4], "Пройденные темы: Аккорды, Гаммы, гаммы");
}

TEST(Journal, ReportListsAtMostEightTopics)
{
    json::Array lessons;
    for (int i = 1; i <= 10; ++i)
        lessons.push_back(json::Value(json::Members{
            {"id", json::Value(i)}, {"student_id", json::Value(1)},
            {"date", json::Value(QStringLiteral("2024-05-%1").arg(i, 2, 10, QLatin1Char('0')))},
            {"time", json::Value("10:00")}, {"status", json::Value("done")},
            {"topic", json::Value(QStringLiteral("T%1").arg(i))}}));
    const auto doc = docOf(R"({"students":[{"id":1,"name":"А"}]})").setList(RecordList::Lessons, lessons);
    // Index 4 is the topics line of the report. The cut falls on the oldest topics, so T2 and T1
    // are missing.
    EXPECT_EQ(journal::parentReport(doc, 1, "2024-05").split(u'\n')[4],
              "Пройденные темы: T10, T9, T8, T7, T6, T5, T4, T3");
}

TEST(Journal, GradeAndTopic)
{
    const auto doc = docOf(kJournal);
    // Lesson 12 had no grade, so the field is added. Giving lesson 10 the grade it already has
    // also returns a document instead of a refusal.
    EXPECT_EQ(jsonText((*journal::setGrade(doc, 12, 3)->record(RecordList::Lessons, 12))["grade"]), "3");
    EXPECT_EQ(jsonText((*journal::setGrade(doc, 10, 5)->record(RecordList::Lessons, 10))["grade"]), "5");
    EXPECT_FALSE(journal::setGrade(doc, 12, 0));
    EXPECT_FALSE(journal::setGrade(doc, 12, 6));
    EXPECT_FALSE(journal::setGrade(doc, 404, 3));
    // Empty and unchanged topics are stored too.
    const auto same = journal::setTopic(doc, 10, "Гаммы");
    ASSERT_TRUE(same);
    EXPECT_EQ(jsonText(same->root()), jsonText(doc.root()));
    const auto empty = journal::setTopic(doc, 10, "");
    // Entry 2 is lesson 10, after lessons 11 and 12. Its stored empty topic is shown as the
    // placeholder text.
    EXPECT_EQ(journal::derive(*empty, 1).entries[2].topicLine, "тема не указана");
}

} // namespace
