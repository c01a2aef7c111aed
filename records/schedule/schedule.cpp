/*
 * Holds the schedule's rules as functions over an immutable document: each builder returns a
 * changed copy and leaves its input alone. An add passes through firstDateConflict for the first
 * date, then buildSeries, which validates, runs weeklyConflicts over every week and only then
 * allocates ids and appends lessons. Clock times are compared as minutes since midnight, with
 * spans open at their ends. Listing pairs a shared date order with a shared set of names and
 * reuses both from its predecessor, so changed rows can be found by comparing storage instead of
 * content. The lifecycle functions at the end edit one lesson, and setStatus may also debit its
 * payer.
 */
#include "records/schedule/schedule.h"

#include "shell/kit/numbers.h"

#include <QDate>

#include <algorithm>
#include <numeric>

namespace schedule {

namespace {

// Digits only, at least one: the hour and minute parts of a clock time.
std::optional<int> number(QStringView s)
{
    // Four digits at most keep the later hours * 60 + minutes far inside int: 9999 and 9999 give
    // 609939.
    if (s.isEmpty() || s.size() > 4)
        return std::nullopt;
    int n = 0;
    for (QChar c : s) {
        // Compared with the ASCII digits directly, so signs, spaces and digits of other scripts
        // make the whole part unreadable.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

std::optional<int> minutesOfDay(QStringView time)
{
    // Splits at the first colon and drops whatever follows a second one, so "15:30:45" reads as 15
    // * 60 + 30 = 930. Both parts must be digits; "15:" yields nullopt, not 15:00.
    const qsizetype colon = time.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QStringView minutes = time.mid(colon + 1);
    const qsizetype second = minutes.indexOf(u':');
    if (second >= 0)
        minutes = minutes.left(second);
    const auto h = number(time.left(colon));
    const auto m = number(minutes);
    if (!h || !m)
        return std::nullopt;
    return *h * 60 + *m;
}

QString shiftDate(const QString &date, int days)
{
    const QDate d = QDate::fromString(date, Qt::ISODate);
    if (!d.isValid())
        return {};
    // Written back in the same form the lessons store, because the weekly check matches dates as
    // text.
    return d.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

QString durationText(int minutes)
{
    // Hours rounded down, minutes the remainder with the sign of the total, as the
    // other clients of the document write it.
    const int h = minutes >= 0 ? minutes / 60 : -((-minutes + 59) / 60);
    const int m = minutes % 60;
    if (h > 0 && m > 0)
        return QStringLiteral("%1 ч %2 мин").arg(h).arg(m);
    if (h > 0)
        return QStringLiteral("%1 ч").arg(h);
    return QStringLiteral("%1 мин").arg(m);
}

QString statusLabel(QStringView status)
{
    if (status == kDone)
        return QStringLiteral("Проведён");
    if (status == kCancelled)
        return QStringLiteral("Отменён");
    if (status == kScheduled)
        return QStringLiteral("Запланирован");
    // An unknown stored status is shown as it is, not hidden, while statusTagKind gives it the
    // plain tag.
    return status.toString();
}

QString statusTagKind(QStringView status)
{
    if (status == kDone)
        return QStringLiteral("ok");
    if (status == kCancelled)
        return QStringLiteral("bad");
    return {};
}

// Built in full once, so each row costs a hash lookup and not a search through the records. If an
// id occurs twice, the later record's name wins.
Names::Names(const AccountDocument &doc)
{
    for (const json::Value &s : doc.list(RecordList::Students))
        students.insert(record::id(s), record::text(s["name"]));
    for (const json::Value &g : doc.list(RecordList::Groups))
        groups.insert(record::id(g), record::text(g["name"]));
    for (const json::Value &r : doc.list(RecordList::Rooms))
        rooms.insert(record::id(r), record::text(r["name"]));
}

QString Names::who(const Lesson &lesson) const
{
    // A stored group id of 0 means the same as none, so such a lesson falls through to its
    // student.
    if (lesson.groupId && *lesson.groupId != 0)
        return QStringLiteral("👥 ") + groups.value(*lesson.groupId);
    const auto it = students.constFind(lesson.studentId);
    return it == students.cend() ? QStringLiteral("—") : *it;
}

// ---- the add form ---------------------------------------------------------------------

int weeksOf(int repeat) { return std::clamp(repeat, 1, 52); }

// Up, the division rounds down and one step is added; down, it rounds up and one step is taken
// away. With step 5, 7 goes to 10 or 5, and 10 goes to 15 or 5, so a value already on a multiple
// still moves.
int stepped(int value, int direction, FieldRange range)
{
    // Off-step values go to the neighbouring multiple, as a number field's arrows do.
    int next = direction > 0 ? (value < range.min ? range.min : (value / range.step + 1) * range.step)
                             : (value > range.max ? range.max : ((value + range.step - 1) / range.step - 1) * range.step);
    // For minutes, 55 up would be 60, above the maximum of 59, so 55 stays. The clamp matters only
    // for a value that was itself out of range.
    if (next > range.max || next < range.min)
        return std::clamp(value, range.min, range.max);
    return next;
}

int fieldInt(const QString &text)
{
    bool ok = false;
    // The whole text must be an integer that fits int; "1.5" or an overflowing number gives 0 and
    // not a partial value.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

double fieldNumber(const QString &text)
{
    return readNumber(text).value_or(0);
}

std::vector<Option> whoOptions(const AccountDocument &doc)
{
    std::vector<Option> out;
    out.push_back({0, QStringLiteral("Кто: ученик или группа"), false});
    out.push_back({0, QStringLiteral("Ученики"), true});
    for (const json::Value &s : doc.list(RecordList::Students))
        out.push_back({record::id(s), record::text(s["name"]), false});
    out.push_back({0, QStringLiteral("Группы"), true});
    for (const json::Value &g : doc.list(RecordList::Groups))
        out.push_back({-record::id(g), QStringLiteral("👥 ") + record::text(g["name"]), false});
    return out;
}

std::vector<Option> roomOptions(const AccountDocument &doc)
{
    std::vector<Option> out;
    out.push_back({0, QStringLiteral("Без кабинета"), false});
    for (const json::Value &r : doc.list(RecordList::Rooms))
        out.push_back({record::id(r), record::text(r["name"]), false});
    return out;
}

namespace {

// What the room checks read of a lesson, in one pass over its members.
struct Slot {
    QString date, time, status;
    std::optional<qint64> room;
    std::optional<double> duration;   // nullopt when missing or not a number
};

// An absent member leaves its field empty. An empty room never equals a chosen one, so lessons
// without a room drop out of both checks.
Slot slotOf(const json::Value &lesson)
{
    Slot s;
    for (const json::Member &m : lesson.toObject()) {
        if (m.first == u"date") s.date = record::text(m.second);
        else if (m.first == u"time") s.time = record::text(m.second);
        else if (m.first == u"status") s.status = record::text(m.second);
        else if (m.first == u"room_id") s.room = record::optionalInt(m.second);
        else if (m.first == u"duration" && m.second.isNumber()) s.duration = m.second.toDouble();
    }
    return s;
}

// [a, a + da) and [b, b + db) overlap, strictly on both ends.
bool overlaps(double a, double da, double b, double db) { return a < b + db && b < a + da; }

} // namespace

std::optional<QString> firstDateConflict(const AccountDocument &doc, const Form &form)
{
    if (form.room == 0)
        return std::nullopt;
    const auto s = minutesOfDay(form.time);
    if (!s)
        return std::nullopt;
    // The index is held in a local for the whole loop, since `lessons` refers to the array it
    // owns.
    const auto index = LessonIndex::of(doc.member(u"lessons"));
    const json::Array &lessons = index->lessons().toArray();
    for (const int at : index->candidates(form.date, form.date)) {
        const Slot slot = slotOf(lessons[std::size_t(at)]);
        // The exact date is tested here even though the index was asked for it, so the result does
        // not depend on how tightly candidates() filters.
        if (slot.date != form.date || slot.status == kCancelled || slot.room != form.room)
            continue;
        const auto start = minutesOfDay(slot.time);
        if (!start)
            continue;
        // A stored duration of 0 counts as 60 minutes here too, just like a missing one.
        // weeklyConflicts uses the stored value instead, so the two checks can differ on the same
        // lesson.
        const double length = slot.duration && *slot.duration != 0 ? *slot.duration : 60;
        if (overlaps(*s, form.duration(), *start, length))
            return slot.time;
    }
    return std::nullopt;
}

QString roomTakenMessage(const QString &time)
{
    return QStringLiteral("⛔ Кабинет занят в ") + time
        + QStringLiteral(" — выберите другое время или кабинет");
}

int startOf(const Form &form) { return minutesOfDay(form.time).value_or(0); }

QStringList weeklyConflicts(const AccountDocument &doc, const Form &form)
{
    // An unreadable time or no chosen room means nothing to compare, which reads as no conflict,
    // so buildSeries goes on to build.
    const auto s = minutesOfDay(form.time);
    if (form.room == 0 || !s)
        return {};
    const int weeks = weeksOf(form.repeat);
    QHash<QString, int> weekOf;
    std::vector<QString> dates(static_cast<std::size_t>(weeks));
    for (int k = 0; k < weeks; ++k) {
        // Week 0 is the form's own date. The dates differ only if that date is valid, which
        // buildSeries makes sure of before calling.
        dates[std::size_t(k)] = shiftDate(form.date, 7 * k);
        weekOf.insert(dates[std::size_t(k)], k);   // dates are distinct, so no week is lost
    }
    // The lessons of those dates in document order; the first match of each week counts.
    std::vector<std::optional<QString>> taken(static_cast<std::size_t>(weeks));
    const auto index = LessonIndex::of(doc.member(u"lessons"));
    const json::Array &lessons = index->lessons().toArray();
    for (const int at : index->candidates(dates)) {
        const Slot slot = slotOf(lessons[std::size_t(at)]);
        if (slot.room != form.room || slot.status == kCancelled || !slot.duration)
            continue;
        const auto week = weekOf.constFind(slot.date);
        // Once a week has its match, later lessons on that date are skipped, so the banner names
        // one time per week.
        if (week == weekOf.cend() || taken[std::size_t(*week)])
            continue;
        const auto start = minutesOfDay(slot.time);
        if (start && overlaps(*s, form.duration(), *start, *slot.duration))
            taken[std::size_t(*week)] = slot.time;
    }
    QStringList notes;
    // Collected by week and not by match, so the notes follow the calendar even when the lessons
    // are stored in another order.
    for (int k = 0; k < weeks; ++k) {
        if (taken[std::size_t(k)])
            notes.append(dates[std::size_t(k)] + u' ' + *taken[std::size_t(k)]);
    }
    return notes;
}

QString weeklyConflictBanner(const QStringList &notes)
{
    return QStringLiteral("Конфликт! Кабинет занят: ") + notes.join(QStringLiteral(", "));
}

Series buildSeries(const AccountDocument &doc, const Form &form)
{
    Series out;
    // Returns with the default outcome, Invalid, before anything else is looked at.
    if (form.who == 0 || !QDate::fromString(form.date, Qt::ISODate).isValid())
        return out;
    // One busy week rejects the whole series. This runs before ids are allocated, so a conflict
    // leaves no trace in any document.
    const QStringList notes = weeklyConflicts(doc, form);
    if (!notes.isEmpty()) {
        out.outcome = Series::Outcome::Conflict;
        out.banner = weeklyConflictBanner(notes);
        return out;
    }
    const int weeks = weeksOf(form.repeat);
    // Reserves the whole run at once: with first id 40 and 3 weeks, the lessons get 40, 41 and 42.
    const IdAllocation ids = doc.allocateIds(weeks);
    json::Array lessons = doc.list(RecordList::Lessons);
    lessons.reserve(lessons.size() + std::size_t(weeks));
    for (int k = 0; k < weeks; ++k) {
        json::Members m;
        m.emplace_back(QStringLiteral("id"), json::Value(ids.first + k));
        if (form.who > 0) {
            m.emplace_back(QStringLiteral("student_id"), json::Value(form.who));
        } else {
            // A group lesson still has a student_id, set to 0; readers tell the two kinds apart by
            // a non-zero group_id.
            m.emplace_back(QStringLiteral("student_id"), json::Value(0));
            m.emplace_back(QStringLiteral("group_id"), json::Value(-form.who));
        }
        m.emplace_back(QStringLiteral("date"), json::Value(shiftDate(form.date, 7 * k)));
        m.emplace_back(QStringLiteral("time"), json::Value(form.time));
        m.emplace_back(QStringLiteral("duration"), json::Value(form.duration()));
        m.emplace_back(QStringLiteral("price"), json::Value(form.price));
        m.emplace_back(QStringLiteral("status"), json::Value(kScheduled));
        m.emplace_back(QStringLiteral("paid"), json::Value(false));
        // The member is left out when no room is chosen, so it is absent and not 0.
        if (form.room != 0)
            m.emplace_back(QStringLiteral("room_id"), json::Value(form.room));
        m.emplace_back(QStringLiteral("homework"), json::Value(QString()));
        lessons.push_back(json::Value(std::move(m)));
    }
    out.outcome = Series::Outcome::Built;
    // Set on ids.document, which carries the advanced id counter. Starting from doc would lose
    // that advance, and a later add could hand out the same ids again.
    out.document = ids.document.setList(RecordList::Lessons, std::move(lessons));
    out.firstId = ids.first;
    out.count = weeks;
    return out;
}

Form afterAdd(Form form)
{
    // Only the date and the repeat are reset; who, room, time, duration and price stay for the
    // next add.
    form.date.clear();
    form.repeat = 1;
    return form;
}

// ---- the lesson list ------------------------------------------------------------------

Listing::Listing(const AccountDocument &doc)
    : m_index(LessonIndex::of(doc.member(u"lessons")))
    , m_names(std::make_shared<const Names>(doc))
    , m_students(doc.member(u"students"))
    , m_groups(doc.member(u"groups"))
    , m_rooms(doc.member(u"rooms"))
{
}

Listing::Listing(const AccountDocument &doc, const Listing &previous)
    : m_students(doc.member(u"students"))
    , m_groups(doc.member(u"groups"))
    , m_rooms(doc.member(u"rooms"))
{
    // Shared storage proves these lists unchanged without reading them. The values are kept as
    // members so that the next listing can make the same test.
    const bool sameNames = m_students.sharesStorageWith(previous.m_students)
        && m_groups.sharesStorageWith(previous.m_groups) && m_rooms.sharesStorageWith(previous.m_rooms);
    // Names change far less often than lessons; a held lesson changes a balance only, and
    // rows keep their names' identity then, so that only the lesson's row counts as changed.
    if (sameNames) {
        m_names = previous.m_names;
    } else {
        auto fresh = std::make_shared<const Names>(doc);
        // A balance change gives the students list new storage but the same names. Keeping the old
        // pointer then matters, because sameAs and changedRows compare pointers and would
        // otherwise report every row as changed.
        m_names = *fresh == *previous.m_names ? previous.m_names : std::move(fresh);
    }
    const json::Value &lessons = doc.member(u"lessons");
    m_index = lessons.sharesStorageWith(previous.m_index->lessons()) ? previous.m_index : LessonIndex::of(lessons);
}

qint64 Listing::id(int row) const
{
    // Two steps: the row gives a position in the stored lessons, and the position gives the id.
    // Passing a row straight to the index would name another lesson whenever the stored order is
    // not the date order.
    return m_index->id(std::size_t(order()[std::size_t(row)]));
}

Row Listing::row(int row) const
{
    return makeRow(Lesson::read(lessonAt(row)), *m_names);
}

bool Listing::sameAs(int row, const Listing &previous, int before) const
{
    return m_names == previous.m_names && lessonAt(row).sharesStorageWith(previous.lessonAt(before));
}

// The result holds indexes into `rows`, not row numbers, and `before` must have an entry for each
// of them.
std::vector<int> Listing::changedRows(const Listing &previous, const std::vector<int> &rows,
                                     const std::vector<int> &before) const
{
    std::vector<int> out;
    // Any row may show a changed name, so all pairs are reported: for three rows, 0, 1 and 2.
    if (m_names != previous.m_names) {
        out.resize(rows.size());
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    const json::Array &now = m_index->lessons().toArray(), &then = previous.m_index->lessons().toArray();
    // Places whose record is the one stored there before; the rest are looked at one by one
    // (a chunk copied for a change still holds its other records).
    std::vector<bool> kept(now.size(), false);
    for (const json::Array::Run &r : json::Array::sharedRuns(now, then)) {
        // Only runs at the same offset in both arrays are marked. After a lesson is removed, later
        // records sit one place lower and are left to the single comparison below.
        if (r.fromA == r.fromB)
            std::fill_n(kept.begin() + std::ptrdiff_t(r.fromA), r.count, true);
    }
    const std::vector<int> &a = order(), &b = previous.order();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto p = std::size_t(a[std::size_t(rows[k])]), q = std::size_t(b[std::size_t(before[k])]);
        // The position test comes first as a shortcut; a record that moved but kept its storage
        // still counts as unchanged.
        if (!(p == q && kept[p]) && !now[p].sharesStorageWith(then[q]))
            out.push_back(int(k));
    }
    return out;
}

Row makeRow(const Lesson &l, const Names &names)
{
    Row r;
    r.id = l.id;
    r.name = names.who(l);
    r.detail = l.date + u' ' + l.time + QStringLiteral(" • ") + durationText(l.duration)
        + QStringLiteral(" • ") + json::numberToString(l.price) + QStringLiteral(" ₽");
    // Room 0 is treated as no room. A removed room still adds the door sign, followed by an empty
    // name.
    if (l.roomId && *l.roomId != 0)
        r.detail += QStringLiteral(" • 🚪 ") + names.room(*l.roomId);
    r.homework = l.homework;
    r.status = l.status;
    r.statusLabel = statusLabel(l.status);
    r.statusKind = statusTagKind(l.status);
    r.scheduled = l.status == kScheduled;
    r.paid = l.paid;
    return r;
}

QString emptyListText() { return QStringLiteral("Нет уроков — добавьте первый!"); }

// ---- lifecycle builders ---------------------------------------------------------------

std::optional<AccountDocument> setStatus(const AccountDocument &doc, qint64 lessonId,
                                         QStringView status)
{
    const json::Value *found = doc.record(RecordList::Lessons, lessonId);
    if (!found)
        return std::nullopt;
    const Lesson lesson = Lesson::read(*found);
    // The debit and the status are both applied to this one copy, so the caller gets them together
    // or not at all.
    AccountDocument next = doc;
    json::Members fields{{QStringLiteral("status"), json::Value(status.toString())}};
    // Tests the stored status as well as the new one, so pressing held twice debits once. Other
    // statuses leave the balance alone.
    if (status == kDone && lesson.status != kDone) {
        const bool group = lesson.groupId && *lesson.groupId != 0;
        const RecordList list = group ? RecordList::Groups : RecordList::Students;
        const qint64 payer = group ? *lesson.groupId : lesson.studentId;
        // If the payer is gone or has no positive balance, the lesson is still marked held and its
        // paid flag keeps its stored value. With a balance of 3, the payer goes to 2 and the
        // lesson becomes paid.
        if (const json::Value *p = doc.record(list, payer)) {
            const double balance = (*p)["balance"].toDouble(0);
            if (balance > 0) {
                next = next.setRecordFields(list, payer, {{QStringLiteral("balance"), json::Value(balance - 1)}});
                fields.emplace_back(QStringLiteral("paid"), json::Value(true));
            }
        }
    }
    return next.setRecordFields(RecordList::Lessons, lessonId, fields);
}

std::optional<AccountDocument> togglePaid(const AccountDocument &doc, qint64 lessonId)
{
    const json::Value *found = doc.record(RecordList::Lessons, lessonId);
    if (!found)
        return std::nullopt;
    // Negates the truth of the stored value, so whatever was there is replaced by a real boolean.
    return doc.setRecordFields(RecordList::Lessons, lessonId,
                               {{QStringLiteral("paid"), json::Value(!(*found)["paid"].truthy())}});
}

std::optional<AccountDocument> setHomework(const AccountDocument &doc, qint64 lessonId,
                                           const QString &text)
{
    // Checked first so that a lesson deleted meanwhile gives nullopt, telling the caller there is
    // nothing to save.
    if (!doc.record(RecordList::Lessons, lessonId))
        return std::nullopt;
    return doc.setRecordFields(RecordList::Lessons, lessonId, {{QStringLiteral("homework"), json::Value(text)}});
}

AccountDocument deleteLesson(const AccountDocument &doc, qint64 lessonId)
{
    // Removes the record only: a package lesson debited when it was held is not given back.
    return doc.removeRecord(RecordList::Lessons, lessonId);
}

} // namespace schedule
