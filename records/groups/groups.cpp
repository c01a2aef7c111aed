#include "records/groups/groups.h"

#include "shell/kit/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace groups {

namespace {

// "" for a teacher no longer in `teachers`.
QString teacherName(const std::vector<Teacher> &teachers, qint64 id)
{
    for (const Teacher &t : teachers) {
        if (t.id == id)
            return t.name;
    }
    return {};
}

std::vector<Option> teacherOptions(const std::vector<Teacher> &teachers, const QString &none)
{
    // The entry with value 0 comes first, so the list is never empty and the first teacher sits at
    // index 1.
    std::vector<Option> out{{0, none}};
    for (const Teacher &t : teachers)
        out.push_back({t.id, t.name});
    return out;
}

Row rowOf(const AccountDocument &doc, const Group &g, const std::vector<Teacher> &teachers,
          const QHash<qint64, QString> &studentNames)
{
    Row r;
    r.id = g.id;
    r.name = QStringLiteral("👥 ") + g.name;
    QStringList names;
    for (qint64 id : g.studentIds) {
        QString name;
        // The student's own record wins; a missing record or a blank name falls back to the names
        // the document keeps by id, then to "?". memberName follows the same order, so change both
        // together.
        if (const json::Value *s = doc.record(RecordList::Students, id))
            name = record::text((*s)["name"]);
        if (name.isEmpty())
            name = studentNames.value(id);
        if (name.isEmpty())
            name = QStringLiteral("?");
        names.append(name);
        r.memberList.push_back({id, name});
    }
    r.members = names.isEmpty() ? QStringLiteral("нет учеников — нажмите Состав") : names.join(QStringLiteral(", "));
    // An absent teacher and a stored 0 are treated alike: no teacher text is added and r.teacherId
    // stays 0, which matches the first option.
    if (g.teacherId && *g.teacherId != 0) {
        r.teacherId = *g.teacherId;
        // The teacher sign is one joined emoji (woman, zero-width joiner, school).
        r.members += QStringLiteral(" • \U0001F469\u200D\U0001F3EB ") + teacherName(teachers, *g.teacherId);
    }
    r.tag = packageTag(g.balance);
    r.tagBad = packageLow(g.balance);
    return r;
}

} // namespace

QString memberName(const AccountDocument &doc, qint64 studentId)
{
    QString name;
    if (const json::Value *s = doc.record(RecordList::Students, studentId))
        name = record::text((*s)["name"]);
    if (name.isEmpty())
        name = doc.studentNames().value(studentId);
    return name.isEmpty() ? QStringLiteral("?") : name;
}

QString packageTag(double balance) { return QStringLiteral("уроков: ") + json::numberToString(balance); }
// The limit itself counts as low: 2 gives true, 2.5 gives false.
bool packageLow(double balance) { return balance <= 2; }

Row makeRow(const AccountDocument &doc, const Group &group)
{
    return rowOf(doc, group, doc.teachers(), doc.studentNames());
}

PageView derive(const AccountDocument &doc)
{
    PageView v;
    v.teacherRole = doc.isTeacher();
    // Teachers and student names are fetched once here and handed to rowOf for each group, where
    // makeRow fetches them for its single row.
    const std::vector<Teacher> teachers = doc.teachers();
    v.newGroupTeachers = teacherOptions(teachers, QStringLiteral("Без преподавателя"));
    v.rowTeachers = teacherOptions(teachers, QStringLiteral("Без преда"));
    const QHash<qint64, QString> names = doc.studentNames();
    for (const Group &g : doc.groups())
        v.rows.push_back(rowOf(doc, g, teachers, names));
    return v;
}

namespace {

std::optional<Group> findGroup(const AccountDocument &doc, qint64 groupId)
{
    const json::Value *g = doc.record(RecordList::Groups, groupId);
    if (!g)
        return std::nullopt;
    return Group::read(*g);
}

} // namespace

std::vector<Member> suggestions(const AccountDocument &doc, qint64 groupId, const QString &search)
{
    // The search ignores case and outer spaces: " Анн " becomes "анн" and matches "Анна".
    const QString text = search.trimmed().toLower();
    if (text.isEmpty())
        return {};
    const std::optional<Group> group = findGroup(doc, groupId);
    // With the group gone the member list is empty, so no student is left out of the search on
    // that account.
    const std::vector<qint64> members = group ? group->studentIds : std::vector<qint64>{};
    std::vector<Member> out;
    for (const json::Value &s : doc.list(RecordList::Students)) {
        const qint64 id = record::id(s);
        const QString name = record::text(s["name"]);
        if (std::find(members.begin(), members.end(), id) != members.end())
            continue;
        if (!name.toLower().contains(text))
            continue;
        out.push_back({id, name});
        // Tested right after adding, so the loop ends as soon as the list holds kMaxSuggestions
        // entries.
        if (int(out.size()) == kMaxSuggestions)
            break;
    }
    return out;
}

