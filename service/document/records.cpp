/*
 * Reads the account's JSON records into plain structs and holds the small field readers they
 * share. Each read() starts from the struct's defaults and walks the object's members once,
 * matching keys with is() and converting the values, so an unknown key falls through and a missing
 * one leaves its default. The optional readers keep an absent value apart from an empty or zero
 * one. withFields() works on the JSON object itself, so members that no struct has a field for are
 * carried over.
 */
#include "service/document/records.h"

#include <algorithm>
#include <climits>

namespace {

// Key comparison, inlined: readers run it for every member of every record.
template<std::size_t N>
inline bool is(const QString &key, const char (&name)[N])
{
    // N counts the literal's closing zero: "id" has N = 3 and matches keys of length 2. Testing
    // the length first keeps the loop below from reading past the key.
    if (key.size() != qsizetype(N - 1))
        return false;
    const QChar *k = key.constData();
    for (std::size_t i = 0; i + 1 < N; ++i) {
        // Each char is widened by itself, so the names passed in must be plain ASCII.
        if (k[i].unicode() != char16_t(name[i]))
            return false;
    }
    return true;
}

qint64 intOf(const json::Value &v)
{
    return v.toInt(0);
}

double numberOf(const json::Value &v)
{
    const double d = v.toDouble(0);
    return d == d ? d : 0;   // NaN cannot come from JSON text, but a builder could make one
}

} // namespace

namespace record {

qint64 id(const json::Value &record)
{
    // `id` is nearly always the first member, so the scan is short.
    for (const json::Member &m : record.toObject()) {
        if (is(m.first, "id"))
            return intOf(m.second);
    }
    return 0;
}

json::Value withFields(const json::Value &record, const json::Members &fields,
                       std::initializer_list<QStringView> removed)
{
    const json::Object &old = record.toObject();
    json::Members out;
    out.reserve(old.size() + fields.size());
    // Marks the fields already placed, so the last loop appends just those the record lacked.
    // Setting `name` and `tel` on {id, name, note} with `note` removed gives {id, name, tel}.
    std::vector<bool> used(fields.size(), false);
    for (const json::Member &m : old) {
        // Removal is tested before replacement: a key in both `removed` and `fields` loses its old
        // place and is appended at the end with the new value.
        if (std::find(removed.begin(), removed.end(), QStringView(m.first)) != removed.end())
            continue;
        bool replaced = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!used[i] && fields[i].first == m.first) {
                out.emplace_back(m.first, fields[i].second);
                used[i] = true;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(m);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!used[i])
            out.push_back(fields[i]);
    }
    return json::Value(std::move(out));
}

QString text(const json::Value &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNumber())
        return json::numberToString(v.toDouble());
    return {};
}

std::optional<QString> optionalText(const json::Value &v)
{
    // A present but empty string comes back as "", not as nullopt.
    if (v.isString() || v.isNumber())
        return text(v);
    return std::nullopt;
}

std::optional<qint64> optionalInt(const json::Value &v)
{
    // A stored 0 is a value here, whereas the 0 from intOf() may also mean that there was no
    // number.
    if (v.isNumber())
        return v.toInt(0);
    return std::nullopt;
}

QStringList textList(const json::Value &v)
{
    QStringList out;
    const json::Array &a = v.toArray();
    out.reserve(qsizetype(a.size()));
    for (const json::Value &item : a) {
        // Items of other types are skipped rather than kept as blanks, so positions may differ
        // from those in the JSON list.
        if (item.isString() || item.isNumber())
            out.append(text(item));
    }
    return out;
}

std::vector<qint64> intList(const json::Value &v)
{
    std::vector<qint64> out;
    const json::Array &a = v.toArray();
    out.reserve(a.size());
    for (const json::Value &item : a) {
        if (item.isNumber())
            out.push_back(item.toInt(0));
    }
    return out;
}

bool inDebt(const json::Value &student)
{
    // A balance of exactly 0 is no debt.
    return student[u"balance"].toDouble(0) < 0;
}

bool isNewLead(const json::Value &lead)
{
    const json::Value &status = lead[u"status"];
    return status.isString() && status.toString() == QStringLiteral("новый");
}

bool isMovedLesson(const json::Value &lesson)
{
    const json::Value &status = lesson[u"status"];
    // Either sign is enough: a lesson whose status has since become "done" still counts while
    // `moved` is true.
    return (status.isString() && status.toString() == QStringLiteral("перенесён")) || lesson[u"moved"].truthy();
}

bool lessonOn(const json::Value &lesson, const QString &date)
{
    // `date` must come in the YYYY-MM-DD form: a stored "2026-03-12T15:00" is cut to "2026-03-12"
    // and matches it.
    return lesson[u"date"].toString().left(10) == date;
}

} // namespace record

using namespace record;

