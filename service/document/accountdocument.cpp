/*
 * Reads an account's JSON object and derives changed copies of it; the document a method is called
 * on stays as it was. The builders end in setMember() or removeMember(), which wrap a new root, so
 * a chain of edits must carry on from each returned document. Work on a single record finds its
 * position through indexOf(), where lessons go through the index shared by the whole program. New
 * ids come from allocateIds(), while saveRecord() and saveEdited() pull the counter up behind the
 * id they store.
 */
#include "service/document/accountdocument.h"

#include "service/document/lessonindex.h"

#include <algorithm>

namespace {

// Sets both the order of the default lists and what highestRecordId() scans: ids of a list left
// out here could be handed out a second time.
constexpr RecordList kAllLists[] = {RecordList::Students, RecordList::Lessons, RecordList::Rooms,
                                    RecordList::Groups, RecordList::Leads, RecordList::Transactions};

// The document defaults, in their order.
const json::Members &defaults()
{
    static const json::Members d = [] {
        json::Members m;
        for (RecordList list : kAllLists)
            m.emplace_back(QString(listName(list)), json::Value::array());
        m.emplace_back(QStringLiteral("marks"), json::Value::object());
        m.emplace_back(QStringLiteral("next_id"), json::Value(1));
        m.emplace_back(QStringLiteral("version"), json::Value(0));
        return m;
    }();
    return d;
}

// Gives one entry per element in stored order, so positions match those in the JSON list.
template<typename Record>
std::vector<Record> readAll(const json::Array &records)
{
    std::vector<Record> out;
    out.reserve(records.size());
    for (const json::Value &r : records)
        out.push_back(Record::read(r));
    return out;
}

} // namespace

QLatin1StringView listName(RecordList list)
{
    switch (list) {
    case RecordList::Students: return QLatin1StringView("students");
    case RecordList::Lessons: return QLatin1StringView("lessons");
    case RecordList::Rooms: return QLatin1StringView("rooms");
    case RecordList::Groups: return QLatin1StringView("groups");
    case RecordList::Leads: return QLatin1StringView("leads");
    case RecordList::Transactions: return QLatin1StringView("transactions");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new list lacks its name.
    return {};
}

AccountDocument::AccountDocument() : m_root(json::Value::object(defaults())) {}

AccountDocument::AccountDocument(json::Value root)
    : m_root(root.isObject() ? std::move(root) : json::Value::object(defaults()))
{
}

AccountDocument AccountDocument::fromServiceReply(const json::Value &reply)
{
    if (!reply.isObject())
        return AccountDocument();
    const json::Object &given = reply.toObject();
    const json::Members &base = defaults();
    json::Members merged;
    merged.reserve(given.size() + base.size());
    merged.insert(merged.end(), given.begin(), given.end());
    // A reply holding only `version` and `students` keeps those two first, then gains lessons,
    // rooms, groups, leads, transactions, marks and next_id.
    for (const json::Member &d : base) {
        if (!reply.contains(QStringView(d.first)))
            merged.push_back(d);
    }
    if (merged.size() == given.size())
        return AccountDocument(reply);   // nothing missing: share the reply as it is
    return AccountDocument(json::Value(std::move(merged)));
}

qint64 AccountDocument::version() const
{
    return m_root["version"].toInt(0);
}

QString AccountDocument::role() const
{
    return record::text(m_root["role"]);
}

bool AccountDocument::isTeacher() const
{
    // The type is checked first, so a role that is not a string never counts as teacher, whatever
    // text role() makes of it.
    const json::Value &r = m_root["role"];
    return r.isString() && r.toString() == QLatin1StringView("teacher");
}

qint64 AccountDocument::nextId() const
{
    const qint64 n = m_root["next_id"].toInt(0);
    return n >= 1 ? n : 1;
}

std::vector<Teacher> AccountDocument::teachers() const
{
    return readAll<Teacher>(m_root["teachers"].toArray());
}

QHash<qint64, QString> AccountDocument::studentNames() const
{
    QHash<qint64, QString> out;
    // Ids are object keys here and so arrive as text: "12" becomes 12, "abc" is skipped. If two
    // keys give the same number, such as "7" and "07", the later one wins.
    for (const json::Member &m : m_root["student_names"].toObject()) {
        bool ok = false;
        const qint64 id = m.first.text().toLongLong(&ok);
        if (ok)
            out.insert(id, record::text(m.second));
    }
    return out;
}

const json::Array &AccountDocument::list(RecordList list) const
{
    return m_root[listName(list)].toArray();
}

// These readers convert the whole list at every call and keep nothing, so call them once and hold
// the result rather than calling them inside a loop.
std::vector<Student> AccountDocument::students() const { return readAll<Student>(list(RecordList::Students)); }
std::vector<Lesson> AccountDocument::lessons() const { return readAll<Lesson>(list(RecordList::Lessons)); }
std::vector<Room> AccountDocument::rooms() const { return readAll<Room>(list(RecordList::Rooms)); }
std::vector<Group> AccountDocument::groups() const { return readAll<Group>(list(RecordList::Groups)); }
std::vector<Lead> AccountDocument::leads() const { return readAll<Lead>(list(RecordList::Leads)); }
std::vector<Transaction> AccountDocument::transactions() const
{
    return readAll<Transaction>(list(RecordList::Transactions));
}

std::optional<std::size_t> AccountDocument::indexOf(RecordList which, qint64 id) const
{
    // A studio's lessons are found through their shared index, which holds their ids as
    // record::id reads them: no walk through 100,000 records per lesson held.
    if (which == RecordList::Lessons && list(which).size() > 0) {
        // Holding the pointer keeps this index alive even if another call replaces the kept one.
        // Entry i stands for record i of the list, so i serves directly as the position.
        const auto index = schedule::LessonIndex::of(member(u"lessons"));
        for (std::size_t i = 0; i < index->size(); ++i) {
            if (index->id(i) == id)
                return i;
        }
        return std::nullopt;
    }
    const json::Array &records = list(which);
    // With duplicate ids the first record is found, so replaceRecord() and updateRecord() change
    // just that one.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (record::id(records[i]) == id)
            return i;
    }
    return std::nullopt;
}

