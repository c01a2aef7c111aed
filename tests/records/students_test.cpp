// Students page logic: counts, tags, filter, sort, card texts and the document builders.

#include "records/students/students.h"
#include "service/document/keptresults.h"
#include "tests/records/testdoc.h"

using namespace students;

namespace {

// Checks the students page from stored JSON to finished texts, mostly on this one small studio.
// The text becomes a document, derivePage or a StudentsIndex turns that into ordered cards, and
// names() flattens a page into one comparable line. Later tests edit documents through builders
// that return a new document, then compare an index made from an earlier one with a fresh one. The
// records are picked for their gaps: no name, no balance, no tags, and lessons whose student is 0
// or unknown, so changing one shifts expectations in several tests.
const char *kStudio = R"({"students":[
    {"id":1,"name":"Яна","tags":["ЕГЭ","b"],"note":"Звонить после 18","balance":5},
    {"id":2,"name":"анна","tags":["A"],"note":"","balance":15,"link":"https://zoom.us/j/77"},
    {"id":3,"tags":["ЕГЭ"],"note":"без имени в базе","balance":-1},
    {"id":4,"name":"Борис","tags":[],"note":"","balance":1.5},
    {"id":5,"name":"ёж","tags":["10 класс"],"note":"","balance":5},
    {"id":6,"name":"Егор","tags":["a"],"note":"","unknown":true}],
  "lessons":[
    {"id":10,"student_id":4,"status":"cancelled"},
    {"id":11,"student_id":4,"status":"done"},
    {"id":12,"student_id":0,"group_id":30,"status":"scheduled"},
    {"id":13,"student_id":2,"status":"scheduled"},
    {"id":14,"student_id":99,"status":"done"}],
  "groups":[{"id":30,"name":"Группа","student_ids":[4,2],"balance":3}],
  "next_id":31})";

QString names(const PageView &v)
{
    QStringList out;
    for (int i = 0; i < v.count(); ++i)
        out << (v.card(i).name.isEmpty() ? QStringLiteral("?") : v.card(i).name);
    return out.join(u',');
}

TEST(Students, LessonCountsAndTagOrder)
{
    const auto doc = docOf(kStudio);
    const auto counts = lessonCounts(doc);
    // Lessons 10 and 11 both count, although 10 is cancelled: status plays no part.
    EXPECT_EQ(counts.value(4), 2);
    EXPECT_EQ(counts.value(2), 1);
    EXPECT_EQ(counts.value(99), 1);
    // Lesson 12 belongs to group 30 and has student id 0. It is counted neither under 0 nor for
    // the group's members, or student 4 would have 3.
    EXPECT_FALSE(counts.contains(0));
    // Code-unit order: digits, Latin capitals, Latin small, Cyrillic.
    EXPECT_EQ(tagList(doc).join(u'|'), "10 класс|A|a|b|ЕГЭ");
}

struct ViewCase {
    const char *name;
    const char *search;
    SortKey sort;
    const char *tag;   // nullptr: no filter
    const char *expected;
};
// GoogleTest finds this by argument type; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }

class View : public ::testing::TestWithParam<ViewCase> {};

TEST_P(View, FiltersThenSorts)
{
    const auto &c = GetParam();
    // A null tag must become nullopt, since an empty string would be a filter for an empty tag
    // rather than no filter.
    PageState state{QString::fromUtf8(c.search), c.sort,
                    c.tag ? std::optional(QString::fromUtf8(c.tag)) : std::nullopt};
    const PageView view = derivePage(docOf(kStudio), state);
    EXPECT_EQ(names(view).toStdString(), c.expected);
    // The total counts the whole studio, so it stays 6 even where the filter leaves no cards.
    EXPECT_EQ(view.total, 6);
}

