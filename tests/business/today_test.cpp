// Today page and reminder rules, at fixed instants in fixed time zones.

#include "business/today/reminders.h"
#include "business/today/today.h"
#include "host/hostcommands.h"
#include "host/platform/dialogs.h"
#include "host/platform/notifier.h"
#include "host/platform/settingsstore.h"
#include "service/document/keptresults.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// 2024-05-02 at hh:mm local time in a zone `offsetHours` east of UTC.
QDateTime at(int hh, int mm, int offsetHours = 3, int day = 2)
{
    // The zone is a fixed offset in seconds, 3 * 3600 = 10800 by default, so results depend
    // neither on the machine's zone nor on daylight saving. For example, at(10, 0) is 07:00 UTC on
    // 2 May.
    return QDateTime(QDate(2024, 5, day), QTime(hh, mm), QTimeZone(offsetHours * 3600));
}

// Flattens reminders to key|title|body, so that one comparison covers the texts, the number of
// reminders and their order.
QStringList titles(const std::vector<reminders::Reminder> &list)
{
    QStringList out;
    for (const auto &r : list)
        out << r.key + QLatin1Char('|') + r.title + QLatin1Char('|') + r.body;
    return out;
}

// Balances sit on both sides of the limits: 0, -1.5 and a missing one make three debtors, 2 and
// 0.5 are running out, and 3 is neither. Six lessons fall on 2 May, one of them cancelled, which
// leaves five. Student 99 and group 77 do not exist.
const char *kStudio = R"({
  "students": [
    {"id": 1, "name": "Аня", "balance": 0},
    {"id": 2, "name": "Борис"},
    {"id": 3, "name": "Вера", "balance": 2},
    {"id": 4, "name": "Глеб", "balance": 3},
    {"id": 5, "name": "", "balance": -1.5},
    {"id": 6, "name": "Дина", "balance": 0.5}
  ],
  "groups": [{"id": 20, "name": "ЕГЭ"}, {"id": 21, "name": ""}],
  "lessons": [
    {"id": 30, "student_id": 4, "date": "2024-05-02", "time": "18:00", "status": "scheduled"},
    {"id": 31, "student_id": 0, "group_id": 20, "date": "2024-05-02", "time": "09:30", "status": "done"},
    {"id": 32, "student_id": 3, "date": "2024-05-02", "time": "09:30", "status": "scheduled"},
    {"id": 33, "student_id": 1, "date": "2024-05-02", "time": "08:00", "status": "cancelled"},
    {"id": 34, "student_id": 99, "date": "2024-05-02", "time": "12:00", "status": "scheduled"},
    {"id": 35, "group_id": 77, "date": "2024-05-02", "time": "07:00", "status": "scheduled"},
    {"id": 36, "student_id": 4, "date": "2024-05-01", "time": "10:00", "status": "scheduled"}
  ]
})";

} // namespace

TEST(TodayPage, CountersListsAndTags)
{
    const today::View v = today::derive(docOf(kStudio), at(10, 0));
    EXPECT_EQ(v.today, "2024-05-02");
    EXPECT_EQ(v.dateLine, "четверг, 2 мая");

    QStringList counters;
    // Writes a counter as label=value/tone, so a counter without a tone ends in a bare slash.
    for (const auto &c : v.counters)
        counters << c.label + '=' + QString::number(c.value) + '/' + c.tone;
    EXPECT_EQ(counters, QStringList({"📚 Уроков сегодня=5/", "💸 Должники=3/bad", "⏳ Горящие пакеты=2/warn",
                                     "👥 Учеников=6/"}));

    QStringList lessons;
    for (const auto &l : v.lessons)
        lessons << l.title + " | " + l.sub + " | " + l.tag + (l.done ? " ok" : "");
    // By start; the two at 09:30 keep document order; cancelled left out; "?" when unknown.
    EXPECT_EQ(lessons, QStringList({"07:00 — ? | запланирован | В 07:00", "09:30 — ЕГЭ | проведён | Проведён ok",
                                    "09:30 — Вера | запланирован | В 09:30", "12:00 — ? | запланирован | В 12:00",
                                    "18:00 — Глеб | запланирован | В 18:00"}));

    QStringList debtors, expiring;
    for (const auto &s : v.debtors)
        debtors << s.name + ": " + s.tag;
    for (const auto &s : v.expiring)
        expiring << s.name + ": " + s.tag;
    // A missing balance prints nothing between "пакет: " and " урок.".
    EXPECT_EQ(debtors, QStringList({"Аня: пакет: 0 урок.", "Борис: пакет:  урок.", ": пакет: -1.5 урок."}));
    // The limit of 2 is included and a fraction above zero counts. Глеб with 3 is left out, and
    // debtors are not listed a second time.
    EXPECT_EQ(expiring, QStringList({"Вера: осталось: 2 урок.", "Дина: осталось: 0.5 урок."}));
}

