/*
 * Checks the account document as an immutable value: a service reply is overlaid on defaults, read
 * through lenient typed records, and changed by builders that return a new document. Most tests
 * load a short JSON text, run a reader or a chain of builders, and compare a field or the whole
 * serialized text, so member order and unknown members count as well. Others compare storage, to
 * show that a change copies little and that a change without a match copies nothing. The last
 * tests cover saving edited records, merging them with changes made elsewhere, and finding records
 * by id.
 */
#include "service/document/accountdocument.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

using json::Value;

namespace {

// Reads the bytes without text translation, since they are compared byte for byte with what the
// document writes. A file that cannot be opened gives an empty array, not a failure of its own.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/json/") + QLatin1StringView(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A parse error is reported with the parser's message and the text, and the test goes on with a
// default value.
Value parsed(std::string_view text)
{
    json::ParseError err;
    auto v = json::parse(text, &err);
    EXPECT_TRUE(v.has_value()) << err.message.toStdString() << " in " << text;
    return v.value_or(Value());
}

// Goes through the service reply path, which adds missing default members. Tests that need exactly
// the members they wrote construct AccountDocument from the parsed value instead, as the saving
// tests do.
AccountDocument load(std::string_view text)
{
    return AccountDocument::fromServiceReply(parsed(text));
}

std::string text(const AccountDocument &doc)
{
    return doc.toJson().toStdString();
}

// --- Load document: defaults overlaid with the reply -------------------------------

struct MergeCase {
    // Both are JSON texts: what the service sent, and the exact text the loaded document must
    // write.
    const char *reply;
    const char *document;
};

class LoadMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(LoadMerge, OverlaysTheReplyOnTheDefaults)
{
    EXPECT_EQ(text(load(GetParam().reply)), GetParam().document);
}

// A reply that is not an object, such as an array or a string, counts as an empty one and gives
// the plain defaults. The next_id of 0 in the third case is kept as it came; reading it as 1 is
// left to nextId(), which the top-level table checks.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadMerge,
    ::testing::Values(
        MergeCase{"{}", R"({"students":[],"lessons":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{},"next_id":1,"version":0})"},
        // Reply members keep the reply's order; missing defaults follow in default order.
        MergeCase{R"({"version":3,"students":[{"id":1,"x":[]}],"next_id":57,"zzz":1})",
                  R"({"version":3,"students":[{"id":1,"x":[]}],"next_id":57,"zzz":1,"lessons":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{}})"},
        // A member present in the reply replaces the default whole, null included.
        MergeCase{R"({"leads":null,"marks":{"a":1},"students":[],"lessons":[],"rooms":[],"groups":[],"transactions":[],"next_id":0,"version":1})",
                  R"({"leads":null,"marks":{"a":1},"students":[],"lessons":[],"rooms":[],"groups":[],"transactions":[],"next_id":0,"version":1})"},
        MergeCase{"[1,2]", R"({"students":[],"lessons":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{},"next_id":1,"version":0})"},
        MergeCase{R"("error")", R"({"students":[],"lessons":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{},"next_id":1,"version":0})"}));

TEST(AccountDocument, LoadKeepsTheServicesValues)
{
    const AccountDocument doc = load(R"({"students":[{"id":4,"name":"A"},{"id":5}],"next_id":57,"version":8})");
    // The reply has no leads, so both the typed reader and the raw list must fall back on the
    // empty default.
    EXPECT_TRUE(doc.leads().empty());
    EXPECT_TRUE(doc.list(RecordList::Leads).empty());
    EXPECT_EQ(doc.nextId(), 57);
    EXPECT_EQ(doc.version(), 8);
    ASSERT_EQ(doc.students().size(), 2u);
    EXPECT_EQ(doc.students()[1].id, 5);
}

