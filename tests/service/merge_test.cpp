// The three-way merge of a device's changes into the service's newer document: every rule
// on small documents written out in full, then the same rules on the large studio, where
// the merge must also share what it did not touch.

#include "bench/largedoc.h"
#include "service/document/merge.h"
#include "service/json/diff.h"

#include <gtest/gtest.h>

namespace {

// Checks the three-way merge in two layers. The table cases write the base, both devices'
// documents and the expected result as JSON text; J parses them, and one parameterised test
// compares the merged document, the notices and the changed flag. The large-studio tests instead
// derive both sides from one generated base, through held, withStudent or a direct record edit,
// and merge them back against it. That base is built once for the suite, and edits return new
// documents, so the tests can share it without disturbing one another.
json::Value J(const char *text)
{
    auto v = json::parse(std::string_view(text));
    // A non-fatal check, because ASSERT_ macros return without a value and so cannot be used in a
    // function that returns one. On malformed text the failure prints the text, and the test goes
    // on with a default Value.
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(json::Value());
}

struct Case {
    // Becomes the last part of the test's name through the generator lambda at the end of the
    // table, so it must be unique within the table and hold just letters, digits and underscores.
    const char *name;
    // base is the document both sides started from, mine is this device's copy and theirs is the
    // service's newer one. In these cases mine keeps the base's version while theirs carries a
    // higher one.
    const char *base, *mine, *theirs;
    // New ids can collide, as both sides count up from the same next_id. With next_id 3 in the
    // base, this device gave 3, 4 and 5 while the service gave 3 and 4. Student 3 therefore
    // becomes 6 and room 4 becomes 7, but lesson 5 keeps its id, which the service has not used.
    // The lesson's student_id and room_id and the group's student_ids are rewritten to match, and
    // next_id ends at 8. Ids are shared by all lists: a room numbered 5 moves to 6 when the
    // service has a student 5.
    const char *merged;                  // the whole merged document
    // A removal wins over an edit whichever side made it, and the notice tells of the lost edit.
    // It names the record as the editing side had it: «Вечер» for the group renamed here, 2000 ₽
    // for the amount changed there. Two different edits of one field keep this device's value with
    // a notice; equal edits, or removal on both sides, are silent. Notices about top-level members
    // follow the service's order, so x_b comes before marks.
    std::vector<const char *> notices;   // what the user is told, in order
};

// Carries no state of its own; each Case gets its own instance, so one failing rule doesn't stop
// the others from running.
class MergeCases : public ::testing::TestWithParam<Case> {};

TEST_P(MergeCases, MergeAsTheRulesSay)
{
    const Case &c = GetParam();
    // Kept in a variable because the changed check below needs it again after the merge. The
    // service's side decides more than the lists: version, role, teachers and student_names come
    // out as theirs has them, even where this device changed them. A student_names member missing
    // from theirs is therefore missing from the merged document too.
    const AccountDocument theirs(J(c.theirs));
    const merge::Result r = merge::threeWay(AccountDocument(J(c.base)), AccountDocument(J(c.mine)), theirs);
    // Comparing text makes the order of records and members part of the expectation. Theirs comes
    // first and this device's additions follow: from members [1,3], mine [3,5] and theirs [1,3,7]
    // give [3,7,5], since 1 was dropped here, 7 added there and 5 added here. Passing the expected
    // text through J and stringify as well gives both sides the same formatting.
    EXPECT_EQ(json::stringify(r.document.root()).toStdString(), json::stringify(J(c.merged)).toStdString());
    QStringList notices;
    // The expected notices are narrow literals with Cyrillic text, so they are decoded explicitly
    // as UTF-8 before being compared with the merge's QStrings.
    for (const char *n : c.notices)
        notices << QString::fromUtf8(n);
    EXPECT_EQ(r.notices, notices);
    // The flag needs no column in Case, because it must agree with a direct comparison. When this
    // device changed nothing, or made the same edit as the other one, the merged document equals
    // theirs and changed has to be false.
    EXPECT_EQ(r.changed, r.document.root() != theirs.root());
}

// Balances merge by adding both differences to the base: 5 with 4 here and 4 there gives 5 - 1 - 1
// = 3, and 3 with 8 and 2 gives 3 + 5 - 1 = 7. A missing balance starts from 0, so 10 and -1 give
// 9. The one-lesson case has the same 5, 4, 4 for its student but expects 4, because lesson 3
// became done and paid on both sides and the two debits are one. The student with balance 0 stays
// at 0, as lesson 6 was left unpaid.
INSTANTIATE_TEST_SUITE_P(
    Rules, MergeCases,
    ::testing::Values(
        Case{"nothing_changed_here_takes_theirs",
             R"({"students":[{"id":1,"name":"Анна"}],"next_id":2,"version":3})",
             R"({"students":[{"id":1,"name":"Анна"}],"next_id":2,"version":3})",
             R"({"students":[{"id":1,"name":"Аня"}],"next_id":2,"version":4})",
             R"({"students":[{"id":1,"name":"Аня"}],"next_id":2,"version":4})", {}},
        Case{"records_added_on_both_sides_are_all_kept_theirs_first",
             R"({"students":[],"rooms":[],"next_id":1,"version":1})",
             R"({"students":[{"id":2,"name":"Борис"}],"rooms":[{"id":3,"name":"Зал"}],"next_id":4,"version":1})",
             R"({"students":[{"id":1,"name":"Анна"}],"rooms":[],"next_id":2,"version":2})",
             R"({"students":[{"id":1,"name":"Анна"},{"id":2,"name":"Борис"}],"rooms":[{"id":3,"name":"Зал"}],"next_id":4,"version":2})",
             {}},
        Case{"removed_on_one_side_untouched_on_the_other",
             R"({"rooms":[{"id":1,"name":"A"},{"id":2,"name":"B"},{"id":3,"name":"C"}],"next_id":4,"version":1})",
             R"({"rooms":[{"id":2,"name":"B"},{"id":3,"name":"C"}],"next_id":4,"version":1})",
             R"({"rooms":[{"id":1,"name":"A"},{"id":2,"name":"B"}],"next_id":4,"version":2})",
             R"({"rooms":[{"id":2,"name":"B"}],"next_id":4,"version":2})", {}},
        Case{"different_fields_of_one_record_take_both",
             R"({"lessons":[{"id":1,"status":"scheduled","homework":"","paid":false}],"next_id":2,"version":1})",
             R"({"lessons":[{"id":1,"status":"done","homework":"","paid":true}],"next_id":2,"version":1})",
             R"({"lessons":[{"id":1,"status":"scheduled","homework":"стр. 5","paid":false}],"next_id":2,"version":2})",
             R"({"lessons":[{"id":1,"status":"done","homework":"стр. 5","paid":true}],"next_id":2,"version":2})", {}},
        Case{"same_field_changed_on_both_takes_this_devices_and_says_so",
             R"({"students":[{"id":1,"name":"Анна","note":""}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"Анна","note":"мой"}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"Анна","note":"их"}],"next_id":2,"version":2})",
             R"({"students":[{"id":1,"name":"Анна","note":"мой"}],"next_id":2,"version":2})",
             {"Ученик «Анна» изменён на обоих устройствах — сохранены изменения этого устройства"}},
        Case{"same_field_changed_to_the_same_value_is_no_conflict",
             R"({"students":[{"id":1,"name":"Анна"}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"Аня"}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"Аня"}],"next_id":2,"version":2})",
             R"({"students":[{"id":1,"name":"Аня"}],"next_id":2,"version":2})", {}},
        Case{"balances_merge_as_counts",
             R"({"students":[{"id":1,"name":"А","balance":5}],"groups":[{"id":2,"name":"Г","balance":3}],"next_id":3,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":4}],"groups":[{"id":2,"name":"Г","balance":8}],"next_id":3,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":4}],"groups":[{"id":2,"name":"Г","balance":2}],"next_id":3,"version":2})",
             R"({"students":[{"id":1,"name":"А","balance":3}],"groups":[{"id":2,"name":"Г","balance":7}],"next_id":3,"version":2})",
             {}},
        // One lesson held on both devices: its package pays once, the student's and the
        // group's alike; a student whose package was empty was not debited at all.
        Case{"one_lesson_held_on_both_devices_is_debited_once",
             R"({"students":[{"id":1,"name":"А","balance":5},{"id":5,"name":"Б","balance":0}],"groups":[{"id":2,"name":"Г","balance":3}],"lessons":[{"id":3,"student_id":1,"status":"scheduled","paid":false},{"id":4,"group_id":2,"status":"scheduled","paid":false},{"id":6,"student_id":5,"status":"scheduled","paid":false}],"next_id":7,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":4},{"id":5,"name":"Б","balance":0}],"groups":[{"id":2,"name":"Г","balance":2}],"lessons":[{"id":3,"student_id":1,"status":"done","paid":true},{"id":4,"group_id":2,"status":"done","paid":true},{"id":6,"student_id":5,"status":"done","paid":false}],"next_id":7,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":4},{"id":5,"name":"Б","balance":0}],"groups":[{"id":2,"name":"Г","balance":2}],"lessons":[{"id":3,"student_id":1,"status":"done","paid":true},{"id":4,"group_id":2,"status":"done","paid":true},{"id":6,"student_id":5,"status":"done","paid":false}],"next_id":7,"version":2})",
             R"({"students":[{"id":1,"name":"А","balance":4},{"id":5,"name":"Б","balance":0}],"groups":[{"id":2,"name":"Г","balance":2}],"lessons":[{"id":3,"student_id":1,"status":"done","paid":true},{"id":4,"group_id":2,"status":"done","paid":true},{"id":6,"student_id":5,"status":"done","paid":false}],"next_id":7,"version":2})", {}},
        Case{"a_missing_balance_counts_as_zero",
             R"({"students":[{"id":1,"name":"А"}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":10}],"next_id":2,"version":1})",
             R"({"students":[{"id":1,"name":"А","balance":-1}],"next_id":2,"version":2})",
             R"({"students":[{"id":1,"name":"А","balance":9}],"next_id":2,"version":2})", {}},
        Case{"edited_here_removed_there_is_removed_and_named",
             R"({"students":[{"id":1,"name":"Анна","note":""}],"groups":[{"id":2,"name":"Утро"}],"next_id":3,"version":1})",
             R"({"students":[{"id":1,"name":"Анна","note":"x"}],"groups":[{"id":2,"name":"Вечер"}],"next_id":3,"version":1})",
             R"({"students":[],"groups":[],"next_id":3,"version":2})",
             R"({"students":[],"groups":[],"next_id":3,"version":2})",
             {"Ученик «Анна» удалён на другом устройстве — изменения в нём не сохранены",
              "Группа «Вечер» удалена на другом устройстве — изменения в ней не сохранены"}},
        Case{"removed_here_edited_there_is_removed_and_named",
             R"({"leads":[{"id":1,"name":"Ира","stage":"new"}],"transactions":[{"id":2,"type":"income","amount":1500,"category":"Уроки","date":"2024-05-02"}],"next_id":3,"version":1})",
             R"({"leads":[],"transactions":[],"next_id":3,"version":1})",
             R"({"leads":[{"id":1,"name":"Ира","stage":"trial"}],"transactions":[{"id":2,"type":"income","amount":2000,"category":"Уроки","date":"2024-05-02"}],"next_id":3,"version":2})",
             R"({"leads":[],"transactions":[],"next_id":3,"version":2})",
             {"Лид «Ира» удалён на этом устройстве — изменения в нём с другого устройства не сохранены",
              "Операция «Уроки, 2000 ₽, 02.05.2024» удалена на этом устройстве — изменения в ней с другого устройства не сохранены"}},
        Case{"removed_on_both_is_removed_quietly",
             R"({"rooms":[{"id":1,"name":"A"}],"next_id":2,"version":1})",
             R"({"rooms":[],"next_id":2,"version":1})",
             R"({"rooms":[],"next_id":2,"version":2})",
             R"({"rooms":[],"next_id":2,"version":2})", {}},
        Case{"a_lesson_is_named_by_its_student_day_and_time",
             R"({"students":[{"id":1,"name":"Анна"}],"lessons":[{"id":2,"student_id":1,"date":"2024-05-02","time":"10:00","status":"scheduled"}],"next_id":3,"version":1})",
             R"({"students":[{"id":1,"name":"Анна"}],"lessons":[{"id":2,"student_id":1,"date":"2024-05-02","time":"10:00","status":"done"}],"next_id":3,"version":1})",
             R"({"students":[{"id":1,"name":"Анна"}],"lessons":[],"next_id":3,"version":2})",
             R"({"students":[{"id":1,"name":"Анна"}],"lessons":[],"next_id":3,"version":2})",
             {"Урок «Анна, 02.05.2024 10:00» удалён на другом устройстве — изменения в нём не сохранены"}},
        Case{"ids_the_service_used_move_and_references_follow",
             R"({"students":[{"id":1,"name":"Анна"}],"lessons":[],"rooms":[],"groups":[{"id":2,"name":"Г","student_ids":[1]}],"next_id":3,"version":1})",
             // Here: student 3 in group 2, a room 4, a lesson 5 of student 3 in room 4.
             R"({"students":[{"id":1,"name":"Анна"},{"id":3,"name":"Борис"}],"lessons":[{"id":5,"student_id":3,"room_id":4}],"rooms":[{"id":4,"name":"Зал"}],"groups":[{"id":2,"name":"Г","student_ids":[1,3]}],"next_id":6,"version":1})",
             // There: students 3 and 4 came first.
             R"({"students":[{"id":1,"name":"Анна"},{"id":3,"name":"Вера"},{"id":4,"name":"Глеб"}],"lessons":[],"rooms":[],"groups":[{"id":2,"name":"Г","student_ids":[1]}],"next_id":5,"version":2})",
             R"({"students":[{"id":1,"name":"Анна"},{"id":3,"name":"Вера"},{"id":4,"name":"Глеб"},{"id":6,"name":"Борис"}],"lessons":[{"id":5,"student_id":6,"room_id":7}],"rooms":[{"id":7,"name":"Зал"}],"groups":[{"id":2,"name":"Г","student_ids":[1,6]}],"next_id":8,"version":2})",
             {}},
        Case{"group_members_and_tags_merge_as_sets",
             R"({"students":[{"id":1,"name":"А","tags":["ЕГЭ","VIP"]}],"groups":[{"id":2,"name":"Г","student_ids":[1,3]}],"next_id":4,"version":1})",
             R"({"students":[{"id":1,"name":"А","tags":["ЕГЭ","онлайн"]}],"groups":[{"id":2,"name":"Г","student_ids":[3,5]}],"next_id":4,"version":1})",
             R"({"students":[{"id":1,"name":"А","tags":["VIP","ОГЭ"]}],"groups":[{"id":2,"name":"Г","student_ids":[1,3,7]}],"next_id":8,"version":2})",
             R"({"students":[{"id":1,"name":"А","tags":["ОГЭ","онлайн"]}],"groups":[{"id":2,"name":"Г","student_ids":[3,7,5]}],"next_id":8,"version":2})",
             {}},
        Case{"fields_added_and_removed_on_either_side",
             R"({"lessons":[{"id":1,"grade":4,"topic":"дроби","room_id":3}],"next_id":4,"version":1})",
             R"({"lessons":[{"id":1,"topic":"дроби","room_id":3,"x_mine":1}],"next_id":4,"version":1})",
             R"({"lessons":[{"id":1,"grade":4,"topic":"дроби","x_theirs":2}],"next_id":4,"version":2})",
             R"({"lessons":[{"id":1,"topic":"дроби","x_theirs":2,"x_mine":1}],"next_id":4,"version":2})", {}},
        Case{"unknown_members_merge_as_whole_values_in_the_services_order",
             R"({"marks":{},"x_a":1,"x_b":1,"next_id":1,"version":1})",
             R"({"marks":{"k":1},"x_a":1,"x_b":2,"x_mine":[1],"next_id":1,"version":1})",
             R"({"x_theirs":true,"x_b":3,"marks":{"j":2},"next_id":1,"version":2,"x_a":0})",
             R"({"x_theirs":true,"x_b":2,"marks":{"k":1},"next_id":1,"version":2,"x_a":0,"x_mine":[1]})",
             {"Данные «x_b» изменены на обоих устройствах — сохранены изменения этого устройства",
              "Данные «marks» изменены на обоих устройствах — сохранены изменения этого устройства"}},
        Case{"members_the_service_writes_are_the_services",
             R"({"students":[],"role":"teacher","teachers":[],"student_names":{},"next_id":1,"version":1})",
             R"({"students":[{"id":1,"name":"А"}],"role":"owner","teachers":[{"id":9}],"student_names":{"5":"Е"},"next_id":2,"version":1})",
             R"({"students":[],"role":"teacher","teachers":[{"id":8}],"next_id":1,"version":5})",
             R"({"students":[{"id":1,"name":"А"}],"role":"teacher","teachers":[{"id":8}],"next_id":2,"version":5})", {}},
        Case{"the_same_new_record_on_both_sides_is_one_record",
             R"({"rooms":[],"next_id":4,"version":1})",
             R"({"rooms":[{"id":4,"name":"Зал"},{"id":5,"name":"Класс"}],"next_id":6,"version":1})",
             R"({"rooms":[{"id":4,"name":"Зал"}],"next_id":5,"version":2})",
             R"({"rooms":[{"id":4,"name":"Зал"},{"id":5,"name":"Класс"}],"next_id":6,"version":2})", {}},
        Case{"an_id_the_service_gave_in_another_list_moves_too",
             R"({"students":[],"rooms":[],"next_id":5,"version":1})",
             R"({"students":[],"rooms":[{"id":5,"name":"Зал"}],"next_id":6,"version":1})",
             // The service's counter lags behind its own new student.
             R"({"students":[{"id":5,"name":"Анна"}],"rooms":[],"next_id":5,"version":2})",
             R"({"students":[{"id":5,"name":"Анна"}],"rooms":[{"id":6,"name":"Зал"}],"next_id":7,"version":2})", {}},
        Case{"next_id_ends_above_every_id",
             R"({"rooms":[],"next_id":1,"version":1})",
             R"({"rooms":[{"id":1,"name":"A"}],"next_id":2,"version":1})",
             R"({"rooms":[{"id":1,"name":"B"},{"id":2,"name":"C"}],"next_id":2,"version":2})",
             R"({"rooms":[{"id":1,"name":"B"},{"id":2,"name":"C"},{"id":3,"name":"A"}],"next_id":4,"version":2})", {}},
        Case{"records_edited_here_keep_the_services_places",
             R"({"rooms":[{"id":1,"name":"A"},{"id":2,"name":"B"},{"id":3,"name":"C"}],"next_id":4,"version":1})",
             R"({"rooms":[{"id":1,"name":"A"},{"id":2,"name":"B2"},{"id":3,"name":"C"},{"id":4,"name":"D"}],"next_id":5,"version":1})",
             R"({"rooms":[{"id":3,"name":"C"},{"id":1,"name":"A"},{"id":2,"name":"B"}],"next_id":4,"version":2})",
             R"({"rooms":[{"id":3,"name":"C"},{"id":1,"name":"A"},{"id":2,"name":"B2"},{"id":4,"name":"D"}],"next_id":5,"version":2})", {}},
        Case{"a_record_without_an_id_added_here_is_kept",
             R"({"rooms":[],"next_id":1,"version":1})",
             R"({"rooms":[{"name":"без номера"}],"next_id":1,"version":1})",
             R"({"rooms":[{"id":1,"name":"A"}],"next_id":2,"version":2})",
             R"({"rooms":[{"id":1,"name":"A"},{"name":"без номера"}],"next_id":2,"version":2})", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MergeMessage, OneBoxNamesEveryRecordUpToTenThenCounts)
{
    // No notices must give an empty text. QString compares a null and an empty string as equal, so
    // either one passes here.
    EXPECT_EQ(merge::message({}), QString());
    EXPECT_EQ(merge::message({"a", "b"}), QStringLiteral("a\nb"));
    QStringList many;
    // Thirteen entries go past the limit of ten by three, so both the cut and the count in the
    // closing line show up in the result.
    for (int i = 0; i < 13; ++i)
        many << QString::number(i);
    // Entries 0 to 9 take a line each, and the remaining 13 - 10 = 3 are folded into a single
    // eleventh line.
    EXPECT_EQ(merge::message(many), QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n…и ещё 3"));
}

// ---- The large studio ----

class LargeMerge : public ::testing::Test {
protected:
    // Generating the studio once spares each test the cost. It is held by pointer so that nothing
    // is generated before the suite starts, and TearDownTestSuite owns the deletion. References
    // from base() or scheduled() must not outlive the suite.
    static void SetUpTestSuite() { s_base = new AccountDocument(AccountDocument::fromServiceReply(largedoc::generate())); }
    static void TearDownTestSuite() { delete s_base; }

    static const AccountDocument &base() { return *s_base; }
    // The i-th scheduled individual lesson.
    static const json::Value &scheduled(std::size_t skip)
    {
        // The order of the conditions matters: skip is decremented just for lessons that are
        // scheduled and have a student, because && stops earlier for the rest. With skip 1 the
        // first match lowers it to 0 and the second match is returned.
        for (const json::Value &l : base().list(RecordList::Lessons))
            if (l[u"status"].toString() == u"scheduled" && l[u"student_id"].toInt() > 0 && skip-- == 0)
                return l;
        // Reached when there are fewer matches than asked for. The first lesson is returned
        // whatever its status, which keeps the return type a reference but needs a non-empty list.
        return base().list(RecordList::Lessons)[0];
    }
    // Plays a device marking a lesson as held: the lesson becomes done and paid, and its student's
    // balance drops by one. Both edits are chained into one returned document, while doc stays as
    // it was.
    static AccountDocument held(const AccountDocument &doc, const json::Value &lesson)
    {
        const qint64 student = lesson[u"student_id"].toInt();
        // The balance is read from the document passed in, so the debit is relative to that copy.
        // The record is dereferenced without a check, so the lesson's student has to exist in doc.
        const double balance = (*doc.record(RecordList::Students, student))[u"balance"].toDouble();
        return doc.setRecordFields(RecordList::Lessons, record::id(lesson),
                                   {{QStringLiteral("status"), json::Value("done")}, {QStringLiteral("paid"), json::Value(true)}})
            .setRecordFields(RecordList::Students, student, {{QStringLiteral("balance"), json::Value(balance - 1)}});
    }
    // Adds a student together with a lesson that points to that student, giving the merge a
    // reference it must keep right if the student's id has to move.
    static AccountDocument withStudent(const AccountDocument &doc, const QString &name)
    {
        // Reserves two consecutive ids, first for the student and first + 1 for the lesson. The
        // appends continue from ids.document, the document returned with the allocation, rather
        // than from doc.
        const IdAllocation ids = doc.allocateIds(2);
        return ids.document
            .appendRecord(RecordList::Students, json::Value::object({{QStringLiteral("id"), json::Value(ids.first)},
                                                                      {QStringLiteral("name"), json::Value(name)}}))
            .appendRecord(RecordList::Lessons, json::Value::object({{QStringLiteral("id"), json::Value(ids.first + 1)},
                                                                     {QStringLiteral("student_id"), json::Value(ids.first)}}));
    }

    static inline AccountDocument *s_base = nullptr;
};

TEST_F(LargeMerge, TwoLessonsOfOneStudentHeldOnTwoDevicesDebitTwice)
{
    // Two scheduled lessons of one student.
    const json::Value &first = scheduled(0);
    // Both lessons must belong to the same student. Otherwise the two debits would land on
    // different balances and the merge would have nothing to add up.
    const qint64 student = first[u"student_id"].toInt();
    const json::Value *second = nullptr;
    // The search compares addresses to skip the first lesson itself, which works because
    // scheduled() and this loop walk the same list in the shared base.
    for (const json::Value &l : base().list(RecordList::Lessons))
        if (&l != &first && l[u"student_id"].toInt() == student && l[u"status"].toString() == u"scheduled") {
            second = &l;
            break;
        }
    ASSERT_TRUE(second);
    const double before = (*base().record(RecordList::Students, student))[u"balance"].toDouble();
    const AccountDocument mine = held(base(), first);
    // Starts from the base again, not from mine, so each device has debited the balance once
    // without knowing of the other. The higher version marks this side as the service's newer
    // document.
    const AccountDocument theirs = held(base(), *second).withVersion(base().version() + 1);

    const merge::Result r = merge::threeWay(base(), mine, theirs);
    EXPECT_TRUE(r.notices.isEmpty());
    EXPECT_TRUE(r.changed);
    // Both debits count because they pay for different lessons: a balance of 5 is 4 on each device
    // and must merge to 3. The one-lesson case in the table covers the opposite outcome.
    EXPECT_EQ((*r.document.record(RecordList::Students, student))[u"balance"].toDouble(), before - 2);
    for (const json::Value *l : {&first, second})
        EXPECT_EQ((*r.document.record(RecordList::Lessons, record::id(*l)))[u"status"].toString(), QStringLiteral("done"));
    // Only the merged lesson and student differ from the service's document.
    const QByteArray patch = json::stringify(json::diff(theirs.root(), r.document.root()));
    // The bound is a ceiling on the size of the difference in bytes, not an exact figure. If the
    // merge rewrote records it had no reason to touch, the patch would grow with the studio; the
    // patch is printed on failure to show what changed.
    EXPECT_LT(patch.size(), 2000) << patch.toStdString();
    EXPECT_EQ(r.document.version(), theirs.version());
}

TEST_F(LargeMerge, NewStudentsOnBothDevicesKeepTheirOwnLessons)
{
    const AccountDocument mine = withStudent(base(), QStringLiteral("Мой ученик"));
    // Both calls allocate from the same base, so the two new students get the same id, as do the
    // two new lessons. The names tell the students apart, which is what forces this device's
    // student to a new id.
    const AccountDocument theirs = withStudent(base(), QStringLiteral("Их ученик")).withVersion(base().version() + 1);
    const merge::Result r = merge::threeWay(base(), mine, theirs);
    EXPECT_TRUE(r.notices.isEmpty());
    const json::Array &students = r.document.list(RecordList::Students);
    const json::Array &lessons = r.document.list(RecordList::Lessons);
    ASSERT_EQ(students.size(), base().list(RecordList::Students).size() + 2);
    // The two new lessons are identical before the merge: same id and same student_id. They must
    // still end up as two records, because this device's student_id means a different student.
    // Treating them as one shared record would leave one student without a lesson.
    ASSERT_EQ(lessons.size(), base().list(RecordList::Lessons).size() + 2);
    // The service's records come first and this device's additions follow, so the last two places
    // hold theirs and then mine. The lessons below are read by the same rule.
    const json::Value &theirsNew = students[students.size() - 2], &mineNew = students.back();
    EXPECT_EQ(theirsNew[u"name"].toString(), QStringLiteral("Их ученик"));
    EXPECT_EQ(mineNew[u"name"].toString(), QStringLiteral("Мой ученик"));
    EXPECT_NE(record::id(theirsNew), record::id(mineNew));
    EXPECT_EQ(lessons[lessons.size() - 2][u"student_id"].toInt(), record::id(theirsNew));
    EXPECT_EQ(lessons.back()[u"student_id"].toInt(), record::id(mineNew));
    // nextId must lie strictly above the renumbered records as well, or the next allocation could
    // hand out an id already in use.
    EXPECT_GT(r.document.nextId(), r.document.highestRecordId());
}

TEST_F(LargeMerge, AnEditOfARecordRemovedThereIsNamed)
{
    const json::Value &lesson = scheduled(3);
    const AccountDocument mine = base().setRecordFields(RecordList::Lessons, record::id(lesson),
                                                        {{QStringLiteral("homework"), json::Value("стр. 7")}});
    const AccountDocument theirs = base().removeRecord(RecordList::Lessons, record::id(lesson));
    const merge::Result r = merge::threeWay(base(), mine, theirs);
    // Fatal, because the checks below index the first notice.
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].startsWith(QStringLiteral("Урок «"))) << r.notices[0].toStdString();
    EXPECT_TRUE(r.notices[0].endsWith(QStringLiteral("удалён на другом устройстве — изменения в нём не сохранены")));
    // The only edit made here was lost with its record, so the merged document equals the
    // service's and there is nothing new to report as changed.
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.document.root(), theirs.root());
}

// The service's document read afresh shares nothing with this device's: the merge finds
// the same result by value.
TEST_F(LargeMerge, TheServicesDocumentReadAfreshMergesTheSame)
{
    const AccountDocument mine = held(base(), scheduled(1));
    const AccountDocument shared = withStudent(base(), QStringLiteral("Их ученик"));
    // Going through text and back yields the same content in newly built values, so a merge that
    // relied on storage shared with the base to see what is unchanged would give a different
    // result here.
    const AccountDocument afresh(*json::parse(json::stringify(shared.root())));
    const merge::Result a = merge::threeWay(base(), mine, shared);
    const merge::Result b = merge::threeWay(base(), mine, afresh);
    // The shared case serves as the reference for the fresh one. Equal text means the same values,
    // the same record order and the same ids given to new records.
    EXPECT_EQ(json::stringify(a.document.root()), json::stringify(b.document.root()));
    EXPECT_TRUE(b.notices.isEmpty());
}

} // namespace
