#include "server/teacherview.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kavri::server::document {

namespace {

const QString kStudents = QStringLiteral("students");
const QString kLessons = QStringLiteral("lessons");
const QString kGroups = QStringLiteral("groups");
const QString kRooms = QStringLiteral("rooms");
const QString kNextId = QStringLiteral("next_id");
const QString kVersion = QStringLiteral("version");
const QString kTeacherId = QStringLiteral("teacher_id");

// How far above the studio's counter a teacher's new record may take its id: far more
// than any save adds, and the counter of the whole studio cannot be run up to the end of
// the number range by one teacher.
constexpr qint64 kNewIdReach = 1'000'000;

// The members a teacher's document holds, and those the service sets itself.
bool inTeachersShare(const QString &member)
{
    static const QSet<QString> share{kStudents, kLessons, kGroups, kRooms, kNextId, kVersion,
                                     QStringLiteral("role"), QStringLiteral("student_names"),
                                     QStringLiteral("teachers")};
    return share.contains(member);
}

// What a document member outside the share looks like in a teacher's program, which
// never read it: missing, or the empty default the program fills in.
bool untouched(const json::Value &v)
{
    return v.isNull() || ((v.isArray() || v.isObject()) && v.size() == 0);
}

using Ids = QSet<qint64>;

std::optional<qint64> integer(const json::Value &v)
{
    if (!v.isNumber())
        return std::nullopt;
    const double d = v.toDouble();
    // 7.0 reads as 7, while 7.5, NaN and infinities give nullopt. The bound lies just under 2^53
    // (about 9.007e15), so each accepted number is exact as a double and the cast cannot overflow;
    // it also leaves room for the id + 1 in mergeTeacherSave.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

std::optional<qint64> idOf(const json::Value &record)
{
    return record.isObject() ? integer(record[u"id"]) : std::nullopt;
}

// A field that is not a whole number refers to nothing, so the answer is false.
bool refersTo(const json::Value &record, QStringView field, const Ids &ids)
{
    const auto id = integer(record[field]);
    return id && ids.contains(*id);
}

bool ownedBy(const json::Value &record, qint64 teacherId)
{
    const auto id = integer(record[u"teacher_id"]);
    return id && *id == teacherId;
}

// A record without a usable id is left out even when its `teacher_id` matches, because the sets
// built here are later tested by id.
Ids idsOf(const json::Array &records, qint64 teacherId)
{
    Ids ids;
    for (const json::Value &r : records)
        if (const auto id = idOf(r); id && ownedBy(r, teacherId))
            ids.insert(*id);
    return ids;
}

// Takes members whoever their teacher is, so the result may hold other teachers' students. Callers
// treat it as the right to see a student, not to change one.
Ids membersOf(const json::Array &groups, const Ids &groupIds)
{
    Ids ids;
    for (const json::Value &g : groups) {
        if (!refersTo(g, u"id", groupIds))
            continue;
        for (const json::Value &m : g[u"student_ids"].toArray())
            if (const auto id = integer(m))
                ids.insert(*id);
    }
    return ids;
}

// Either link is enough: a lesson of an own group counts even when its `student_id` names a
// student outside `students`.
bool lessonOf(const json::Value &lesson, const Ids &students, const Ids &groups)
{
    return refersTo(lesson, u"student_id", students) || refersTo(lesson, u"group_id", groups);
}

json::Array kept(const json::Array &records, const auto &keep)
{
    json::Array out;
    for (const json::Value &r : records)
        if (keep(r))
            out.push_back(r);
    return out;
}

// A posted list read as records by id, in posted order; nullopt when it is not a list of
// records with distinct whole-number ids.
struct Posted {
    json::Array records;
    QHash<qint64, qsizetype> byId;
};

// nullopt means malformed, while a missing list comes back empty, which mergeList reads as "all
// removed": a post without `rooms` drops each stored room that has an id.
std::optional<Posted> postedList(const json::Value &posted, const QString &name)
{
    const json::Value *list = posted.find(name);
    Posted out;
    if (!list)
        return out;   // a missing list is the empty default
    if (!list->isArray())
        return std::nullopt;
    for (const json::Value &r : list->toArray()) {
        const auto id = idOf(r);
        if (!id || out.byId.contains(*id))
            return std::nullopt;
        // The size before the push is the position the record is about to take.
        out.byId.insert(*id, qsizetype(out.records.size()));
        out.records.push_back(r);
    }
    return out;
}

TeacherMerge refuse(int status, const QString &text)
{
    return TeacherMerge{std::nullopt, status, text};
}

QString notYours(qint64 id)
{
    return QStringLiteral("Запись %1 вам недоступна: сохранение отклонено").arg(id);
}

// Merges one list: stored records for which `mine` holds take their posted state (or go
// when not posted), the rest stay as stored, and posted records with unused ids are
// appended after `adopt`. A posted record whose id is stored but not `mine` may only be
// posted unchanged when `visible` holds for it; any other appearance is refused.
struct ListMerge {
    json::Array records;
    // Ids of posted records that the stored list did not have.
    Ids added;
    // Empty when the merge went through. Otherwise `records` and `added` are only partly filled
    // and must not be used.
    QString refusal;
};

// The stored order wins over the posted one. With stored 1 (mine), 2 (not mine, not visible), 3
// (mine) and posted 3, 1, 9, the result is posted 1, stored 2, posted 3, then 9, and `added` is
// {9}. `accept` returns the reason for a refusal, or an empty string to let the record in.
ListMerge mergeList(const json::Array &stored, const Posted &posted, const QHash<qint64, int> &taken,
                    const auto &mine, const auto &visible, const auto &adopt, const auto &accept)
{
    ListMerge out;
    QSet<qint64> storedHere;
    for (const json::Value &s : stored) {
        const auto id = idOf(s);
        // Without an id it cannot be paired with a posted record, so it is carried over instead of
        // being taken for a removal.
        if (!id) {
            out.records.push_back(s);
            continue;
        }
        storedHere.insert(*id);
        const auto at = posted.byId.find(*id);
        if (mine(s)) {
            if (at == posted.byId.end())
                continue;
            // `adopt` runs before `accept`, so the check sees the record exactly as it will be
            // stored.
            const json::Value next = adopt(posted.records[std::size_t(*at)]);
            if (const QString why = accept(next, *id); !why.isEmpty()) {
                out.refusal = why;
                return out;
            }
            out.records.push_back(next);
            continue;
        }
        if (visible(s) && (at == posted.byId.end() || !(posted.records[std::size_t(*at)] == s))) {
            out.refusal = notYours(*id);   // shown to the teacher, but not theirs to change
            return out;
        }
        // Even an identical copy is refused here, since this record was not in the teacher's view.
        // Passing over it would report success for a change that was not made.
        if (!visible(s) && at != posted.byId.end()) {
            out.refusal = notYours(*id);
            return out;
        }
        out.records.push_back(s);
    }
    // Second pass, for new records only. postedList let in no record without an id, so the
    // dereference below has a value.
    for (const json::Value &p : posted.records) {
        const qint64 id = *idOf(p);
        if (storedHere.contains(id))
            continue;
        if (taken.contains(id)) {
            out.refusal = notYours(id);
            return out;
        }
        const json::Value next = adopt(p);
        if (const QString why = accept(next, id); !why.isEmpty()) {
            out.refusal = why;
            return out;
        }
        out.records.push_back(next);
        out.added.insert(id);
    }
    return out;
}

} // namespace

json::Value teacherView(const json::Value &stored, qint64 teacherId)
{
    const json::Array &students = stored[u"students"].toArray();
    const json::Array &groups = stored[u"groups"].toArray();
    const Ids ownStudents = idsOf(students, teacherId);
    const Ids ownGroups = idsOf(groups, teacherId);
    // Wider than ownStudents: it decides which students are shown, while lessons are chosen by
    // ownership.
    const Ids held = ownStudents + membersOf(groups, ownGroups);

    // Tests ownStudents, not `held`, so the private lessons another teacher gives to a member of
    // this teacher's group stay out.
    const json::Array lessons = kept(stored[u"lessons"].toArray(), [&](const json::Value &l) {
        return lessonOf(l, ownStudents, ownGroups);
    });
    const json::Array heldStudents = kept(students, [&](const json::Value &s) {
        return refersTo(s, u"id", held);
    });
    const json::Array heldGroups = kept(groups, [&](const json::Value &g) {
        return refersTo(g, u"id", ownGroups);
    });

    // Names of the students that held lessons and groups name but the view leaves out.
    Ids referenced;
    // An own group's lesson may carry the `student_id` of someone who is neither an own student
    // nor a member. Only that student's name goes out, not the record; 0 counts as no student.
    for (const json::Value &l : lessons)
        if (const auto id = integer(l[u"student_id"]); id && *id != 0 && !held.contains(*id))
            referenced.insert(*id);
    json::Members names;
    for (const json::Value &s : students)
        if (const auto id = idOf(s); id && referenced.contains(*id))
            names.push_back({QString::number(*id), json::Value(s[u"name"].toString())});

    json::Members view;
    // Works as a list of permitted keys: a member not named here is dropped, so a new kind of data
    // stays hidden from teachers until it is added. Walking the stored object keeps its key order.
    for (const auto &[key, value] : stored.toObject()) {
        if (key == kStudents)
            view.push_back({key, json::Value::array(heldStudents)});
        else if (key == kLessons)
            view.push_back({key, json::Value::array(lessons)});
        else if (key == kGroups)
            view.push_back({key, json::Value::array(heldGroups)});
        else if (key == kRooms || key == kNextId || key == kVersion)
            view.push_back({key, value});
    }
    if (!names.empty())
        view.push_back({QStringLiteral("student_names"), json::Value::object(std::move(names))});
    return json::Value::object(std::move(view));
}

TeacherMerge mergeTeacherSave(const json::Value &stored, const json::Value &posted, qint64 teacherId)
{
    if (!posted.isObject())
        return refuse(400, QStringLiteral("Документ должен быть JSON-объектом"));
    std::optional<Posted> lists[4];
    const QString names[4] = {kStudents, kGroups, kLessons, kRooms};
    for (int i = 0; i < 4; ++i) {
        lists[i] = postedList(posted, names[i]);
        if (!lists[i])
            return refuse(400, QStringLiteral("Поле «%1» должно быть списком записей с разными id").arg(names[i]));
    }
    const Posted &pStudents = *lists[0], &pGroups = *lists[1], &pLessons = *lists[2];
    Q_UNUSED(lists[3]);

    // What is outside the teacher's share is refused, never dropped in silence: the
    // teacher's program must not show as saved what the studio does not hold.
    for (const auto &[key, value] : posted.toObject())
        if (!inTeachersShare(key) && !untouched(value))
            return refuse(403, QStringLiteral("Раздел «%1» может менять только владелец студии: сохранение отклонено").arg(key.text()));
    const json::Value *postedRooms = posted.find(kRooms);
    const json::Value storedRooms = stored[u"rooms"].isArray() ? stored[u"rooms"] : json::Value::array();
    if (!((postedRooms ? *postedRooms : json::Value::array()) == storedRooms))
        return refuse(403, QStringLiteral("Кабинеты может менять только владелец студии: сохранение отклонено"));
    Ids roomIds;
    for (const json::Value &r : storedRooms.toArray())
        if (const auto id = idOf(r))
            roomIds.insert(*id);

    // Every id in use anywhere in the studio: a new record may take none of them.
    QHash<qint64, int> taken;
    for (const auto &[key, value] : stored.toObject())
        for (const json::Value &r : value.toArray())
            if (const auto id = idOf(r))
                taken.insert(*id, 0);

    const json::Array &students = stored[u"students"].toArray();
    const json::Array &groups = stored[u"groups"].toArray();
    const Ids ownStudents = idsOf(students, teacherId);
    const Ids ownGroups = idsOf(groups, teacherId);
    const Ids members = membersOf(groups, ownGroups);
    const json::Value teacher(teacherId);
    const auto adopt = [&](const json::Value &r) { return r.with(kTeacherId, teacher); };
    const auto asIs = [](const json::Value &r) { return r; };
    const auto fine = [](const json::Value &, qint64) { return QString(); };
    const auto never = [](const json::Value &) { return false; };

    const ListMerge s = mergeList(
        students, pStudents, taken, [&](const json::Value &r) { return refersTo(r, u"id", ownStudents); },
        [&](const json::Value &r) { return refersTo(r, u"id", members); }, adopt, fine);
    if (!s.refusal.isEmpty())
        return refuse(403, s.refusal);
    Ids mineNow = s.added;
    for (const json::Value &r : s.records)
        if (const auto id = idOf(r); id && ownStudents.contains(*id))
            mineNow.insert(*id);

    QHash<qint64, Ids> storedMembers;
    for (const json::Value &r : groups)
        if (const auto id = idOf(r); id && ownGroups.contains(*id))
            for (const json::Value &m : r[u"student_ids"].toArray())
                if (const auto member = integer(m))
                    storedMembers[*id].insert(*member);
    const ListMerge g = mergeList(
        groups, pGroups, taken, [&](const json::Value &r) { return refersTo(r, u"id", ownGroups); }, never,
        adopt, [&](const json::Value &group, qint64 groupId) {
            // A member is one of the teacher's own students, or was in this group before.
            const Ids before = storedMembers.value(groupId);
            for (const json::Value &m : group[u"student_ids"].toArray())
                if (const auto id = integer(m); !id || !(mineNow.contains(*id) || before.contains(*id)))
                    return QStringLiteral("Ученик %1 вам недоступен: сохранение отклонено")
                        .arg(id ? QString::number(*id) : QStringLiteral("?"));
            return QString();
        });
    if (!g.refusal.isEmpty())
        return refuse(403, g.refusal);
    Ids groupsNow = g.added;
    for (const json::Value &r : g.records)
        if (const auto id = idOf(r); id && ownGroups.contains(*id))
            groupsNow.insert(*id);

    QHash<qint64, json::Value> storedLessons;
    for (const json::Value &r : stored[u"lessons"].toArray())
        if (const auto id = idOf(r))
            storedLessons.insert(*id, r);
    const ListMerge l = mergeList(
        stored[u"lessons"].toArray(), pLessons, taken,
        [&](const json::Value &r) { return lessonOf(r, ownStudents, ownGroups); }, never, asIs,
        [&](const json::Value &lesson, qint64 id) {
            const json::Value before = storedLessons.value(id);
            if (before == lesson)
                return QString();
            if (!lessonOf(lesson, mineNow, groupsNow))
                return QStringLiteral("Урок %1 должен быть у вашего ученика или вашей группы").arg(id);
            // Every reference the lesson gains points at what the teacher may use: their own
            // student, their own group, any room. So a lesson cannot put the teacher's
            // student into someone else's group, or pull in another teacher's student.
            struct Reference {
                const char16_t *field;
                const Ids &allowed;
                const char *what;
            };
            const Reference references[] = {{u"student_id", mineNow, "ученик"},
                                            {u"group_id", groupsNow, "группа"},
                                            {u"room_id", roomIds, "кабинет"}};
            for (const Reference &ref : references) {
                const json::Value &value = lesson[ref.field];
                if (untouched(value) || value == before[ref.field])
                    continue;
                const auto target = integer(value);
                if (!target || (*target != 0 && !ref.allowed.contains(*target)))
                    return QStringLiteral("Урок %1: %2 %3 вам недоступен: сохранение отклонено")
                        .arg(id)
                        .arg(QString::fromUtf8(ref.what), target ? QString::number(*target) : QStringLiteral("?"));
            }
            return QString();
        });
    if (!l.refusal.isEmpty())
        return refuse(403, l.refusal);

    // The counter moves past the teacher's new records, and no further.
    const qint64 counter = integer(stored[u"next_id"]).value_or(1);
    qint64 next = counter;
    for (const Ids &added : {s.added, g.added, l.added})
        for (const qint64 id : added) {
            if (id >= counter + kNewIdReach || id < 1)
                return refuse(403, QStringLiteral("Номер новой записи %1 не подходит: сохранение отклонено").arg(id));
            next = std::max(next, id + 1);
        }
    if (const auto asked = integer(posted[u"next_id"]); asked && *asked > next)
        return refuse(403, QStringLiteral("Счётчик «next_id» нельзя поднять выше ваших новых записей: сохранение отклонено"));

    json::Value doc = stored;
    const auto put = [&](const QString &name, const json::Array &records) {
        if (doc.contains(name) || !records.empty())
            doc = doc.with(name, json::Value::array(records));
    };
    put(kStudents, s.records);
    put(kGroups, g.records);
    put(kLessons, l.records);
    return TeacherMerge{doc.with(kNextId, json::Value(next)), 0, {}};
}

} // namespace kavri::server::document
