#pragma once
// What one document changed in a record list against another, found by storage identity
// so that a small change to a large studio costs in proportion to the change, and the
// names the user reads records by. Shared by the three-way merge and the undo history's
// labels.

#include "service/document/accountdocument.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace merge {

inline constexpr RecordList kLists[] = {RecordList::Students, RecordList::Lessons, RecordList::Rooms,
                                        RecordList::Groups,   RecordList::Leads,   RecordList::Transactions};

// Members only the service writes: whatever this device holds of them is older.
bool serviceMember(QStringView key);
std::optional<RecordList> recordList(QStringView key);

struct Side {
    std::vector<json::Array::Run> runs;              // stretches the side shares with the base
    std::unordered_map<qint64, std::size_t> inBase;  // ids in the base's other stretches -> base index
    std::unordered_map<qint64, std::size_t> inSide;  // ids in the side's other stretches -> side index
    std::vector<std::size_t> looseSide;              // records there without a usable id
    qint64 highest = 0;                              // the highest id in the side's other stretches

    bool added(qint64 id) const { return inSide.count(id) && !inBase.count(id); }
    // Where the side holds the base's record; nullopt when the side removed it.
    std::optional<std::size_t> indexOf(qint64 id, std::size_t baseIndex) const;
};

// What `side` changed against `base`. With `only`, just the records with those ids are
// noted: the service's document read whole shares nothing with this device's, and only
// the records this device touched need finding in it.
Side changes(const json::Array &base, const json::Array &side, const std::unordered_set<qint64> *only = nullptr);

struct Noun {
    QString text;            // "Ученик «Анна»"
    bool feminine = false;   // "Группа", "Операция"
};

// Records named for the user; records they refer to are looked up in `first`, then `second`.
class Names {
public:
    Names(const AccountDocument &first, const AccountDocument &second) : m_first(first), m_second(second) {}
    Noun of(RecordList list, const json::Value &record) const;
    // The text inside the quotes alone ("Анна", "Анна, 12.03.2026 15:00").
    QString title(RecordList list, const json::Value &record) const;

private:
    QString nameIn(RecordList list, qint64 id) const;

    const AccountDocument &m_first;
    const AccountDocument &m_second;
};

} // namespace merge
