// Groups and rooms logic: rows, member names and search, and the builders.

#include "records/groups/groups.h"
#include "records/rooms/rooms.h"
#include "tests/records/testdoc.h"

#include <cmath>

namespace {

// The raw string needs its own delimiter because the text contains a bracket followed by a quote,
// which would end a plain one. Group 10 mixes a listed student, one known only from
// `student_names`, one known nowhere and one with an empty name. Its "colour" is a field that
// edits must carry through untouched.
const char *kStudio = R"json({"students":[
    {"id":1,"name":"Анна"},{"id":2,"name":"Иван"},{"id":3,"name":"Борис"},{"id":4,"name":""}],
  "groups":[
    {"id":10,"name":"Гитара","student_ids":[2,99,98,4],"balance":2,"teacher_id":501,"colour":"red"},
    {"id":11,"name":"Вокал","student_ids":[],"balance":3},
    {"id":12,"name":"Без баланса","student_ids":[1],"teacher_id":777}],
  "teachers":[{"id":501,"name":"Ольга","login":"olga"}],
  "student_names":{"99":"Пётр (ушёл)"},
  "next_id":40})json";

TEST(Groups, RowsShowMembersTeacherAndPackage)
{
    const auto v = groups::derive(docOf(kStudio));
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(v.rows[0].name, "👥 Гитара");
    // Deleted students fall back to `student_names`, then "?"; an empty name too.
    EXPECT_EQ(v.rows[0].members, QString::fromUtf8("Иван, Пётр (ушёл), ?, ? • 👩‍🏫 Ольга"));
    EXPECT_EQ(v.rows[0].tag, "уроков: 2");
    // The tag turns bad between 3 lessons and 2: this group has 2 left and is flagged, the next
    // has 3 and is not.
    EXPECT_TRUE(v.rows[0].tagBad);
    EXPECT_EQ(v.rows[1].members, "нет учеников — нажмите Состав");
    EXPECT_EQ(v.rows[1].tag, "уроков: 3");
    EXPECT_FALSE(v.rows[1].tagBad);
    // A teacher no longer in the list: the sign without a name.
    EXPECT_EQ(v.rows[2].members, QString::fromUtf8("Анна • 👩‍🏫 "));
    // A group without a balance field reads as 0.
    EXPECT_EQ(v.rows[2].tag, "уроков: 0");
    // One teacher is listed, and the choice of no teacher comes before her. The lists for a new
    // group and for a row word that choice differently.
    EXPECT_EQ(v.newGroupTeachers.size(), 2u);
    EXPECT_EQ(v.newGroupTeachers[0].text, "Без преподавателя");
    EXPECT_EQ(v.rowTeachers[0].text, "Без преда");
    EXPECT_FALSE(v.teacherRole);
    EXPECT_TRUE(groups::derive(docOf(R"({"role":"teacher"})")).teacherRole);
}

TEST(Groups, TeacherSignIsOneJoinedEmoji)
{
    const QString members = groups::derive(docOf(kStudio)).rows[0].members;
    // Skips the bullet and the space after it, so the text begins at the sign.
    const QString sign = members.mid(members.indexOf(u'•') + 2);
    // Compares UTF-16 units: two surrogate pairs with the joiner 0x200D between them, then a space
    // and the first letter of the name. Without the joiner the sign would show as two separate
    // emoji.
    const char16_t expected[] = {0xD83D, 0xDC69, 0x200D, 0xD83C, 0xDFEB, u' ', u'О'};
    EXPECT_EQ(sign.left(7), QString::fromUtf16(expected, 7));
}

