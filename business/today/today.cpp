/*
 * Works out what one day's page shows from the account document and a moment in time, then
 * flattens it into rows for a list. The students are read first, because that pass both sorts them
 * by balance and gathers the names the lessons need. Lessons follow, and the counters come last,
 * from the finished lists. The row builder uses only that result and fixes the order of the
 * sections. The balance rules and the time parser also serve the reminder check, so a change to
 * them alters both.
 */
#include "business/today/today.h"
#include "business/today/todaytexts.h"

#include "business/figures.h"
#include "service/document/lessonindex.h"
#include "service/time.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace today {

// Zero already counts as debt. The two balance rules never overlap: 0 is a debtor, 1 and 2 are
// expiring, 3 is neither.
bool isDebtor(const Student &s)
{
    return s.balance <= 0;
}

bool isExpiring(const Student &s)
{
    return s.balance > 0 && s.balance <= 2;
}

// Minutes since midnight, or -1 when the text cannot be read: "9:05" gives 9 * 60 + 5 = 545.
int startMinutes(const QString &time)
{
    const qsizetype colon = time.indexOf(u':');
    // A missing colon is index -1 and fails the first test, as does ":30" with its colon at 0.
    // "9:05:00" fails because five characters follow the first colon.
    if (colon < 1 || colon > 2 || time.size() - colon - 1 < 1 || time.size() - colon - 1 > 2)
        return -1;
    int parts[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        const QStringView digits = p == 0 ? QStringView(time).left(colon) : QStringView(time).mid(colon + 1);
        for (QChar c : digits) {
            // Compared with ASCII digits, since the sum below subtracts u'0' and would be wrong
            // for digits of other scripts.
            if (c < u'0' || c > u'9')
                return -1;
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return parts[0] * 60 + parts[1];
}

QString longDate(const QDate &date)
{
    // The locale is fixed, so the weekday and month are Russian whatever language the system uses.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(date, QStringLiteral("dddd, d MMMM"));
}

namespace {
StudentRow studentRow(const json::Value &record, const Student &s, const QString &prefix)
{
    // The figure comes from the record itself, not from the parsed balance that chose the list.
    return {s.id, s.name, prefix + figures::asStored(record[u"balance"]) + QStringLiteral(" урок.")};
}
} // namespace

View derive(const AccountDocument &doc, const QDateTime &now)
{
    View v;
    // The UTC date selects the lessons, as in the reminder check; the date line follows the time
    // zone carried by `now`.
    v.today = dates::utcDateOf(now);
    v.dateLine = longDate(now.date());

    QHash<qint64, QString> studentNames, groupNames;
    const json::Array &students = doc.list(RecordList::Students);
    for (const json::Value &record : students) {
        const Student s = Student::read(record);
        studentNames.insert(s.id, s.name);
        if (isDebtor(s))
            v.debtors.push_back(studentRow(record, s, QStringLiteral("пакет: ")));
        else if (isExpiring(s))
            v.expiring.push_back(studentRow(record, s, QStringLiteral("осталось: ")));
    }
    for (const json::Value &record : doc.list(RecordList::Groups))
        groupNames.insert(record::id(record), record::text(record[u"name"]));

    // Keeping the start beside its lesson spares the sort from parsing times again. It must stay
    // the first member: braced initialisers run left to right, so the time is read before the
    // lesson is moved.
    struct Found {
        int start;
        Lesson lesson;
    };
    std::vector<Found> found;
    const auto index = schedule::LessonIndex::of(doc.member(u"lessons"));
    const json::Array &lessons = index->lessons().toArray();
    for (const int at : index->candidates(v.today, v.today)) {
        const json::Value &record = lessons[std::size_t(at)];
        if (record[u"date"].toString() != v.today)
            continue;
        Lesson l = Lesson::read(record);
        if (l.status == QLatin1String("cancelled"))
            continue;
        // A time that cannot be read sorts first.
        found.push_back({startMinutes(l.time), std::move(l)});
    }
    // Stable, so lessons with the same start keep the order in which the index gave them.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.start < b.start; });
    for (const Found &f : found) {
        const Lesson &l = f.lesson;
        QString who = QStringLiteral("?");
        // A student id of 0 means the lesson has no student, and its group is tried instead. The
        // "?" stays when the id matches no record.
        if (l.studentId != 0) {
            if (auto it = studentNames.constFind(l.studentId); it != studentNames.cend())
                who = *it;
        } else if (l.groupId) {
            if (auto it = groupNames.constFind(*l.groupId); it != groupNames.cend())
                who = *it;
        }
        // Cancelled lessons are already gone, so whatever status is not "done" is shown as
        // planned.
        const bool done = l.status == QLatin1String("done");
        v.lessons.push_back({l.id, l.time + QStringLiteral(" — ") + who,
                             done ? QStringLiteral("проведён") : QStringLiteral("запланирован"),
                             done ? QStringLiteral("Проведён") : QStringLiteral("В ") + l.time, done});
    }

    // Balances of 0, 2 and 5 give one debtor, one expiring package and three students.
    const int debtors = int(v.debtors.size());
    const int expiring = int(v.expiring.size());
    v.counters = {
        {QStringLiteral("📚 Уроков сегодня"), int(v.lessons.size()), QString()},
        {QStringLiteral("💸 Должники"), debtors, debtors > 0 ? QStringLiteral("bad") : QStringLiteral("ok")},
        {QStringLiteral("⏳ Горящие пакеты"), expiring, expiring > 0 ? QStringLiteral("warn") : QStringLiteral("ok")},
        {QStringLiteral("👥 Учеников"), int(students.size()), QString()},
    };
    return v;
}

QString heading() { return texts.title; }
QString testButton() { return texts.testNotification; }
QString scheduleHeading() { return QStringLiteral("Расписание на сегодня"); }
QString noLessons() { return QStringLiteral("Сегодня уроков нет 🎉"); }
QString debtorsHeading() { return QStringLiteral("💸 Должники — напомни об оплате"); }
QString expiringHeading() { return QStringLiteral("⏳ Пакеты заканчиваются — предложи пополнить"); }

std::vector<Row> rows(const View &v)
{
    std::vector<Row> out;
    // The schedule heading is there even on a free day, while the other two appear only with
    // entries below them. No lessons and one debtor make four rows: heading, notice, heading,
    // debtor.
    out.push_back({kScheduleHeading, QStringLiteral("heading"), scheduleHeading(), {}, {}, {}});
    if (v.lessons.empty())
        out.push_back({kNoLessons, QStringLiteral("empty"), noLessons(), {}, {}, {}});
    for (const LessonRow &l : v.lessons)
        out.push_back({l.id, QStringLiteral("lesson"), l.title, l.sub, l.tag, l.done ? QStringLiteral("ok") : QString()});
    if (!v.debtors.empty())
        out.push_back({kDebtorsHeading, QStringLiteral("heading"), debtorsHeading(), {}, {}, {}});
    for (const StudentRow &s : v.debtors)
        out.push_back({s.id, QStringLiteral("debtor"), s.name, {}, s.tag, QStringLiteral("bad")});
    if (!v.expiring.empty())
        out.push_back({kExpiringHeading, QStringLiteral("heading"), expiringHeading(), {}, {}, {}});
    for (const StudentRow &s : v.expiring)
        out.push_back({s.id, QStringLiteral("expiring"), s.name, {}, s.tag, {}});
    return out;
}

} // namespace today
