// The page kit: the rows models' diff (with repeated ids; eager and lazy), the role table, the record
// editor on a list other than students, and the page model's guards for late answers.

#include "shell/kit/dateinput.h"
#include "shell/kit/numbers.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/recordeditor.h"
#include "shell/kit/rowsmodel.h"
#include "shell/kit/screenreader.h"
#include "shell/kit/utf8.h"
#include "tests/support/modelrecorder.h"
#include "tests/support/pagefixture.h"

#include <QAbstractItemModelTester>

#include <algorithm>

namespace {

// ---- rows ---------------------------------------------------------------------------

struct DiffCase {
    const char *name;
    std::vector<qint64> before, after;
    std::vector<qint64> changedIds;   // rows of `after` whose value differs from before
    // Expected signals in the order sent, with row numbers as they stand at that moment. The
    // underscore avoids Qt's signals macro.
    QStringList signals_;
};

// Builds rows whose value follows from the id: 2 gives 20, or 200 when listed as changed. The
// choice goes by id, so repeated rows with a changed id change together.
std::vector<RowsModel::Row> rows(const std::vector<qint64> &ids, const std::vector<qint64> &changed = {})
{
    std::vector<RowsModel::Row> out;
    for (qint64 id : ids) {
        const bool c = std::find(changed.begin(), changed.end(), id) != changed.end();
        out.push_back({id, {id * (c ? 100 : 10)}});
    }
    return out;
}

class RowsDiff : public ::testing::TestWithParam<DiffCase> {};

// Takes one model from before to after and compares the recorded signals with the expected ones,
// then reads the rows back, since right signals could still go with wrong data.
TEST_P(RowsDiff, TellsViewsTheSmallestChange)
{
    const DiffCase &c = GetParam();
    RowsModel model({"value"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows(c.before));
    // Attached after the first setRows, so the log holds the second change alone.
    Recorder rec(&model);
    model.setRows(rows(c.after, c.changedIds));
    EXPECT_EQ(rec.log, c.signals_);
    // Stops here on a wrong count, because the loop indexes c.after by the model's rows.
    ASSERT_EQ(model.rowCount(), int(c.after.size()));
    for (int i = 0; i < model.rowCount(); ++i) {
        const qint64 id = c.after[std::size_t(i)];
        EXPECT_EQ(model.idAt(i), id);
        EXPECT_EQ(model.get(i, "value").toLongLong(), rows({id}, c.changedIds)[0].values[0].toLongLong());
    }
}

// Rows are removed from the bottom up, then changes are told, then insertions from the top down,
// so numbers refer to the list as it is at that step. In came_and_went_inside id 4 leaves row 3,
// which puts id 5 there for "change 3-3"; 9 then goes in at 2 and 8 at 5. Neighbouring rows share
// one signal, and staying ids in a new order give a reset.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowsDiff,
    ::testing::Values(
        DiffCase{"same", {1, 2, 3}, {1, 2, 3}, {}, {}},
        DiffCase{"narrowed", {1, 2, 3, 4, 5}, {1, 4}, {}, {"remove 4-4", "remove 1-2"}},
        DiffCase{"widened", {2, 4}, {1, 2, 3, 4, 5}, {}, {"insert 0-0", "insert 2-2", "insert 4-4"}},
        DiffCase{"mixed", {1, 2, 3}, {2, 7, 8, 3, 9}, {}, {"remove 0-0", "insert 1-2", "insert 4-4"}},
        DiffCase{"one_changed", {1, 2, 3}, {1, 2, 3}, {2}, {"change 1-1"}},
        DiffCase{"changed_runs", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 4}, {"change 0-1", "change 3-3"}},
        DiffCase{"changed_and_removed", {1, 2, 3}, {2, 3, 4}, {3}, {"remove 0-0", "change 1-1", "insert 2-2"}},
        DiffCase{"emptied", {1, 2}, {}, {}, {"remove 0-1"}},
        DiffCase{"from_empty", {}, {5, 6}, {}, {"insert 0-1"}},
        DiffCase{"reordered", {1, 2, 3}, {3, 2, 1}, {}, {"reset"}},
        // Rows coming and going between staying ones, and a row moved a short way.
        DiffCase{"came_and_went_inside", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 9, 3, 5, 8, 6, 7}, {5},
                 {"remove 3-3", "change 3-3", "insert 2-2", "insert 5-5"}},
        DiffCase{"moved_a_little", {1, 2, 3, 4, 5}, {1, 3, 4, 2, 5}, {}, {"reset"}},
        // Repeated ids (a damaged document) pair up by occurrence: no ghost rows.
        DiffCase{"repeat_left", {1, 1, 2}, {1, 2}, {}, {"remove 1-1"}},
        DiffCase{"repeat_came", {1, 2}, {1, 1, 2}, {}, {"insert 1-1"}},
        DiffCase{"repeat_both", {1, 2, 1, 2}, {1, 2}, {}, {"remove 2-3"}},
        DiffCase{"repeat_changed", {7, 7}, {7, 7}, {7}, {"change 0-1"}},
        DiffCase{"repeat_reordered", {1, 2, 1}, {1, 1, 2}, {}, {"reset"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same changes through the lazy model: a source of (id, value) rows whose values
// count how often they were made.
struct Listed {
    std::vector<qint64> ids;
    std::vector<qint64> values;
    std::shared_ptr<int> made = std::make_shared<int>(0);
    std::size_t size() const { return ids.size(); }
    qint64 id(int row) const { return ids[std::size_t(row)]; }
    std::pair<qint64, qint64> row(int row) const
    {
        ++*made;
        return {ids[std::size_t(row)], values[std::size_t(row)]};
    }
    // Compares a row here with row "before" of the earlier list, by value alone; the two indexes
    // differ once rows above have come or gone. No pair has to be made for it.
    bool sameAs(int row, const Listed &previous, int before) const
    {
        return values[std::size_t(row)] == previous.values[std::size_t(before)];
    }
};
using Pair = std::pair<qint64, qint64>;
const RoleTable<Pair> kPairRoles{[](const Pair &p) { return p.first; }, {
    {"value", [](const Pair &p) { return p.second; }},
}};

// Takes its values from rows(), so the lazy and the eager model are held to the same figures.
std::shared_ptr<const RowSource> listed(const std::vector<qint64> &ids, const std::vector<qint64> &changed = {})
{
    Listed l;
    l.ids = ids;
    for (const RowsModel::Row &r : rows(ids, changed))
        l.values.push_back(r.values[0].toLongLong());
    return std::make_shared<TableSource<Pair, Listed>>(kPairRoles, std::move(l));
}

// Runs the RowsDiff cases again with setSource in place of setRows: both models must send the same
// signals and end with the same rows.
TEST_P(RowsDiff, LazyModelTellsTheSameChange)
{
    const DiffCase &c = GetParam();
    LazyRowsModel model({"value"});
    // The tester reads rows around every step: each step must read consistently.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(listed(c.before));
    Recorder rec(&model);
    model.setSource(listed(c.after, c.changedIds));
    EXPECT_EQ(rec.log, c.signals_);
    ASSERT_EQ(model.rowCount(), int(c.after.size()));
    for (int i = 0; i < model.rowCount(); ++i) {
        const qint64 id = c.after[std::size_t(i)];
        EXPECT_EQ(model.idAt(i), id);
        EXPECT_EQ(model.get(i, "value").toLongLong(), rows({id}, c.changedIds)[0].values[0].toLongLong());
    }
}

TEST(LazyRows, MakesOnlyTheRowsAskedFor)
{
    std::vector<qint64> ids(100000);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = qint64(i) + 1;
    LazyRowsModel model({"value"});
    // Attached before the first source, unlike in the diff tests, so the opening insert stays in
    // the log.
    Recorder rec(&model);
    model.setSource(listed(ids));
    EXPECT_EQ(rec.log, QStringList{"insert 0-99999"});
    EXPECT_EQ(model.count(), 100000);
    EXPECT_EQ(model.rowsMade(), 0);
    EXPECT_EQ(model.get(99999, "value").toLongLong(), 1000000);
    // Asking again for the same row must reuse the one already made, which leaves the count at 1.
    EXPECT_EQ(model.get(99999, "value").toLongLong(), 1000000);
    EXPECT_EQ(model.rowsMade(), 1);

    // One row changed and one removed: two signals, and no row made to find them.
    std::vector<qint64> fewer(ids.begin() + 1, ids.end());
    // Id 50000 stood at row 49999; with id 1 gone it is at 49998, and its value becomes 50000 *
    // 100 = 5000000.
    model.setSource(listed(fewer, {50000}));
    EXPECT_EQ(rec.log, (QStringList{"insert 0-99999", "remove 0-0", "change 49998-49998"}));
    EXPECT_EQ(model.rowsMade(), 1);
    EXPECT_EQ(model.get(49998, "value").toLongLong(), 5000000);
}

TEST(RoleTable, ReadsEachRoleOfEachRow)
{
    struct Item {
        qint64 id;
        QString name;
    };
    const RoleTable<Item> table{&Item::id, {
        {"name", [](const Item &i) { return i.name; }},
        {"initial", [](const Item &i) { return i.name.left(1); }},
    }};
    RowsModel model(table.names());
    const std::vector<Item> items = {{4, "Зал"}, {9, "Класс"}};
    model.setRows(table.rows(items));
    // Roles are numbered from Qt::UserRole in table order, so the second one is at UserRole + 1.
    // Reordering the table would move these numbers.
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), "initial");
    EXPECT_EQ(model.idAt(1), 9);
    EXPECT_EQ(model.get(1, "initial").toString(), "К");
    // An unknown role or a row past the end gives an invalid QVariant.
    EXPECT_FALSE(model.get(1, "missing").isValid());
    EXPECT_FALSE(model.get(2, "name").isValid());
}

// ---- numbers on screen ---------------------------------------------------------------

struct NumberCase {
    double value;
    const char *shown;
    // The form for an input field: a decimal point and no grouping, where the shown form has a
    // comma and no-break spaces between groups.
    const char *field;
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, RoundToTwoDecimalsAndDropTrailingZeros)
{
    EXPECT_EQ(shownNumber(GetParam().value), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(fieldNumber(GetParam().value), QString::fromUtf8(GetParam().field));
}

// Binary rounding matters in several cases: 2.3 - 1 falls just short of 1.3, and 1.005 is stored a
// little below itself, so 1e-9 lifts it over the half to 1.01. -0.001 rounds to zero and must lose
// its minus. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself
// already ends in 992.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbers,
    ::testing::Values(NumberCase{2.3 - 1, "1,3", "1.3"},
                      NumberCase{0.1 + 0.2, "0,3", "0.3"},
                      NumberCase{0, "0", "0"},
                      NumberCase{-0.001, "0", "0"},
                      NumberCase{-2, "-2", "-2"},
                      NumberCase{1.005 + 1e-9, "1,01", "1.01"},
                      NumberCase{1.50, "1,5", "1.5"},
                      NumberCase{2.999, "3", "3"},
                      NumberCase{1234567.456, "1\u00A0234\u00A0567,46", "1234567.46"},
                      // Far out of range: still a number, never "inf".
                      NumberCase{1e308, "1e+308", "1e+308"},
                      NumberCase{-1.5e300, "-1,5e+300", "-1.5e+300"},
                      NumberCase{1e20, "100\u00A0000\u00A0000\u00A0000\u00A0000\u00A0000\u00A0000", "100000000000000000000"},
                      NumberCase{9007199254740993.0, "9\u00A0007\u00A0199\u00A0254\u00A0740\u00A0992", "9007199254740992"}));

// ---- numbers as typed ----------------------------------------------------------------

struct TypedCase {
    const char *text;
    std::optional<double> value;
};

class TypedNumbers : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumbers, ReadTheWayARussianUserTypes)
{
    const std::optional<double> got = readNumber(QString::fromUtf8(GetParam().text));
    // Both must agree on whether there is a number before either is dereferenced below.
    ASSERT_EQ(got.has_value(), GetParam().value.has_value()) << GetParam().text;
    if (!got)
        return;
    EXPECT_EQ(*got, *GetParam().value) << GetParam().text;
    // What a field shows reads back as the same number.
    EXPECT_EQ(readNumber(fieldNumber(*got)), got) << GetParam().text;
}

