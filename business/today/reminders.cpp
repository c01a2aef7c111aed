#include "business/today/reminders.h"

#include "business/figures.h"
#include "host/platform/notify.h"
#include "business/today/today.h"
#include "host/platform/dialogs.h"
#include "host/platform/settingsstore.h"
#include "service/document/keptresults.h"
#include "service/document/lessonindex.h"
#include "service/time.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace reminders {

namespace {
QString nameOr(const QHash<qint64, QString> &names, qint64 id, const QString &fallback)
{
    const auto it = names.constFind(id);
    // A stored but empty name counts as missing, so the notification text does not begin with a
    // bare comma.
    return it == names.cend() || it->isEmpty() ? fallback : *it;
}
} // namespace

namespace {

// What the check reads from each list, kept for the next check: every change runs it,
// and most changes leave the students or the lessons as they were (the same arrays).
struct StudentPart {
    json::Value students;
    QStringList debtors, expiring;
};
struct LessonPart {
    json::Value lessons;
    QString today, tomorrow;
    QStringList tomorrowTimes;
    std::vector<Lesson> todayScheduled;   // today's scheduled lessons, in document order
    // What each candidate record read as, by the record: a changed lessons array shares
    // nearly all its records with the last one, and those are not read again.
    struct Read {
        bool today = false, tomorrow = false;   // its date; a scheduled lesson only
        Lesson lesson;
    };
    QHash<const json::Object *, Read> reads;
    std::vector<const json::Object *> read;   // the candidate records, in the index's order
};
struct Parts {
    std::optional<StudentPart> students;
    std::optional<LessonPart> lessons;
};
Parts &kept()
{
    return kept::one<Parts>();
}

const StudentPart &studentPart(const AccountDocument &doc)
{
    std::optional<StudentPart> &part = kept().students;
    const json::Value &students = doc.member(u"students");
    if (part && part->students.sharesStorageWith(students))
        return *part;
    part.emplace();
    part->students = students;
    // A student's name and balance are read alone, not the whole record.
    for (const json::Value &record : doc.list(RecordList::Students)) {
        const QString name = record::text(record[u"name"]);
        // A student just made with "+ Новый ученик" has no name yet and owes nothing: naming
        // them would use up the day's reminder on an empty line.
        if (name.trimmed().isEmpty())
            continue;
        Student s;
        const double balance = record[u"balance"].toDouble(0);
        s.balance = balance == balance ? balance : 0;   // as a record reads it
        if (today::isDebtor(s))
            part->debtors << name;
        else if (today::isExpiring(s))
            part->expiring << name + QStringLiteral(" (") + figures::asStored(record[u"balance"])
                                  + QStringLiteral(" урок.)");
    }
    return *part;
}

const LessonPart &lessonPart(const AccountDocument &doc, const QString &today, const QString &tomorrow)
{
    std::optional<LessonPart> &part = kept().lessons;
    const json::Value &lessonsValue = doc.member(u"lessons");
    if (part && part->lessons.sharesStorageWith(lessonsValue) && part->today == today && part->tomorrow == tomorrow)
        return *part;
    // The last part lends its reads while it is still held (its records stay alive).
    std::optional<LessonPart> last = std::move(part);
    if (last && (last->today != today || last->tomorrow != tomorrow))
        last.reset();
    part.emplace();
    part->lessons = lessonsValue;
    part->today = today;
    part->tomorrow = tomorrow;
    const auto index = schedule::LessonIndex::of(lessonsValue);
    const json::Array &lessons = index->lessons().toArray();
    const std::vector<int> candidates = index->candidates({today, tomorrow});
    std::vector<const json::Object *> records;
    records.reserve(candidates.size());
    for (const int at : candidates)
        records.push_back(lessons[std::size_t(at)].objectIf());
    // Most changes leave today's and tomorrow's lessons as they were (the same records in
    // the same order): the last part stands, read for the new array.
    if (last && last->read == records) {
        part = std::move(last);
        part->lessons = lessonsValue;
        return *part;
    }
    part->read = records;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const json::Value &record = lessons[std::size_t(candidates[i])];
        const json::Object *identity = records[i];
        LessonPart::Read read;
        const LessonPart::Read *known = nullptr;
        if (last && identity) {
            const auto it = last->reads.constFind(identity);
            known = it != last->reads.cend() ? &*it : nullptr;
        }
        if (known) {
            read = *known;
        } else {
            const QString date = record[u"date"].toString();
            if (date == today || date == tomorrow) {
                read.lesson = Lesson::read(record);
                const bool scheduled = read.lesson.status == QLatin1String("scheduled");
                read.today = scheduled && date == today;
                read.tomorrow = scheduled && date == tomorrow;
            }
        }
        if (read.tomorrow)
            part->tomorrowTimes << read.lesson.time;
        else if (read.today)
            part->todayScheduled.push_back(read.lesson);
        if (identity)
            part->reads.insert(identity, std::move(read));
    }
    return *part;
}

} // namespace