TEST(TodayPage, EmptyDocumentCountsZeroGreen)
{
    const today::View v = today::derive(AccountDocument(json::Value::object()), at(10, 0));
    // All four counters exist even without data; ASSERT guards the indices below.
    ASSERT_EQ(v.counters.size(), 4u);
    // Index 1 is the debtors and index 2 the packages running out. At zero their tone turns from
    // bad or warn to ok.
    EXPECT_EQ(v.counters[1].tone, "ok");
    EXPECT_EQ(v.counters[2].tone, "ok");
    EXPECT_TRUE(v.lessons.empty());
}

TEST(TodayPage, UtcDateWithLocalDateLine)
{
    // 01:30 on 3 May at UTC+3 is still 2 May in UTC: the 2 May lessons under a 3 May line.
    const today::View east = today::derive(docOf(kStudio), at(1, 30, 3, 3));
    // 01:30 less three hours is 22:30 UTC on 2 May. The lessons are picked by this UTC date, while
    // the date line is built from the local one.
    EXPECT_EQ(east.today, "2024-05-02");
    EXPECT_EQ(east.dateLine, "пятница, 3 мая");
    EXPECT_EQ(east.lessons.size(), 5u);
    // 22:00 on 1 May at UTC−5 is already 2 May in UTC.
    const today::View west = today::derive(docOf(kStudio), at(22, 0, -5, 1));
    // 22:00 plus five hours is 03:00 UTC on 2 May, so here the UTC date runs ahead of the local
    // one.
    EXPECT_EQ(west.today, "2024-05-02");
    EXPECT_EQ(west.dateLine, "среда, 1 мая");
}

TEST(TodayPage, StartMinutes)
{
    // Minutes since midnight: "09:30" is 9 * 60 + 30 = 570, and a one-digit hour is accepted. Text
    // that cannot be read gives -1, which no real time of day can produce, as those run from 0 to
    // 1439.
    const std::pair<const char *, int> cases[] = {{"09:30", 570}, {"00:00", 0}, {"9:05", 545},  {"23:59", 1439},
                                                  {"", -1},       {"9", -1},    {"ab:cd", -1}, {"10:5x", -1},
                                                  {"123:00", -1}, {":30", -1}};
    for (const auto &[text, minutes] : cases)
        EXPECT_EQ(today::startMinutes(QString::fromUtf8(text)), minutes) << text;
}