// A comma or a point may be the decimal mark, but just once; a comma may stand first or last,
// though not alone. Spaces and no-break spaces between digits are dropped, and U+2212 works as a
// minus (the escape takes four hex digits, so the 3 after it is the number). 1e400 is refused
// because it overflows a double; inf, nan and 0x10 are refused too, although C number parsers
// accept them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedNumbers,
    ::testing::Values(TypedCase{"1,5", 1.5}, TypedCase{"1.5", 1.5}, TypedCase{" 8 ", 8.0},
                      TypedCase{"-5", -5.0}, TypedCase{"+5", 5.0}, TypedCase{"\u22123", -3.0},
                      TypedCase{",5", 0.5}, TypedCase{"5,", 5.0}, TypedCase{"-0", 0.0},
                      TypedCase{"1 500", 1500.0}, TypedCase{"1\u00A0234,5", 1234.5},
                      TypedCase{"1e3", 1000.0}, TypedCase{"1e308", 1e308},
                      TypedCase{"", std::nullopt}, TypedCase{"-", std::nullopt},
                      TypedCase{",", std::nullopt}, TypedCase{"1,5,0", std::nullopt},
                      TypedCase{"1.5.0", std::nullopt}, TypedCase{"abc", std::nullopt},
                      TypedCase{"5 руб", std::nullopt}, TypedCase{"1e", std::nullopt},
                      TypedCase{"1e400", std::nullopt}, TypedCase{"inf", std::nullopt},
                      TypedCase{"nan", std::nullopt}, TypedCase{"0x10", std::nullopt},
                      TypedCase{"--5", std::nullopt}));

