#pragma once
// The three-way merge of account documents. When a save meets a newer version on the
// service, this device's changes (from the document the service last confirmed to the
// current one) are carried into the service's document instead of being dropped:
//
// - the six record lists merge by `id`, records added on either side are all kept and a
//   record removed on one side and untouched on the other is removed;
// - within a record each field takes the side that changed it; changed on both sides to
//   different values, this device's value wins (the later edit) and the record is named;
// - a student's or group's `balance` merges as a count (service + mine − base), so
//   lessons held on two devices both debit; `tags` and `student_ids` merge as sets;
// - a record edited on one side and removed on the other is removed, and named;
// - records created here whose ids the service has used meanwhile take new ids above
//   its `next_id`, and the lessons and groups that refer to them follow;
// - other members and unknown fields merge as whole values by the same rules; the
//   members the service writes (`version`, `role`, `teachers`, `student_names`) are the
//   service's. Order is the service's, with this device's new records appended.
//
// Untouched lists, chunks and records are found by storage identity, so merging one
// change into a large studio costs in proportion to the change.

#include "service/document/accountdocument.h"

#include <QString>
#include <QStringList>

namespace merge {

struct Result {
    AccountDocument document;   // the service's document with this device's changes in it
    // What could not be kept as this device had it, one line per record, for the user.
    QStringList notices;
    // The document holds changes the service does not have (false: it is the service's).
    bool changed = false;
};

Result threeWay(const AccountDocument &base, const AccountDocument &mine, const AccountDocument &theirs);

// The undo of one step (`before` -> `after`) made on `current`, by the same rules with the
// step's reversal as this device's change: what the step changed goes back, balances are
// given back as counts, records it removed return under their ids at their places, and
// what changed after the step (here or on another device) stays, each such record named.
Result revert(const AccountDocument &before, const AccountDocument &after, const AccountDocument &current);

// The one message box for a merge's notices (a long list is cut); "" when there are none.
QString message(const QStringList &notices);

} // namespace merge
