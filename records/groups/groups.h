#pragma once
// Groups page logic: what each group row shows, the member search, and the builders for
// create, delete, teacher, top-up and membership.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace groups {

inline constexpr double kDefaultTopUp = 8;
inline constexpr int kMaxSuggestions = 8;

// The name of a member: the student's name, else `student_names`, else "?".
QString memberName(const AccountDocument &doc, qint64 studentId);

struct Member {
    qint64 id = 0;
    QString name;
};

struct Row {
    qint64 id = 0;
    QString name;              // "👥 {name}"
    QString members;           // names joined by ", " or the empty-group hint, then the teacher
    QString tag;               // "уроков: {balance}"
    bool tagBad = false;       // balance ≤ 2
    qint64 teacherId = 0;      // 0 without one
    std::vector<Member> memberList;
};

struct Option {
    qint64 value = 0;
    QString text;
};

struct PageView {
    bool teacherRole = false;            // hides creation, the teacher choices and delete
    std::vector<Option> newGroupTeachers;   // "Без преподавателя", then the teachers
    std::vector<Option> rowTeachers;        // "Без преда", then the teachers
    std::vector<Row> rows;
};

PageView derive(const AccountDocument &doc);
Row makeRow(const AccountDocument &doc, const Group &group);

// The package tag and its colour rule.
QString packageTag(double balance);
bool packageLow(double balance);

// Students offered for the open panel: not members, name containing the trimmed,
// lower-cased text; at most 8, in document order. None for a blank text.
std::vector<Member> suggestions(const AccountDocument &doc, qint64 groupId, const QString &search);
// "😕 Никого не нашли по «{text}»" when the trimmed text is not blank and nothing matched;
// "" otherwise.
QString nothingFoundText(const AccountDocument &doc, qint64 groupId, const QString &search);

// The top-up field's text as an amount; NaN when it is not a number, 0 when cleared.
double parseAmount(const QString &text);

// ---- builders -------------------------------------------------------------------------

// nullopt for a blank name.
std::optional<AccountDocument> createGroup(const AccountDocument &doc, const QString &name,
                                           qint64 teacherId);
AccountDocument deleteGroup(const AccountDocument &doc, qint64 groupId);
// Teacher 0 removes the field.
std::optional<AccountDocument> assignTeacher(const AccountDocument &doc, qint64 groupId,
                                             qint64 teacherId);
// nullopt for an amount that is 0, negative or not a number, or a group that is gone.
std::optional<AccountDocument> topUp(const AccountDocument &doc, qint64 groupId, double amount);
// Removes a member, or appends a non-member; nullopt when the group is gone.
std::optional<AccountDocument> toggleMember(const AccountDocument &doc, qint64 groupId,
                                            qint64 studentId);

// The page as data.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace groups