// ---- text for files ------------------------------------------------------------------

TEST(Utf8ForFile, LoneSurrogatesBecomeTheReplacementCharacter)
{
    // Together these halves are U+1F600, four bytes in UTF-8. Alone, neither has a valid UTF-8
    // form, so it becomes U+FFFD, the bytes EF BF BD.
    const QChar high(0xD83D), low(0xDE00);
    // The expected literal with a "b" after the replacement bytes is split in two, because a hex
    // escape takes as many hex digits as follow and would swallow the b.
    const struct {
        QString text;
        QByteArray utf8;
    } cases[] = {
        {QStringLiteral("Анна"), QByteArray("Анна")},
        {QString(high) + low, QByteArray("\xF0\x9F\x98\x80")},   // a pair is one emoji
        {QStringLiteral("a") + high + QStringLiteral("b"), QByteArray("a\xEF\xBF\xBD" "b")},
        {QString(low) + high, QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD")},   // reversed: two lone halves
        {QString(high), QByteArray("\xEF\xBF\xBD")},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8ForFile(c.text), c.utf8) << c.text.toStdString();
}

// ---- dates as typed ------------------------------------------------------------------

struct DateCase {
    const char *text;
    TypedDate::Kind kind;
    const char *iso;
};

class TypedDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(TypedDates, ReadBothFormsAndTellWhatIsWrong)
{
    const TypedDate got = readDate(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(got.kind, GetParam().kind) << GetParam().text;
    EXPECT_EQ(got.iso, QString::fromUtf8(GetParam().iso)) << GetParam().text;
    // A message is due exactly when something was typed and could not be used: an empty field is
    // no error.
    EXPECT_EQ(got.message().isEmpty(), got.kind == TypedDate::Kind::Empty || got.ok()) << GetParam().text;
}

using K = TypedDate::Kind;
// Impossible means the shape was read but there is no such day: 29.02 exists in 2028, a leap year,
// but not in 2027. Unreadable means the shape itself failed, as with mixed separators, a
// three-digit year or a time after the date. The two-digit year 27 becomes 2027, and day and month
// may lack their leading zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedDates,
    ::testing::Values(DateCase{"31.01.2027", K::Date, "2027-01-31"},
                      DateCase{"2027-01-31", K::Date, "2027-01-31"},
                      DateCase{" 1.2.2027 ", K::Date, "2027-02-01"},
                      DateCase{"31.01.27", K::Date, "2027-01-31"},
                      DateCase{"31/01/2027", K::Date, "2027-01-31"},
                      DateCase{"2027-1-5", K::Date, "2027-01-05"},
                      DateCase{"29.02.2028", K::Date, "2028-02-29"},
                      DateCase{"", K::Empty, ""}, DateCase{"   ", K::Empty, ""},
                      DateCase{"2027-02-30", K::Impossible, ""},
                      DateCase{"29.02.2027", K::Impossible, ""},
                      DateCase{"31.13.2027", K::Impossible, ""},
                      DateCase{"00.01.2027", K::Impossible, ""},
                      DateCase{"0000-01-01", K::Impossible, ""},
                      DateCase{"завтра", K::Unreadable, ""}, DateCase{"2027", K::Unreadable, ""},
                      DateCase{"31.01", K::Unreadable, ""}, DateCase{"31.01-2027", K::Unreadable, ""},
                      DateCase{"31.01.202", K::Unreadable, ""}, DateCase{"2027-01-31T10:00", K::Unreadable, ""},
                      DateCase{"31..2027", K::Unreadable, ""}, DateCase{"1.1.1.2027", K::Unreadable, ""}));

TEST(TypedDates, ACalendarChoiceIsWrittenTheRussianWayAndReadsBack)
{
    EXPECT_EQ(typedDate(QDate(2027, 1, 5)), QStringLiteral("05.01.2027"));
    EXPECT_EQ(readDate(typedDate(QDate(2027, 1, 5))).iso, QStringLiteral("2027-01-05"));
    // An invalid QDate gives empty text, which readDate in turn reports as Empty.
    EXPECT_EQ(typedDate(QDate()), QString());
}

// ---- page model and record editor -----------------------------------------------------

class RoomsPage : public PageModel {
public:
    RoomsPage() : editor(new RecordEditor(this, RecordList::Rooms)) {}
    RecordEditor *editor;
    int derived = 0;

protected:
    void onDocumentChanged() override { ++derived; }
};

const char *kRooms = R"({"version":3,"next_id":9,"rooms":[{"id":4,"name":"Зал","floor":1},{"id":5,"name":"Класс"}]})";

class Kit : public PageFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it makes the session that signedIn starts and the app that setApp
        // is given. As the document is loaded before setApp, attaching runs the hook once.
        PageFixture::SetUp();
        signedIn(kRooms);
        page = std::make_unique<RoomsPage>();
        page->setApp(app.get());
    }
    // Looks the room up in the session's current document; null means it is not there. Tests call
    // it again after each step rather than keep the pointer.
    const json::Value *room(qint64 id) const { return session->document().record(RecordList::Rooms, id); }
    // A member of the derived class, so it is destroyed before the base's session and app, which
    // it works on.
    std::unique_ptr<RoomsPage> page;
};

