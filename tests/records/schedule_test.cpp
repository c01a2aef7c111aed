// Schedule logic: the shared time rules, the room checks, the weekly series, the list
// order and the lifecycle builders with their package debits.

#include "records/schedule/schedule.h"
#include "tests/records/testdoc.h"

using namespace schedule;

namespace {

// The schedule functions are tested as plain calculations: a document is parsed from JSON text, a
// function is called on it, and the result is compared as values or as JSON text. A Form feeds the
// room checks and buildSeries, a Listing turns a document into sorted rows, and the lifecycle
// functions return a changed document while the one passed in stays usable for comparison. Two
// fixtures carry most of the cases, kRooms for overlaps and kList for rows and debits. Expected
// orders, ids and balances follow from their literal records, so changing one record there can
// shift the results of several tests.
TEST(ScheduleRules, DurationText)
{
    EXPECT_EQ(durationText(90), "1 ч 30 мин");
    EXPECT_EQ(durationText(120), "2 ч");
    EXPECT_EQ(durationText(45), "45 мин");
    EXPECT_EQ(durationText(0), "0 мин");
}

// Hours times 60 plus minutes: 10:59 is 600 + 59 = 659. An hour without its leading zero is
// accepted. Text that can't be read gives nullopt rather than 0, because 0 is a real time,
// midnight.
TEST(ScheduleRules, MinutesOfDay)
{
    EXPECT_EQ(minutesOfDay(u"00:00"), 0);
    EXPECT_EQ(minutesOfDay(u"10:59"), 659);
    EXPECT_EQ(minutesOfDay(u"9:05"), 545);
    EXPECT_EQ(minutesOfDay(u""), std::nullopt);
    EXPECT_EQ(minutesOfDay(u"10"), std::nullopt);
    EXPECT_EQ(minutesOfDay(u"ab:cd"), std::nullopt);
}

// The shift follows the calendar, leap years included: 22 February plus 7 days is the 29th in 2024
// but 1 March in 2023. An empty date stays empty instead of turning into some real day.
TEST(ScheduleRules, DateShiftRollsOverMonthsAndYears)
{
    EXPECT_EQ(shiftDate("2024-12-18", 14), "2025-01-01");
    EXPECT_EQ(shiftDate("2024-02-22", 7), "2024-02-29");
    EXPECT_EQ(shiftDate("2023-02-22", 7), "2023-03-01");
    EXPECT_EQ(shiftDate("2024-03-31", 7), "2024-04-07");
    EXPECT_EQ(shiftDate("", 7), "");
}

// The result stays within 1 to 52, so an add covers at least one week and at most 52, whatever the
// field holds.
TEST(ScheduleRules, RepeatIsClamped)
{
    EXPECT_EQ(weeksOf(0), 1);    // an emptied field reads 0
    EXPECT_EQ(weeksOf(1), 1);
    EXPECT_EQ(weeksOf(4), 4);
    EXPECT_EQ(weeksOf(60), 52);
    EXPECT_EQ(weeksOf(-3), 1);
}

// An arrow goes to the next multiple of the step, not by a full step from the current value: with
// minutes, 7 goes up to 10 and down to 5. The range is applied as well, so a value beyond the
// limit lands on the limit: 60 repeats stepped down give 52, not 59.
TEST(ScheduleRules, FieldArrowsAndEmptiedFields)
{
    struct Case {
        int value, direction;
        FieldRange range;
        int expected;
    };
    const Case cases[] = {
        {7, 1, kMinutesRange, 10}, {7, -1, kMinutesRange, 5}, {10, -1, kMinutesRange, 5},
        {55, 1, kMinutesRange, 55}, {0, -1, kMinutesRange, 0},
        {12, 1, kHoursRange, 12}, {0, 1, kHoursRange, 1}, {20, -1, kHoursRange, 12},
        {0, 1, kRepeatRange, 1}, {1, -1, kRepeatRange, 1}, {60, -1, kRepeatRange, 52}, {51, 1, kRepeatRange, 52},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stepped(c.value, c.direction, c.range), c.expected) << c.value << " by " << c.direction;
    // An emptied field reads as 0 and is no error; callers such as weeksOf have to cope with that
    // value.
    EXPECT_EQ(fieldInt(""), 0);
    EXPECT_EQ(fieldInt("12"), 12);
    // A decimal comma and a decimal point are both accepted.
    EXPECT_EQ(fieldNumber("750,5"), 750.5);
    EXPECT_EQ(fieldNumber("1.25"), 1.25);
    EXPECT_EQ(fieldNumber(""), 0);
}

// Room 1 holds a 60-minute lesson at 10:00 on 2024-05-06; a cancelled one at 12:00; a
// zero-duration lesson at 14:00 and one without a duration at 16:00.
const char *kRooms = R"({"students":[{"id":1,"name":"Анна","balance":3}],
  "rooms":[{"id":7,"name":"Зал"},{"id":8,"name":"Класс"}],
  "lessons":[
    {"id":20,"student_id":1,"date":"2024-05-06","time":"10:00","duration":60,"status":"scheduled","room_id":7},
    {"id":21,"student_id":1,"date":"2024-05-06","time":"12:00","duration":60,"status":"cancelled","room_id":7},
    {"id":22,"student_id":1,"date":"2024-05-06","time":"14:00","duration":0,"status":"done","room_id":7},
    {"id":23,"student_id":1,"date":"2024-05-06","time":"16:00","status":"scheduled","room_id":7},
    {"id":24,"student_id":1,"date":"2024-05-13","time":"14:00","duration":0,"status":"scheduled","room_id":7},
    {"id":25,"student_id":1,"date":"2024-05-13","time":"16:00","status":"scheduled","room_id":7}],
  "next_id":30})";

