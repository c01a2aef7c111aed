#pragma once
// Journal page logic: one student's held lessons newest first, the average grade, the
// topics covered, the parent report, and the builders for grade and topic.

#include "service/document/accountdocument.h"
#include "records/journal/journaltexts.h"
#include "shell/dump/pagedump.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace journal {

struct Entry {
    qint64 id = 0;
    QString date, time;
    QString when;        // "{date} {time}"
    QString topic;       // as stored ("" when none)
    QString topicLine;   // the topic, or "тема не указана"
    int grade = 0;       // 0 when not graded
};

// The held lessons of the student (individual lessons only), newest first by the text
// of date followed by time; equal keys keep the stored order.
std::vector<Entry> heldLessons(const AccountDocument &doc, qint64 studentId);

// The mean of the grades 1..5 among the entries, one digit after the point, rounded half
// up from the mean's exact double value ("4.3" for 4.25, "4.0" for 4); "—" when none.
QString averageText(const std::vector<Entry> &entries);
// Rounding rule alone: x with one decimal, an exact tie going up.
QString oneDecimal(double x);
// Distinct non-empty topics, each at its first (most recent) appearance.
QStringList topicsCovered(const std::vector<Entry> &entries);

struct Card {
    QString value, label;
};

struct PageView {
    // The selector: "Выберите ученика" (id 0), then every student by name.
    QStringList choices;
    std::vector<qint64> choiceIds;
    int chosen = 0;              // the index of the chosen student; 0 while none
    bool studentExists = false;
    std::vector<Card> cards;     // lessons held, average, topics covered
    std::vector<Entry> entries;
};

PageView derive(const AccountDocument &doc, qint64 studentId);
QString emptyListText();   // "Нет проведённых уроков — отметьте уроки как Проведён в Расписании"
QString copiedText();      // the banner after the report was copied

// The seven-line report for `month` (YYYY-MM, the current UTC month); "" when the
// student is not in the document.
QString parentReport(const AccountDocument &doc, qint64 studentId, const QString &month);

// Grade n of 1..5; nullopt for another n or a lesson that is gone.
std::optional<AccountDocument> setGrade(const AccountDocument &doc, qint64 lessonId, int n);
// The text exactly as typed, also when empty or unchanged.
std::optional<AccountDocument> setTopic(const AccountDocument &doc, qint64 lessonId,
                                        const QString &text);

// The page as data.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace journal