TEST(AccountDocument, UnknownMembersSurviveLoadChangeSave)
{
    const QByteArray original = fixture("account.json");
    // Stops before parsing if the fixture could not be read. The byte comparison below also relies
    // on the file holding every default member, because loading would append a missing one and
    // change the text.
    ASSERT_FALSE(original.isEmpty());
    const AccountDocument loaded = AccountDocument::fromServiceReply(parsed(original.toStdString()));
    // Unchanged: byte-identical, and nothing was copied.
    EXPECT_EQ(loaded.toJson(), original);

    // The same change as a script client makes with spread copies.
    const Lesson lesson = Lesson::read(*loaded.record(RecordList::Lessons, 3));
    // record() gives a pointer that is null when no record has the id, so the fixture must contain
    // lesson 3 and the student that lesson names.
    const Student student = Student::read(*loaded.record(RecordList::Students, lesson.studentId));
    AccountDocument next = loaded.setRecordFields(RecordList::Lessons, 3,
                                                  {{QStringLiteral("status"), Value("done")}, {QStringLiteral("paid"), Value(true)}})
                               .setRecordFields(RecordList::Students, student.id,
                                                {{QStringLiteral("balance"), Value(student.balance - 1)}});
    // Ids are taken from next after both edits, so the document that comes back already holds
    // them. Allocating from loaded would drop the lesson and balance changes.
    const auto ids = next.allocateIds(1);
    // Members are written in the order given here, so this order has to match the lead in the
    // expected file.
    next = ids.document.appendRecord(
        RecordList::Leads,
        Value::object({{QStringLiteral("id"), Value(ids.first)}, {QStringLiteral("name"), Value("Игорь")},
                       {QStringLiteral("phone"), Value("")}, {QStringLiteral("source"), Value("авито")},
                       {QStringLiteral("stage"), Value("new")}, {QStringLiteral("note"), Value("")},
                       {QStringLiteral("created"), Value("2024-05-04")}}));
    // The whole text is compared, which also shows that members the typed readers know nothing
    // about came through the three changes.
    EXPECT_EQ(next.toJson().toStdString(), fixture("account.changed.json").toStdString());
    // The loaded document is a value: unchanged by the builders.
    EXPECT_EQ(loaded.toJson(), original);
}

TEST(AccountDocument, ChangesShareWhatTheyDoNotTouch)
{
    const AccountDocument doc = load(fixture("account.json").toStdString());
    const AccountDocument next = doc.setRecordFields(RecordList::Lessons, 4, {{QStringLiteral("grade"), Value(5)}});
    // The edit is inside lessons, so the students member must be the same storage and not merely
    // an equal copy.
    EXPECT_TRUE(next.member(u"students").sharesStorageWith(doc.member(u"students")));
    // Sharing reaches down to single records: the first lesson is shared although its list
    // changed, and the second, the one edited, is not.
    EXPECT_TRUE(next.list(RecordList::Lessons)[0].sharesStorageWith(doc.list(RecordList::Lessons)[0]));
    EXPECT_FALSE(next.list(RecordList::Lessons)[1].sharesStorageWith(doc.list(RecordList::Lessons)[1]));
    // No match: the very same document comes back.
    EXPECT_TRUE(doc.removeRecords(RecordList::Lessons, [](const Value &) { return false; })
                    .root().sharesStorageWith(doc.root()));
    // replaceRecord does not append when the id is missing, unlike saveRecord; it hands back the
    // same root, so the value passed in goes nowhere.
    EXPECT_TRUE(doc.replaceRecord(RecordList::Rooms, 404, Value()).root().sharesStorageWith(doc.root()));
}

// --- Top-level readers ----------------------------------------------------------------

struct TopCase {
    const char *reply;
    qint64 nextId;
    qint64 version;
    const char *role;
    bool teacher;
};

class TopLevel : public ::testing::TestWithParam<TopCase> {};

// Loads the reply first, so a member missing from it is read from the default, while a member of
// the wrong type reaches the reader as it was sent.
TEST_P(TopLevel, ReadsLeniently)
{
    const AccountDocument doc = load(GetParam().reply);
    EXPECT_EQ(doc.nextId(), GetParam().nextId);
    EXPECT_EQ(doc.version(), GetParam().version);
    EXPECT_EQ(doc.role().toStdString(), GetParam().role);
    EXPECT_EQ(doc.isTeacher(), GetParam().teacher);
}

