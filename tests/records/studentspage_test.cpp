// The Students page model over a session: the rows it derives and how they change, and
// create / edit / save / delete as the session sees them, including a save made while a
// newer document arrived from another device.

#include "records/students/studentspagemodel.h"
#include "tests/support/modelrecorder.h"
#include "tests/support/pagefixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

namespace {

// ---- the page -------------------------------------------------------------------------

const char *kStudio = R"({"version":5,"next_id":10,"students":[
  {"id":1,"name":"Борис","tags":["vip"],"note":"","balance":5},
  {"id":2,"name":"анна","tags":[],"note":"тихая","balance":-1,"phone":"+7900"},
  {"id":3,"name":"Егор","tags":["vip","ЕГЭ"],"note":"","balance":1}],
 "lessons":[{"id":4,"student_id":3,"status":"cancelled"},{"id":5,"student_id":2},
            {"id":6,"student_id":0,"group_id":1}]})";

class StudentsPage : public PageFixture {
protected:
    // The document is signed in first, and the tester is attached before setApp connects the page
    // to it, so the tester also watches the first fill of the list. In Fatal mode a breach of the
    // item model rules aborts the run.
    void SetUp() override
    {
        PageFixture::SetUp();
        signedIn(kStudio);
        page = std::make_unique<StudentsPageModel>();
        tester = std::make_unique<QAbstractItemModelTester>(page->cards(),
                                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
        page->setApp(app.get());
    }

    QStringList shownNames() const
    {
        QStringList out;
        for (int i = 0; i < page->cards()->count(); ++i)
            out << page->cards()->get(i, "name").toString();
        return out;
    }
    // Finds a card by student id, because its row shifts with sorting and filtering.
    QVariant cardOf(qint64 id, const QByteArray &role) const
    {
        for (int i = 0; i < page->cards()->count(); ++i) {
            if (page->cards()->idAt(i) == id)
                return page->cards()->get(i, role);
        }
        // An id without a row gives an invalid QVariant, which reads as an empty string just like
        // an empty role.
        return {};
    }

    std::unique_ptr<StudentsPageModel> page;
    // Declared after page and so destroyed before it, while the model it watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(StudentsPage, DerivesTheCardsForThePageState)
{
    EXPECT_EQ(shownNames(), (QStringList{"анна", "Борис", "Егор"}));
    EXPECT_EQ(page->total(), 3);
    EXPECT_EQ(page->tags(), (QStringList{"vip", "ЕГЭ"}));
    EXPECT_EQ(cardOf(2, "balanceState").toString(), "debt");
    // Balance 1 is low only together with a lesson, and the cancelled lesson 4 is the one this
    // student has.
    EXPECT_EQ(cardOf(3, "balanceState").toString(), "low");   // a cancelled lesson counts
    EXPECT_EQ(cardOf(1, "balanceState").toString(), "");
    EXPECT_EQ(cardOf(3, "lessons").toString(), "📚 1 ур.");

    page->setSortKey("balance");
    EXPECT_EQ(shownNames(), (QStringList{"Борис", "Егор", "анна"}));
    page->setSearch("  5 ");
    EXPECT_EQ(shownNames(), QStringList{"Борис"});
    EXPECT_EQ(page->total(), 3);   // the pill counts every student
    // The search has to be emptied first: search and tag apply together, and "5" would hide Егор,
    // whose balance is 1.
    page->setSearch("");
    page->setTagFilter("ЕГЭ");
    EXPECT_EQ(shownNames(), QStringList{"Егор"});
    EXPECT_FALSE(page->nothingFound());
}

// Once the tag is saved away, it is gone from tags() but still set as the filter, so the page is
// empty because nothing matches and not because there are no students. Clearing the filter brings
// all three cards back.
TEST_F(StudentsPage, ATagFilterStaysWhenItsLastStudentLosesTheTag)
{
    page->setTagFilter("ЕГЭ");
    page->openEditor(3);
    page->removeEditorTag("ЕГЭ");
    page->saveEditor();
    EXPECT_TRUE(page->nothingFound());
    EXPECT_FALSE(page->noStudents());
    EXPECT_TRUE(page->tagFilterSet());
    EXPECT_EQ(page->tags(), QStringList{"vip"});
    page->clearTagFilter();
    EXPECT_EQ(page->cards()->count(), 3);
}

TEST_F(StudentsPage, AChangeToOneStudentChangesOneRow)
{
    // Created after the list is filled, so the log starts with the edit. Борис is second by name,
    // hence row 1.
    Recorder rec(page->cards());
    page->openEditor(1);
    page->setEditorBalanceText("7");
    page->saveEditor();
    EXPECT_EQ(rec.log, QStringList{"change 1-1"});
    EXPECT_EQ(cardOf(1, "balance").toString(), "7");

    // Typing narrows the list by removals, never by a reset.
    rec.log.clear();
    page->setSearch("е");
    // "е" occurs in Егор alone. The two rows before it go as one range, so the view keeps the row
    // that stays.
    EXPECT_EQ(rec.log, (QStringList{"remove 0-1"}));
}

TEST_F(StudentsPage, CreateWritesABlankStudentAndOpensItsEditor)
{
    // The blank student is written at once, before a name is typed. It takes id 10 from the
    // counter, which goes to 11 in the same save.
    page->createStudent();
    ASSERT_EQ(saves(), 1);
    const json::Value sent = lastSaved();
    EXPECT_EQ(sent[u"next_id"].toInt(), 11);
    EXPECT_EQ(json::stringify(sent[u"students"][3]), R"({"id":10,"name":"","tags":[],"note":"","balance":0})");
    EXPECT_TRUE(page->editorOpen());
    EXPECT_EQ(page->editorId(), 10);
    EXPECT_EQ(page->editorTitle(), "Новый ученик");
    EXPECT_EQ(page->total(), 4);

    // "Отмена" leaves the nameless student in the list.
    page->closeEditor();
    EXPECT_FALSE(page->editorOpen());
    // The stored name is still empty; the placeholder belongs to the card, and the nameless role
    // lets the view tell it from a real name.
    EXPECT_EQ(cardOf(10, "name").toString(), "без имени");
    EXPECT_TRUE(cardOf(10, "nameless").toBool());
    EXPECT_EQ(cardOf(10, "avatar").toString(), "?");
    EXPECT_EQ(saves(), 1);
}

TEST_F(StudentsPage, TheEditorEditsACopyUntilSaved)
{
    page->openEditor(1);
    EXPECT_EQ(page->editorTitle(), "Ученик");
    page->setEditorName("Борис Петров");
    // The balance field takes a decimal comma, and the record gets the number 2.5.
    page->setEditorBalanceText("2,5");
    page->setTagDraft("  ЕГЭ ");
    page->addEditorTag();
    EXPECT_EQ(page->tagDraft(), "");
    page->setTagDraft("vip");
    page->addEditorTag();   // already there: only the field empties
    EXPECT_EQ(page->tagDraft(), "");
    page->setTagDraft("VIP");
    page->addEditorTag();   // letter case makes another tag
    page->setEditorLink("https://t.me/boris");
    EXPECT_EQ(page->editorTags(), (QStringList{"vip", "ЕГЭ", "VIP"}));
    EXPECT_EQ(page->editorTitle(), "Ученик");
    EXPECT_EQ(saves(), 0);
    // Until saveEditor runs, neither the session nor the card behind the editor sees the edits.
    EXPECT_EQ(cardOf(1, "name").toString(), "Борис");

    page->saveEditor();
    EXPECT_FALSE(page->editorOpen());   // closes without waiting for the write
    ASSERT_EQ(saves(), 1);
    // Edited members keep their place in the record, and the link, which was absent before, is
    // added at the end.
    EXPECT_EQ(json::stringify(*student(1)),
              R"({"id":1,"name":"Борис Петров","tags":["vip","ЕГЭ","VIP"],"note":"","balance":2.5,)"
              R"("link":"https://t.me/boris"})");

    // An emptied balance field gives 0.
    page->openEditor(1);
    page->setEditorBalanceText("");
    EXPECT_EQ(page->editorBalance(), 0);
}

struct ConcurrentCase {
    const char *name;
    const char *editedBalance;   // nullptr: the balance field is left alone
    double savedBalance;
};

// StudentsPage already brings the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second copy of that base.
class SaveOverNewerDocument : public StudentsPage, public ::testing::WithParamInterface<ConcurrentCase> {};

// The editor opens on balance 5, then a document with balance 4 arrives. A field counts as edited
// when it differs from the value the editor opened with: left alone, the balance stays 4; "10"
// gives 10; "5" typed again equals the opening value and also leaves 4. Saving the whole copy
// instead would bring back the debited lesson and drop the new phone.
TEST_P(SaveOverNewerDocument, OnlyTheEditedFieldsLand)
{
    page->openEditor(1);
    page->setEditorName("Борис П.");
    if (GetParam().editedBalance)
        page->setEditorBalanceText(GetParam().editedBalance);

    // Meanwhile a lesson was marked held on another device: one lesson debited, and a
    // phone added to the record.
    arrivesFromElsewhere(R"({"version":6,"next_id":10,"students":[
      {"id":1,"name":"Борис","tags":["vip"],"note":"","balance":4,"phone":"+7911"},
      {"id":2,"name":"анна","tags":[],"note":"тихая","balance":-1}]})", 6);
    // The newer document still contains student 1, so its arrival must not close the editor or
    // lose the typed name.
    ASSERT_TRUE(page->editorOpen());

    page->saveEditor();
    const json::Value *s = student(1);
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[u"name"].toString(), "Борис П.");
    EXPECT_EQ((*s)[u"balance"].toDouble(), GetParam().savedBalance);
    EXPECT_EQ((*s)[u"phone"].toString(), "+7911");
    // Егор is missing from the newer document, and the save must not bring him back.
    EXPECT_EQ(doc()[u"students"].size(), 2u);
    // What was sent and what the session now holds are the same record.
    EXPECT_EQ(lastSaved()[u"students"][0], *s);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOverNewerDocument,
                         ::testing::Values(ConcurrentCase{"balance_untouched", nullptr, 4},
                                           ConcurrentCase{"balance_edited", "10", 10},
                                           ConcurrentCase{"balance_retyped_same", "5", 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// With the student gone there is no record left to save to, so the typed name is dropped and
// nothing is written.
TEST_F(StudentsPage, TheEditorClosesWhenItsStudentIsGone)
{
    page->openEditor(2);
    page->setEditorName("Анна");
    arrivesFromElsewhere(R"({"version":7,"students":[{"id":1,"name":"Борис"}]})", 7);
    EXPECT_FALSE(page->editorOpen());
    EXPECT_EQ(shownNames(), QStringList{"Борис"});
    EXPECT_EQ(saves(), 0);
}

TEST_F(StudentsPage, DeleteAsksFirst)
{
    page->openEditor(3);
    // This call just asks; the deletion waits for the answer, which the test gives through
    // answerNext.
    page->deleteEditorStudent();
    ASSERT_EQ(dialogs.shown, QStringList{"confirm: Удалить ученика и все его уроки?"});

    // Refused: nothing happens, the editor stays.
    dialogs.answerNext(false);
    EXPECT_TRUE(page->editorOpen());
    EXPECT_TRUE(student(3));
    EXPECT_EQ(saves(), 0);

    // Consent: the student and its own lessons go; group lessons stay.
    page->deleteEditorStudent();
    dialogs.answerNext(true);
    EXPECT_FALSE(page->editorOpen());
    EXPECT_FALSE(student(3));
    ASSERT_EQ(saves(), 1);
    // Lesson 4 was the one owned by student 3. Lesson 6 has student_id 0 and belongs to a group.
    EXPECT_EQ(json::stringify(doc()[u"lessons"]),
              R"([{"id":5,"student_id":2},{"id":6,"student_id":0,"group_id":1}])");
    EXPECT_EQ(page->total(), 2);
}

TEST_F(StudentsPage, AnAnswerAfterThePageIsGoneChangesNothing)
{
    page->openEditor(3);
    page->deleteEditorStudent();
    // Destroys the page while its question is still open, so the answer arrives with no page to
    // act on and must not touch it.
    page.reset();
    dialogs.answerNext(true);
    EXPECT_TRUE(student(3));
    EXPECT_EQ(saves(), 0);
}

TEST_F(StudentsPage, AnAnswerForAClosedEditorChangesNothing)
{
    page->openEditor(3);
    page->deleteEditorStudent();
    // Consent holds only while the editor it was asked from is open. A late yes must not delete a
    // student whose editor has been closed.
    page->closeEditor();
    dialogs.answerNext(true);
    EXPECT_TRUE(student(3));
    EXPECT_EQ(saves(), 0);
}


// The owner gives a student a teacher and takes it back; a teacher gets no choice.
class TeacherChoice : public PageFixture {
protected:
    // Opens the editor on student 1 straight away, so the document passed in must contain that id.
    void open(const char *doc)
    {
        signedIn(doc);
        page = std::make_unique<StudentsPageModel>();
        page->setApp(app.get());
        page->openEditor(1);
    }
    std::unique_ptr<StudentsPageModel> page;
};

TEST_F(TeacherChoice, TheOwnerChoosesAStudentsTeacher)
{
    open(R"({"version":5,"next_id":10,"teachers":[{"id":7,"name":"Ольга","login":"olga"}],
             "students":[{"id":1,"name":"Борис","balance":1}]})");
    ASSERT_TRUE(page->teacherChoice());
    // Entry 0 stands for no teacher, so teachers start at index 1.
    EXPECT_EQ(page->editorTeachers(), (QStringList{"Без преподавателя", "Ольга"}));
    EXPECT_EQ(page->editorTeacherIndex(), 0);
    page->setEditorTeacher(1);
    EXPECT_EQ(page->editorTeacherIndex(), 1);
    page->saveEditor();
    // The record stores the teacher's id, 7, and not the index 1 that was chosen in the list.
    EXPECT_EQ(json::stringify(*student(1)), R"({"id":1,"name":"Борис","balance":1,"teacher_id":7})");

    page->openEditor(1);
    EXPECT_EQ(page->editorTeacherIndex(), 1);
    page->setEditorTeacher(0);
    page->saveEditor();
    // Choosing entry 0 removes teacher_id instead of writing null or 0, so the record is back to
    // its first form.
    EXPECT_EQ(json::stringify(*student(1)), R"({"id":1,"name":"Борис","balance":1})");
}

TEST_F(TeacherChoice, ATeacherHasNoChoice)
{
    open(R"({"version":5,"next_id":10,"role":"teacher","teachers":[{"id":7,"name":"Ольга","login":"olga"}],
             "students":[{"id":1,"name":"Борис","balance":1}]})");
    EXPECT_FALSE(page->teacherChoice());
    // The document lists the same teacher, yet under the teacher role this call has no effect, so
    // the rule holds in the model and not just in what the view shows.
    page->setEditorTeacher(1);
    page->saveEditor();
    EXPECT_FALSE(student(1)->contains(u"teacher_id"));
}

} // namespace