TEST_F(Kit, TheHookRunsOnAttachAndOnEveryDocument)
{
    EXPECT_EQ(page->derived, 1);
    arrivesFromElsewhere(R"({"version":4,"rooms":[]})", 4);
    EXPECT_EQ(page->derived, 2);
}

// Edits are held in the editor and merged at save into the document of that moment, so a change
// from another device in between survives.
TEST_F(Kit, TheEditorWritesOnlyWhatTheUserChanged)
{
    RecordEditor *e = page->editor;
    EXPECT_FALSE(e->openRecord(77));
    ASSERT_TRUE(e->openRecord(4));
    e->setField("name", QStringLiteral("Большой зал"));
    e->setField("seats", 12);
    e->setField("floor", QVariant());   // removed
    EXPECT_EQ(e->fields().value("seats").toDouble(), 12);
    EXPECT_EQ(json::stringify(*room(4)), R"({"id":4,"name":"Зал","floor":1})") << "nothing before save";

    // Meanwhile another device added a member to the room.
    arrivesFromElsewhere(R"({"version":4,"next_id":9,"rooms":[{"id":4,"name":"Зал","floor":1,"color":"red"}]})", 4);
    ASSERT_TRUE(e->isOpen());
    // The editor closes at once: no answer to the save has been given when the next line checks
    // it.
    e->save();
    EXPECT_FALSE(e->isOpen());
    // The name is replaced, floor is gone, color from the reload is kept, and seats, being new,
    // goes last.
    EXPECT_EQ(json::stringify(*room(4)), R"({"id":4,"name":"Большой зал","color":"red","seats":12})");
    EXPECT_EQ(saves(), 1);
}

