// A teacher's share of the studio: what the view holds, and how a teacher's save is merged
// into the stored document (and when it is refused).
#include "server/teacherview.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kavri::server::document::mergeTeacherSave;
using kavri::server::document::teacherView;

constexpr qint64 kOlga = 7;   // the teacher; 8 is another teacher of the studio

// Reports the text that failed to parse and goes on with a default Value, so a mistyped fixture
// shows up as a failed check and not as a crash.
json::Value parsed(const char *text)
{
    const auto v = json::parse(std::string_view(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(json::Value());
}

// Olga: student 1, group 10 (members 1 and Boris's 4), lessons 20, 22 and 25. Boris (8):
// students 2 and 4, group 11, lessons 21 and 23. Student 3 has no teacher; lesson 25 is
// Olga's group lesson that names student 3.
const json::Value &studio()
{
    // Built once and shared by the tests, which take changed copies through with() and never alter
    // it. The members "x" and "x_studio" stand for data the service does not know and has to carry
    // along.
    static const json::Value doc = parsed(R"({"students":[
        {"id":1,"name":"Аня","teacher_id":7,"balance":3,"x":"keep"},
        {"id":2,"name":"Борис","teacher_id":8},
        {"id":3,"name":"Вера"},
        {"id":4,"name":"Гоша","teacher_id":8}],
      "lessons":[
        {"id":20,"student_id":1,"date":"2026-12-01"},
        {"id":21,"student_id":2,"date":"2026-12-01"},
        {"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},
        {"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},
        {"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"}],
      "rooms":[{"id":30,"name":"Большой"}],
      "groups":[{"id":10,"name":"Гитара","student_ids":[1,4],"teacher_id":7,"balance":2},
                {"id":11,"name":"Флейта","student_ids":[2],"teacher_id":8}],
      "leads":[{"id":40,"name":"Лид"}],
      "transactions":[{"id":41,"type":"income","amount":500}],
      "marks":{"m":1},"next_id":50,"version":5,
      "teachers":[{"id":7,"name":"Ольга","login":"olga"},{"id":8,"name":"Борис","login":"b"}],
      "x_studio":true})");
    return doc;
}

TEST(TeacherView, HoldsOnlyTheTeachersShareAndNamesTheStudentsItLeavesOut)
{
    // Compared as text, so the order of members counts too. Student 4 is Boris's but is shown as a
    // member of group 10; student 3 is not shown, and only the name is given in student_names
    // because lesson 25 refers to it. With nobody to name, as for teacher 99, student_names is
    // absent, not empty.
    EXPECT_EQ(json::stringify(teacherView(studio(), kOlga)),
              QByteArray(R"({"students":[{"id":1,"name":"Аня","teacher_id":7,"balance":3,"x":"keep"},)"
                         R"({"id":4,"name":"Гоша","teacher_id":8}],)"
                         R"("lessons":[{"id":20,"student_id":1,"date":"2026-12-01"},)"
                         R"({"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},)"
                         R"({"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"}],)"
                         R"("rooms":[{"id":30,"name":"Большой"}],)"
                         R"("groups":[{"id":10,"name":"Гитара","student_ids":[1,4],"teacher_id":7,"balance":2}],)"
                         R"("next_id":50,"version":5,"student_names":{"3":"Вера"}})"));
    // A teacher with nothing of their own sees the rooms and the counter only.
    EXPECT_EQ(json::stringify(teacherView(studio(), 99)),
              QByteArray(R"({"students":[],"lessons":[],"rooms":[{"id":30,"name":"Большой"}],"groups":[],)"
                         R"("next_id":50,"version":5})"));
}

// One posted change: the teacher's view edited by `edit`, then either the stored lists
// expected after the merge (compact JSON of students, groups, lessons and next_id), or
// the refusal's status.
struct MergeCase {
    // For the reader of the table; it holds spaces and punctuation, so the test is named by its
    // index instead.
    const char *name;
    // Receives Olga's view and returns the document she posts.
    std::function<json::Value(const json::Value &view)> edit;
    // The three expected lists stay null in refused rows, where the test returns before it reads
    // them.
    const char *students = nullptr;
    const char *groups = nullptr;
    const char *lessons = nullptr;
    // 50 is the stored counter, so rows that add no records can leave it out.
    qint64 nextId = 50;
    // 0 means the save must be accepted; otherwise it is the status the refusal must carry.
    int refused = 0;
};