// The pointer leads into this document's list, so it must not be used after the document is gone.
const json::Value *AccountDocument::record(RecordList which, qint64 id) const
{
    const auto i = indexOf(which, id);
    return i ? &list(which)[*i] : nullptr;
}

qint64 AccountDocument::highestRecordId() const
{
    // Starting from 0 means negative ids do not count and a document without records gives 0.
    qint64 highest = 0;
    for (RecordList which : kAllLists) {
        // A studio's lessons are read once per change through their shared index.
        if (which == RecordList::Lessons) {
            // Asking for the index of an empty list could push out the one kept for a real list.
            if (list(which).size() > 0)
                highest = std::max(highest, schedule::LessonIndex::of(member(u"lessons"))->highestId());
            continue;
        }
        for (const json::Value &r : list(which))
            highest = std::max(highest, record::id(r));
    }
    return highest;
}

IdAllocation AccountDocument::allocateIds(qint64 count) const
{
    count = std::max<qint64>(count, 0);
    // With `next_id` 5, a highest id of 9 and a count of 3, the ids are 10, 11 and 12 and
    // `next_id` becomes 13. The caller must go on with the returned document, or the next call
    // gives the same ids again.
    const qint64 first = std::max(nextId(), highestRecordId() + 1);
    return {first, setMember(QStringLiteral("next_id"), json::Value(first + count))};
}

AccountDocument AccountDocument::setMember(const QString &key, json::Value value) const
{
    return AccountDocument(m_root.with(key, std::move(value)));
}

AccountDocument AccountDocument::removeMember(QStringView key) const
{
    return AccountDocument(m_root.without(key));
}

AccountDocument AccountDocument::withVersion(qint64 version) const
{
    return setMember(QStringLiteral("version"), json::Value(version));
}

AccountDocument AccountDocument::setList(RecordList which, json::Array records) const
{
    return setMember(QString(listName(which)), json::Value(std::move(records)));
}

AccountDocument AccountDocument::appendRecord(RecordList which, json::Value record) const
{
    // Neither looks for a record with the same id nor moves `next_id`; saveRecord() takes care of
    // both.
    return setMember(QString(listName(which)), m_root[listName(which)].appended(std::move(record)));
}