Student Student::read(const json::Value &r)
{
    Student s;
    for (const json::Member &m : r.toObject()) {
        const QString &k = m.first;
        const json::Value &v = m.second;
        // The keys differ, so at most one branch takes a member. A `price` that is not a number
        // becomes nullopt while such a `balance` becomes 0, so no price and a price of 0 stay
        // apart.
        if (is(k, "id")) s.id = intOf(v);
        else if (is(k, "name")) s.name = text(v);
        else if (is(k, "tags")) s.tags = textList(v);
        else if (is(k, "note")) s.note = text(v);
        else if (is(k, "balance")) s.balance = numberOf(v);
        else if (is(k, "link")) s.link = optionalText(v);
        else if (is(k, "phone")) s.phone = optionalText(v);
        else if (is(k, "price")) s.price = v.isNumber() ? std::optional(numberOf(v)) : std::nullopt;
        else if (is(k, "subject")) s.subject = optionalText(v);
        else if (is(k, "tel")) s.tel = optionalText(v);
        else if (is(k, "teacher_id")) s.teacherId = optionalInt(v);
    }
    return s;
}

Lesson Lesson::read(const json::Value &r)
{
    Lesson l;
    for (const json::Member &m : r.toObject()) {
        const QString &k = m.first;
        const json::Value &v = m.second;
        // Choosing by key length first saves most of the comparisons. A new field must go under
        // the case of its own length or it is never read: `homework` has 8 letters and sits under
        // 8.
        switch (k.size()) {
        case 2:
            if (is(k, "id")) l.id = intOf(v);
            break;
        case 4:
            if (is(k, "date")) l.date = text(v);
            else if (is(k, "time")) l.time = text(v);
            else if (is(k, "paid")) l.paid = v.truthy();
            break;
        case 5:
            // A lesson's `price` falls back to 0, but a `grade` that is not a number becomes
            // nullopt, so a missing grade is not mistaken for a grade of 0.
            if (is(k, "price")) l.price = numberOf(v);
            else if (is(k, "grade")) l.grade = v.isNumber() ? std::optional(int(v.toInt())) : std::nullopt;
            else if (is(k, "topic")) l.topic = optionalText(v);
            else if (is(k, "moved")) l.moved = v.truthy();
            break;
        case 6:
            if (is(k, "status")) l.status = text(v);
            break;
        case 7:
            if (is(k, "room_id")) l.roomId = optionalInt(v);
            break;
        case 8:
            // `duration` is clamped before it is narrowed to int: 3000000000 becomes 2147483647
            // instead of wrapping to some other number.
            if (is(k, "group_id")) l.groupId = optionalInt(v);
            else if (is(k, "duration")) l.duration = int(std::clamp<qint64>(v.toInt(0), INT_MIN, INT_MAX));
            else if (is(k, "homework")) l.homework = text(v);
            break;
        case 10:
            if (is(k, "student_id")) l.studentId = intOf(v);
            break;
        default:
            break;
        }
    }
    return l;
}

Group Group::read(const json::Value &r)
{
    Group g;
    for (const json::Member &m : r.toObject()) {
        const QString &k = m.first;
        const json::Value &v = m.second;
        // `student_ids` keeps the stored order and any repeated ids, as intList() drops nothing
        // but entries that are not numbers.
        if (is(k, "id")) g.id = intOf(v);
        else if (is(k, "name")) g.name = text(v);
        else if (is(k, "student_ids")) g.studentIds = intList(v);
        else if (is(k, "balance")) g.balance = numberOf(v);
        else if (is(k, "teacher_id")) g.teacherId = optionalInt(v);
    }
    return g;
}

Room Room::read(const json::Value &r)
{
    Room room;
    for (const json::Member &m : r.toObject()) {
        if (is(m.first, "id")) room.id = intOf(m.second);
        else if (is(m.first, "name")) room.name = text(m.second);
    }
    return room;
}

Lead Lead::read(const json::Value &r)
{
    Lead l;
    for (const json::Member &m : r.toObject()) {
        const QString &k = m.first;
        const json::Value &v = m.second;
        // `status` alone is optional; for the other texts a missing member and an empty one look
        // the same.
        if (is(k, "id")) l.id = intOf(v);
        else if (is(k, "name")) l.name = text(v);
        else if (is(k, "phone")) l.phone = text(v);
        else if (is(k, "source")) l.source = text(v);
        else if (is(k, "stage")) l.stage = text(v);
        else if (is(k, "note")) l.note = text(v);
        else if (is(k, "created")) l.created = text(v);
        else if (is(k, "status")) l.status = optionalText(v);
    }
    return l;
}

Transaction Transaction::read(const json::Value &r)
{
    Transaction t;
    for (const json::Member &m : r.toObject()) {
        const QString &k = m.first;
        const json::Value &v = m.second;
        // `amount` keeps its stored sign, whatever `type` says, and `date` stays text that nothing
        // here parses.
        if (is(k, "id")) t.id = intOf(v);
        else if (is(k, "type")) t.type = text(v);
        else if (is(k, "amount")) t.amount = numberOf(v);
        else if (is(k, "category")) t.category = text(v);
        else if (is(k, "note")) t.note = text(v);
        else if (is(k, "date")) t.date = text(v);
    }
    return t;
}

Teacher Teacher::read(const json::Value &r)
{
    Teacher t;
    for (const json::Member &m : r.toObject()) {
        // A login stored as the number 1234 still reads as "1234", since text() accepts numbers.
        if (is(m.first, "id")) t.id = intOf(m.second);
        else if (is(m.first, "name")) t.name = text(m.second);
        else if (is(m.first, "login")) t.login = text(m.second);
    }
    return t;
}