TEST(ReminderRules, OneHourWindow)
{
    struct Case {
        const char *time;
        const char *status;
        bool fires;
    };
    // A lesson fires from 1 to 60 minutes ahead, both ends included, and only while scheduled. At
    // 10:00, minute 600, that means starts from 601 to 660.
    const Case cases[] = {
        {"11:00", "scheduled", true},    // exactly 60 minutes ahead
        {"10:01", "scheduled", true},    // one minute ahead
        {"11:01", "scheduled", false},   // 61 minutes ahead
        {"10:00", "scheduled", false},   // the present minute
        {"09:59", "scheduled", false},
        {"10:30", "done", false},
        {"10:30", "cancelled", false},
        {"10:3O", "scheduled", false},   // unreadable time
    };
    for (const Case &c : cases) {
        // Built from values rather than parsed, as time and status come from the table. A balance
        // of 5 keeps the debt and low-package rules quiet, so the lesson is the sole possible
        // reminder.
        const AccountDocument doc(json::Value(json::Members{
            {"students", json::Value(json::Array{jsonOf(R"({"id": 1, "name": "Аня", "balance": 5})")})},
            {"lessons", json::Value(json::Array{json::Value(json::Members{
                            {"id", json::Value(7)},
                            {"student_id", json::Value(1)},
                            {"date", json::Value("2024-05-02")},
                            {"time", json::Value(c.time)},
                            {"status", json::Value(c.status)}})})},
        }));
        // Seconds are ignored: 10:00:59 is minute 600.
        const auto list = reminders::candidates(doc, at(10, 0).addSecs(59));
        // The key is h1_ plus the lesson's id, here 7, and the body repeats the lesson's time as
        // stored.
        EXPECT_EQ(titles(list), c.fires ? QStringList{QString("h1_7|Урок через час|Аня, сегодня в ") + c.time}
                                        : QStringList{})
            << c.time << ' ' << c.status;
    }
}

TEST(ReminderRules, AllFourRulesWithFallbacks)
{
    // Lessons 40 to 43 try the fallback names: an empty student name, an unknown student, an empty
    // group name and an unknown group. Lessons 44 to 46 stand out of time order on the next day,
    // and 47 is done, so it must not be counted.
    const AccountDocument doc = docOf(R"({
      "students": [{"id": 1, "name": "Аня", "balance": 0}, {"id": 2, "name": "", "balance": 5},
                   {"id": 3, "name": "Вера", "balance": 2}, {"id": 4, "name": "Дина"}],
      "groups": [{"id": 20, "name": ""}],
      "lessons": [
        {"id": 40, "student_id": 2, "date": "2024-05-02", "time": "10:30", "status": "scheduled"},
        {"id": 41, "student_id": 99, "date": "2024-05-02", "time": "10:40", "status": "scheduled"},
        {"id": 42, "student_id": 0, "group_id": 20, "date": "2024-05-02", "time": "10:50", "status": "scheduled"},
        {"id": 43, "group_id": 21, "date": "2024-05-02", "time": "10:55", "status": "scheduled"},
        {"id": 44, "student_id": 1, "date": "2024-05-03", "time": "14:00", "status": "scheduled"},
        {"id": 45, "student_id": 1, "date": "2024-05-03", "time": "09:00", "status": "scheduled"},
        {"id": 46, "student_id": 1, "date": "2024-05-03", "time": "10:30", "status": "scheduled"},
        {"id": 47, "student_id": 1, "date": "2024-05-03", "time": "11:00", "status": "done"}
      ]})");
    // Reminders come as hour-ahead lessons first, then tomorrow, debt and low. Tomorrow's times
    // are sorted, unlike the document. Дина has no balance and counts as a debtor, while Аня at 0
    // is in debt but not in low.
    EXPECT_EQ(titles(reminders::candidates(doc, at(10, 0))),
              QStringList({"h1_40|Урок через час|Урок, сегодня в 10:30", "h1_41|Урок через час|Урок, сегодня в 10:40",
                           "h1_42|Урок через час|Группа, сегодня в 10:50",
                           "h1_43|Урок через час|Группа, сегодня в 10:55",
                           "tomorrow|Завтра уроков: 3|09:00, 10:30, 14:00", "debt|Должники: 2|Аня, Дина",
                           "low|Пакеты заканчиваются|Вера (2 урок.)"}));
}