// A next_id that is zero, negative or a string reads as 1, and a version that is null or a string
// reads as 0. Fractions are cut, so 12.7 gives 12. The role is matched by exact case: "Teacher" is
// returned as it stands but does not make the user a teacher.
INSTANTIATE_TEST_SUITE_P(
    Table, TopLevel,
    ::testing::Values(TopCase{"{}", 1, 0, "", false},
                      TopCase{R"({"next_id":57,"version":8,"role":"teacher"})", 57, 8, "teacher", true},
                      TopCase{R"({"next_id":0,"version":null,"role":"owner"})", 1, 0, "owner", false},
                      TopCase{R"({"next_id":-4,"version":"8","role":"Teacher"})", 1, 0, "Teacher", false},
                      TopCase{R"({"next_id":"12","role":null})", 1, 0, "", false},
                      TopCase{R"({"next_id":12.7,"version":3.0})", 12, 3, "", false}));

TEST(AccountDocument, TeachersAndStudentNames)
{
    // The second teacher has no id and a number for a name, yet stays in the list. Among the
    // student names, the key "x" is not a number and is dropped, while the value 3 is kept as the
    // text "3", which leaves two names.
    const AccountDocument doc = load(R"({"teachers":[{"id":900,"name":"Анна","login":"anna","x":1},{"name":5}],
                                         "student_names":{"12":"Олег","x":"skip","7":3}})");
    const auto teachers = doc.teachers();
    ASSERT_EQ(teachers.size(), 2u);
    EXPECT_EQ(teachers[0].id, 900);
    EXPECT_EQ(teachers[0].login, QStringLiteral("anna"));
    EXPECT_EQ(teachers[1].name, QStringLiteral("5"));
    const auto names = doc.studentNames();
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(names.value(12), QStringLiteral("Олег"));
    EXPECT_EQ(names.value(7), QStringLiteral("3"));
    EXPECT_TRUE(load("{}").teachers().empty());
    // A single object in place of the array is not taken for a list of one.
    EXPECT_TRUE(load(R"({"teachers":{"id":1}})").teachers().empty());
}

// --- Record readers -----------------------------------------------------------------

struct BalanceCase {
    const char *balance;   // member text, or nullptr for a missing member
    double expected;
};

class BalanceReading : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceReading, CountsOddValuesAsZero)
{
    // A null pointer leaves the member out, giving {"id":1}; the text -2 gives
    // {"id":1,"balance":-2}. The table's strings are raw JSON, so a JSON string needs its own
    // quotes.
    const std::string member = GetParam().balance ? std::string(",\"balance\":") + GetParam().balance : "";
    const Value student = parsed("{\"id\":1" + member + "}");
    EXPECT_EQ(Student::read(student).balance, GetParam().expected);
    // The same value is read as a group, because both record types have to treat odd balances
    // alike.
    EXPECT_EQ(Group::read(student).balance, GetParam().expected);
}

// Only JSON numbers count, negatives and fractions included. The string "3" gives 0 and not 3, and
// true gives 0 and not 1.
INSTANTIATE_TEST_SUITE_P(Table, BalanceReading,
                         ::testing::Values(BalanceCase{nullptr, 0}, BalanceCase{"null", 0}, BalanceCase{"\"3\"", 0},
                                           BalanceCase{"true", 0}, BalanceCase{"[]", 0}, BalanceCase{"-2", -2},
                                           BalanceCase{"2.5", 2.5}, BalanceCase{"0", 0}));