// Each row is one requested slot, put to both room checks. They are expected to differ for lessons
// with a zero or missing duration, hence two expected texts.
struct OverlapCase {
    const char *name;
    const char *date;
    const char *time;
    int minutes;
    qint64 room;
    const char *firstDate;   // the local check's time, "" for none
    const char *weekly;      // the weekly check of two weeks, "" for none
};
// gtest finds this overload by argument type and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const OverlapCase &c, std::ostream *os) { *os << c.name; }

class Overlap : public ::testing::TestWithParam<OverlapCase> {};

// The same form goes to the first-date check and to the weekly check, so a row shows where the two
// agree and where they don't.
TEST_P(Overlap, BothChecks)
{
    const auto &c = GetParam();
    Form form;
    form.who = 1;
    form.date = QString::fromUtf8(c.date);
    form.time = QString::fromUtf8(c.time);
    // The form keeps its length in two fields, so 60 becomes 1 hour 0 minutes and 30 becomes 0
    // hours 30 minutes.
    form.hours = c.minutes / 60;
    form.minutes = c.minutes % 60;
    form.room = c.room;
    form.repeat = 2;   // the weekly check also looks at the week after
    const auto doc = docOf(kRooms);
    // The first-date check returns an optional time; no conflict is turned into "" to match the
    // table.
    EXPECT_EQ(firstDateConflict(doc, form).value_or(QString()).toStdString(), c.firstDate);
    // The weekly check returns one "date time" text per conflict. Joined with commas, an empty
    // list gives "".
    EXPECT_EQ(weeklyConflicts(doc, form).join(u',').toStdString(), c.weekly);
}