TEST(Groups, SearchOffersNonMembersCaseInsensitively)
{
    auto names = [](const std::vector<groups::Member> &list) {
        QStringList out;
        for (const auto &m : list)
            out << m.name;
        return out.join(u',');
    };
    const auto doc = docOf(kStudio);
    // The query is trimmed and matched anywhere in the name, so it finds both the start of "Анна"
    // and the end of "Иван".
    EXPECT_EQ(names(groups::suggestions(doc, 11, " АН ")), "Анна,Иван");
    EXPECT_EQ(names(groups::suggestions(doc, 10, "ан")), "Анна");   // Иван is a member
    EXPECT_EQ(names(groups::suggestions(doc, 11, "   ")), "");
    // A blank query offers nobody, yet it is not a failed search, so there is no message.
    EXPECT_EQ(groups::nothingFoundText(doc, 11, "   "), "");
    EXPECT_EQ(groups::nothingFoundText(doc, 11, "ан"), "");
    EXPECT_EQ(groups::nothingFoundText(doc, 11, " Яна "), "😕 Никого не нашли по « Яна »");

    json::Array many;
    for (int i = 1; i <= 20; ++i)
        many.push_back(json::Value(json::Members{{"id", json::Value(100 + i)},
                                                 {"name", json::Value(QStringLiteral("Ян %1").arg(i))}}));
    // This replaces the whole student list, leaving twenty names that all match. The offer stops
    // at the first eight in document order.
    const auto crowded = doc.setList(RecordList::Students, many);
    const auto eight = groups::suggestions(crowded, 11, "ян");
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight.front().name, "Ян 1");
    EXPECT_EQ(eight.back().name, "Ян 8");
}

TEST(Groups, MemberNameFallbacks)
{
    const auto doc = docOf(kStudio);
    // The student list is tried first, then `student_names`, and "?" comes last.
    EXPECT_EQ(groups::memberName(doc, 1), "Анна");
    EXPECT_EQ(groups::memberName(doc, 99), "Пётр (ушёл)");
    EXPECT_EQ(groups::memberName(doc, 98), "?");
}

TEST(Groups, CreateAndDelete)
{
    const auto doc = docOf(kStudio);
    EXPECT_FALSE(groups::createGroup(doc, "   ", 0));
    const auto made = groups::createGroup(doc, "  Хор  ", 0);
    ASSERT_TRUE(made);
    // The group is appended with its name trimmed and takes its id from next_id, which moves from
    // 40 to 41. Teacher 0 means none, so no teacher_id is written.
    EXPECT_EQ(jsonText(made->root()["groups"][std::size_t(3)]), R"({"id":40,"name":"Хор","student_ids":[],"balance":0})");
    EXPECT_EQ(made->nextId(), 41);
    const auto withTeacher = groups::createGroup(doc, "Хор", 501);
    EXPECT_EQ(jsonText(withTeacher->root()["groups"][std::size_t(3)]["teacher_id"]), "501");

    const auto lessons = doc.setList(RecordList::Lessons, {json::Value(json::Members{{"id", json::Value(50)}, {"group_id", json::Value(10)}})});
    const auto gone = groups::deleteGroup(lessons, 10);
    EXPECT_EQ(gone.list(RecordList::Groups).size(), 2u);
    // Deleting a group leaves its lessons alone, so lesson 50 keeps a group_id that no longer
    // matches a group.
    EXPECT_EQ(gone.root()["lessons"], lessons.root()["lessons"]);
}

TEST(Groups, AssignTeacher)
{
    const auto doc = docOf(kStudio);
    EXPECT_EQ(jsonText(*groups::assignTeacher(doc, 11, 501)->record(RecordList::Groups, 11)),
              R"({"id":11,"name":"Вокал","student_ids":[],"balance":3,"teacher_id":501})");
    // Teacher 0 removes the field altogether instead of storing a zero. The other fields keep
    // their values and order.
    EXPECT_EQ(jsonText(*groups::assignTeacher(doc, 10, 0)->record(RecordList::Groups, 10)),
              R"({"id":10,"name":"Гитара","student_ids":[2,99,98,4],"balance":2,"colour":"red"})");
}