// The check keeps what it read of the students and lessons between changes: after each
// change it must say what a check starting afresh says.
TEST(ReminderRules, KeptReadsFollowEveryChange)
{
    const AccountDocument doc = docOf(R"({
      "students": [{"id": 1, "name": "Аня", "balance": 0}, {"id": 2, "name": "Вера", "balance": 4}],
      "lessons": [
        {"id": 40, "student_id": 1, "date": "2024-05-02", "time": "10:30", "status": "scheduled"},
        {"id": 41, "student_id": 2, "date": "2024-05-02", "time": "10:40", "status": "scheduled"},
        {"id": 42, "student_id": 2, "date": "2024-05-03", "time": "09:00", "status": "scheduled"}]})");
    // setRecordFields returns a new document and leaves the one it is called on as it was, so all
    // the stages below can be compared side by side.
    const AccountDocument held = doc.setRecordFields(RecordList::Lessons, 40, {{"status", json::Value("done")}});
    const AccountDocument moved = held.setRecordFields(RecordList::Lessons, 41, {{"date", json::Value("2024-05-03")}});
    // Changes two fields at once: the new name must reach the lesson texts, and the balance going
    // from 4 to 1 brings the student under the low rule.
    const AccountDocument renamed = moved.setRecordFields(RecordList::Students, 2, {{"name", json::Value("Ира")},
                                                                                   {"balance", json::Value(1)}});
    const AccountDocument back = renamed.setRecordFields(RecordList::Lessons, 42, {{"date", json::Value("2024-05-02")},
                                                                                  {"time", json::Value("10:50")}});
    // In the final step doc follows doc, which covers a check where nothing changed in between.
    for (const AccountDocument *next : {&doc, &held, &moved, &renamed, &back, &doc}) {
        const QStringList kept = titles(reminders::candidates(*next, at(10, 0)));
        // The local list named kept does not hide the namespace here, because a name before :: is
        // looked up among namespaces and types, not variables. The list has to be taken before
        // this call, as the next check then reads everything afresh.
        kept::forgetAll();
        EXPECT_EQ(kept, titles(reminders::candidates(*next, at(10, 0))));
        reminders::candidates(doc, at(10, 0));   // the next step starts from another document
    }
    // In back, lesson 40 is done, 41 has moved to tomorrow and 42 to today at 10:50, which is 50
    // minutes ahead. This pins the texts themselves, since the loop above shows only that two ways
    // of computing them agree.
    EXPECT_EQ(titles(reminders::candidates(back, at(10, 0))),
              QStringList({"h1_42|Урок через час|Ира, сегодня в 10:50", "tomorrow|Завтра уроков: 1|10:40",
                           "debt|Должники: 1|Аня", "low|Пакеты заканчиваются|Ира (1 урок.)"}));

    // Each change from the one before: a lesson far off (today's and tomorrow's records
    // stay as they were), then one today, one of today's changed and one removed.
    const auto lesson = [](int id, const char *date, const char *time) {
        // Builds a scheduled lesson for student 1, so that id, date and time are all that differ
        // between the added ones.
        return json::Value::object({{QStringLiteral("id"), json::Value(id)}, {QStringLiteral("student_id"), json::Value(1)},
                                    {QStringLiteral("date"), json::Value(QString::fromLatin1(date))},
                                    {QStringLiteral("time"), json::Value(QString::fromLatin1(time))},
                                    {QStringLiteral("status"), json::Value("scheduled")}});
    };
    const AccountDocument far = back.appendRecord(RecordList::Lessons, lesson(50, "2024-06-10", "10:20"));
    const AccountDocument soon = far.appendRecord(RecordList::Lessons, lesson(51, "2024-05-02", "10:20"));
    const AccountDocument later = soon.setRecordFields(RecordList::Lessons, 51, {{"time", json::Value("10:25")}});
    // Removes the lesson that fired for Ира, so its reminder must vanish from the kept reads as
    // well.
    const AccountDocument gone = later.removeRecord(RecordList::Lessons, 42);
    const AccountDocument *chain[] = {&back, &far, &soon, &later, &gone};
    // Starts at 1 because a step needs the document before it.
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        // Forgetting first and then checking the predecessor leaves reads from exactly one step
        // back. The loop above instead comes to a document from doc.
        kept::forgetAll();
        reminders::candidates(*chain[i - 1], at(10, 0));
        const QStringList kept = titles(reminders::candidates(*chain[i], at(10, 0)));
        kept::forgetAll();
        EXPECT_EQ(kept, titles(reminders::candidates(*chain[i], at(10, 0)))) << "step " << i;
    }
    // Lesson 42 is gone, and 51 was added at 10:20 and then moved to 10:25, so both the removal
    // and the later edit show in this line.
    EXPECT_EQ(titles(reminders::candidates(gone, at(10, 0))).first(), "h1_51|Урок через час|Аня, сегодня в 10:25");
}

