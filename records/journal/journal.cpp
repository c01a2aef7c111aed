/*
 * Derives the journal of one student from an account document and builds changed documents for
 * edits. heldLessons picks and sorts the lessons; averageText and topicsCovered then work on that
 * list alone. derive combines them for the page, while parentReport fetches the lessons again and
 * narrows some of its figures to a month. No state is kept between calls: the input document is
 * const, and an edit returns a new one, or nullopt when it is refused.
 */
#include "records/journal/journal.h"

#include "service/document/lessonindex.h"

#include <QSet>

#include <algorithm>
#include <charconv>

namespace journal {

std::vector<Entry> heldLessons(const AccountDocument &doc, qint64 studentId)
{
    std::vector<Entry> out;
    const auto index = schedule::LessonIndex::of(doc.member(u"lessons"));
    const json::Array &lessons = index->lessons().toArray();
    // The index yields positions in the lessons array, not lesson ids.
    for (const int at : index->ofStudent(studentId)) {
        const json::Value &l = lessons[std::size_t(at)];
        const json::Value &sid = l["student_id"];
        // The stored field is checked again, so a lesson whose student_id is absent or not a
        // number is left out even if the index lists it.
        if (!sid.isNumber() || sid.toInt(0) != studentId)
            continue;
        const Lesson lesson = Lesson::read(l);
        if (lesson.status != QLatin1StringView("done"))
            continue;
        Entry e;
        e.id = lesson.id;
        e.date = lesson.date;
        e.time = lesson.time;
        e.when = lesson.date + u' ' + lesson.time;
        e.topic = lesson.topic.value_or(QString());
        e.topicLine = e.topic.isEmpty() ? QStringLiteral("тема не указана") : e.topic;
        // 0 stands for "not graded", and averageText relies on it to leave the lesson out.
        e.grade = lesson.grade.value_or(0);
        out.push_back(std::move(e));
    }
    // Later first by the joined text; the joined text is the key, not date then time.
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        // The operands are swapped to sort in descending order; a stable sort with a strict
        // comparison keeps equal keys in stored order.
        return QString(b.date + b.time) < QString(a.date + a.time);
    });
    return out;
}

