// The page kit: the rows models' diff (with repeated ids; eager and lazy), the role table, the record
// editor on a list other than students, and the page model's guards for late answers.

#include "shell/kit/numbers.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/recordeditor.h"
#include "shell/kit/rowsmodel.h"
#include "tests/support/modelrecorder.h"
#include "tests/support/pagefixture.h"

#include <QAbstractItemModelTester>

#include <algorithm>

namespace {

// ---- rows ---------------------------------------------------------------------------

struct DiffCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    std::vector<qint64> before, after;
    std::vector<qint64> changedIds;   // rows of `after` whose value differs from before
    // Expected signals in the order sent. Row numbers are those valid at that moment, after the
    // earlier signals have been applied. The underscore keeps the name clear of Qt's `signals`
    // macro.
    QStringList signals_;
};

// A row's value is its id times 10, or times 100 when listed as changed: id 2 carries 20 before
// and 200 after. With a repeated id, every occurrence changes.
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

TEST_P(RowsDiff, TellsViewsTheSmallestChange)
{
    const DiffCase &c = GetParam();
    RowsModel model({"value"});
    // Listens to the model's signals and aborts the run when they disagree with what the model
    // then reports.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows(c.before));
    // Attached after the first fill, so the log holds only the signals of the second setRows().
    Recorder rec(&model);
    model.setRows(rows(c.after, c.changedIds));
    EXPECT_EQ(rec.log, c.signals_);
    ASSERT_EQ(model.rowCount(), int(c.after.size()));
    // The right signals could still leave wrong rows behind, so the final content is checked
    // against the target list too.
    for (int i = 0; i < model.rowCount(); ++i) {
        const qint64 id = c.after[std::size_t(i)];
        EXPECT_EQ(model.idAt(i), id);
        EXPECT_EQ(model.get(i, "value").toLongLong(), rows({id}, c.changedIds)[0].values[0].toLongLong());
    }
}

// Removals go from the end, so the row numbers still to be used stay valid: "narrowed" drops row 4
// (id 5), then rows 1-2 (ids 2 and 3). Changes and insertions then go forward. In "mixed", {1,2,3}
// becomes {2,3}, then {2,7,8,3} after "insert 1-2", then gains 9 at row 4. When the kept ids
// change their order, a single reset is expected instead.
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
    // Shared by pointer, so copies of the list add to one count and the const row() can raise it.
    std::shared_ptr<int> made = std::make_shared<int>(0);
    std::size_t size() const { return ids.size(); }
    qint64 id(int row) const { return ids[std::size_t(row)]; }
    // The only member that builds a row, and so the only one that counts. id() and sameAs() leave
    // the count alone, which lets a diff use them without making rows.
    std::pair<qint64, qint64> row(int row) const
    {
        ++*made;
        return {ids[std::size_t(row)], values[std::size_t(row)]};
    }
    // The two row numbers differ once something above was removed or inserted, so each list is
    // indexed with its own.
    bool sameAs(int row, const Listed &previous, int before) const
    {
        return values[std::size_t(row)] == previous.values[std::size_t(before)];
    }
};
using Pair = std::pair<qint64, qint64>;
// The first function gives a row's id, and the list after it pairs each role name with the
// function that reads it.
const RoleTable<Pair> kPairRoles{[](const Pair &p) { return p.first; }, {
    {"value", [](const Pair &p) { return p.second; }},
}};

// Takes its values from rows(), so the eager and the lazy model are tested on the same data and
// must meet the same expectations.
std::shared_ptr<const RowSource> listed(const std::vector<qint64> &ids, const std::vector<qint64> &changed = {})
{
    Listed l;
    l.ids = ids;
    for (const RowsModel::Row &r : rows(ids, changed))
        l.values.push_back(r.values[0].toLongLong());
    return std::make_shared<TableSource<Pair, Listed>>(kPairRoles, std::move(l));
}

// Runs the whole case table again, with the same expected signals, on a model that is given a
// source instead of finished rows.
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