// Slots that only touch don't conflict: 09:00 to 10:00 and 11:00 to 12:00 both fit around the
// 10:00 to 11:00 lesson, while 10:59 or 09:01 overlaps it by one minute. For the zero-duration
// lesson at 14:00, a 14:30 to 15:00 request hits it on the first date, where it counts as 14:00 to
// 15:00, but not in the weekly check, where it is only the point 14:00. A request from 13:30 to
// 14:30 has that point inside it, so both weeks are reported.
INSTANTIATE_TEST_SUITE_P(
    Schedule, Overlap,
    ::testing::Values(
        OverlapCase{"ends_when_it_starts", "2024-05-06", "09:00", 60, 7, "", ""},
        OverlapCase{"starts_when_it_ends", "2024-05-06", "11:00", 60, 7, "", ""},
        OverlapCase{"starts_inside", "2024-05-06", "10:59", 60, 7, "10:00", "2024-05-06 10:00"},
        OverlapCase{"ends_inside", "2024-05-06", "09:01", 60, 7, "10:00", "2024-05-06 10:00"},
        OverlapCase{"other_room", "2024-05-06", "10:30", 60, 8, "", ""},
        OverlapCase{"no_room", "2024-05-06", "10:30", 60, 0, "", ""},
        OverlapCase{"cancelled_never_blocks", "2024-05-06", "12:00", 60, 7, "", ""},
        // Zero duration: 60 minutes on the first date, a point in the weekly check.
        OverlapCase{"zero_duration_first_date", "2024-05-06", "14:30", 30, 7, "14:00", ""},
        OverlapCase{"zero_duration_strictly_inside", "2024-05-06", "13:30", 60, 7, "14:00",
                    "2024-05-06 14:00,2024-05-13 14:00"},
        // No duration at all: 60 minutes on the first date, never in the weekly check.
        OverlapCase{"missing_duration", "2024-05-06", "15:30", 60, 7, "16:00", ""},
        OverlapCase{"other_date", "2024-05-07", "10:00", 60, 7, "", ""}));

// Four weeks from 18 December cross into January. The lessons take ids from next_id upwards, 57 to
// 60, and next_id moves on to 61 so that the next record can't reuse one.
TEST(ScheduleAdd, WeeklySeriesOverTheYearEnd)
{
    const auto doc = docOf(R"({"students":[{"id":1,"name":"Анна"}],"lessons":[],"next_id":57})");
    Form form;
    form.who = 1;
    form.date = "2024-12-18";
    form.time = "16:30";
    form.hours = 1;
    form.minutes = 30;
    form.price = 1200.5;
    form.repeat = 4;
    form.room = 0;
    const Series s = buildSeries(doc, form);
    ASSERT_EQ(s.outcome, Series::Outcome::Built);
    EXPECT_EQ(s.firstId, 57);
    EXPECT_EQ(jsonText(s.document.root()["next_id"]), "61");
    // The comparison is on text, so the order of the members counts too. Duration is 1 × 60 + 30 =
    // 90, and room 0 means no room, which leaves room_id out altogether instead of storing a 0.
    EXPECT_EQ(jsonText(s.document.root()["lessons"]),
              R"([{"id":57,"student_id":1,"date":"2024-12-18","time":"16:30","duration":90,"price":1200.5,"status":"scheduled","paid":false,"homework":""},)"
              R"({"id":58,"student_id":1,"date":"2024-12-25","time":"16:30","duration":90,"price":1200.5,"status":"scheduled","paid":false,"homework":""},)"
              R"({"id":59,"student_id":1,"date":"2025-01-01","time":"16:30","duration":90,"price":1200.5,"status":"scheduled","paid":false,"homework":""},)"
              R"({"id":60,"student_id":1,"date":"2025-01-08","time":"16:30","duration":90,"price":1200.5,"status":"scheduled","paid":false,"homework":""}])");
}

// A negative who stands for a group: -5 is stored as group_id 5 with student_id 0. The document
// starts without a lessons list, and the add still works.
TEST(ScheduleAdd, GroupLessonInARoom)
{
    const auto doc = docOf(R"({"groups":[{"id":5,"name":"Хор"}],"rooms":[{"id":7,"name":"Зал"}],"next_id":9})");
    Form form;
    form.who = -5;
    form.room = 7;
    form.date = "2024-05-06";
    const Series s = buildSeries(doc, form);
    ASSERT_EQ(s.outcome, Series::Outcome::Built);
    // Time, duration and price were not set on the form, so 15:00, 60 and 500 here are its
    // defaults; changing a default breaks this text. With a room chosen, room_id appears just
    // before homework.
    EXPECT_EQ(jsonText(s.document.root()["lessons"][std::size_t(0)]),
              R"({"id":9,"student_id":0,"group_id":5,"date":"2024-05-06","time":"15:00","duration":60,"price":500,"status":"scheduled","paid":false,"room_id":7,"homework":""})");
}

