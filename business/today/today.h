#pragma once
// Today page logic: today's lessons, debtors and expiring packages, the counters and the
// Russian long date, all for an explicit instant.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace today {

// Debtor: balance ≤ 0 (a missing balance counts as 0). Expiring package: 0 < balance ≤ 2.
bool isDebtor(const Student &s);
bool isExpiring(const Student &s);

// "HH:MM" as hours × 60 + minutes; -1 when it cannot be read as hours and minutes.
int startMinutes(const QString &time);

// A counter's value colour: "" (the normal text colour), "bad", "warn" or "ok".
struct Counter {
    QString label;
    int value = 0;
    QString tone;
};

struct LessonRow {
    qint64 id = 0;
    QString title;      // "{time} — {who}"
    QString sub;        // "проведён" / "запланирован"
    QString tag;        // "Проведён" / "В {time}"
    bool done = false;  // the tag is `tag ok`
};

struct StudentRow {
    qint64 id = 0;
    QString name;
    QString tag;        // "пакет: {balance} урок." / "осталось: {balance} урок."
};

struct View {
    QString today;                  // YYYY-MM-DD, the UTC date
    QString dateLine;               // "четверг, 2 мая": the local date
    std::vector<Counter> counters;  // lessons today, debtors, expiring, students
    std::vector<LessonRow> lessons; // by start, equal starts in document order
    std::vector<StudentRow> debtors;
    std::vector<StudentRow> expiring;
};

View derive(const AccountDocument &doc, const QDateTime &now);

// One row of the page's list, as the page draws it and its dump writes it: the schedule's
// heading (and the empty line when no lesson), the lessons, then each non-empty student
// list under its heading. Headings and the empty line use ids below 0, which no record has.
struct Row {
    qint64 id = 0;
    QString kind;    // "heading", "empty", "lesson", "debtor", "expiring"
    QString title;
    QString sub;
    QString tag;
    QString tone;    // the tag's kind: "", "ok", "bad"
};
constexpr qint64 kScheduleHeading = -1, kNoLessons = -2, kDebtorsHeading = -3, kExpiringHeading = -4;
std::vector<Row> rows(const View &v);

// The weekday, day and month of the local date in Russian words: "четверг, 2 мая".
QString longDate(const QDate &date);

// Texts of the page.
QString heading();                  // "Сегодня"
QString testButton();               // "🔔 Тест уведомлений"
QString scheduleHeading();          // "Расписание на сегодня"
QString noLessons();                // "Сегодня уроков нет 🎉"
QString debtorsHeading();           // "💸 Должники — напомни об оплате"
QString expiringHeading();          // "⏳ Пакеты заканчиваются — предложи пополнить"

// The page as data, at `options.now`.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace today