// Room 5 is missing from the reloaded list, so the editor must not stay open on a record that is
// no longer there.
TEST_F(Kit, TheEditorClosesWhenItsRecordIsGone)
{
    page->editor->openRecord(5);
    arrivesFromElsewhere(R"({"version":4,"rooms":[{"id":4,"name":"Зал"}]})", 4);
    EXPECT_FALSE(page->editor->isOpen());
}

TEST_F(Kit, ADeletionWaitsForConsentAndIgnoresLateAnswers)
{
    auto removeRoom = [](const AccountDocument &d, qint64 id) { return d.removeRecord(RecordList::Rooms, id); };
    RecordEditor *e = page->editor;
    e->openRecord(5);
    e->remove("Удалить кабинет?", removeRoom);
    dialogs.answerNext(false);
    EXPECT_TRUE(room(5));

    // The editor moved on to another room before the answer came.
    e->remove("Удалить кабинет?", removeRoom);
    // The question was about room 5, but the editor is on room 4 when the yes arrives: neither may
    // be deleted.
    e->openRecord(4);
    dialogs.answerNext(true);
    EXPECT_TRUE(room(5));
    EXPECT_TRUE(room(4));

    // The page closed before the answer came.
    e->remove("Удалить кабинет?", removeRoom);
    // The question outlives the page that asked it, so a late yes must change nothing. The pointer
    // e is not used past this point; the new page's editor is taken instead.
    page.reset();
    dialogs.answerNext(true);
    EXPECT_TRUE(room(4));
    // None of the three attempts so far, refused, overtaken or left without a page, may have sent
    // a save.
    EXPECT_EQ(saves(), 0);

    page = std::make_unique<RoomsPage>();
    page->setApp(app.get());
    page->editor->openRecord(4);
    page->editor->remove("Удалить кабинет?", removeRoom);
    // Here the editor is still on the room it asked about, so the yes deletes it, closes the
    // editor and sends one save.
    dialogs.answerNext(true);
    EXPECT_FALSE(room(4));
    EXPECT_FALSE(page->editor->isOpen());
    EXPECT_EQ(saves(), 1);
}