// The count of lessons built obeys the same limits as weeksOf: 0 gives one lesson and 60 gives 52.
TEST(ScheduleAdd, RepeatCountsAndValidation)
{
    const auto doc = docOf(R"({"students":[{"id":1}],"next_id":1})");
    Form form;
    form.who = 1;
    form.date = "2024-05-06";
    for (auto [repeat, count] : {std::pair{0, 1}, {1, 1}, {60, 52}}) {
        form.repeat = repeat;
        EXPECT_EQ(buildSeries(doc, form).count, count) << repeat;
    }
    // Each copy drops a single required field from a form that was just accepted, so the refusal
    // can only come from that field.
    Form noWho = form;
    noWho.who = 0;
    EXPECT_EQ(buildSeries(doc, noWho).outcome, Series::Outcome::Invalid);
    Form noDate = form;
    noDate.date.clear();
    EXPECT_EQ(buildSeries(doc, noDate).outcome, Series::Outcome::Invalid);
}

// The request is 10:00 to 11:00 on four Wednesdays. 18 December is free, 25 December meets the
// 10:30 lesson, and 1 January has only a cancelled lesson, which doesn't block. On 8 January both
// the 09:15 lesson, which ends at 10:15, and the 10:00 one overlap, but a week is named once.
// Lessons already done still hold their room.
TEST(ScheduleAdd, RoomTakenInLaterWeeksCreatesNothing)
{
    const auto doc = docOf(R"({"students":[{"id":1}],"lessons":[
        {"id":2,"student_id":1,"date":"2024-12-25","time":"10:30","duration":45,"status":"scheduled","room_id":7},
        {"id":3,"student_id":1,"date":"2025-01-08","time":"09:15","duration":60,"status":"done","room_id":7},
        {"id":4,"student_id":1,"date":"2025-01-08","time":"10:00","duration":60,"status":"done","room_id":7},
        {"id":5,"student_id":1,"date":"2025-01-01","time":"10:00","duration":60,"status":"cancelled","room_id":7}],
      "next_id":10})");
    Form form;
    form.who = 1;
    form.room = 7;
    form.date = "2024-12-18";
    form.time = "10:00";
    form.repeat = 4;
    const Series s = buildSeries(doc, form);
    ASSERT_EQ(s.outcome, Series::Outcome::Conflict);
    // The first overlapping lesson of each week, in week order.
    EXPECT_EQ(s.banner, "Конфликт! Кабинет занят: 2024-12-25 10:30, 2025-01-08 09:15");
}

TEST(ScheduleAdd, FormAfterAddKeepsTheRest)
{
    // The values are positional: who, room, date, time, hours, minutes, price, repeat. A field
    // added or moved in Form changes what they mean here.
    Form form{3, 7, "2024-05-06", "09:30", 2, 15, 900, 6};
    const Form next = afterAdd(form);
    // The date is cleared while the rest stays, and buildSeries refuses a form without a date, so
    // a second add needs a new date first.
    EXPECT_TRUE(next.date.isEmpty());
    EXPECT_EQ(next.repeat, 1);
    EXPECT_EQ(next.who, 3);
    EXPECT_EQ(next.room, 7);
    EXPECT_EQ(next.time, "09:30");
    // 2 hours and 15 minutes are 2 × 60 + 15 = 135.
    EXPECT_EQ(next.duration(), 135);
    EXPECT_EQ(next.price, 900);
}