std::vector<Reminder> candidates(const AccountDocument &doc, const QDateTime &now)
{
    const QString today = dates::utcDateOf(now);
    const QString tomorrow = dates::utcDateOf(now.addSecs(24 * 60 * 60));
    const int nowMinutes = dates::localMinutesOf(now);

    const StudentPart &students = studentPart(doc);
    const QStringList &debtors = students.debtors, &expiring = students.expiring;
    const LessonPart &lessons = lessonPart(doc, today, tomorrow);
    QStringList tomorrowTimes = lessons.tomorrowTimes;

    std::vector<Reminder> out;
    // Today's lessons within the hour, named once they are known: names are looked up
    // for those few only.
    std::vector<Lesson> soon;
    for (const Lesson &l : lessons.todayScheduled) {
        const int start = today::startMinutes(l.time);
        const int ahead = start - nowMinutes;
        if (start < 0 || ahead <= 0 || ahead > 60)
            continue;
        soon.push_back(l);
    }
    if (!soon.empty()) {
        QHash<qint64, QString> studentNames, groupNames;
        QSet<qint64> wanted;
        for (const Lesson &l : soon)
            wanted.insert(l.studentId);
        for (const json::Value &record : doc.list(RecordList::Students)) {
            const qint64 id = record::id(record);
            if (wanted.contains(id))
                studentNames.insert(id, record::text(record[u"name"]));
        }
        for (const json::Value &record : doc.list(RecordList::Groups))
            groupNames.insert(record::id(record), record::text(record[u"name"]));
        for (const Lesson &l : soon) {
            const QString who = l.studentId != 0 ? nameOr(studentNames, l.studentId, QStringLiteral("Урок"))
                                                 : nameOr(groupNames, l.groupId.value_or(0), QStringLiteral("Группа"));
            out.push_back({QStringLiteral("h1_") + QString::number(l.id), QStringLiteral("Урок через час"),
                           who + QStringLiteral(", сегодня в ") + l.time});
        }
    }
    if (!tomorrowTimes.isEmpty()) {
        // Sorted as text, by UTF-16 code units.
        std::sort(tomorrowTimes.begin(), tomorrowTimes.end(),
                  [](const QString &a, const QString &b) { return QStringView(a).compare(b) < 0; });
        out.push_back({QStringLiteral("tomorrow"),
                       QStringLiteral("Завтра уроков: ") + QString::number(tomorrowTimes.size()),
                       tomorrowTimes.join(QStringLiteral(", "))});
    }
    if (!debtors.isEmpty())
        out.push_back({QStringLiteral("debt"), QStringLiteral("Должники: ") + QString::number(debtors.size()),
                       debtors.join(QStringLiteral(", "))});
    if (!expiring.isEmpty())
        out.push_back({QStringLiteral("low"), QStringLiteral("Пакеты заканчиваются"), expiring.join(QStringLiteral(", "))});
    return out;
}

QString markerKey(const QString &ruleKey)
{
    return QStringLiteral("ntf_") + ruleKey;
}

QStringList check(const AccountDocument &doc, const QDateTime &now, SettingsStore &markers, const Send &send)
{
    const QString today = dates::utcDateOf(now);
    QStringList fired;
    for (const Reminder &r : candidates(doc, now)) {
        const QString key = markerKey(r.key);
        // A notification with nothing to say is not sent, and keeps the day's turn.
        if (r.body.trimmed().isEmpty() || markers.value(key) == today)
            continue;
        markers.setValue(key, today);
        fired << r.key;
        send(r.title, r.body);
    }
    return fired;
}

void sendTest(Notifier *notifier, const HostCommands *host, Dialogs *dialogs)
{
    // The pointers are captured as they are, so the objects behind them must still exist when the
    // permission answer arrives.
    notify::checkPermission(notifier, host, [notifier, host, dialogs](bool allowed) {
        if (allowed)
            notify::send(notifier, host, testTitle(), testBody());
        else if (dialogs)
            dialogs->message(deniedMessage());
    });
}

QString testTitle() { return QStringLiteral("🔔 Тест Kavri CRM"); }
QString testBody() { return QStringLiteral("Уведомления работают!"); }
QString deniedMessage()
{
    return QStringLiteral("Разрешение отклонено — включи: Настройки Windows → Система → Уведомления");
}

} // namespace reminders