TEST(ReminderMarkers, SetBeforeSendOncePerUtcDate)
{
    const AccountDocument doc = docOf(R"({
      "students": [{"id": 1, "name": "Аня", "balance": 0}],
      "lessons": [{"id": 9, "student_id": 1, "date": "2024-05-02", "time": "10:30", "status": "scheduled"}]})");
    // One store serves all the checks in this test, so markers written by one are seen by the
    // next.
    FakeSettingsStore store;
    QStringList sent;
    // Reads the marker at the moment of sending. A marker's name is ntf_ plus the reminder's key,
    // and its value is a date; a missing one would show as "-".
    const reminders::Send send = [&](const QString &title, const QString &) {
        // The marker is already written when the send starts.
        sent << title + " marker=" + store.value(title.startsWith("Урок") ? "ntf_h1_9" : "ntf_debt").value_or("-");
    };

    // check returns the keys of what it sent, in sending order.
    EXPECT_EQ(reminders::check(doc, at(10, 0), store, send), QStringList({"h1_9", "debt"}));
    EXPECT_EQ(sent, QStringList({"Урок через час marker=2024-05-02", "Должники: 1 marker=2024-05-02"}));
    // The next minute: nothing again, even though both rules still hold.
    EXPECT_TRUE(reminders::check(doc, at(10, 1), store, send).isEmpty());
    // The lesson moved later the same date is not reminded again.
    const AccountDocument moved = doc.setRecordFields(RecordList::Lessons, 9, {{"time", json::Value("11:15")}});
    // At 10:20 the new start of 11:15 is 55 minutes ahead, so the rule itself holds. The marker
    // goes by lesson id and not by time, and that is what stops a second reminder.
    EXPECT_TRUE(reminders::check(moved, at(10, 20), store, send).isEmpty());

    // UTC+3: 02:59 on 3 May is still 2 May in UTC; at 03:00 the UTC date changes and the
    // daily rule fires again.
    EXPECT_TRUE(reminders::check(doc, at(2, 59, 3, 3), store, send).isEmpty());
    // 03:00 at UTC+3 is midnight UTC. The debt marker still holds 2 May and no longer matches, so
    // debt goes out again; the lesson of 2 May is no longer today's.
    EXPECT_EQ(reminders::check(doc, at(3, 0, 3, 3), store, send), QStringList({"debt"}));
    // The new date overwrites the old one under the same name.
    EXPECT_EQ(store.value("ntf_debt"), "2024-05-03");
    EXPECT_EQ(store.value("ntf_h1_9"), "2024-05-02");   // markers are never removed
}

