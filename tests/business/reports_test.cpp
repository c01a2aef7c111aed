// Monthly report figures, rows and the report file.

#include "business/figures.h"
#include "business/finance/finance.h"
#include "business/reports/reports.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// KAVRI_FIXTURES must be a string literal, since it is joined to the path at compile time. A file
// that cannot be opened is recorded as a failure, but the test goes on.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/business/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Builds a lesson with all six members present, even a price of 0; the JSON texts below cover
// lessons where some are absent.
json::Value lesson(qint64 id, qint64 student, const char *date, const char *status, double price, bool paid)
{
    return json::Value(json::Members{{"id", json::Value(id)},
                                     {"student_id", json::Value(student)},
                                     {"date", json::Value(date)},
                                     {"status", json::Value(status)},
                                     {"price", json::Value(price)},
                                     {"paid", json::Value(paid)}});
}
} // namespace

TEST(Percent, RoundsHalfUpOnTheDoubleQuotient)
{
    struct Case {
        double num, den;
        int expected;
    };
    // 1/8 is exactly 12.5 and goes up to 13. 23/40 would be 57.5 on paper, but as doubles it falls
    // just short and gives 57. A zero denominator gives 0 instead of dividing.
    const Case cases[] = {
        {3, 4, 75}, {1, 8, 13},   // 12.5 goes up
        {23, 40, 57},             // 57.49999999999999 stays down
        {1, 4, 25}, {1, 3, 33}, {2, 3, 67}, {0, 0, 0}, {0, 5, 0}, {5, 5, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(figures::percent(c.num, c.den), c.expected) << c.num << '/' << c.den;
}

TEST(Reports, AttendanceOfHeldAndCancelled)
{
    struct Case {
        int held, cancelled, scheduled;
        int attendance;
    };
    // Attendance is held over held plus cancelled: 3 and 1 give 75, 1 and 7 give 13, 23 and 17
    // give 57. Scheduled lessons stay out of it, so four of them alone leave nothing to divide by
    // and give 0.
    const Case cases[] = {{3, 1, 0, 75}, {1, 7, 0, 13}, {23, 17, 0, 57}, {0, 0, 4, 0}};
    for (const Case &c : cases) {
        // A fresh list for each case, because it is moved into the document below.
        json::Array lessons;
        qint64 id = 1;
        for (int i = 0; i < c.held; ++i)
            lessons.push_back(lesson(id++, 1, "2024-05-10", "done", 0, true));
        for (int i = 0; i < c.cancelled; ++i)
            lessons.push_back(lesson(id++, 1, "2024-05-10", "cancelled", 0, false));
        for (int i = 0; i < c.scheduled; ++i)
            lessons.push_back(lesson(id++, 1, "2024-05-10", "scheduled", 0, false));
        const AccountDocument doc(json::Value(json::Members{{"lessons", json::Value(std::move(lessons))}}));
        const reports::View v = reports::derive(doc, "2024-05");
        EXPECT_EQ(v.figures.attendance, c.attendance) << c.held << '/' << c.cancelled;
        EXPECT_EQ(v.figures.held, c.held);
    }
}

// Each record covers one case: 13 is held but unpaid, 14 is paid but has no price, 15 belongs to a
// group and no student, 16 is only scheduled, and 17 falls in June. The last student's name holds
// both a semicolon and quotes, which the report file has to escape.
const char *kMay = R"({
  "students": [
    {"id": 1, "name": "Анна Петрова", "balance": 3},
    {"id": 2, "name": "Борис", "balance": 2},
    {"id": 3, "name": "Только планы"},
    {"id": 4, "name": "Ли; \"Хо\"", "balance": -1}
  ],
  "lessons": [
    {"id": 10, "student_id": 1, "date": "2024-05-02", "status": "done", "paid": true, "price": 1500},
    {"id": 11, "student_id": 1, "date": "2024-05-09", "status": "done", "paid": true, "price": 1500.5},
    {"id": 12, "student_id": 1, "date": "2024-05-16", "status": "cancelled", "price": 1500},
    {"id": 13, "student_id": 2, "date": "2024-05-03", "status": "done", "paid": false, "price": 1000},
    {"id": 14, "student_id": 2, "date": "2024-05-04", "status": "done", "paid": true},
    {"id": 15, "student_id": 0, "group_id": 7, "date": "2024-05-05", "status": "done", "paid": true, "price": 700},
    {"id": 16, "student_id": 3, "date": "2024-05-06", "status": "scheduled", "paid": true, "price": 900},
    {"id": 17, "student_id": 1, "date": "2024-06-01", "status": "done", "paid": true, "price": 1500},
    {"id": 18, "student_id": 4, "date": "2024-05-07", "status": "cancelled", "price": 800}
  ]
})";