// The list is long so that the count of rows made tells a lazy model from one that builds
// everything on arrival.
TEST(LazyRows, MakesOnlyTheRowsAskedFor)
{
    std::vector<qint64> ids(100000);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = qint64(i) + 1;
    LazyRowsModel model({"value"});
    Recorder rec(&model);
    model.setSource(listed(ids));
    EXPECT_EQ(rec.log, QStringList{"insert 0-99999"});
    EXPECT_EQ(model.count(), 100000);
    EXPECT_EQ(model.rowsMade(), 0);
    // Id 100000 sits at row 99999, so its value is 100000 * 10. The second read of the same row
    // must not make it again, hence the count of 1 below.
    EXPECT_EQ(model.get(99999, "value").toLongLong(), 1000000);
    EXPECT_EQ(model.get(99999, "value").toLongLong(), 1000000);
    EXPECT_EQ(model.rowsMade(), 1);

    // One row changed and one removed: two signals, and no row made to find them.
    std::vector<qint64> fewer(ids.begin() + 1, ids.end());
    // Ids now run from 2, so id 50000 moves from row 49999 to row 49998. Its change is reported
    // with the new number because the removal of row 0 comes first.
    model.setSource(listed(fewer, {50000}));
    EXPECT_EQ(rec.log, (QStringList{"insert 0-99999", "remove 0-0", "change 49998-49998"}));
    // The new list starts its own counter at zero, yet 1 is expected: the model's count runs on
    // across setSource().
    EXPECT_EQ(model.rowsMade(), 1);
    // Id 50000 is the changed one, so the value is 50000 * 100. It shows that the new source is
    // the one being read.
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
    // Role numbers start at Qt::UserRole in the order of the table, so the second entry gets
    // Qt::UserRole + 1.
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), "initial");
    EXPECT_EQ(model.idAt(1), 9);
    EXPECT_EQ(model.get(1, "initial").toString(), "К");
    // An unknown role name and a row past the end both give an invalid QVariant, so a caller can
    // ask without checking first.
    EXPECT_FALSE(model.get(1, "missing").isValid());
    EXPECT_FALSE(model.get(2, "name").isValid());
}

// ---- numbers on screen ---------------------------------------------------------------

struct NumberCase {
    double value;
    // For reading: a decimal comma, and no-break spaces between groups of three digits.
    const char *shown;
    // For input fields: a decimal point and no grouping.
    const char *field;
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, RoundToTwoDecimalsAndDropTrailingZeros)
{
    EXPECT_EQ(shownNumber(GetParam().value), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(fieldNumber(GetParam().value), QString::fromUtf8(GetParam().field));
}

// Several values are not exact in binary: 2.3 - 1 lies just below 1.3, and 0.1 + 0.2 just above
// 0.3. The value 1.005 is stored slightly below the half, so 1e-9 is added to make rounding up to
// 1.01 certain. The case -0.001 must lose its minus sign along with its digits.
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
                      NumberCase{1234567.456, "1\u00A0234\u00A0567,46", "1234567.46"}));

// ---- page model and record editor -----------------------------------------------------

class RoomsPage : public PageModel {
public:
    RoomsPage() : editor(new RecordEditor(this, RecordList::Rooms)) {}
    RecordEditor *editor;
    // Counts the runs of the hook, so a test can tell one too many from one missing.
    int derived = 0;

protected:
    void onDocumentChanged() override { ++derived; }
};

const char *kRooms = R"({"version":3,"next_id":9,"rooms":[{"id":4,"name":"Зал","floor":1},{"id":5,"name":"Класс"}]})";

class Kit : public PageFixture {
protected:
    // The order matters: the base class sets up first, then the document is put in place, and only
    // then is the page attached. That way the page finds its rooms at once, and the first test can
    // expect exactly one run of the hook.
    void SetUp() override
    {
        PageFixture::SetUp();
        signedIn(kRooms);
        page = std::make_unique<RoomsPage>();
        page->setApp(app.get());
    }
    // Looks the room up in the session's current document on each call and gives null when it is
    // not there. Call it again after a change instead of keeping the pointer.
    const json::Value *room(qint64 id) const { return session->document().record(RecordList::Rooms, id); }
    std::unique_ptr<RoomsPage> page;
};

TEST_F(Kit, TheHookRunsOnAttachAndOnEveryDocument)
{
    EXPECT_EQ(page->derived, 1);
    // The second document has no rooms at all, and the hook must still run for it.
    arrivesFromElsewhere(R"({"version":4,"rooms":[]})", 4);
    EXPECT_EQ(page->derived, 2);
}

