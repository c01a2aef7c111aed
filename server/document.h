#pragma once
// The service's side of the account document: which members are the service's to set,
// what a reader of each role gets, and the room-conflict rule over stored lessons.

#include "server/storage.h"
#include "service/json/value.h"

#include <QList>
#include <optional>

namespace kavri::server::document {

// The defaults a new studio starts from, `version` 0.
json::Value initial();

// What is stored from a posted document: `version` set to the new number (kept in its
// place), `role` and `student_names` dropped, `teachers` (when present) replaced by the
// service's list. Every other member keeps its value and its place.
json::Value forStore(const json::Value &posted, qint64 newVersion, const json::Value &teachers);

// What a reader gets: `version` the stored one; the owner also `teachers`; a teacher
// `role` "teacher" and no list of the other teachers.
json::Value forReader(const json::Value &stored, qint64 version, Role role,
                      const json::Value &teachers);

// What a reader holding the document at an earlier version needs to reach the current
// one: {"version": V, "diff": PATCH} (json/diff.h) with PATCH between the two stored trees
// without the service's members, and the reader's own service members (the owner's
// `teachers`, a teacher's `role`), which the reader sets in place of its own.
json::Value changesSince(const json::Value &earlier, const json::Value &current, qint64 version,
                         Role role, const json::Value &teachers);

json::Value teacherList(const QList<Account> &teachers);

// The `time` of the first lesson of `doc` that takes room `roomId` on `date` within
// [start, start + duration): not cancelled, spans overlapping strictly on both ends, a
// lesson without a duration counting 60 minutes. Room 0 never conflicts.
std::optional<QString> roomConflict(const json::Value &doc, const QString &date, qint64 roomId,
                                    qint64 start, qint64 duration);

} // namespace kavri::server::document