TEST(Reports, FiguresRowsAndCards)
{
    const reports::View v = reports::derive(docOf(kMay), "2024-05");
    // 1500 + 1500.5 + 700; lesson 14 is paid but adds nothing without a price.
    EXPECT_EQ(v.figures.income, 3700.5);   // held and paid, the group lesson included
    EXPECT_EQ(v.figures.held, 5);
    EXPECT_EQ(v.figures.cancelled, 2);
    // Five held of seven held or cancelled is 71.4, shown as 71.
    EXPECT_EQ(v.figures.attendance, 71);
    EXPECT_EQ(v.figures.debts, 1000);      // held, not paid

    QStringList rows;
    // The balances 3, 2 and -1 pin the low mark between 3 and 2. Борис has two held lessons yet 0
    // ₽ paid, since one is unpaid and the other has no price.
    for (const auto &r : v.rows)
        rows << r.name + " | " + reports::rowSub(r) + " | " + reports::rowPaid(r) + " | " + reports::rowBalance(r)
                    + (reports::rowBalanceLow(r) ? " bad" : "");
    // No row for the student with only scheduled lessons nor for the group lesson.
    EXPECT_EQ(rows, QStringList({"Анна Петрова | проведено: 2 • отменено: 1 • посещаемость: 67% | 3000.5 ₽ | пакет: 3",
                                 "Борис | проведено: 2 • отменено: 0 • посещаемость: 100% | 0 ₽ | пакет: 2 bad",
                                 "Ли; \"Хо\" | проведено: 0 • отменено: 1 • посещаемость: 0% | 0 ₽ | пакет: -1 bad"}));

    QStringList cards;
    for (const auto &c : reports::cards(v.figures))
        cards << c.value + " " + c.label;
    EXPECT_EQ(cards, QStringList({"3700.5 ₽ Доход за месяц", "5 Уроков проведено", "71% Посещаемость", "1000 ₽ Долги"}));

    // An empty month text is all time.
    EXPECT_EQ(reports::derive(docOf(kMay), "").figures.held, 6);
    EXPECT_EQ(reports::fileName(""), "otchet-.csv");
    EXPECT_EQ(reports::fileName("2024-05"), "otchet-2024-05.csv");
}

TEST(Reports, FileBytes)
{
    // BOM, header, rows, an empty line, the totals ending in ";"; a name with ";" or a
    // quote is quoted so it stays one field.
    EXPECT_EQ(reports::reportCsv(reports::derive(docOf(kMay), "2024-05")), fixture("otchet-2024-05.csv"));

    // A month without lessons has no student rows, so the blank line follows the header directly
    // and the totals are all zero.
    const reports::View empty = reports::derive(docOf(kMay), "2023-01");
    EXPECT_EQ(reports::reportCsv(empty),
              QByteArray("\xEF\xBB\xBF"
                         "Ученик;Проведено;Отменено;Посещаемость %;Оплачено руб;Остаток пакета\n\nИТОГО;0;0;0;0;"));

    // In the raw string \n is a JSON escape, so the parsed name holds a real line break. Such a
    // name must be quoted too, or the row would split in two.
    const AccountDocument broken = docOf(R"({"students": [{"id": 1, "name": "Две\nстроки"}],
        "lessons": [{"id": 2, "student_id": 1, "date": "2024-05-01", "status": "done", "paid": true, "price": 10}]})");
    // One held, none cancelled, 100 percent, 10 paid; the student has no balance member, which
    // counts as 0.
    EXPECT_TRUE(reports::reportCsv(reports::derive(broken, "2024-05")).contains("\n\"Две\nстроки\";1;0;100;10;0\n"));
}