TEST(Records, StudentWithEveryField)
{
    const Student s = Student::read(parsed(
        R"({"id":3,"name":"Аня","tags":["ОГЭ",7,null,"онлайн"],"note":"n","balance":2,"link":"https://x","phone":"+7",
            "price":1500,"subject":"химия","tel":"8-800","teacher_id":900,"unknown":{"a":1}})"));
    EXPECT_EQ(s.id, 3);
    EXPECT_EQ(s.name, QStringLiteral("Аня"));
    // Tags are turned into text one by one: 7 becomes "7", null is left out, and the order of the
    // rest is kept.
    EXPECT_EQ(s.tags, QStringList({QStringLiteral("ОГЭ"), QStringLiteral("7"), QStringLiteral("онлайн")}));
    EXPECT_EQ(s.link, QStringLiteral("https://x"));
    EXPECT_EQ(s.phone, QStringLiteral("+7"));
    EXPECT_EQ(s.price, 1500);
    EXPECT_EQ(s.subject, QStringLiteral("химия"));
    EXPECT_EQ(s.tel, QStringLiteral("8-800"));
    EXPECT_EQ(s.teacherId, 900);

    // Wrong types are not converted: the string "10" gives no price, and a tags member that is a
    // string gives no tags instead of one. A null name reads as empty text, while a null link
    // reads as no value at all, so code using link can tell absence from an empty string.
    const Student empty = Student::read(parsed(R"({"name":null,"tags":"ЕГЭ","link":null,"price":"10","teacher_id":"900"})"));
    EXPECT_EQ(empty.id, 0);
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_TRUE(empty.tags.isEmpty());
    EXPECT_FALSE(empty.link);
    EXPECT_FALSE(empty.phone);
    EXPECT_FALSE(empty.price);
    EXPECT_FALSE(empty.teacherId);
    // A value that is not an object still reads as a record with the default id of 0.
    EXPECT_EQ(Student::read(parsed("[1,2]")).id, 0);
}

TEST(Records, LessonWithEveryFieldAndWithOddOnes)
{
    const Lesson l = Lesson::read(parsed(
        R"({"id":3,"student_id":0,"group_id":6,"date":"2024-05-02","time":"16:30","duration":90,"price":800.5,
            "status":"done","paid":true,"room_id":5,"homework":"стр. 12","grade":4,"topic":"Дроби","moved":true})"));
    EXPECT_EQ(l.id, 3);
    // A group lesson may carry a student_id of 0 beside its group_id, and the two are read
    // independently.
    EXPECT_EQ(l.studentId, 0);
    EXPECT_EQ(l.groupId, 6);
    EXPECT_EQ(l.date, QStringLiteral("2024-05-02"));
    EXPECT_EQ(l.time, QStringLiteral("16:30"));
    EXPECT_EQ(l.duration, 90);
    EXPECT_EQ(l.price, 800.5);
    EXPECT_EQ(l.status, QStringLiteral("done"));
    EXPECT_TRUE(l.paid);
    EXPECT_EQ(l.roomId, 5);
    EXPECT_EQ(l.homework, QStringLiteral("стр. 12"));
    EXPECT_EQ(l.grade, 4);
    EXPECT_EQ(l.topic, QStringLiteral("Дроби"));
    EXPECT_TRUE(l.moved);

    // One record with the wrong type in nearly every field. Numeric fields sent as strings fall
    // back to 0 or to no value, flags follow truthiness, and a numeric status is turned into text.
    const Lesson odd = Lesson::read(parsed(
        R"({"id":"3","student_id":null,"group_id":null,"room_id":"5","duration":"60","paid":1,"grade":null,
            "topic":null,"moved":{},"price":null,"status":7})"));
    EXPECT_EQ(odd.id, 0);
    EXPECT_FALSE(odd.groupId);
    EXPECT_FALSE(odd.roomId);
    EXPECT_EQ(odd.duration, 0);
    EXPECT_TRUE(odd.paid);    // a true value, as a script reads it
    EXPECT_FALSE(odd.grade);
    EXPECT_FALSE(odd.topic);
    // An empty object counts as true, as it does in JavaScript, so any object in moved marks the
    // lesson as moved.
    EXPECT_TRUE(odd.moved);
    EXPECT_EQ(odd.price, 0);
    EXPECT_EQ(odd.status, QStringLiteral("7"));
    EXPECT_FALSE(Lesson::read(parsed(R"({"moved":false,"paid":0})")).moved);
}