// Expected lists are traced from kStudio. By lessons, Борис has 2 and анна 1, and the four with
// none keep stored order. The query "5" finds balances 15, 1.5, 5 and 5. A fraction is searched
// with a point although the card shows a comma. "яна звонить" matches across the end of the name
// and the start of the note.
INSTANTIATE_TEST_SUITE_P(
    Page, View,
    ::testing::Values(
        // Russian order, a missing name first, ё after е.
        ViewCase{"by_name", "", SortKey::Name, nullptr, "?,анна,Борис,Егор,ёж,Яна"},
        // Descending; equal balances (5, 5) keep the stored order; missing balance is 0.
        ViewCase{"by_balance", "", SortKey::Balance, nullptr, "анна,Яна,ёж,Борис,Егор,?"},
        ViewCase{"by_lessons", "", SortKey::Lessons, nullptr, "Борис,анна,Яна,?,ёж,Егор"},
        ViewCase{"digit_finds_balances_and_text", "5", SortKey::Name, nullptr, "анна,Борис,ёж,Яна"},
        ViewCase{"query_trimmed_and_lower_cased", "  ЗВОНИТЬ ", SortKey::Name, nullptr, "Яна"},
        ViewCase{"spans_fields", "яна звонить", SortKey::Name, nullptr, "Яна"},
        ViewCase{"link_searched", "zoom", SortKey::Name, nullptr, "анна"},
        ViewCase{"tags_searched", "егэ", SortKey::Name, nullptr, "?,Яна"},
        ViewCase{"negative_balance", "-1", SortKey::Name, nullptr, "?"},
        ViewCase{"fraction_with_point", "1.5", SortKey::Name, nullptr, "Борис"},
        ViewCase{"tag_filter_exact_case", "", SortKey::Name, "a", "Егор"},
        ViewCase{"tag_and_query", "яна", SortKey::Balance, "ЕГЭ", "Яна"},
        ViewCase{"tag_nobody_has", "", SortKey::Name, "нет", ""},
        ViewCase{"no_match", "xyz", SortKey::Name, nullptr, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Students, CardTexts)
{
    // The default state sorts by name, which puts the nameless student at 0 and Борис at 2. The
    // ASSERT stops the test if that order changes, before the wrong card is examined.
    const PageView view = derivePage(docOf(kStudio), {});
    const Card &boris = view.card(2);
    ASSERT_EQ(boris.name, "Борис");
    EXPECT_EQ(boris.avatar, "Б");
    EXPECT_EQ(boris.lessons, "📚 2 ур.");
    EXPECT_EQ(boris.balance, "1,5");
    EXPECT_EQ(balanceStateName(boris.state), "low");
    EXPECT_EQ(view.card(0).avatar, "?");
    EXPECT_EQ(view.card(0).lessons, "");
    EXPECT_EQ(balanceStateName(view.card(0).state), "debt");

    EXPECT_EQ(avatarLetter("ёж"), "Ё");
    // This letter lies outside the basic plane and takes two UTF-16 units, so cutting after the
    // first QChar would leave half a character.
    EXPECT_EQ(avatarLetter(QString::fromUtf8("𝒜bc")), QString::fromUtf8("𝒜"));
    EXPECT_EQ(noteExcerpt(QString(40, u'ж')), QString(40, u'ж'));
    // Forty characters pass whole; the forty-first is replaced by the ellipsis, so the result is
    // 41 long.
    EXPECT_EQ(noteExcerpt(QString(41, u'ж')), QString(40, u'ж') + u'…');
    EXPECT_EQ(balanceText(1234567.5), QString::fromUtf8("1\u00A0234\u00A0567,5"));
    EXPECT_EQ(balanceText(-1), "-1");
    EXPECT_EQ(balanceText(0), "0");
    // The sum is 0.30000000000000004 as a double, so the text has to be rounded.
    EXPECT_EQ(balanceText(0.1 + 0.2), "0,3");
    EXPECT_EQ(editorTitle(jsonOf(R"({"id":1,"name":""})")), "Новый ученик");
    EXPECT_EQ(editorTitle(jsonOf(R"({"id":1})")), "Новый ученик");
    // A name of one space is not empty, so the title is not the one for a new student.
    EXPECT_EQ(editorTitle(jsonOf(R"({"id":1,"name":" "})")), "Ученик");
}

TEST(Students, BalanceState)
{
    // The rows pin the edges: below zero is debt whatever the lessons, and from zero up to and
    // including 2 is low, but only with at least one lesson. So 2 with 1 lesson is low, 2.5 with 1
    // is not, and 1 with 0 lessons has no state.
    struct Row {
        double balance;
        int lessons;
        BalanceState expected;
    } rows[] = {
        {-1, 0, BalanceState::Debt}, {-0.5, 3, BalanceState::Debt}, {0, 0, BalanceState::None},
        {0, 1, BalanceState::Low},   {1, 0, BalanceState::None},    {2, 1, BalanceState::Low},
        {2.5, 1, BalanceState::None}, {1.9, 4, BalanceState::Low},
    };
    for (const Row &r : rows)
        EXPECT_EQ(balanceState(r.balance, r.lessons), r.expected) << r.balance << " " << r.lessons;
}

namespace {
void expectSameIndex(const StudentsIndex &a, const StudentsIndex &b)
{
    EXPECT_EQ(a.lessonCounts(), b.lessonCounts());
    // An ASSERT, because the loops below index both sides up to b.size(). It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < b.size(); ++i)
        EXPECT_TRUE(a.card(i) == b.card(i)) << i << " " << a.card(i).name.toStdString();
    EXPECT_EQ(a.tags(), b.tags());
    for (const SortKey key : {SortKey::Name, SortKey::Balance, SortKey::Lessons})
        EXPECT_EQ(a.order(key), b.order(key));
    for (int i = 0; i < b.size(); ++i)
        EXPECT_EQ(a.matches(i, QStringLiteral("n1"), std::nullopt), b.matches(i, QStringLiteral("n1"), std::nullopt));
}
} // namespace

TEST(Students, IndexFollowsTheListsItWasBuiltFrom)
{
    {
        // The kept index answers the same document again, and is let go at sign-out.
        const auto doc = docOf(kStudio);
        auto first = StudentsIndex::of(doc);
        EXPECT_EQ(StudentsIndex::of(doc), first);
        // The weak pointer watches the index without owning it. Once the test's own pointer is
        // reset, only the keeper can hold it alive, and the document is still in scope when
        // forgetAll lets it go.
        const std::weak_ptr<const StudentsIndex> held = first;
        first.reset();
        EXPECT_TRUE(held.lock());   // kept for the next page
        kept::forgetAll();
        EXPECT_FALSE(held.lock());
    }
    const auto doc = docOf(kStudio);
    const StudentsIndex index(doc);
    EXPECT_TRUE(index.isCurrentFor(doc));
    // Changing another member leaves the student and lesson lists as they were, so the index still
    // fits.
    EXPECT_TRUE(index.isCurrentFor(doc.setMember("next_id", 40)));
    EXPECT_FALSE(index.isCurrentFor(createStudent(doc).document));
    EXPECT_FALSE(index.isCurrentFor(deleteStudent(doc, 4)));
}

// An index made from an earlier one counts what a fresh one counts, whether the change
// left the lessons alone (counts lent) or changed them (counted again).
TEST(Students, IndexFromAnEarlierOneCountsAsAFreshOne)
{
    const auto doc = docOf(kStudio);
    const StudentsIndex first(doc);
    const AccountDocument renamed = doc.setRecordFields(RecordList::Students, 4, {{"name", json::Value("Боря")}});
    const AccountDocument moreLessons = deleteStudent(renamed, 2);
    const AccountDocument heldAgain = renamed.setRecordFields(RecordList::Lessons, 10, {{"status", json::Value("done")},
                                                                                      {"student_id", json::Value(1)}});
    for (const AccountDocument *next : {&renamed, &moreLessons, &heldAgain}) {
        const StudentsIndex lent(*next, &first), fresh(*next);
        EXPECT_EQ(lent.lessonCounts(), fresh.lessonCounts());
        expectSameIndex(lent, fresh);
    }
    // Lesson 10 moved from student 4 to student 1, who had none; lent counts would still say 0
    // here.
    EXPECT_EQ(StudentsIndex(heldAgain, &first).lessonCounts().value(1), 1);
}

// A studio longer than a chunk: the records an edit, a deletion or an addition leaves
// shared are taken over, the others read again, and the whole must equal a fresh index.
TEST(Students, IndexFromAnEarlierOneOverManyChunks)
{
    QString students, lessons;
    // Names count down while ids count up, so name order differs from stored order. Balances run
    // from -1 to 3, giving many ties, and i % 40 gives students 1 to 39 five lessons apiece and
    // the rest none.
    for (int i = 1; i <= 200; ++i) {
        students += QStringLiteral(R"(%1{"id":%2,"name":"Ученик %3","balance":%4,"tags":["т%5"],"note":"n%2"})")
                        .arg(i > 1 ? "," : "").arg(i).arg(200 - i).arg(i % 5 - 1).arg(i % 3);
        lessons += QStringLiteral(R"(%1{"id":%2,"student_id":%3})").arg(i > 1 ? "," : "").arg(1000 + i).arg(i % 40);
    }
    const auto doc = docOf(qPrintable(QStringLiteral(R"({"next_id":2000,"students":[%1],"lessons":[%2]})")
                                          .arg(students, lessons)));
    const StudentsIndex first(doc);
    // Student 130 sits far from both ends. The new name, balance and tag each move to an end of
    // their order, so an order or tag list taken over unchanged would show.
    const AccountDocument renamed = doc.setRecordFields(RecordList::Students, 130,
                                                        {{"name", json::Value("Аааа")}, {"balance", json::Value(-7)},
                                                         {"tags", json::Value::array({json::Value("новый")})}});
    // Deleting near the front shifts the later students down one place, so reused records no
    // longer sit at their old positions.
    const AccountDocument removed = deleteStudent(renamed, 3);
    const AccountDocument added = createStudent(removed).document;
    for (const AccountDocument *next : {&renamed, &removed, &added}) {
        const StudentsIndex lent(*next, &first), fresh(*next);
        expectSameIndex(lent, fresh);
        // An index that was itself built from another must be able to serve as the earlier one.
        const StudentsIndex chained(*next, &lent);
        expectSameIndex(chained, fresh);
    }
    EXPECT_EQ(StudentsIndex(renamed, &first).tags().first(), "новый");
}

TEST(Builders, CreateAppendsBlankAndAdvancesCounter)
{
    // With no next_id in the document, numbering starts at 1 and the counter is added as the last
    // member.
    const Created c = createStudent(docOf(R"({"students":[],"lessons":[]})"));
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(jsonText(c.document),
              R"({"students":[{"id":1,"name":"","tags":[],"note":"","balance":0}],"lessons":[],"next_id":2})");
    const Created d = createStudent(c.document);
    EXPECT_EQ(d.id, 2);
    EXPECT_EQ(d.document.nextId(), 3);
}

TEST(Builders, DeleteRemovesOwnLessonsOnly)
{
    const auto next = deleteStudent(docOf(kStudio), 4);
    EXPECT_EQ(next.record(RecordList::Students, 4), nullptr);
    EXPECT_EQ(next.list(RecordList::Students).size(), 5u);
    QStringList lessonIds;
    for (const auto &l : next.list(RecordList::Lessons))
        lessonIds << QString::number(record::id(l));
    EXPECT_EQ(lessonIds.join(u','), "12,13,14");
    // The group still lists student 4 after the deletion; only the student and lessons 10 and 11
    // go. Lesson 14, whose student 99 does not exist, stays too.
    EXPECT_EQ(jsonText(next.list(RecordList::Groups)[0]),
              R"({"id":30,"name":"Группа","student_ids":[4,2],"balance":3})");
    EXPECT_EQ(next.nextId(), 31);
}

TEST(Builders, AddAndRemoveTag)
{
    // Every call starts from the same s, so results do not build up. Tags are trimmed, an exact
    // repeat or a blank adds nothing, and a different case makes a separate tag.
    const json::Value s = jsonOf(R"({"id":1,"tags":["ЕГЭ"]})");
    EXPECT_EQ(jsonText(addTag(s, "  ОГЭ ")), R"({"id":1,"tags":["ЕГЭ","ОГЭ"]})");
    EXPECT_EQ(jsonText(addTag(s, "ЕГЭ")), R"({"id":1,"tags":["ЕГЭ"]})");
    EXPECT_EQ(jsonText(addTag(s, "егэ")), R"({"id":1,"tags":["ЕГЭ","егэ"]})");
    EXPECT_EQ(jsonText(addTag(s, "   ")), R"({"id":1,"tags":["ЕГЭ"]})");
    EXPECT_EQ(jsonText(addTag(jsonOf(R"({"id":1})"), "a")), R"({"id":1,"tags":["a"]})");
    EXPECT_EQ(jsonText(removeTag(s, "ЕГЭ")), R"({"id":1,"tags":[]})");
}

TEST(Contacts, WhatTheEditorTakesAsAnAddress)
{
    struct Case {
        const char *text;
        bool ok;
    };
    // Blank text passes, so the address is optional. Otherwise it must be one bare address after
    // trimming, with a dotted domain that has no empty part.
    const Case cases[] = {
        {"", true}, {"  ", true}, {"anya@example.ru", true}, {" anya@example.ru ", true},
        {"a.b+c@mail.example.ru", true}, {"anya", false}, {"@example.ru", false}, {"anya@", false},
        {"anya@example", false}, {"anya@example.", false}, {"an ya@example.ru", false},
        {"a@b@example.ru", false}, {"anya@exa..mple.ru", false}, {"<anya@example.ru>", false},
        {"anya@example.ru,boris@example.ru", false}, {"anya@example.ru\nBcc: x@y.ru", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plausibleEmail(QString::fromUtf8(c.text)), c.ok) << c.text;
}

} // namespace