QString oneDecimal(double x)
{
    // The exact decimal expansion of the double, then half up on it: the way a script
    // engine's toFixed(1) rounds (4.25 -> 4.3, while 4.35, stored just below, -> 4.3).
    char buf[512];
    const bool negative = x < 0;
    // Only the magnitude is formatted; the sign returns at the end. With 400 decimals and the
    // point, the buffer has room for 111 digits of whole part, and a longer one takes the fallback
    // below.
    const auto res = std::to_chars(buf, buf + sizeof buf, negative ? -x : x, std::chars_format::fixed, 400);
    if (res.ec != std::errc())
        return QString::number(x, 'f', 1);
    std::string digits(buf, res.ptr);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    int tenth = digits[point + 1] - '0';
    // The expansion isn't rounded at this place, so the second decimal alone decides: 4.25 has a 5
    // and goes up, 4.35 is stored as 4.3499... and stays at 4.3.
    const bool up = digits[point + 2] >= '5';
    if (up && ++tenth == 10) {
        tenth = 0;
        // Carry into the whole part.
        int i = int(whole.size()) - 1;
        // Trailing nines turn to zeros until a digit can take the carry. For 9.96875 the tenth 9
        // becomes 0, "9" becomes "0", i reaches -1 and a leading 1 is inserted, giving "10.0".
        while (i >= 0 && whole[std::size_t(i)] == '9')
            whole[std::size_t(i--)] = '0';
        if (i < 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[std::size_t(i)];
    }
    // Keeps a small negative from printing as "-0.0": -0.04 gives "0.0".
    const bool zero = whole.find_first_not_of('0') == std::string::npos && tenth == 0;
    return QString::fromLatin1((negative && !zero ? "-" : "") + whole + '.' + char('0' + tenth));
}

QString averageText(const std::vector<Entry> &entries)
{
    double sum = 0;
    int count = 0;
    for (const Entry &e : entries) {
        // Ungraded lessons count neither in the sum nor in the divisor: 5, 0 and 4 average to 4.5,
        // not 3.
        if (e.grade != 0) {
            sum += e.grade;
            ++count;
        }
    }
    // The test also prevents a division by zero when nothing is graded.
    return count == 0 ? QStringLiteral("—") : oneDecimal(sum / count);
}

QStringList topicsCovered(const std::vector<Entry> &entries)
{
    QStringList out;
    // The set answers "seen before", the list keeps the order. Topics are compared exactly, so a
    // difference in case makes two topics.
    QSet<QString> seen;
    for (const Entry &e : entries) {
        if (!e.topic.isEmpty() && !seen.contains(e.topic)) {
            seen.insert(e.topic);
            out.append(e.topic);
        }
    }
    return out;
}

PageView derive(const AccountDocument &doc, qint64 studentId)
{
    PageView v;
    // choices and choiceIds run in parallel, with the prompt and id 0 in slot 0. Each append to
    // one needs an append to the other.
    v.choices << texts.choose;
    v.choiceIds.push_back(0);
    for (const Student &s : doc.students()) {
        // The size is read before the append, so it is the index this student is about to get: 1
        // for the first. The test on chosen makes the first match win if an id repeats.
        if (v.chosen == 0 && studentId != 0 && s.id == studentId)
            v.chosen = int(v.choices.size());
        v.choices << s.name;
        v.choiceIds.push_back(s.id);
    }
    v.studentExists = studentId != 0 && doc.record(RecordList::Students, studentId) != nullptr;
    // The selector is already filled, so a page without a valid student still offers the choice,
    // with no cards or entries.
    if (!v.studentExists)
        return v;
    v.entries = heldLessons(doc, studentId);
    v.cards = {
        {QString::number(v.entries.size()), QStringLiteral("Уроков проведено")},
        {averageText(v.entries), QStringLiteral("Средняя оценка")},
        {QString::number(topicsCovered(v.entries).size()), QStringLiteral("Тем пройдено")},
    };
    return v;
}

QString emptyListText()
{
    return QStringLiteral("Нет проведённых уроков — отметьте уроки как Проведён в Расписании");
}

QString copiedText()
{
    return QStringLiteral("Отчёт для родителя скопирован — вставьте в WhatsApp/Telegram!");
}

QString parentReport(const AccountDocument &doc, qint64 studentId, const QString &month)
{
    const json::Value *s = doc.record(RecordList::Students, studentId);
    if (!s)
        return {};
    const Student student = Student::read(*s);
    const std::vector<Entry> all = heldLessons(doc, studentId);
    std::vector<Entry> inMonth;
    for (const Entry &e : all) {
        // The month is matched as a text prefix of the date, so an empty month would match every
        // lesson.
        if (e.date.startsWith(month))
            inMonth.push_back(e);
    }
    // Topics come from all held lessons, the eight most recently taught, while the count and
    // average below cover only the month. mid() copes with a shorter list.
    const QStringList topics = topicsCovered(all).mid(0, 8);
    const QStringList lines{
        QStringLiteral("Отчёт о занятиях | ") + student.name,
        QStringLiteral("Период: ") + month,
        QStringLiteral("Проведено уроков: ") + QString::number(inMonth.size()),
        QStringLiteral("Средняя оценка: ") + averageText(inMonth) + QStringLiteral(" / 5"),
        QStringLiteral("Пройденные темы: ") + (topics.isEmpty() ? QStringLiteral("—") : topics.join(QStringLiteral(", "))),
        QStringLiteral("Остаток пакета: ") + json::numberToString(student.balance) + QStringLiteral(" уроков"),
        QStringLiteral("Спасибо, что занимаетесь с нами! Kavri CRM"),
    };
    return lines.join(u'\n');
}

std::optional<AccountDocument> setGrade(const AccountDocument &doc, qint64 lessonId, int n)
{
    // 0 is refused as well, so a grade can't be set back to "not graded" through here.
    if (n < 1 || n > 5 || !doc.record(RecordList::Lessons, lessonId))
        return std::nullopt;
    return doc.setRecordFields(RecordList::Lessons, lessonId, {{QStringLiteral("grade"), json::Value(n)}});
}

std::optional<AccountDocument> setTopic(const AccountDocument &doc, qint64 lessonId,
                                        const QString &text)
{
    // Only the lesson's existence is checked; an empty text is stored and then reads as no topic
    // in heldLessons.
    if (!doc.record(RecordList::Lessons, lessonId))
        return std::nullopt;
    return doc.setRecordFields(RecordList::Lessons, lessonId, {{QStringLiteral("topic"), json::Value(text)}});
}

} // namespace journal