TEST(Records, GroupRoomLeadTransaction)
{
    const Group g = Group::read(parsed(R"({"id":6,"name":"А","student_ids":[1,"2",3],"balance":4,"teacher_id":901})"));
    // The string "2" is skipped, not converted, so ids follow a stricter rule than tags, where a
    // number becomes text.
    EXPECT_EQ(g.studentIds, (std::vector<qint64>{1, 3}));
    EXPECT_EQ(g.teacherId, 901);
    EXPECT_TRUE(Group::read(parsed(R"({"student_ids":null})")).studentIds.empty());

    const Room r = Room::read(parsed(R"({"id":5,"name":"Зал 1","floor":2})"));
    EXPECT_EQ(r.id, 5);
    EXPECT_EQ(r.name, QStringLiteral("Зал 1"));

    const Lead lead = Lead::read(parsed(
        R"({"id":7,"name":"Ольга","phone":"","source":"сайт","stage":"trial","note":"n","created":"2024-05-01","status":"новый"})"));
    EXPECT_EQ(lead.stage, QStringLiteral("trial"));
    EXPECT_EQ(lead.created, QStringLiteral("2024-05-01"));
    EXPECT_EQ(lead.status, QStringLiteral("новый"));
    // The stage and the status of a lead are separate fields, and a missing status is no value,
    // not empty text.
    EXPECT_FALSE(Lead::read(parsed(R"({"id":7})")).status);

    const Transaction t = Transaction::read(parsed(
        R"({"id":8,"type":"expense","amount":1500.5,"category":"Аренда","note":"","date":"2024-05-02"})"));
    EXPECT_EQ(t.type, QStringLiteral("expense"));
    EXPECT_EQ(t.amount, 1500.5);
    EXPECT_EQ(t.category, QStringLiteral("Аренда"));
}

// --- Identifiers and builders -------------------------------------------------------

struct IdCase {
    const char *reply;
    qint64 count;
    qint64 first;
    qint64 nextAfter;
};

class IdAllocating : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdAllocating, TakesConsecutiveIdsFromTheSharedCounter)
{
    const AccountDocument doc = load(GetParam().reply);
    const auto a = doc.allocateIds(GetParam().count);
    EXPECT_EQ(a.first, GetParam().first);
    EXPECT_EQ(a.document.nextId(), GetParam().nextAfter);
    // The stored member is checked beside the reader, because nextId() replaces odd values with 1
    // and could hide a counter that was not written.
    EXPECT_EQ(a.document.root()["next_id"].toInt(), GetParam().nextAfter);
}

// Taking 10 ids at 57 hands out 57 to 66 and leaves 67. Without a usable counter the highest
// record id decides: with ids 4 and 30 the first free one is 31, and two ids leave 33. In the last
// case room 10 pushes the counter from 10 to 11, while teacher 500 has no effect, since teachers
// are not one of the six lists.
INSTANTIATE_TEST_SUITE_P(
    Table, IdAllocating,
    ::testing::Values(IdCase{"{}", 1, 1, 2}, IdCase{R"({"next_id":57})", 1, 57, 58},
                      IdCase{R"({"next_id":57})", 10, 57, 67},
                      // A counter that lags behind the ids in use (damaged or missing) is
                      // moved past them: ids stay unique across all six lists.
                      IdCase{R"({"students":[{"id":4}],"transactions":[{"id":30}]})", 2, 31, 33},
                      IdCase{R"({"next_id":10,"rooms":[{"id":10}],"teachers":[{"id":500}]})", 1, 11, 12}));

TEST(AccountDocument, BuildersKeepOrderAndUnknownFields)
{
    const AccountDocument doc = load(
        R"({"lessons":[{"id":1,"moved":true,"status":"scheduled","room_id":5,"x":[1]},{"id":2}],"extra":{"k":"v"}})");

    // One call replaces, adds and removes: status changes where it stands, grade is new and goes
    // after x, and room_id disappears. The list of changes and the list of removals are separate
    // arguments.
    const AccountDocument a = doc.setRecordFields(RecordList::Lessons, 1,
                                                  {{QStringLiteral("status"), Value("cancelled")},
                                                   {QStringLiteral("grade"), Value(5)}},
                                                  {u"room_id"});
    EXPECT_EQ(a.toJson().toStdString(),
              R"({"lessons":[{"id":1,"moved":true,"status":"cancelled","x":[1],"grade":5},{"id":2}],"extra":{"k":"v"},)"
              R"("students":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{},"next_id":1,"version":0})");

    // Starts from doc again, not from a, so the earlier edit must not show in the result. Setting
    // a member to null stores a null, it does not remove the member. Appending room 9 leaves
    // next_id at 1: appendRecord does not touch the counter, so callers allocate the id first or
    // use saveRecord.
    const AccountDocument b = doc.removeRecord(RecordList::Lessons, 1)
                                  .appendRecord(RecordList::Rooms, parsed(R"({"id":9,"name":"Б"})"))
                                  .setMember(QStringLiteral("extra"), Value(1))
                                  .setMember(QStringLiteral("added"), Value())
                                  .withVersion(8);
    EXPECT_EQ(b.toJson().toStdString(),
              R"({"lessons":[{"id":2}],"extra":1,"students":[],"rooms":[{"id":9,"name":"Б"}],"groups":[],"leads":[],)"
              R"("transactions":[],"marks":{},"next_id":1,"version":8,"added":null})");

    // replaceRecord swaps the whole record, while updateRecord passes the old one to the function
    // and stores what it returns. Neither moves the record within its list.
    const AccountDocument c = doc.replaceRecord(RecordList::Lessons, 2, parsed(R"({"id":2,"status":"done"})"))
                                  .updateRecord(RecordList::Lessons, 1, [](const Value &r) { return r.without(u"x"); })
                                  .removeMember(u"extra");
    EXPECT_EQ(c.toJson().toStdString(),
              R"({"lessons":[{"id":1,"moved":true,"status":"scheduled","room_id":5},{"id":2,"status":"done"}],)"
              R"("students":[],"rooms":[],"groups":[],"leads":[],"transactions":[],"marks":{},"next_id":1,"version":0})");
}