TEST(Groups, TopUp)
{
    const auto doc = docOf(kStudio);
    // Turns a refused top-up into a word, so a refusal cannot be confused with a balance that came
    // out the same.
    auto balanceAfter = [&](qint64 group, double amount) -> std::string {
        const auto next = groups::topUp(doc, group, amount);
        return next ? jsonText((*next->record(RecordList::Groups, group))["balance"]) : "unchanged";
    };
    // The group starts at 2, so the default top-up is 8.
    EXPECT_EQ(balanceAfter(10, groups::kDefaultTopUp), "10");
    EXPECT_EQ(balanceAfter(10, 3), "5");
    EXPECT_EQ(balanceAfter(10, 1.5), "3.5");
    EXPECT_EQ(balanceAfter(12, 3), "3");   // no balance field: the amount itself
    EXPECT_EQ(balanceAfter(10, 0), "unchanged");
    EXPECT_EQ(balanceAfter(10, -4), "unchanged");
    EXPECT_EQ(balanceAfter(10, groups::parseAmount("abc")), "unchanged");
    EXPECT_EQ(balanceAfter(10, groups::parseAmount("")), "unchanged");   // a cleared field
    EXPECT_EQ(balanceAfter(404, 3), "unchanged");
    EXPECT_EQ(groups::parseAmount(" 3 "), 3);
    // Typed the Russian way or the other; a minus is kept, so the top-up does nothing.
    EXPECT_EQ(balanceAfter(10, groups::parseAmount("1,5")), "3.5");
    EXPECT_EQ(balanceAfter(10, groups::parseAmount("1.5")), "3.5");
    EXPECT_EQ(groups::parseAmount("-5"), -5);
    EXPECT_EQ(balanceAfter(10, groups::parseAmount("-5")), "unchanged");
    // Trailing words spoil the whole input; the leading 3 is not taken. The check needs isnan
    // because NaN does not equal even itself.
    EXPECT_TRUE(std::isnan(groups::parseAmount("3 уроков")));
}

TEST(Groups, ToggleMember)
{
    const auto doc = docOf(kStudio);
    const auto added = groups::toggleMember(doc, 11, 3);
    EXPECT_EQ(jsonText((*added->record(RecordList::Groups, 11))["student_ids"]), "[3]");
    // Works on the document returned by the first toggle, as `doc` itself is not changed. New
    // members go to the end, not into id order.
    const auto again = groups::toggleMember(*added, 11, 1);
    EXPECT_EQ(jsonText((*again->record(RecordList::Groups, 11))["student_ids"]), "[3,1]");
    // Student 99 is no longer in the student list but can still be taken out of the group, and the
    // remaining ids keep their order.
    const auto removed = groups::toggleMember(doc, 10, 99);
    EXPECT_EQ(jsonText((*removed->record(RecordList::Groups, 10))["student_ids"]), "[2,98,4]");
    EXPECT_FALSE(groups::toggleMember(doc, 404, 1));
}

TEST(Rooms, AddListRemove)
{
    const auto doc = docOf(R"({"rooms":[{"id":3,"name":"Зал"}],
        "lessons":[{"id":9,"room_id":3}],"next_id":12})");
    EXPECT_FALSE(rooms::addRoom(doc, "   "));
    const auto added = rooms::addRoom(doc, "  Класс вокала ");
    ASSERT_TRUE(added);
    EXPECT_EQ(jsonText(added->root()["rooms"]), R"([{"id":3,"name":"Зал"},{"id":12,"name":"Класс вокала"}])");
    EXPECT_EQ(added->nextId(), 13);
    // A repeated name is accepted, because rooms are told apart by id.
    const auto twin = rooms::addRoom(*added, "Зал");
    EXPECT_EQ(rooms::rows(*twin).size(), 3u);
    EXPECT_EQ(rooms::rows(*twin)[2].name, "🚪 Зал");

    const auto removed = rooms::removeRoom(*added, 3);
    EXPECT_EQ(rooms::rows(removed).size(), 1u);
    // Removing a room does not touch its lessons: lesson 9 still carries room_id 3. The calendar
    // relies on this when it shows the door sign without a name.
    EXPECT_EQ(removed.root()["lessons"], doc.root()["lessons"]);
}

} // namespace