// A student just made with "+ Новый ученик" (no name, balance 0) is nobody's debt: the
// day's debt reminder waits for the real debtor instead of going out as an empty line. A
// reminder with nothing to say is not sent and keeps its turn.
TEST(ReminderMarkers, NamelessStudentsAndEmptyBodiesUseNothingUp)
{
    // Both students lack a usable name, one being empty and the other spaces, though their
    // balances fit the debt and low rules. The lesson tomorrow has no time, which leaves that
    // reminder with an empty body.
    const AccountDocument blank = docOf(R"({"students": [{"id": 1, "name": "", "balance": 0},
        {"id": 2, "name": "  ", "balance": 1}],
      "lessons": [{"id": 5, "student_id": 1, "date": "2024-05-03", "time": "", "status": "scheduled"}]})");
    // candidates still lists the reminder with the empty body; it is check that holds it back.
    EXPECT_EQ(titles(reminders::candidates(blank, at(10, 0))), QStringList({"tomorrow|Завтра уроков: 1|"}));
    FakeSettingsStore store;
    QStringList sent;
    const reminders::Send send = [&](const QString &title, const QString &body) { sent << title + "|" + body; };
    EXPECT_TRUE(reminders::check(blank, at(10, 0), store, send).isEmpty());
    EXPECT_TRUE(sent.isEmpty());
    // A marker written here would block the reminder for the rest of the UTC date, even after the
    // name is filled in.
    EXPECT_FALSE(store.value("ntf_debt").has_value());
    EXPECT_FALSE(store.value("ntf_tomorrow").has_value());

    // The student gets a name: now the reminder goes, the same day.
    const AccountDocument named = blank.setRecordFields(RecordList::Students, 1, {{"name", json::Value("Аня")}});
    // Tomorrow's reminder still has an empty body, so debt goes out alone.
    EXPECT_EQ(reminders::check(named, at(10, 5), store, send), QStringList({"debt"}));
    EXPECT_EQ(sent, QStringList({"Должники: 1|Аня"}));
}

TEST(ReminderMarkers, UtcDateEastOfUtcBeforeThree)
{
    // 01:30 on 3 May at UTC+3: today is 2 May, so a 2 May lesson at 02:00 is 30 minutes ahead.
    const AccountDocument doc = docOf(R"({"lessons": [
        {"id": 5, "student_id": 0, "group_id": 1, "date": "2024-05-02", "time": "02:00", "status": "scheduled"},
        {"id": 6, "student_id": 0, "group_id": 1, "date": "2024-05-03", "time": "02:00", "status": "scheduled"}],
      "groups": [{"id": 1, "name": "Вокал"}]})");
    // The date is taken in UTC but the time of day is local: 02:00 is minute 120 and 01:30 is
    // minute 90, so the lesson is 30 minutes ahead. Tomorrow likewise follows the UTC date and
    // means 3 May, although the local calendar already shows it.
    EXPECT_EQ(titles(reminders::candidates(doc, at(1, 30, 3, 3))),
              QStringList({"h1_5|Урок через час|Вокал, сегодня в 02:00", "tomorrow|Завтра уроков: 1|02:00"}));
}

TEST(TestButton, AllowedDeniedAndFailedCheck)
{
    // state is the permission the fake notifier reports, shown the notification expected, and
    // message the dialog expected. An empty string means there must be none.
    struct Case {
        const char *state;
        bool withHost;
        const char *shown;
        const char *message;
    };
    // A refused permission leads to a dialog that tells the user where to turn notifications on,
    // in place of the notification.
    const Case cases[] = {
        {"granted", true, "🔔 Тест Kavri CRM|Уведомления работают!", ""},
        {"denied", true, "", "message: Разрешение отклонено — включи: Настройки Windows → Система → Уведомления"},
        {"default", false, "", ""},   // no host command: nothing at all
    };
    for (const Case &c : cases) {
        FakeNotifier n;
        n.state = c.state;
        FakeDialogs dialogs;
        HostCommands host(nullptr, &n);
        // The host pointer is null in the last case, and sendTest then returns without a
        // notification or a dialog.
        reminders::sendTest(&n, c.withHost ? &host : nullptr, &dialogs);
        // Joined without a separator, so an unexpected second notification would also fail the
        // comparison.
        EXPECT_EQ(n.shown.join(""), QString::fromUtf8(c.shown)) << c.state;
        EXPECT_EQ(dialogs.shown.join(""), QString::fromUtf8(c.message)) << c.state;
    }
}