// i counts in the view, not in the studio: index 1 of the view's students is student 4, while in
// the studio it is student 2. The record is replaced whole, so a field left out of the new text is
// gone.
json::Value withRecord(const json::Value &doc, const char *list, std::size_t i, const char *record)
{
    return doc.with(QString::fromLatin1(list), doc[QLatin1StringView(list)].withAt(i, parsed(record)));
}

// Leaves next_id alone; a row that should be faultless in every other way has to raise it itself.
json::Value appended(const json::Value &doc, const char *list, const char *record)
{
    return doc.with(QString::fromLatin1(list), doc[QLatin1StringView(list)].appended(parsed(record)));
}

// Also adds a list the view does not have, such as leads.
json::Value withList(const json::Value &doc, const char *list, const char *records)
{
    return doc.with(QString::fromLatin1(list), parsed(records));
}

// The stored lists exactly as they are serialized, for rows in which a list must come through
// untouched.
const char *kStudents = R"([{"id":1,"name":"Аня","teacher_id":7,"balance":3,"x":"keep"},{"id":2,"name":"Борис","teacher_id":8},{"id":3,"name":"Вера"},{"id":4,"name":"Гоша","teacher_id":8}])";
const char *kGroups = R"([{"id":10,"name":"Гитара","student_ids":[1,4],"teacher_id":7,"balance":2},{"id":11,"name":"Флейта","student_ids":[2],"teacher_id":8}])";
const char *kLessons = R"([{"id":20,"student_id":1,"date":"2026-12-01"},{"id":21,"student_id":2,"date":"2026-12-01"},{"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},{"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},{"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"}])";

const MergeCase kMerges[] = {
    {"unchanged view", [](const json::Value &v) { return v; }, kStudents, kGroups, kLessons},
    {"new student and lesson become the teacher's, edits land in place",
     [](const json::Value &v) {
         // The posted teacher_id 8 is overruled and stays 7, so a teacher cannot hand a student
         // over this way. The posted record replaces the stored one, which is why "x" is missing
         // from the expected result.
         json::Value d = withRecord(v, "students", 0, R"({"id":1,"name":"Анна","teacher_id":8,"balance":2})");
         d = appended(d, "students", R"({"id":50,"name":"Новый"})");
         d = appended(d, "lessons", R"({"id":51,"student_id":50,"date":"2026-12-05"})");
         // 52 is one past the highest new id, 51, and is accepted as the new counter.
         return d.with(QStringLiteral("next_id"), json::Value(52));
     },
     R"([{"id":1,"name":"Анна","teacher_id":7,"balance":2},{"id":2,"name":"Борис","teacher_id":8},{"id":3,"name":"Вера"},{"id":4,"name":"Гоша","teacher_id":8},{"id":50,"name":"Новый","teacher_id":7}])",
     kGroups,
     R"([{"id":20,"student_id":1,"date":"2026-12-01"},{"id":21,"student_id":2,"date":"2026-12-01"},{"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},{"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},{"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"},{"id":51,"student_id":50,"date":"2026-12-05"}])",
     52},
    {"removing an own student, its lesson and a group lesson; a lower next_id is ignored",
     [](const json::Value &v) {
         // Leaving out student 1, who is Olga's, removes them; student 4 has to stay in the list,
         // since dropping a member who is not hers is refused. The groups are posted unchanged, so
         // group 10 goes on listing 1.
         json::Value d = withList(v, "students", R"([{"id":4,"name":"Гоша","teacher_id":8}])");
         // Lessons 20 and 22 are gone from the post and so are removed; 21 and 23 were never in
         // the view, so their absence means nothing and they stay.
         d = withList(d, "lessons", R"([{"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"}])");
         // 3 is below the stored 50, and the counter does not go back, since old ids would then be
         // given out again.
         return d.with(QStringLiteral("next_id"), json::Value(3));
     },
     R"([{"id":2,"name":"Борис","teacher_id":8},{"id":3,"name":"Вера"},{"id":4,"name":"Гоша","teacher_id":8}])",
     kGroups,
     R"([{"id":21,"student_id":2,"date":"2026-12-01"},{"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},{"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"}])"},
    {"leads, finance and marks as the program fills them in, and teachers, are kept as stored",
     [](const json::Value &v) {
         // Empty lists, an empty object and null are what a program may write for members it was
         // never shown, so they are ignored and not taken as deletions.
         return withList(v, "leads", "[]").with(QStringLiteral("transactions"), parsed("[]"))
             .with(QStringLiteral("marks"), parsed("{}")).with(QStringLiteral("x_studio"), json::Value())
             .with(QStringLiteral("teachers"), parsed("[]"));
     },
     kStudents, kGroups, kLessons},
    {"a new own group lesson in a room, a new student joining the own group",
     [](const json::Value &v) {
         json::Value d = appended(v, "students", R"({"id":50,"name":"Новый"})");
         // Student 50 joins in the same save that creates them, so the new student must already
         // count as Olga's when the group's members are checked.
         d = withRecord(d, "groups", 0, R"({"id":10,"name":"Гитара","student_ids":[1,4,50],"teacher_id":7,"balance":2})");
         // A group lesson needs no student, hence student_id 0; room 30 exists, which a room
         // reference requires.
         d = appended(d, "lessons", R"({"id":51,"student_id":0,"group_id":10,"room_id":30,"date":"2026-12-07"})");
         return d.with(QStringLiteral("next_id"), json::Value(52));
     },
     R"([{"id":1,"name":"Аня","teacher_id":7,"balance":3,"x":"keep"},{"id":2,"name":"Борис","teacher_id":8},{"id":3,"name":"Вера"},{"id":4,"name":"Гоша","teacher_id":8},{"id":50,"name":"Новый","teacher_id":7}])",
     R"([{"id":10,"name":"Гитара","student_ids":[1,4,50],"teacher_id":7,"balance":2},{"id":11,"name":"Флейта","student_ids":[2],"teacher_id":8}])",
     R"([{"id":20,"student_id":1,"date":"2026-12-01"},{"id":21,"student_id":2,"date":"2026-12-01"},{"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},{"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},{"id":25,"student_id":3,"group_id":10,"date":"2026-12-03"},{"id":51,"student_id":0,"group_id":10,"room_id":30,"date":"2026-12-07"}])",
     52},
    {"an own group lesson's old student reference kept while its date moves",
     [](const json::Value &v) {
         // Index 2 of the view is lesson 25. Student 3 is not Olga's, but the lesson named them
         // before, so the reference may stay while the date changes.
         return withRecord(v, "lessons", 2, R"({"id":25,"student_id":3,"group_id":10,"date":"2026-12-04"})");
     },
     kStudents, kGroups,
     R"([{"id":20,"student_id":1,"date":"2026-12-01"},{"id":21,"student_id":2,"date":"2026-12-01"},{"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},{"id":23,"student_id":0,"group_id":11,"date":"2026-12-02"},{"id":25,"student_id":3,"group_id":10,"date":"2026-12-04"}])"},
    {"a member left the own group, balance topped up",
     [](const json::Value &v) {
         // Student 1 leaves the group and the balance goes from 2 to 9; student 4, Boris's, may
         // remain as an existing member.
         return withRecord(v, "groups", 0, R"({"id":10,"name":"Гитара","student_ids":[4],"teacher_id":7,"balance":9})");
     },
     kStudents,
     R"([{"id":10,"name":"Гитара","student_ids":[4],"teacher_id":7,"balance":9},{"id":11,"name":"Флейта","student_ids":[2],"teacher_id":8}])",
     kLessons},
    {"another teacher's student posted", [](const json::Value &v) {
         // The posted teacher_id 7 does not help: whose student 2 is follows from the stored
         // record.
         return appended(v, "students", R"({"id":2,"name":"Мой","teacher_id":7})"); }, {}, {}, {}, 50, 403},
    {"a shown group member changed", [](const json::Value &v) {
         // Student 4 is in the view only as a member of group 10, so the record may be posted back
         // but not altered.
         return withRecord(v, "students", 1, R"({"id":4,"name":"Гоша","teacher_id":7})"); }, {}, {}, {}, 50, 403},
    {"a shown group member removed", [](const json::Value &v) {
         // Student 4 was shown, so leaving them out counts as a removal, unlike the absence of a
         // hidden record.
         return withList(v, "students", R"([{"id":1,"name":"Аня","teacher_id":7,"balance":3,"x":"keep"}])"); },
     {}, {}, {}, 50, 403},
    {"another teacher's lesson posted", [](const json::Value &v) {
         // Lesson 21 is hidden from Olga, so posting its id would overwrite a record she never
         // saw, even with her own student in it.
         return appended(v, "lessons", R"({"id":21,"student_id":1})"); }, {}, {}, {}, 50, 403},
    {"an own lesson moved to another teacher's student", [](const json::Value &v) {
         return withRecord(v, "lessons", 0, R"({"id":20,"student_id":2})"); }, {}, {}, {}, 50, 403},
    {"an own group lesson naming another teacher's student", [](const json::Value &v) {
         // The group is her own, but the reference to student 2 is new, unlike the one lesson 25
         // already had.
         return withRecord(v, "lessons", 1, R"({"id":22,"student_id":2,"group_id":10})"); }, {}, {}, {}, 50, 403},
    {"a new lesson of a student not theirs", [](const json::Value &v) {
         // A student without a teacher is not free to take: student 3 belongs to nobody, and that
         // is not enough.
         return appended(v, "lessons", R"({"id":50,"student_id":3})"); }, {}, {}, {}, 50, 403},
    {"a new record taking a lead's id", [](const json::Value &v) {
         // Ids are shared by the lists of the studio, so 40 is taken although the teacher cannot
         // see the lead.
         return appended(v, "students", R"({"id":40,"name":"Лид"})"); }, {}, {}, {}, 50, 403},
    {"another teacher's group posted", [](const json::Value &v) {
         return appended(v, "groups", R"({"id":11,"name":"Моя","student_ids":[],"teacher_id":7})"); },
     {}, {}, {}, 50, 403},
    {"a hidden student put into the own group", [](const json::Value &v) {
         // Student 2 is neither hers nor already in the group; members 1 and 4 would pass.
         return withRecord(v, "groups", 0, R"({"id":10,"name":"Гитара","student_ids":[1,4,2],"teacher_id":7})"); },
     {}, {}, {}, 50, 403},
    // What only the owner changes: rooms, leads, money, anything outside the share.
    {"a room renamed", [](const json::Value &v) {
         return withList(v, "rooms", R"([{"id":30,"name":"Мой кабинет"}])"); }, {}, {}, {}, 50, 403},
    {"a room added", [](const json::Value &v) {
         // next_id is moved as a real addition would move it, so the room alone causes the
         // refusal.
         return appended(v, "rooms", R"({"id":50,"name":"Новый"})").with(QStringLiteral("next_id"), json::Value(51)); },
     {}, {}, {}, 50, 403},
    {"the rooms removed", [](const json::Value &v) { return withList(v, "rooms", "[]"); }, {}, {}, {}, 50, 403},
    {"a lead added", [](const json::Value &v) {
         return withList(v, "leads", R"([{"id":50,"name":"Лид"}])").with(QStringLiteral("next_id"), json::Value(51)); },
     {}, {}, {}, 50, 403},
    {"a money record added", [](const json::Value &v) {
         return withList(v, "transactions", R"([{"id":50,"type":"expense","amount":1}])"); }, {}, {}, {}, 50, 403},
    {"a member outside the share set", [](const json::Value &v) {
         // false is a real value, so it counts as an attempt to set the member, while the null in
         // the accepted row above is ignored.
         return v.with(QStringLiteral("x_studio"), json::Value(false)); }, {}, {}, {}, 50, 403},
    // References a new or changed lesson may not gain.
    {"an own student's new lesson in another teacher's group", [](const json::Value &v) {
         // An own student is not enough: each reference is judged by itself, and group 11 is
         // Boris's.
         return appended(v, "lessons", R"({"id":50,"student_id":1,"group_id":11})"); }, {}, {}, {}, 50, 403},
    {"an own lesson moved into another teacher's group", [](const json::Value &v) {
         return withRecord(v, "lessons", 0, R"({"id":20,"student_id":1,"group_id":11})"); }, {}, {}, {}, 50, 403},
    {"a new lesson in a room that does not exist", [](const json::Value &v) {
         return appended(v, "lessons", R"({"id":50,"student_id":1,"room_id":99})"); }, {}, {}, {}, 50, 403},
    {"a new group lesson naming a member who is not the teacher's", [](const json::Value &v) {
         // Being shown as a member of group 10 does not make student 4 hers, so a new lesson
         // cannot name them.
         return appended(v, "lessons", R"({"id":50,"student_id":4,"group_id":10})"); }, {}, {}, {}, 50, 403},
    {"a reference that is not a number", [](const json::Value &v) {
         // Group 10 is her own, but the id is given as text; it is refused and not converted.
         return appended(v, "lessons", R"({"id":50,"student_id":1,"group_id":"10"})"); }, {}, {}, {}, 50, 403},
    {"a new group holding a shown member who is not the teacher's", [](const json::Value &v) {
         // Student 4 may stay in group 10, where the studio already has them, but may not be
         // carried into another group.
         json::Value d = appended(v, "groups", R"({"id":50,"name":"Вторая","student_ids":[4]})");
         return d.with(QStringLiteral("next_id"), json::Value(51)); }, {}, {}, {}, 50, 403},
    // The studio's counter.
    {"next_id run up without new records", [](const json::Value &v) {
         // Running the counter up would use up the ids of the whole studio, so it may rise only as
         // far as new records require.
         return v.with(QStringLiteral("next_id"), json::Value(9e15)); }, {}, {}, {}, 50, 403},
    {"next_id past the new records", [](const json::Value &v) {
         // The new record has id 50, so 51 would be enough; 60 would skip the ids in between.
         return appended(v, "students", R"({"id":50,"name":"Новый"})").with(QStringLiteral("next_id"), json::Value(60)); },
     {}, {}, {}, 50, 403},
    {"a new record far past the counter", [](const json::Value &v) {
         // The same limit from the other side: a huge id would force the counter up after it, even
         // with next_id posted as 50.
         return appended(v, "students", R"({"id":9000000000000000,"name":"Далеко"})"); }, {}, {}, {}, 50, 403},
    {"students not a list", [](const json::Value &v) {
         // This row and the next are malformed, not forbidden, so they are answered with 400
         // instead of 403.
         return v.with(QStringLiteral("students"), json::Value("все")); }, {}, {}, {}, 50, 400},
    {"the same id twice", [](const json::Value &v) {
         // Lesson 20 is already in the view, so the posted list holds it twice and it is unclear
         // which one to store.
         return appended(v, "lessons", R"({"id":20,"student_id":1})"); }, {}, {}, {}, 50, 400},
};

class TeacherMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TeacherMerge, ChangesOnlyTheTeachersShare)
{
    const MergeCase &c = GetParam();
    // The edit starts from a fresh view and the merge from the untouched studio, so the rows do
    // not depend on each other or on their order.
    const json::Value posted = c.edit(teacherView(studio(), kOlga));
    const auto merged = mergeTeacherSave(studio(), posted, kOlga);
    // A refusal has to give no document at all, along with its status and a message; returning
    // here keeps the null lists of such rows from being read.
    if (c.refused) {
        EXPECT_FALSE(merged.doc.has_value());
        EXPECT_EQ(merged.status, c.refused);
        EXPECT_FALSE(merged.refusal.isEmpty());
        return;
    }
    // An ASSERT, since the next line dereferences the document.
    ASSERT_TRUE(merged.doc.has_value()) << merged.refusal.toStdString();
    const json::Value &doc = *merged.doc;
    // Text comparison also catches a change in the order of records or of their fields, which the
    // stored lists must keep.
    EXPECT_EQ(json::stringify(doc[u"students"]), QByteArray(c.students));
    EXPECT_EQ(json::stringify(doc[u"groups"]), QByteArray(c.groups));
    EXPECT_EQ(json::stringify(doc[u"lessons"]), QByteArray(c.lessons));
    EXPECT_EQ(doc[u"next_id"].toInt(), c.nextId);
    // Everything outside the share, and the members' order, as stored.
    EXPECT_EQ(doc.without(u"students").without(u"groups").without(u"lessons").without(u"next_id"),
              studio().without(u"students").without(u"groups").without(u"lessons").without(u"next_id"));
}

// The number in a test's name is its row in kMerges counted from 0, so case0 is the unchanged
// view; inserting a row shifts the names after it.
INSTANTIATE_TEST_SUITE_P(Cases, TeacherMerge, ::testing::ValuesIn(kMerges),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

} // namespace