QString nothingFoundText(const AccountDocument &doc, qint64 groupId, const QString &search)
{
    // Runs the same search as the suggestion list, so the message and the list cannot both appear
    // for one text. The message quotes the search as typed, not trimmed.
    if (search.trimmed().isEmpty() || !suggestions(doc, groupId, search).empty())
        return {};
    return QStringLiteral("😕 Никого не нашли по «") + search + QStringLiteral("»");
}

double parseAmount(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return readNumber(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

// ---- builders -------------------------------------------------------------------------

std::optional<AccountDocument> createGroup(const AccountDocument &doc, const QString &name,
                                           qint64 teacherId)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The new record has to be appended to ids.document, the document that comes with the
    // allocated id, and not to `doc`.
    const IdAllocation ids = doc.allocateIds(1);
    json::Members m{
        {QStringLiteral("id"), json::Value(ids.first)},
        {QStringLiteral("name"), json::Value(trimmed)},
        {QStringLiteral("student_ids"), json::Value::array()},
        {QStringLiteral("balance"), json::Value(0)},
    };
    // Without a teacher the field is left out rather than written as 0, the same form
    // assignTeacher leaves when it removes a teacher.
    if (teacherId != 0)
        m.emplace_back(QStringLiteral("teacher_id"), json::Value(teacherId));
    return ids.document.appendRecord(RecordList::Groups, json::Value(std::move(m)));
}

AccountDocument deleteGroup(const AccountDocument &doc, qint64 groupId)
{
    return doc.removeRecord(RecordList::Groups, groupId);
}

std::optional<AccountDocument> assignTeacher(const AccountDocument &doc, qint64 groupId,
                                             qint64 teacherId)
{
    if (!doc.record(RecordList::Groups, groupId))
        return std::nullopt;
    // Here the set of new fields is empty and the last argument names the field to drop.
    if (teacherId == 0)
        return doc.setRecordFields(RecordList::Groups, groupId, {}, {u"teacher_id"});
    return doc.setRecordFields(RecordList::Groups, groupId,
                               {{QStringLiteral("teacher_id"), json::Value(teacherId)}});
}

std::optional<AccountDocument> topUp(const AccountDocument &doc, qint64 groupId, double amount)
{
    // NaN fails this test too.
    if (!(amount > 0) || !std::isfinite(amount))
        return std::nullopt;
    const json::Value *g = doc.record(RecordList::Groups, groupId);
    if (!g)
        return std::nullopt;
    // A balance that cannot be read as a number counts as 0. A balance of 3 topped up by 8 is
    // stored as 11.
    const double balance = (*g)["balance"].toDouble(0);
    return doc.setRecordFields(RecordList::Groups, groupId,
                               {{QStringLiteral("balance"), json::Value(balance + amount)}});
}

std::optional<AccountDocument> toggleMember(const AccountDocument &doc, qint64 groupId,
                                            qint64 studentId)
{
    const json::Value *g = doc.record(RecordList::Groups, groupId);
    if (!g)
        return std::nullopt;
    // Works on the raw array instead of Group::read, so entries that are not numbers are carried
    // over untouched.
    const json::Value &ids = (*g)["student_ids"];
    json::Array kept;
    bool member = false;
    for (const json::Value &id : ids.toArray()) {
        // The isNumber test keeps a non-number from passing as id 0 through the fallback. Each
        // match is dropped, so toggling 5 in [5, 7, 5] leaves [7].
        if (id.isNumber() && id.toInt(0) == studentId)
            member = true;
        else
            kept.push_back(id);
    }
    // A newcomer goes to the end and the others keep their order: toggling 9 in [5, 7] gives [5,
    // 7, 9].
    if (!member)
        kept.push_back(json::Value(studentId));
    return doc.setRecordFields(RecordList::Groups, groupId,
                               {{QStringLiteral("student_ids"), json::Value(std::move(kept))}});
}

} // namespace groups