// Prices are powers of two, so a sum names exactly the lessons a month took in; the odd dates
// and times are the ones a date lookup cannot place and must still be matched by their text.
// The kept view is what a fresh one says after each change the page may see.
TEST(Reports, KeptViewFollowsEveryChange)
{
    AccountDocument doc = docOf(kMay);
    reports::KeptView kept;
    // Captures doc by reference, so each call sees the document as last reassigned. Comparing the
    // report text covers names, rows and totals in one go.
    auto same = [&](const QString &month) {
        const reports::View fresh = reports::derive(doc, month);
        const reports::View &got = kept.of(doc, month);
        EXPECT_EQ(reports::reportCsv(got), reports::reportCsv(fresh)) << month.toStdString();
    };
    same("2024-05");
    // The same question again, with nothing changed, has to give the same answer from the kept
    // view.
    same("2024-05");
    same("");
    const json::Value lessons = doc.member(u"lessons");
    // Lesson 10 turns from held to cancelled while the month stays the same, so a view kept by
    // month alone would be caught.
    doc = AccountDocument(doc.root().with("lessons", lessons.withAt(0, lessons[0].with("status", "cancelled"))));
    same("");
    const json::Value students = doc.member(u"students");
    // Only a name changes here and the lessons stay as they were, so a view that watched just the
    // lessons would still show the old name.
    doc = AccountDocument(doc.root().with("students", students.withAt(0, students[0].with("name", "Анна Иванова"))));
    same("");
    same("2024-05");
}

TEST(Reports, MonthMatchesTheDateTextWhateverItsShape)
{
    // The time is also varied, "9:00" in lesson 4 and none in lesson 8, and neither may drop a
    // lesson. Lesson 7 has no date and lesson 10 has a number for one, so they match no month, not
    // even the empty one.
    const AccountDocument doc = docOf(R"({"lessons": [
      {"id": 1, "date": "2025-01-05", "time": "10:00", "status": "done", "paid": true, "price": 1},
      {"id": 2, "date": "2025-1-5", "time": "10:00", "status": "done", "paid": true, "price": 2},
      {"id": 3, "date": "2025-01-05 утро", "time": "10:00", "status": "done", "paid": true, "price": 4},
      {"id": 4, "date": "2025-01-31", "time": "9:00", "status": "done", "paid": true, "price": 8},
      {"id": 5, "date": "2025-02-01", "time": "10:00", "status": "done", "paid": true, "price": 16},
      {"id": 6, "date": "2024-12-31", "time": "10:00", "status": "done", "paid": true, "price": 32},
      {"id": 7, "time": "10:00", "status": "done", "paid": true, "price": 64},
      {"id": 8, "date": "2025-01-09", "status": "done", "paid": true, "price": 128},
      {"id": 9, "date": "2025-10-01", "time": "10:00", "status": "done", "paid": true, "price": 256},
      {"id": 10, "date": 20250105, "time": "10:00", "status": "done", "paid": true, "price": 512}
    ]})");
    struct Case {
        const char *month;
        double income;
    };
    // The month is matched as the start of the date text. "2025-1" therefore takes "2025-1-5" and
    // "2025-10-01", 2 + 256, but not "2025-01-05". The empty month takes every date that is text:
    // all ten prices sum to 1023, less 64 and 512 for lessons 7 and 10.
    const Case cases[] = {
        {"2025-01", 1 + 4 + 8 + 128}, {"2025-01-", 1 + 4 + 8 + 128}, {"2025-1", 2 + 256},
        {"2025", 1 + 2 + 4 + 8 + 16 + 128 + 256}, {"", 1023 - 64 - 512}, {"2025-01-05", 1 + 4},
        {"2025-01-05 утро", 4}, {"2024-12", 32}, {"2025-03", 0}, {"x", 0},
    };
    for (const Case &c : cases) {
        const QString month = QString::fromUtf8(c.month);
        EXPECT_EQ(reports::derive(doc, month).figures.income, c.income) << c.month;
        // Finance totals the same lessons through its own function, and both pages must agree on
        // every month text.
        EXPECT_EQ(finance::totals(doc, month).lessonIncome, c.income) << c.month;
    }
}