// The option values are what Form::who takes: 0 for nobody chosen, a positive number for a student
// and a negated id for a group. Section headings are told apart by their flag, not by their value,
// and are written in brackets here.
TEST(ScheduleAdd, ChoicesOfTheForm)
{
    const auto doc = docOf(R"({"students":[{"id":1,"name":"Анна"}],"groups":[{"id":5,"name":"Хор"}],
        "rooms":[{"id":7,"name":"Зал"}]})");
    QStringList who;
    for (const Option &o : whoOptions(doc))
        who << (o.section ? "[" + o.text + "]" : QString::number(o.value) + "=" + o.text);
    EXPECT_EQ(who.join(u'|'), "0=Кто: ученик или группа|[Ученики]|1=Анна|[Группы]|-5=👥 Хор");
    // The choice for no room comes first, followed by the one room in the document.
    EXPECT_EQ(roomOptions(doc).size(), 2u);
    EXPECT_EQ(roomOptions(doc)[0].text, "Без кабинета");
}

// Several references lead nowhere on purpose: lesson 13 names student 99 and room 9, lesson 15
// names group 6. The balances cover a package with lessons left (3), an empty one (0) and a
// negative one (-2), and group 5 has its own balance of 2 next to those of its members. Lesson 14
// is already done, and "moved" and "paid_note" are extra members that must survive a change.
// Stored order is 10 to 15, which differs from the sorted order.
const char *kList = R"({"students":[{"id":1,"name":"Анна","balance":3},{"id":2,"name":"Борис","balance":0},
    {"id":3,"name":"Вера","balance":-2,"paid_note":"x"}],
  "groups":[{"id":5,"name":"Хор","student_ids":[1,2],"balance":2}],
  "rooms":[{"id":7,"name":"Зал"}],
  "lessons":[
    {"id":10,"student_id":1,"date":"2024-05-06","time":"15:00","duration":90,"price":1500,"status":"scheduled","paid":false,"room_id":7,"homework":"","moved":true},
    {"id":11,"student_id":2,"date":"2024-05-06","time":"09:00","duration":60,"price":800,"status":"scheduled","paid":false,"homework":"стр. 12"},
    {"id":12,"student_id":0,"group_id":5,"date":"2024-05-06","time":"15:00","duration":45,"price":700,"status":"scheduled","paid":false,"homework":""},
    {"id":13,"student_id":99,"date":"2024-04-30","time":"18:00","duration":60,"price":500.5,"status":"cancelled","paid":true,"room_id":9},
    {"id":14,"student_id":3,"date":"2024-05-06","time":"15:00","duration":60,"price":500,"status":"done","paid":true},
    {"id":15,"student_id":0,"group_id":6,"date":"2024-05-07","time":"","duration":60,"price":500,"status":"scheduled","paid":false}],
  "next_id":20})";

// Rows are addressed by their sorted place, not by id: row 0 is lesson 13, row 1 is lesson 11 and
// row 2 is lesson 10.
TEST(ScheduleList, OrderAndRows)
{
    const Listing list(docOf(kList));
    QStringList ids;
    for (int i = 0; i < list.size(); ++i)
        ids << QString::number(list.id(i));
    // By date + time; equal keys (15:00 ×3) keep the stored order; "2024-05-07" + "" last.
    EXPECT_EQ(ids.join(u','), "13,11,10,12,14,15");

    const Row gone = list.row(0);
    // A student who can't be found shows as a dash. A missing room, in the detail text below,
    // keeps its door sign with no name after it, since the lesson still has a room_id.
    EXPECT_EQ(gone.name, "—");
    EXPECT_EQ(gone.detail, "2024-04-30 18:00 • 1 ч • 500.5 ₽ • 🚪 ");
    EXPECT_EQ(gone.statusLabel, "Отменён");
    EXPECT_EQ(gone.statusKind, "bad");
    EXPECT_FALSE(gone.scheduled);
    EXPECT_TRUE(gone.paid);

    const Row anna = list.row(2);
    EXPECT_EQ(anna.name, "Анна");
    EXPECT_EQ(anna.detail, "2024-05-06 15:00 • 1 ч 30 мин • 1500 ₽ • 🚪 Зал");
    EXPECT_EQ(anna.statusLabel, "Запланирован");
    EXPECT_TRUE(anna.scheduled);
    EXPECT_EQ(list.row(1).homework, "стр. 12");
    EXPECT_EQ(list.row(3).name, "👥 Хор");
    EXPECT_EQ(list.row(5).name, "👥 ");   // the group is gone
    EXPECT_EQ(list.row(4).statusKind, "ok");
}

