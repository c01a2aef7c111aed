#pragma once
// The account document: one JSON object holding all of an account's data.
//
// An AccountDocument is a value. Copying it is O(1); every builder returns a new document
// that shares all untouched lists and records with this one and copies only the path to
// what changed. Members and record fields this client does not know stay where they are,
// so a load -> change -> save round trip sends them back unchanged.

#include "service/document/records.h"
#include "service/json/value.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The six lists whose records take their `id` from `next_id`.
enum class RecordList { Students, Lessons, Rooms, Groups, Leads, Transactions };

// The document member holding the list ("students", "lessons", ...).
QLatin1StringView listName(RecordList list);

struct IdAllocation;

class AccountDocument {
public:
    // The document defaults: empty lists, empty `marks`, `next_id` 1, `version` 0.
    AccountDocument();
    // Takes the object as it is (no defaults added); a non-object gives the defaults.
    explicit AccountDocument(json::Value root);

    // "Load document": the defaults overlaid with the reply's members, shallowly (a
    // member present in the reply replaces the default whole, even when it is null).
    // Member order: the reply's members in the reply's order, then the defaults the reply
    // lacks in default order, so that a document loaded from the service is saved back
    // in its own order. A reply that is not an object gives the defaults.
    static AccountDocument fromServiceReply(const json::Value &reply);

    const json::Value &root() const { return m_root; }
    QByteArray toJson() const { return json::stringify(m_root); }

    // --- Top-level members ---
    const json::Value &member(QStringView key) const { return m_root[key]; }
    qint64 version() const;                     // 0 when missing or not a number
    QString role() const;                       // "" when missing
    bool isTeacher() const;                     // `role` is "teacher"
    qint64 nextId() const;                      // missing, 0 or below -> 1
    std::vector<Teacher> teachers() const;      // missing -> empty
    QHash<qint64, QString> studentNames() const;   // `student_names`; bad keys skipped

    // --- Record lists ---
    const json::Array &list(RecordList list) const;   // empty unless an array
    std::vector<Student> students() const;
    std::vector<Lesson> lessons() const;
    std::vector<Room> rooms() const;
    std::vector<Group> groups() const;
    std::vector<Lead> leads() const;
    std::vector<Transaction> transactions() const;
    // The record with this id, or nullptr.
    const json::Value *record(RecordList list, qint64 id) const;

    // --- Identifiers ---
    // Reserves `count` consecutive ids. They start at `next_id`, or past the highest id
    // in the six lists when a damaged document's counter lags behind them, so a new
    // record never takes an id that is already in use.
    [[nodiscard]] IdAllocation allocateIds(qint64 count = 1) const;
    qint64 highestRecordId() const;

    // --- Builders (each returns the changed copy) ---
    [[nodiscard]] AccountDocument setMember(const QString &key, json::Value value) const;
    [[nodiscard]] AccountDocument removeMember(QStringView key) const;
    [[nodiscard]] AccountDocument withVersion(qint64 version) const;
    [[nodiscard]] AccountDocument setList(RecordList list, json::Array records) const;
    [[nodiscard]] AccountDocument appendRecord(RecordList list, json::Value record) const;
    // Replaces the record whose `id` is `id`; unchanged when there is none.
    [[nodiscard]] AccountDocument replaceRecord(RecordList list, qint64 id, json::Value record) const;
    [[nodiscard]] AccountDocument removeRecord(RecordList list, qint64 id) const;
    // Removes every record for which `match` is true; unchanged (shared) when none is.
    [[nodiscard]] AccountDocument removeRecords(RecordList list,
                                                const std::function<bool(const json::Value &)> &match) const;
    // Sets fields of one record (in place, new ones appended) and drops `removed` fields.
    [[nodiscard]] AccountDocument setRecordFields(RecordList list, qint64 id, const json::Members &fields,
                                                  std::initializer_list<QStringView> removed = {}) const;
    // Replaces the record with change(record).
    [[nodiscard]] AccountDocument updateRecord(RecordList list, qint64 id,
                                               const std::function<json::Value(const json::Value &)> &change) const;

    // `next_id` made at least id + 1 (and a number); unchanged when it already is.
    [[nodiscard]] AccountDocument raiseNextId(qint64 id) const;
    // Replaces the record with the same id in place, or appends it; raises `next_id`.
    [[nodiscard]] AccountDocument saveRecord(RecordList list, const json::Value &record) const;
    // Saves an editor's work onto the record as it is now: only the members that differ
    // between `original` (the record when the editor opened) and `edited` are written,
    // so a change made elsewhere meanwhile (a balance debited on another device) is kept.
    // When the record is gone the edited copy is appended. Raises `next_id`.
    [[nodiscard]] AccountDocument saveEdited(RecordList list, const json::Value &original,
                                             const json::Value &edited) const;

    friend bool operator==(const AccountDocument &a, const AccountDocument &b) { return a.m_root == b.m_root; }

private:
    std::optional<std::size_t> indexOf(RecordList list, qint64 id) const;

    json::Value m_root;
};

struct IdAllocation {
    qint64 first;               // ids first .. first + count - 1 are the new records'
    AccountDocument document;   // the document with `next_id` advanced past them
};
