// Differences between documents: every change round-trips through diff and apply, a
// change on a large studio costs what the change costs, and a patch that does not fit
// its base is refused instead of applied somewhere else.

#include "bench/largedoc.h"
#include "service/document/accountdocument.h"
#include "service/json/diff.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Parses literal JSON for the tables. A text that does not parse is recorded as a failure and a
// default value is returned, so the calling test runs on with that value; EXPECT is used because
// googletest's ASSERT macros need a function that returns void.
json::Value J(const char *text)
{
    auto v = json::parse(std::string_view(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(json::Value());
}

// Compares the serialized texts, so a result whose members are right but in another order fails
// too. ASSERT guards the dereference of got, but it leaves this helper alone: a caller that loops
// has to look for the failure itself.
void expectRoundTrip(const json::Value &from, const json::Value &to)
{
    const json::Value patch = json::diff(from, to);
    QString error;
    const auto got = json::applyDiff(from, patch, &error);
    ASSERT_TRUE(got) << error.toStdString() << " patch " << json::stringify(patch).toStdString();
    EXPECT_EQ(json::stringify(*got), json::stringify(to)) << json::stringify(patch).toStdString();
}

// from and to are JSON texts. name becomes the suffix of the generated test's name, so it has to
// be unique and made of letters, digits and underscores.
struct Pair {
    const char *name, *from, *to;
};

class DiffPairs : public ::testing::TestWithParam<Pair> {};

TEST_P(DiffPairs, ApplyingTheDifferenceGivesTheTarget)
{
    expectRoundTrip(J(GetParam().from), J(GetParam().to));
}

// Since the texts must match, the reordering pairs need a patch that carries member order:
// {"a":1,"b":2} has to come back as {"b":2,"a":1}, and a new member n has to land before the old
// a.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DiffPairs,
    ::testing::Values(
        Pair{"equal", R"({"a":[1,{"b":2}]})", R"({"a":[1,{"b":2}]})"},
        Pair{"scalar_root", "1", R"("x")"},
        Pair{"member_changed_in_place", R"({"a":1,"b":2,"c":3})", R"({"a":1,"b":5,"c":3})"},
        Pair{"member_added_at_the_end", R"({"a":1})", R"({"a":1,"z":[1]})"},
        Pair{"member_removed", R"({"a":1,"b":2,"c":3})", R"({"a":1,"c":3})"},
        Pair{"members_reordered", R"({"a":1,"b":2})", R"({"b":2,"a":1})"},
        Pair{"new_member_before_old_one", R"({"a":1})", R"({"n":0,"a":1})"},
        Pair{"type_changes", R"({"a":[1],"b":{"c":1},"d":null})", R"({"a":{"x":1},"b":[2],"d":false})"},
        Pair{"array_grows_at_the_end", "[1,2,3]", "[1,2,3,4,5]"},
        Pair{"array_shrinks_in_the_middle", "[1,2,3,4,5]", "[1,5]"},
        Pair{"array_emptied", "[1,2,3]", "[]"},
        Pair{"array_from_empty", "[]", R"([{"id":1}])"},
        Pair{"records_changed_in_place", R"([{"id":1,"n":"a"},{"id":2,"n":"b"}])",
             R"([{"id":1,"n":"A"},{"id":2,"n":"b","x":true}])"},
        Pair{"scalars_replaced", R"(["a","b","c"])", R"(["a","x","y","c"])"},
        Pair{"nested", R"({"s":[{"id":1,"tags":["a","b"]}],"m":{}})",
             R"({"s":[{"id":1,"tags":["b","c"]}],"m":{"k":{"v":1}}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// Changes made the way pages make them (builders that share what they leave alone), in
// random order over a studio: every difference applies to the exact target.
TEST(Diff, RandomPageChangesRoundTrip)
{
    largedoc::Size size{60, 400, 30, 30, 4, 6};
    AccountDocument doc{largedoc::generate(size)};
    // The seed is fixed and the draws use plain remainders, so a failing step comes up again on
    // the next run.
    std::mt19937 rng(7);
    for (int step = 0; step < 300; ++step) {
        AccountDocument next = doc;
        // One to four edits pile up in next before a single difference is taken, so a patch may
        // have to describe several lists and members at once.
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Both lists are fetched again for each edit because the cases below replace next.
            // Each case copies the id it needs into an integer before it assigns.
            const auto &lessons = next.list(RecordList::Lessons);
            const auto &students = next.list(RecordList::Students);
            switch (rng() % 6) {
            case 0:
                if (!lessons.empty()) {
                    const qint64 id = lessons[rng() % lessons.size()][u"id"].toInt();
                    next = next.setRecordFields(RecordList::Lessons, id,
                                                {{QStringLiteral("status"), json::Value("done")},
                                                 {QStringLiteral("paid"), json::Value(true)}});
                }
                break;
            case 1: {
                auto ids = next.allocateIds(1);
                // The record is appended to ids.document, which carries the raised counter;
                // appending to the old next would lose that raise and hand the same id out again.
                next = ids.document.appendRecord(
                    RecordList::Students,
                    json::Value::object({{QStringLiteral("id"), json::Value(ids.first)},
                                         {QStringLiteral("name"), json::Value("Новый")}}));
                break;
            }
            case 2:
                if (!students.empty()) {
                    const qint64 id = students[rng() % students.size()][u"id"].toInt();
                    // Two lists shrink in one edit: the student goes, and so do the lessons that
                    // name it, which may be scattered over the whole list. The rule captures id by
                    // value.
                    next = next.removeRecord(RecordList::Students, id)
                               .removeRecords(RecordList::Lessons, [id](const json::Value &l) {
                                   return l[u"student_id"].toInt() == id;
                               });
                }
                break;
            case 3:
                next = next.setMember(QStringLiteral("x_member"), json::Value(double(rng() % 100)));
                break;
            case 4:
                // The draw may come when x_member is not there, so removing an absent member is
                // part of the mix.
                next = next.removeMember(u"x_member");
                break;
            case 5:
                if (!students.empty()) {
                    const qint64 id = students[rng() % students.size()][u"id"].toInt();
                    // The first list of fields is empty and the second names fields to drop, so
                    // this edit only removes members from a record.
                    next = next.setRecordFields(RecordList::Students, id, {},
                                                {u"note", u"balance"});
                }
                break;
            }
        }
        expectRoundTrip(doc.root(), next.root());
        // Checks for any failure, not just a fatal one, because the text comparison in the helper
        // is an EXPECT. Stopping here keeps one bad step from being repeated by the following
        // ones.
        if (::testing::Test::HasFailure())
            return;
        // Each step starts from the result of the one before, so the document drifts further from
        // the generated one as the loop runs.
        doc = next;
    }
}

// One lesson held on the large studio: the difference is a few hundred bytes, found
// without walking the 100,000 lessons that did not change.
TEST(Diff, OneLessonOnTheLargeStudioIsSmall)
{
    const AccountDocument doc{largedoc::generate()};
    const qint64 id = doc.list(RecordList::Lessons)[50'000][u"id"].toInt();
    const AccountDocument next =
        doc.setRecordFields(RecordList::Lessons, id, {{QStringLiteral("status"), json::Value("done")},
                                                      {QStringLiteral("paid"), json::Value(true)}})
            .updateRecord(RecordList::Students, doc.list(RecordList::Students)[10][u"id"].toInt(),
                          [](const json::Value &s) { return s.with(QStringLiteral("balance"), json::Value(2)); });
    // The patch is turned into text both to measure its size and to apply it after parsing, so it
    // cannot lean on values shared with next.
    const QByteArray patch = json::stringify(json::diff(doc.root(), next.root()));
    EXPECT_LT(patch.size(), 2048) << patch.toStdString();
    const auto got = json::applyDiff(doc.root(), json::parse(patch).value());
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == next.root());
}

// Several edits at once on a list of three levels of chunks (values changed, runs
// removed, values inserted, some at the ends): the difference, found between the shared
// chunks, turns the old list into the new one, and applying it keeps the untouched
// records' storage.
TEST(Diff, ScatteredEditsOfALongListRoundTrip)
{
    json::Array base;
    for (int k = 0; k < 20'000; ++k)
        base.push_back(json::Value::object({{QStringLiteral("id"), json::Value(k)}}));
    const json::Value from(base);
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        json::Array edited = from.toArray();
        // One to six edits per round, each removing at most 200 values. At least 20,000 - 5 * 200
        // = 19,000 values are left when the last edit starts, so n is not zero in the remainder
        // below.
        for (int e = 0, edits = 1 + int(rng() % 6); e < edits; ++e) {
            const std::size_t n = edited.size();
            const std::size_t at = rng() % n;
            switch (rng() % 4) {
            case 0:
                edited.set(at, json::Value::object({{QStringLiteral("id"), json::Value(-int(at))}}));
                break;
            case 1:
                // The run is cut at the end of the list: with 19,000 values, position 18,950 and a
                // draw of 120, only 50 are erased.
                edited.erase(at, std::min<std::size_t>(n - at, 1 + rng() % 200));
                break;
            case 2:
                // A bare number goes in among the records, so the difference has to cope with
                // neighbours of different types.
                edited.insert(at, json::Value(double(round)));
                break;
            case 3:
                edited.push_back(json::Value("end"));
                break;
            }
        }
        const json::Value to(edited);
        const json::Value patch = json::diff(from, to);
        const auto got = json::applyDiff(from, json::parse(json::stringify(patch)).value());
        ASSERT_TRUE(got) << "round " << round;
        ASSERT_TRUE(*got == to) << "round " << round << ": " << json::stringify(patch).toStdString();
        std::size_t kept = 0;
        for (const json::Array::Run &run : json::Array::sharedRuns(from.toArray(), got->toArray()))
            kept += run.count;
        // Each of up to six edits may cost 512 values of sharing, 3,072 in all. For a result of
        // 20,000 values at least 16,928 must still lie in runs shared with the old list; a patch
        // applied by rebuilding the list would give the right values and fail here.
        EXPECT_GE(kept + 6 * 512, got->size()) << "round " << round << ": untouched chunks were copied";
    }
}

struct Misfit {
    const char *name, *base, *patch;
};

class DiffMisfits : public ::testing::TestWithParam<Misfit> {};

TEST_P(DiffMisfits, AreRefused)
{
    QString error;
    // error starts empty, so the second check proves that applyDiff wrote a reason as well as
    // returning no value.
    EXPECT_FALSE(json::applyDiff(J(GetParam().base), J(GetParam().patch), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The patches are valid JSON that cannot apply to their base. Position 2 is one past the end of
// [1,2], and a splice at 1 that removes 5 runs beyond it. In the out-of-order case both positions
// exist in [1,2,3]; only their order, 2 before 0, is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffMisfits,
    ::testing::Values(
        Misfit{"removed_member_missing", R"({"a":1})", R"({"x":["b"]})"},
        Misfit{"patched_member_missing", R"({"a":1})", R"({"m":{"b":{"m":{"c":{"=":1}}}}})"},
        Misfit{"element_past_the_end", "[1,2]", R"({"a":[[2,{"=":3}]]})"},
        Misfit{"splice_past_the_end", "[1,2]", R"({"a":[[1,5,[]]]})"},
        Misfit{"operations_out_of_order", "[1,2,3]", R"({"a":[[2,{"=":0}],[0,{"=":0}]]})"},
        Misfit{"array_patch_on_object", R"({"a":1})", R"({"a":[[0,{"=":0}]]})"},
        Misfit{"object_patch_on_array", "[1]", R"({"m":{"a":{"=":1}}})"},
        Misfit{"negative_position", "[1]", R"({"a":[[-1,{"=":0}]]})"},
        Misfit{"unknown_form", "[1]", R"({"q":1})"},
        Misfit{"not_an_object", "[1]", "[1]"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