// A listing can be made from a new document plus the previous listing. The order may carry over,
// but the row contents must come from the new document.
TEST(ScheduleList, KeepsItsOrderWhenOnlyStatusesChange)
{
    const auto doc = docOf(kList);
    const Listing before(doc);
    // Lesson 11 is at row 1, and neither its date nor its time changes, so its place must not
    // change either.
    const auto held = setStatus(doc, 11, kDone);
    ASSERT_TRUE(held);
    const Listing after(*held, before);
    EXPECT_EQ(after.order(), before.order());
    EXPECT_EQ(after.row(1).statusLabel, "Проведён");
    // A lesson added is sorted in.
    Form form;
    form.who = 2;
    form.date = "2024-05-01";
    // The new lesson gets id 20 from next_id. Its date, 1 May, falls between lesson 13 on 30 April
    // and those of 6 May, so it is expected at row 1 of now seven rows.
    const Listing grown(buildSeries(*held, form).document, after);
    EXPECT_EQ(grown.size(), 7);
    EXPECT_EQ(grown.id(1), 20);
}

// What a change leaves alone is found from what the lessons arrays share: the same rows as
// asking sameAs of each, on a studio long enough to span many chunks.
TEST(ScheduleList, ChangedRowsAreThoseNotTheSameAsBefore)
{
    // The lessons below take ids 1 to 700; next_id at 1000 keeps the ids of the added series apart
    // from them.
    AccountDocument doc = docOf(R"({"students":[{"id":1,"name":"Анна","balance":5},{"id":2,"name":"Борис"}],
                                    "lessons":[],"next_id":1000})");
    // Odd ids belong to student 1 and even ids to student 2. The days repeat every 28 lessons, so
    // neighbours in the list are far apart in the stored array.
    for (int i = 0; i < 700; ++i)
        doc = doc.appendRecord(RecordList::Lessons,
                               json::Value(json::Members{{"id", json::Value(i + 1)}, {"student_id", json::Value(1 + i % 2)},
                                                         {"date", json::Value(QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')))},
                                                         {"time", json::Value("10:00")}, {"status", json::Value("scheduled")}}));
    const Listing before(doc);
    // Finds the row showing a given lesson, or -1 if the listing doesn't have it.
    const auto byId = [](const Listing &l, qint64 id) {
        for (int i = 0; i < l.size(); ++i) {
            if (l.id(i) == id)
                return i;
        }
        return -1;
    };
    Form series;
    series.who = 2;
    series.date = "2024-05-03";
    series.repeat = 3;
    // Lesson 300 belongs to student 2, who has no balance, so holding it debits no package and
    // only the lesson itself changes. The series case expects no ids because added lessons have no
    // earlier row to differ from.
    const struct {
        const char *name;
        AccountDocument next;
        std::vector<qint64> changed;   // ids of the rows that read differently
    } cases[] = {
        {"nothing", doc, {}},
        {"one held", *setStatus(doc, 300, kDone), {300}},
        {"two far apart", doc.setRecordFields(RecordList::Lessons, 5, {{QStringLiteral("homework"), json::Value("a")}})
                              .setRecordFields(RecordList::Lessons, 650, {{QStringLiteral("homework"), json::Value("b")}}),
         {5, 650}},
        {"a name", doc.setRecordFields(RecordList::Students, 2, {{QStringLiteral("name"), json::Value("Борис Б.")}}), {}},
        {"a series added", buildSeries(doc, series).document, {}},
    };
    for (const auto &c : cases) {
        const Listing after(c.next, before);
        // Rows paired by id, as the list model pairs the rows that stay.
        std::vector<int> rows, was;
        for (int i = 0; i < after.size(); ++i) {
            // Lessons without a row in the old listing are skipped, so rows and was stay the same
            // length and match position by position.
            if (const int b = byId(before, after.id(i)); b >= 0) {
                rows.push_back(i);
                was.push_back(b);
            }
        }
        // The slow answer that changedRows has to equal. Both hold positions in the paired lists,
        // not row numbers.
        std::vector<int> asked;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (!after.sameAs(rows[k], before, was[k]))
                asked.push_back(int(k));
        }
        const std::vector<int> found = after.changedRows(before, rows, was);
        EXPECT_EQ(found, asked) << c.name;
        // A changed student makes every paired row count as changed, so this case is checked by
        // number and its empty id list in the table is not used.
        if (std::string(c.name) == "a name") {
            EXPECT_EQ(found.size(), rows.size()) << c.name;   // every row reads its names anew
            continue;
        }
        std::vector<qint64> ids;
        // A position leads to a row, and the row to a lesson id.
        for (const int k : found)
            ids.push_back(after.id(rows[std::size_t(k)]));
        // Rows come in date order, while the table lists ids in ascending order.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.changed) << c.name;
    }
}

