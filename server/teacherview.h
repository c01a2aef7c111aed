#pragma once
// A teacher's share of the studio's document: what a teacher reads, and how a teacher's
// save is folded into the stored document without touching anything outside that share.
//
// A teacher holds the students whose `teacher_id` is theirs ("own" students), the groups
// whose `teacher_id` is theirs and those groups' members, the lessons of their own
// students and groups, and every room. Members of their groups that are not their own
// students are shown but cannot be changed by the teacher. Leads, finance, the teacher
// list and every other member of the studio stay out of the view and are never changed
// by a teacher's save.

#include "service/json/value.h"

#include <QString>
#include <optional>

namespace kavri::server::document {

// The teacher's document made from the stored one: `students`, `lessons`, `groups`,
// `rooms` and `next_id` in their stored places, plus `student_names` (id -> name) for
// students that held groups or lessons refer to but that the view does not hold, when
// there are any. `version` and `role` are the reader's business (forReader).
json::Value teacherView(const json::Value &stored, qint64 teacherId);

struct TeacherMerge {
    std::optional<json::Value> doc;    // the stored document with the teacher's changes
    int status = 0;                    // when refused: 400 for a malformed list, else 403
    QString refusal;                   // why the save is refused, when doc is empty
};

// Folds a teacher's whole document into the stored one. Own students, own groups and the
// lessons of both take the posted state (added, changed, removed); a new student or group
// becomes the teacher's own, and a new or changed lesson must belong to an own student or
// group. Every reference a save adds points at what the teacher may use: a lesson's
// `student_id` an own student, its `group_id` an own group, its `room_id` a room; a
// group's members own students (or members it had). The save is refused as a whole (403),
// never half applied, when it changes a record the teacher may not change (another
// teacher's, an unassigned one, a group member that is not their own, a room), changes a
// member outside the share (leads, transactions, anything else: those may only come as
// missing or empty, as the teacher's program never read them), uses an id that another
// record has or one far past the counter, or raises `next_id` past its own new records.
TeacherMerge mergeTeacherSave(const json::Value &stored, const json::Value &posted, qint64 teacherId);

} // namespace kavri::server::document