TEST_F(Kit, TheEditorWritesOnlyWhatTheUserChanged)
{
    RecordEditor *e = page->editor;
    // An id that is not in the list is refused, and the return value tells the caller so.
    EXPECT_FALSE(e->openRecord(77));
    ASSERT_TRUE(e->openRecord(4));
    e->setField("name", QStringLiteral("Большой зал"));
    e->setField("seats", 12);
    // An invalid QVariant stands for taking the member out, not for storing an empty value.
    e->setField("floor", QVariant());   // removed
    EXPECT_EQ(e->fields().value("seats").toDouble(), 12);
    EXPECT_EQ(json::stringify(*room(4)), R"({"id":4,"name":"Зал","floor":1})") << "nothing before save";

    // Meanwhile another device added a member to the room.
    arrivesFromElsewhere(R"({"version":4,"next_id":9,"rooms":[{"id":4,"name":"Зал","floor":1,"color":"red"}]})", 4);
    ASSERT_TRUE(e->isOpen());
    // Saving applies the user's three edits to the newer document: the name is replaced, the floor
    // goes and the seats are added. The color, which the editor never touched, survives. Writing
    // back the record as it was opened would have lost it.
    e->save();
    EXPECT_FALSE(e->isOpen());
    EXPECT_EQ(json::stringify(*room(4)), R"({"id":4,"name":"Большой зал","color":"red","seats":12})");
    EXPECT_EQ(saves(), 1);
}

TEST_F(Kit, TheEditorClosesWhenItsRecordIsGone)
{
    // The arriving document keeps room 4 but not room 5, so the editor has nothing left to save to
    // and must close.
    page->editor->openRecord(5);
    arrivesFromElsewhere(R"({"version":4,"rooms":[{"id":4,"name":"Зал"}]})", 4);
    EXPECT_FALSE(page->editor->isOpen());
}

TEST_F(Kit, ADeletionWaitsForConsentAndIgnoresLateAnswers)
{
    // Gets the document and the id as arguments and captures nothing, so it stays usable after the
    // page is gone.
    auto removeRoom = [](const AccountDocument &d, qint64 id) { return d.removeRecord(RecordList::Rooms, id); };
    RecordEditor *e = page->editor;
    e->openRecord(5);
    e->remove("Удалить кабинет?", removeRoom);
    // A refusal leaves the room in place and the editor on it, so the same question can be asked
    // again below.
    dialogs.answerNext(false);
    EXPECT_TRUE(room(5));

    // The editor moved on to another room before the answer came.
    e->remove("Удалить кабинет?", removeRoom);
    // The question was about room 5, but the editor now shows room 4. A late yes must delete
    // neither.
    e->openRecord(4);
    dialogs.answerNext(true);
    EXPECT_TRUE(room(5));
    EXPECT_TRUE(room(4));

    // The page closed before the answer came.
    e->remove("Удалить кабинет?", removeRoom);
    // Destroys the page, and the pointer `e` is not used after this. The editor was on room 4, so
    // that is the room the late yes could have hit.
    page.reset();
    dialogs.answerNext(true);
    EXPECT_TRUE(room(4));
    EXPECT_EQ(saves(), 0);

    // The counterpart to the cases above: with the page alive and the same record still open, a
    // yes does delete. The single save at the end also shows that the earlier answers wrote
    // nothing.
    page = std::make_unique<RoomsPage>();
    page->setApp(app.get());
    page->editor->openRecord(4);
    page->editor->remove("Удалить кабинет?", removeRoom);
    dialogs.answerNext(true);
    EXPECT_FALSE(room(4));
    EXPECT_FALSE(page->editor->isOpen());
    EXPECT_EQ(saves(), 1);
}

TEST_F(Kit, UpdateDoneRunsOnlyWhileThePageLives)
{
    int done = 0;
    // The callback runs once the save has gone through, so saved() has to come before the check.
    page->update(page->document().removeRecord(RecordList::Rooms, 5), [&done] { ++done; });
    saved();
    EXPECT_EQ(done, 1);
    page->update(page->document().removeRecord(RecordList::Rooms, 4), [&done] { ++done; });
    // The page goes away between the update and the end of its save. The callback must then be
    // dropped, so the count stays at 1.
    page.reset();
    saved();
    EXPECT_EQ(done, 1);
}

} // namespace