// Lessons added at the end are merged into the order the listing had; the result is the
// order a fresh listing finds: ties after the earlier lessons, each added one in place,
// and a time that does not read as digits still sorted as text.
TEST(ScheduleList, AddedLessonsSortAsAFreshListing)
{
    QByteArray text = kList;
    // Gives lesson 15 a readable time, so that an unreadable one enters only through the last
    // case. The replacement needs this exact text in kList; if it isn't found, nothing is replaced
    // and no error is raised.
    text.replace(R"("date":"2024-05-07","time":"")", R"("date":"2024-05-07","time":"08:00")");
    const auto doc = docOf(text);
    const Listing before(doc);
    // The lesson tying at 15:00 has to follow lessons 10, 12 and 14. The second case adds its
    // lessons out of date order, so they can't simply be put at the end. As text "9:00" sorts
    // after "15:00", because the character 9 is greater than 1, so it ends up last on its day.
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> added;   // date, time
    } cases[] = {
        {"one tying three", {{"2024-05-06", "15:00"}}},
        {"first, last, between", {{"2024-08-01", "10:00"}, {"2024-01-01", "10:00"}, {"2024-05-06", "12:00"}}},
        {"an unreadable time", {{"2024-05-06", "9:00"}}},
    };
    for (const auto &c : cases) {
        AccountDocument next = doc;
        qint64 id = 100;
        for (const auto &[date, time] : c.added)
            next = next.appendRecord(RecordList::Lessons,
                                     json::Value(json::Members{{"id", json::Value(id++)}, {"student_id", json::Value(1)},
                                                               {"date", json::Value(date)}, {"time", json::Value(time)}}));
        // The merged listing starts from the previous one and the fresh one reads the document
        // alone; any difference is an error in the merging.
        const Listing merged(next, before), fresh(next);
        ASSERT_EQ(merged.size(), fresh.size()) << c.name;
        EXPECT_EQ(merged.order(), fresh.order()) << c.name;
        for (int i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(merged.id(i), fresh.id(i)) << c.name << " row " << i;
    }
}

// Balances are written as JSON text, so an expected "2" would not match a value stored as a
// string.
struct DebitCase {
    const char *name;
    qint64 lesson;
    const char *status;
    const char *student1, *student2, *group5;   // balances afterwards
    bool paid;
};
void PrintTo(const DebitCase &c, std::ostream *os) { *os << c.name; }

class Debit : public ::testing::TestWithParam<DebitCase> {};

// Three balances are compared in every case, not just the one that should change, so a debit from
// the wrong package is noticed as well.
TEST_P(Debit, HeldTakesOneFromThePackage)
{
    const auto &c = GetParam();
    const auto next = setStatus(docOf(kList), c.lesson, QString::fromUtf8(c.status));
    ASSERT_TRUE(next);
    const auto &root = next->root();
    EXPECT_EQ(jsonText(root["students"][std::size_t(0)]["balance"]), c.student1);
    EXPECT_EQ(jsonText(root["students"][std::size_t(1)]["balance"]), c.student2);
    EXPECT_EQ(jsonText(root["groups"][std::size_t(0)]["balance"]), c.group5);
    const json::Value *lesson = next->record(RecordList::Lessons, c.lesson);
    EXPECT_EQ((*lesson)["status"].toString().toStdString(), c.status);
    EXPECT_EQ((*lesson)["paid"].toBool(), c.paid);
}