TEST_F(Kit, UpdateDoneRunsOnlyWhileThePageLives)
{
    int done = 0;
    // The callback runs once the save is answered, which saved() does with the next version.
    page->update(page->document().removeRecord(RecordList::Rooms, 5), [&done] { ++done; });
    saved();
    EXPECT_EQ(done, 1);
    // Starts from the page's current document again, with room 5 already removed. The page goes
    // before the answer comes, so this callback must not run and done stays 1.
    page->update(page->document().removeRecord(RecordList::Rooms, 4), [&done] { ++done; });
    page.reset();
    saved();
    EXPECT_EQ(done, 1);
}

// ---- spoken names -------------------------------------------------------------------

struct SpokenCase {
    const char *text, *spoken;
};
class Spoken : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(Spoken, KeepsTheWordsAndDropsTheSigns)
{
    EXPECT_EQ(ScreenReader::spoken(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().spoken));
}

// A sign is kept when it belongs to a figure, as in "+2 урока" or "−500 ₽", and dropped when it
// merely decorates, as in "+ Новый ученик". A dash goes at the start but stays between words, and
// a colon left hanging once the arrow is gone goes with it. Bullets turn into commas, and runs of
// spaces shrink to one.
INSTANTIATE_TEST_SUITE_P(Names, Spoken, ::testing::Values(
    SpokenCase{"📥 Импорт из Excel", "Импорт из Excel"},
    SpokenCase{"+ Новый ученик", "Новый ученик"},
    SpokenCase{"🚪 Выйти", "Выйти"},
    SpokenCase{"✕", ""},
    SpokenCase{"🌙", ""},
    SpokenCase{"⚙️ Настройки", "Настройки"},                       // with the variation selector
    SpokenCase{"👨‍👩‍👧 Группы", "Группы"},                          // a joined emoji sequence
    SpokenCase{"Позиция: ←", "Позиция"},
    SpokenCase{"1 500 ₽", "1 500 ₽"},                             // the currency is part of the figure
    SpokenCase{"−500 ₽", "−500 ₽"},                               // and so is its sign
    SpokenCase{"+2 урока", "+2 урока"},
    SpokenCase{"— Всего: 3", "Всего: 3"},
    SpokenCase{"100%", "100%"},
    SpokenCase{"Без ДЗ?", "Без ДЗ?"},
    SpokenCase{"  двойные   пробелы  ", "двойные пробелы"},
    SpokenCase{"«Кабинет 1»", "«Кабинет 1»"},
    SpokenCase{"2026-11-09 11:00 • 1 ч • 🚪 Зал 1", "2026-11-09 11:00, 1 ч, Зал 1"},  // bullets pause, signs go
    SpokenCase{"12:00 — Подготовка", "12:00 — Подготовка"},
    SpokenCase{"", ""}));

TEST(SpokenNames, JoinedLeavesOutWhatSaysNothing)
{
    // The emoji and the empty string leave no words, so they must not leave a stray comma either.
    // The plus goes because a space parts it from the figure, unlike in "+2 урока" above.
    EXPECT_EQ(ScreenReader::joined({QStringLiteral("Анна"), QStringLiteral("📚"), QString(), QStringLiteral("+ 2 урока")}),
              QStringLiteral("Анна, 2 урока"));
}

} // namespace