TEST(AccountDocument, ListsThatAreNotListsReadEmptyAndCanBeAppendedTo)
{
    // Loading keeps the null and the object, because a member present in the reply replaces its
    // default. The readers therefore have to cope with both, and the object with an id must not
    // pass for a room.
    const AccountDocument doc = load(R"({"leads":null,"rooms":{"id":1}})");
    EXPECT_TRUE(doc.leads().empty());
    EXPECT_TRUE(doc.rooms().empty());
    EXPECT_EQ(doc.record(RecordList::Leads, 1), nullptr);
    // Appending puts a new list of one record in place of the null.
    const AccountDocument next = doc.appendRecord(RecordList::Leads, parsed(R"({"id":1})"));
    ASSERT_EQ(next.leads().size(), 1u);
    EXPECT_EQ(next.leads()[0].id, 1);
}

TEST(AccountDocument, RemoveRecordsByRule)
{
    // Deleting a student also deletes that student's individual lessons.
    const AccountDocument doc = load(
        R"({"lessons":[{"id":1,"student_id":4},{"id":2,"student_id":5},{"id":3,"student_id":4,"group_id":9},{"id":6,"student_id":4}]})");
    // Lessons 1 and 6 match and go. Lesson 2 belongs to another student, and lesson 3 names
    // student 4 but has a group, so both stay, in their old order.
    const AccountDocument next = doc.removeRecords(RecordList::Lessons, [](const Value &l) {
        const Lesson lesson = Lesson::read(l);
        return lesson.studentId == 4 && !lesson.groupId;
    });
    std::vector<qint64> ids;
    for (const Lesson &l : next.lessons())
        ids.push_back(l.id);
    EXPECT_EQ(ids, (std::vector<qint64>{2, 3}));
}

} // namespace

// --- Saving edited records -------------------------------------------------------------

TEST(AccountDocument, SaveRecordReplacesInPlaceOrAppendsAndRaisesCounter)
{
    const auto doc = load(R"({"students":[{"id":1,"name":"А"},{"id":2,"name":"Б"}],"next_id":3})");
    // The record is stored as given: the leading spaces and the negative balance are kept. Its id
    // of 1 is below the counter, so next_id stays 3.
    EXPECT_EQ(text(doc.saveRecord(RecordList::Students, parsed(R"({"id":1,"name":"  А2","balance":-3})"))),
              text(load(R"({"students":[{"id":1,"name":"  А2","balance":-3},{"id":2,"name":"Б"}],"next_id":3})")));
    // Room 7 is new, so it is appended, and the counter moves from 3 to 8 so that a later
    // allocation cannot hand out 7 again.
    EXPECT_EQ(doc.saveRecord(RecordList::Rooms, parsed(R"({"id":7,"name":"В"})")).nextId(), 8);
    // A counter that is not a number becomes one.
    EXPECT_EQ(text(AccountDocument(parsed(R"({"next_id":"9"})")).raiseNextId(3)), R"({"next_id":4})");
}