// Holding lesson 10 takes student 1 from 3 to 2 and marks the lesson paid. Lesson 11 meets a
// balance of 0: it is held, nothing is taken and it stays unpaid. The group lesson takes group 5
// from 2 to 1 and leaves members 1 and 2 alone. Lesson 14 was already done, so setting it again
// takes nothing, and its paid flag was true before.
INSTANTIATE_TEST_SUITE_P(
    Schedule, Debit,
    ::testing::Values(
        DebitCase{"student_3_to_2_and_paid", 10, "done", "2", "0", "2", true},
        DebitCase{"empty_package_no_debit", 11, "done", "3", "0", "2", false},
        DebitCase{"cancel_touches_nothing", 10, "cancelled", "3", "0", "2", false},
        // The group's package, not its members'.
        DebitCase{"group_debits_group", 12, "done", "3", "0", "1", true},
        DebitCase{"held_again_no_debit", 14, "done", "3", "0", "2", true}));

TEST(ScheduleLifecycle, NegativeBalanceAndGoneRecords)
{
    const auto doc = docOf(kList);
    // Balance −2: held, balance unchanged, paid stays as it was (true here).
    const auto vera = setStatus(doc.setRecordFields(RecordList::Lessons, 14, {{"status", json::Value("scheduled")}}),
                                14, kDone);
    // Lesson 14 was first put back to scheduled, because a lesson already done is never debited
    // again and the negative balance would not come into play. Comparing the whole record also
    // shows that paid_note was kept.
    EXPECT_EQ(jsonText(vera->root()["students"][std::size_t(2)]), R"({"id":3,"name":"Вера","balance":-2,"paid_note":"x"})");
    // A student or group that is gone: held, nothing debited.
    const auto orphan = setStatus(doc, 15, kDone);
    // Lesson 15 points to group 6, which doesn't exist; the list of groups must come out equal,
    // with no group created or debited.
    EXPECT_EQ(orphan->root()["groups"], doc.root()["groups"]);
    // An unknown lesson id gives an empty optional, not an unchanged document, so callers must
    // test the result before using it.
    EXPECT_FALSE(setStatus(doc, 404, kDone));
    // Unknown members ride along.
    EXPECT_TRUE((*setStatus(doc, 10, kDone)->record(RecordList::Lessons, 10))["moved"].toBool());
}

TEST(ScheduleLifecycle, PaidHomeworkDelete)
{
    const auto doc = docOf(kList);
    const auto paid = togglePaid(doc, 10);
    EXPECT_TRUE((*paid->record(RecordList::Lessons, 10))["paid"].toBool());
    // A second toggle, applied to the result of the first, brings the flag back to false.
    EXPECT_FALSE((*togglePaid(*paid, 10)->record(RecordList::Lessons, 10))["paid"].toBool());
    // Marking a lesson paid by hand changes only its flag; the package balance moves when a lesson
    // is held, not here.
    EXPECT_EQ(paid->root()["students"], doc.root()["students"]);

    const auto hw = setHomework(doc, 10, "  упр. 5 ");
    // Homework is stored exactly as typed, outer spaces included.
    EXPECT_EQ((*hw->record(RecordList::Lessons, 10))["homework"].toString(), "  упр. 5 ");

    // Deleting a held lesson gives nothing back.
    const auto held = *setStatus(doc, 10, kDone);
    // deleteLesson returns the document itself, not an optional as setStatus does.
    const auto gone = deleteLesson(held, 10);
    EXPECT_EQ(gone.record(RecordList::Lessons, 10), nullptr);
    // Holding the lesson took the balance from 3 to 2, and it remains 2 after the deletion.
    EXPECT_EQ(jsonText(gone.root()["students"][std::size_t(0)]["balance"]), "2");
    // kList has six lessons, so one deletion leaves five.
    EXPECT_EQ(gone.list(RecordList::Lessons).size(), 5u);
}

} // namespace