AccountDocument AccountDocument::replaceRecord(RecordList which, qint64 id, json::Value record) const
{
    const auto i = indexOf(which, id);
    if (!i)
        return *this;
    // The record is stored as given, even if its own id differs from `id`.
    return setMember(QString(listName(which)), m_root[listName(which)].withAt(*i, std::move(record)));
}

AccountDocument AccountDocument::removeRecord(RecordList which, qint64 id) const
{
    // Unlike a replacement, this takes out every record with the id, duplicates included.
    return removeRecords(which, [id](const json::Value &r) { return record::id(r) == id; });
}

AccountDocument AccountDocument::removeRecords(RecordList which,
                                               const std::function<bool(const json::Value &)> &match) const
{
    const json::Array &records = list(which);
    const auto firstMatch = std::find_if(records.begin(), records.end(), match);
    if (firstMatch == records.end())
        return *this;
    // Records before the first match are already known to stay and are copied untested; the copy
    // below resumes just after the match. `match` thus runs once per record, and the order is
    // kept.
    json::Array kept(records.begin(), firstMatch);
    kept.reserve(records.size() - 1);
    std::copy_if(firstMatch + 1, records.end(), std::back_inserter(kept),
                 [&match](const json::Value &r) { return !match(r); });
    return setList(which, std::move(kept));
}

AccountDocument AccountDocument::setRecordFields(RecordList which, qint64 id, const json::Members &fields,
                                                 std::initializer_list<QStringView> removed) const
{
    return updateRecord(which, id, [&](const json::Value &r) { return record::withFields(r, fields, removed); });
}

AccountDocument AccountDocument::raiseNextId(qint64 id) const
{
    // nextId() reads a missing counter as 1, which would satisfy id 0, so the member itself must
    // also be a number.
    if (nextId() >= id + 1 && member(u"next_id").isNumber())
        return *this;
    // The counter never goes down here: for id 12, a `next_id` of 5 becomes 13, while 20 stays.
    return setMember(QStringLiteral("next_id"), json::Value(std::max(nextId(), id + 1)));
}

AccountDocument AccountDocument::saveRecord(RecordList which, const json::Value &copy) const
{
    const qint64 id = record::id(copy);
    // The copy replaces the stored record whole, so fields changed elsewhere since it was taken
    // are overwritten; saveEdited() merges instead.
    const AccountDocument next = record(which, id) ? replaceRecord(which, id, copy) : appendRecord(which, copy);
    return next.raiseNextId(id);
}

AccountDocument AccountDocument::saveEdited(RecordList which, const json::Value &original,
                                            const json::Value &edited) const
{
    const qint64 id = record::id(edited);
    const json::Value *current = record(which, id);
    if (!current)
        return appendRecord(which, edited).raiseNextId(id);

    // Starts from the record as it is now. If the editor changed name A to B with balance 10
    // untouched, and the balance is now 7, the result has name B and balance 7.
    json::Value merged = *current;
    for (const json::Member &m : edited.toObject()) {
        // A null `before` means the editor added the member, so it is written too.
        const json::Value *before = original.find(m.first);
        if (!before || !(*before == m.second))
            merged = merged.with(m.first, m.second);
    }
    // A field the editor removed goes, even if its value has changed in the current record
    // meanwhile.
    for (const json::Member &m : original.toObject()) {
        if (!edited.contains(m.first))
            merged = merged.without(m.first);
    }
    // With nothing to write the list stays shared, though `next_id` may still be raised.
    const AccountDocument next = merged == *current ? *this : replaceRecord(which, id, merged);
    return next.raiseNextId(id);
}

AccountDocument AccountDocument::updateRecord(RecordList which, qint64 id,
                                              const std::function<json::Value(const json::Value &)> &change) const
{
    const auto i = indexOf(which, id);
    if (!i)
        return *this;
    const json::Value &records = m_root[listName(which)];
    // `change` runs once, and only when the record exists; its result is stored without comparing
    // ids.
    return setMember(QString(listName(which)), records.withAt(*i, change(records[*i])));
}