// saveEdited is a three-way merge: what differs between original and edited is applied to the
// record as the current document holds it, and fields the user left alone keep the current value.
TEST(AccountDocument, SaveEditedKeepsChangesMadeElsewhere)
{
    const Value original = parsed(R"({"id":4,"name":"Борис","tags":[],"note":"","balance":3,"link":"x"})");
    // The user renamed, tagged and cleared the link; meanwhile a lesson was marked held
    // on another device and the service added a member.
    const Value edited = original.with("name", Value(QStringLiteral("Борис П."))).with("tags", parsed(R"(["ЕГЭ"])")).without(u"link");
    // This is the record as it stands now: the balance fell from 3 to 2 and teacher_id appeared
    // after the user opened it.
    const AccountDocument current(parsed(R"({"students":[{"id":4,"name":"Борис","tags":[],"note":"","balance":2,"link":"x","teacher_id":9}],"next_id":5})"));
    // Name, tags and link follow the user. The balance is 3 in both original and edited, so it
    // does not count as a change and the current 2 stays; a plain save would have put 3 back and
    // lost teacher_id.
    EXPECT_EQ(text(current.saveEdited(RecordList::Students, original, edited)),
              R"({"students":[{"id":4,"name":"Борис П.","tags":["ЕГЭ"],"note":"","balance":2,"teacher_id":9}],"next_id":5})");

    // Nothing changed elsewhere: same as a plain save.
    const AccountDocument same(parsed(R"({"students":[{"id":4,"name":"Борис","tags":[],"note":"","balance":3,"link":"x"}],"next_id":5})"));
    // With the current record equal to original, the merge has nothing to preserve, so both ways
    // of saving must give equal documents.
    EXPECT_EQ(same.saveEdited(RecordList::Students, original, edited), same.saveRecord(RecordList::Students, edited));

    // The user changed the balance too: the user's value wins for that field.
    EXPECT_EQ(current.saveEdited(RecordList::Students, original, edited.with("balance", Value(10)))
                  .list(RecordList::Students)[0]["balance"].toDouble(0),
              10);

    // The record was deleted elsewhere: the edited copy comes back.
    const AccountDocument gone(parsed(R"({"students":[],"next_id":5})"));
    // With no current record to merge into, the full edited copy is appended, including its old
    // balance of 3. The counter stays 5, being already above id 4.
    EXPECT_EQ(text(gone.saveEdited(RecordList::Students, original, edited)),
              R"({"students":[{"id":4,"name":"Борис П.","tags":["ЕГЭ"],"note":"","balance":3}],"next_id":5})");
}

// Lessons are found through their index, students by walking: both read an id alike (the
// number only; a string or no id reads 0), and the first of two records with one id is found.
TEST(AccountDocument, RecordsAreFoundByIdAlikeInEveryList)
{
    const char *records = R"([{"id":3,"n":"a"},{"id":"4","n":"b"},{"id":5.0,"n":"c"},{"n":"d"},{"id":3,"n":"e"}])";
    // The same records go into both lists, so a difference between the two ways of looking up an
    // id shows up as a failure for one list only.
    const auto doc = AccountDocument(json::parse(QByteArray(R"({"lessons":)") + records + R"(,"students":)" + records
                                                 + "}").value());
    // at is the position where the record should be found. Looking for 0 gives position 1, because
    // the string "4" reads as 0 and comes before the record without an id; looking for 4 finds
    // nothing for the same reason. The number 5.0 is found as 5, and 3 gives the first of its two
    // records.
    const struct {
        qint64 id;
        std::optional<std::size_t> at;
    } cases[] = {{3, 0}, {5, 2}, {4, std::nullopt}, {0, 1}, {9, std::nullopt}};
    for (const auto &c : cases) {
        for (const RecordList which : {RecordList::Lessons, RecordList::Students}) {
            const json::Value *found = doc.record(which, c.id);
            // Addresses are compared, not values, so record() has to point at the element stored
            // in the document's own list; an equal copy would not do.
            EXPECT_EQ(found, c.at ? &doc.list(which)[*c.at] : nullptr) << c.id;
        }
    }
}
