// Undo and redo of this device's changes: every kind of page change made by its own
// builder, taken back and done again; then undo after changes made since (here or on
// another device), and the history's limits.

#include "business/finance/finance.h"
#include "business/leads/leads.h"
#include "records/groups/groups.h"
#include "records/import/studentimport.h"
#include "records/rooms/rooms.h"
#include "records/schedule/schedule.h"
#include "records/students/students.h"
#include "service/document/merge.h"
#include "service/document/steplabel.h"
#include "service/session/history.h"

#include <gtest/gtest.h>

namespace {

// A parse error is recorded as a failure together with the text, and a default value is returned
// so the test can go on without dereferencing an empty optional.
json::Value J(const char *text)
{
    auto v = json::parse(std::string_view(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(json::Value());
}

// Comparing whole serialized documents catches a change in any member, including ones a test
// doesn't think of, and a failing check prints both texts.
std::string S(const AccountDocument &d) { return json::stringify(d.root()).toStdString(); }
// Taking back an addition leaves `next_id` where the addition moved it: ids are not given twice.
std::string withoutNextId(const AccountDocument &d) { return json::stringify(d.root().without(u"next_id")).toStdString(); }

// Ids are unique across all lists because they come from the single next_id counter, which stands
// at 60, above the highest id in use, 50. Student 2 has lessons 10 and 12, student 1 has lesson
// 11, and lesson 13 belongs to group 20 with student_id 0. The tables below rely on these ids,
// names and dates, since the expected labels are built from them.
const char *const kStudio = R"({
  "students":[{"id":1,"name":"Борис","tags":[],"note":"","balance":2},
              {"id":2,"name":"Анна Петрова","tags":["вокал"],"note":"","balance":5,"phone":"+7 900"},
              {"id":3,"name":"Вера","tags":[],"note":"","balance":0}],
  "lessons":[{"id":10,"student_id":2,"date":"2026-03-12","time":"15:00","duration":60,"price":1000,"status":"scheduled","paid":false},
             {"id":11,"student_id":1,"date":"2026-03-12","time":"16:00","duration":60,"price":1000,"status":"scheduled","paid":false},
             {"id":12,"student_id":2,"date":"2026-03-19","time":"15:00","duration":60,"price":1000,"status":"scheduled","paid":false},
             {"id":13,"group_id":20,"student_id":0,"date":"2026-03-13","time":"18:00","duration":90,"price":500,"status":"scheduled","paid":false}],
  "rooms":[{"id":30,"name":"Зал"}],
  "groups":[{"id":20,"name":"Хор","student_ids":[1,2],"balance":3}],
  "leads":[{"id":40,"name":"Ольга","phone":"","source":"сайт","stage":"new","note":"","created":"2026-03-01"}],
  "transactions":[{"id":50,"type":"income","category":"Уроки","amount":1500,"date":"2026-03-02","note":""}],
  "next_id":60,"version":7,"settings":{"support_email":"a@b.c"}})";

// Builds a student with the same basic members as those in kStudio. The id goes in as a double
// because it is stored as a JSON number.
json::Value named(qint64 id, const char *name)
{
    return json::Value::object({{QStringLiteral("id"), json::Value(double(id))},
                                {QStringLiteral("name"), json::Value(QString::fromUtf8(name))},
                                {QStringLiteral("tags"), json::Value::array({})},
                                {QStringLiteral("note"), json::Value(QString())},
                                {QStringLiteral("balance"), json::Value(0.0)}});
}

// One row of the table: a change that takes a document and returns the changed one, leaving its
// input alone so the test can keep both sides as the pair to record.
struct Step {
    const char *name;
    std::function<AccountDocument(const AccountDocument &)> change;
    const char *label;   // the pair's text
    const char *toast;   // "" when not announced
};

// Unwraps builders that may refuse a change. A refusal is recorded as a failure and yields an
// empty document instead of undefined behaviour from reading an empty optional.
AccountDocument must(std::optional<AccountDocument> d)
{
    EXPECT_TRUE(d.has_value());
    return d.value_or(AccountDocument());
}

class PageChanges : public ::testing::TestWithParam<Step> {};

// Takes each change through record, undo, redo and undo again on one History. The document is
// passed in at every call and the result handed to the next one, so History works on whatever the
// document is at that moment.
TEST_P(PageChanges, UndoRestoresTheDocumentAndRedoMakesTheChangeAgain)
{
    const Step &c = GetParam();
    const AccountDocument before(J(kStudio));
    const AccountDocument after = c.change(before);
    // Stops here if the change did nothing: record() refuses an unchanged pair, and the
    // comparisons after it would prove nothing.
    ASSERT_NE(S(before), S(after));

    service::History h;
    ASSERT_TRUE(h.record(before, after));
    EXPECT_EQ(h.undoLabel().toStdString(), c.label);
    EXPECT_EQ(h.lastToast().toStdString(), c.toast);

    const auto undone = h.undo(after);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->changed);
    // Nothing has changed since the step, as the document undone is exactly the one recorded, so
    // there is no later change to give notice of.
    EXPECT_TRUE(undone->notices.isEmpty()) << undone->notices.join(u'\n').toStdString();
    EXPECT_EQ(withoutNextId(undone->document), withoutNextId(before));
    // next_id is left out of the comparison above and checked here instead: undo may restore the
    // records but must not lower the counter, or an id already handed out could be given to
    // another record.
    EXPECT_GE(undone->document.nextId(), after.nextId());
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.redoLabel().toStdString(), c.label);

    const auto redone = h.redo(undone->document);
    ASSERT_TRUE(redone);
    // Here next_id is compared too. Undo left the counter where the change had moved it, so doing
    // the change again must give the very same document, with the same ids and not fresh ones.
    EXPECT_EQ(S(redone->document), S(after));
    EXPECT_EQ(h.undoLabel().toStdString(), c.label);
    EXPECT_FALSE(h.canRedo());

    // And back once more: the redo is a step like the first.
    const auto again = h.undo(redone->document);
    ASSERT_TRUE(again);
    EXPECT_EQ(withoutNextId(again->document), withoutNextId(before));
}

// Labels and toasts are derived from the two documents, as record() gets no description of the
// change. An empty toast asserts that the step is not announced: adding one student expects none,
// while importing two and every deletion in the table expect a text.
INSTANTIATE_TEST_SUITE_P(
    Builders, PageChanges,
    ::testing::Values(
        Step{"student_added", [](const AccountDocument &d) { return students::createStudent(d).document; },
             "добавление ученика", ""},
        Step{"student_edited",
             [](const AccountDocument &d) {
                 // The edit is passed as the record before and after, differing in the phone
                 // alone. The pointer is dereferenced unchecked because student 2 is part of
                 // kStudio.
                 const json::Value &r = *d.record(RecordList::Students, 2);
                 return d.saveEdited(RecordList::Students, r, r.with(QStringLiteral("phone"), json::Value(QStringLiteral("+7 901"))));
             },
             "изменение ученика «Анна Петрова»", ""},
        Step{"student_deleted_with_lessons", [](const AccountDocument &d) { return students::deleteStudent(d, 2); },
             "удаление ученика «Анна Петрова»", "Удалено: Анна Петрова"},
        Step{"lesson_held_debits_the_package",
             [](const AccountDocument &d) { return must(schedule::setStatus(d, 10, u"done")); },
             "отметка урока «Анна Петрова, 12.03.2026 15:00» проведённым", "Урок отмечен проведённым"},
        Step{"group_lesson_held_debits_the_group",
             [](const AccountDocument &d) { return must(schedule::setStatus(d, 13, u"done")); },
             "отметка урока «Хор, 13.03.2026 18:00» проведённым", "Урок отмечен проведённым"},
        Step{"lesson_cancelled", [](const AccountDocument &d) { return must(schedule::setStatus(d, 11, u"cancelled")); },
             "отметка урока «Борис, 12.03.2026 16:00» отменённым", "Урок отмечен отменённым"},
        Step{"lesson_deleted", [](const AccountDocument &d) { return schedule::deleteLesson(d, 12); },
             "удаление урока «Анна Петрова, 19.03.2026 15:00»", "Удалено: урок «Анна Петрова, 19.03.2026 15:00»"},
        Step{"group_topped_up", [](const AccountDocument &d) { return must(groups::topUp(d, 20, 8)); },
             "пополнение группы «Хор»", "Пакет группы пополнен: Хор"},
        Step{"group_deleted", [](const AccountDocument &d) { return groups::deleteGroup(d, 20); },
             "удаление группы «Хор»", "Удалено: Хор"},
        Step{"students_imported",
             [](const AccountDocument &d) {
                 // The records bring their own ids, 60 and 61, so the counter has to be raised
                 // past them by hand. raiseNextId takes the highest id used, not the next free
                 // one; the test below raises to 70 and finds 71.
                 return studentimport::addRecords(d, {named(60, "Глеб"), named(61, "Дина")}).document.raiseNextId(61);
             },
             "импорт учеников (2)", "Импортировано учеников: 2"},
        Step{"room_added", [](const AccountDocument &d) { return must(rooms::addRoom(d, QStringLiteral("Класс 2"))); },
             "добавление кабинета «Класс 2»", ""},
        Step{"room_removed", [](const AccountDocument &d) { return rooms::removeRoom(d, 30); },
             "удаление кабинета «Зал»", "Удалено: Зал"},
        Step{"lead_added",
             [](const AccountDocument &d) {
                 return must(leads::addLead(d, {QStringLiteral("Павел"), QStringLiteral("+7 902"), QStringLiteral("сайт"), {}},
                                            QStringLiteral("2026-03-12")));
             },
             "добавление лида «Павел»", ""},
        Step{"lead_moved_on", [](const AccountDocument &d) { return leads::setStage(d, 40, QStringLiteral("trial")); },
             "изменение лида «Ольга»", ""},
        Step{"lead_deleted", [](const AccountDocument &d) { return leads::deleteLead(d, 40); },
             "удаление лида «Ольга»", "Удалено: Ольга"},
        Step{"transaction_added",
             [](const AccountDocument &d) {
                 // A transaction has no name, so its label is put together from category, amount
                 // and date: Аренда, 9000 and 2026-03-12 become «Аренда, 9000 ₽, 12.03.2026».
                 finance::NewTransaction t;
                 t.kind = QStringLiteral("expense");
                 t.category = QStringLiteral("Аренда");
                 t.amount = 9000;
                 return must(finance::addTransaction(d, t, QStringLiteral("2026-03-12")));
             },
             "добавление операции «Аренда, 9000 ₽, 12.03.2026»", ""},
        Step{"transaction_deleted", [](const AccountDocument &d) { return finance::deleteTransaction(d, 50); },
             "удаление операции «Уроки, 1500 ₽, 02.03.2026»", "Удалено: Уроки, 1500 ₽, 02.03.2026"},
        Step{"settings_changed",
             [](const AccountDocument &d) {
                 // Replaces the whole settings member, which is not a list of records, so the step
                 // gets a general label without a name.
                 return d.setMember(QStringLiteral("settings"), J(R"({"support_email":"x@y.z"})"));
             },
             "изменение настроек", ""}),
    [](const ::testing::TestParamInfo<Step> &i) { return std::string(i.param.name); });

// Calls merge::revert directly, with a current document that differs from the recorded one.
// Deleting student 2 also removes lessons 10 and 12, which leaves 11 and 13, and a single undo has
// to bring back all three records.
TEST(Undo, DeletedStudentComesBackAtItsPlaceWithItsLessons)
{
    const AccountDocument before(J(kStudio));
    const AccountDocument after = students::deleteStudent(before, 2);
    ASSERT_EQ(after.list(RecordList::Lessons).size(), 2u);
    // Meanwhile another device adds a student at the end and edits Борис.
    AccountDocument current = after.appendRecord(RecordList::Students, named(70, "Юля")).raiseNextId(70);
    current = current.setRecordFields(RecordList::Students, 1, {{QStringLiteral("note"), json::Value(QStringLiteral("позже"))}});

    // The arguments are the step's two sides and then the document as it is now. The difference
    // between the first two is taken back within the third, so Юля and the note on Борис survive.
    const merge::Result r = merge::revert(before, after, current);
    EXPECT_TRUE(r.notices.isEmpty());
    QStringList names;
    for (const json::Value &s : r.document.list(RecordList::Students))
        names << s[u"name"].toString();
    // Анна returns between her old neighbours, not at the end, and the student added since stays
    // last. Lessons 10 and 12 likewise go back around 11, giving 10, 11, 12, 13.
    EXPECT_EQ(names, (QStringList{"Борис", "Анна Петрова", "Вера", "Юля"}));
    EXPECT_EQ(r.document.record(RecordList::Students, 1)->find(u"note")->toString(), QStringLiteral("позже"));
    QList<qint64> lessons;
    for (const json::Value &l : r.document.list(RecordList::Lessons))
        lessons << l[u"id"].toInt();
    EXPECT_EQ(lessons, (QList<qint64>{10, 11, 12, 13}));
    // The counter keeps the value the other device gave it, 71, and does not fall back to the 60
    // of the document before the deletion.
    EXPECT_EQ(r.document.nextId(), 71);
}

// One row of the rules for undoing a step after something else has changed. All documents are JSON
// texts; undone is the expected result, and notices lists the expected messages in order, empty
// when the undo went through without a conflict.
struct Later {
    const char *name;
    const char *before, *after, *current;   // the step, then the document as it is now
    const char *undone;
    std::vector<const char *> notices;
};

class ChangedSince : public ::testing::TestWithParam<Later> {};

TEST_P(ChangedSince, TheLaterChangeStaysAndTheUndoSaysSo)
{
    const Later &c = GetParam();
    const merge::Result r = merge::revert(AccountDocument(J(c.before)), AccountDocument(J(c.after)),
                                          AccountDocument(J(c.current)));
    // The expected text is parsed and serialized again, so spacing in the table doesn't matter.
    // Version and next_id are compared here as well, and rows where current has moved them expect
    // the current values.
    EXPECT_EQ(S(r.document), json::stringify(J(c.undone)).toStdString());
    QStringList notices;
    for (const char *n : c.notices)
        notices << QString::fromUtf8(n);
    // The lists must match exactly, so an extra notice fails the row just as a missing one does.
    EXPECT_EQ(r.notices, notices);
}

// A field is put back if it still holds the step's value; otherwise the later value stays and a
// notice says so. A student's balance is undone by its difference instead: the step took 5 to 4, a
// later debit made it 3, and undo gives 3 + 1 = 4, keeping that debit without a notice. An
// ordinary number gets no such treatment: settings a went 1, 2, 3 and stays 3. Notices use the
// record's current name, as «Большой зал» shows.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChangedSince,
    ::testing::Values(
        Later{"other_fields_of_the_record_keep_their_later_values",
              R"({"students":[{"id":1,"name":"Анна","note":"","phone":"1"}],"next_id":2})",
              R"({"students":[{"id":1,"name":"Аня","note":"","phone":"1"}],"next_id":2})",
              R"({"students":[{"id":1,"name":"Аня","note":"","phone":"2"}],"next_id":2,"version":9})",
              R"({"students":[{"id":1,"name":"Анна","note":"","phone":"2"}],"next_id":2,"version":9})", {}},
        Later{"the_same_field_changed_since_keeps_the_later_value",
              R"({"students":[{"id":1,"name":"Анна","note":""}],"next_id":2})",
              R"({"students":[{"id":1,"name":"Анна","note":"мой"}],"next_id":2})",
              R"({"students":[{"id":1,"name":"Анна","note":"их"}],"next_id":2})",
              R"({"students":[{"id":1,"name":"Анна","note":"их"}],"next_id":2})",
              {"Ученик «Анна» изменён после этого действия — оставлены более поздние изменения"}},
        Later{"a_debit_since_stays_when_a_held_lesson_is_taken_back",
              R"({"students":[{"id":1,"name":"А","balance":5}],"lessons":[{"id":2,"student_id":1,"status":"scheduled","paid":false},{"id":3,"student_id":1,"status":"scheduled","paid":false}],"next_id":4})",
              R"({"students":[{"id":1,"name":"А","balance":4}],"lessons":[{"id":2,"student_id":1,"status":"done","paid":true},{"id":3,"student_id":1,"status":"scheduled","paid":false}],"next_id":4})",
              R"({"students":[{"id":1,"name":"А","balance":3}],"lessons":[{"id":2,"student_id":1,"status":"done","paid":true},{"id":3,"student_id":1,"status":"done","paid":true}],"next_id":4})",
              R"({"students":[{"id":1,"name":"А","balance":4}],"lessons":[{"id":2,"student_id":1,"status":"scheduled","paid":false},{"id":3,"student_id":1,"status":"done","paid":true}],"next_id":4})",
              {}},
        Later{"an_added_record_edited_since_is_not_removed",
              R"({"rooms":[],"next_id":5})",
              R"({"rooms":[{"id":5,"name":"Зал"}],"next_id":6})",
              R"({"rooms":[{"id":5,"name":"Большой зал"}],"next_id":6})",
              R"({"rooms":[{"id":5,"name":"Большой зал"}],"next_id":6})",
              {"Кабинет «Большой зал» изменён после этого действия — не удалён"}},
        Later{"an_edited_record_removed_since_stays_removed",
              R"({"groups":[{"id":1,"name":"Хор","balance":1}],"next_id":2})",
              R"({"groups":[{"id":1,"name":"Хор","balance":9}],"next_id":2})",
              R"({"groups":[],"next_id":2})",
              R"({"groups":[],"next_id":2})",
              {"Группа «Хор» удалена после этого действия — удаление оставлено"}},
        Later{"a_removed_record_made_again_since_is_not_doubled",
              R"({"rooms":[{"id":5,"name":"Зал"}],"next_id":6})",
              R"({"rooms":[],"next_id":6})",
              R"({"rooms":[{"id":5,"name":"Зал 2"}],"next_id":6})",
              R"({"rooms":[{"id":5,"name":"Зал 2"}],"next_id":6})", {}},
        Later{"a_settings_member_changed_since_keeps_the_later_value",
              R"({"settings":{"a":1},"next_id":1})",
              R"({"settings":{"a":2},"next_id":1})",
              R"({"settings":{"a":3},"next_id":1})",
              R"({"settings":{"a":3},"next_id":1})",
              {"Данные «settings» изменены после этого действия — оставлены более поздние изменения"}}),
    [](const ::testing::TestParamInfo<Later> &i) { return std::string(i.param.name); });

// Sixty steps go into a history that holds fifty, then all that can be undone is undone, and
// finally a new change is recorded while steps are still waiting to be redone.
TEST(History, KeepsTheLastFiftyStepsAndANewChangeEndsTheRedo)
{
    service::History h;
    AccountDocument doc(J(R"({"rooms":[],"next_id":1})"));
    // The starting document is stored first, so docs[k] is the document with k rooms.
    std::vector<AccountDocument> docs{doc};
    for (int i = 0; i < 60; ++i) {
        const AccountDocument next = must(rooms::addRoom(doc, QStringLiteral("Кабинет %1").arg(i)));
        ASSERT_TRUE(h.record(doc, next));
        doc = next;
        docs.push_back(doc);
    }
    // The depth is checked against the constant, while the count of undos below is checked against
    // a literal 50, so changing the limit means updating this test too.
    EXPECT_EQ(h.undoDepth(), service::History::limit);
    int undone = 0;
    // undo() returns an empty result once no steps are left, which ends the loop. The document has
    // to be carried forward, since each undo applies to the one the previous undo produced.
    while (auto r = h.undo(doc)) {
        doc = r->document;
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(doc.list(RecordList::Rooms).size(), 10u);
    // The ten oldest steps were dropped, so their rooms can no longer be taken away: 60 - 50 = 10
    // remain, which is the document stored after the tenth addition.
    EXPECT_EQ(withoutNextId(doc), withoutNextId(docs[10]));

    // One of the fifty undone steps is redone and the rest still wait, so canRedo() is true before
    // the new change and its turning false below is due to record().
    ASSERT_TRUE(h.redo(doc));
    EXPECT_TRUE(h.canRedo());
    const AccountDocument other = must(rooms::addRoom(doc, QStringLiteral("Новый")));
    ASSERT_TRUE(h.record(doc, other));
    EXPECT_FALSE(h.canRedo());

    // What only the service writes is no step.
    EXPECT_FALSE(h.record(other, other.withVersion(99)));
    // A pair of equal documents is refused as well, so saving without a change leaves no empty
    // step to undo.
    EXPECT_FALSE(h.record(other, other));
}

TEST(StepLabel, PairTexts)
{
    EXPECT_EQ(steps::undoText(QStringLiteral("удаление ученика «Анна Петрова»")),
              QStringLiteral("Отменить: удаление ученика «Анна Петрова»"));
    // An empty label gives the bare verb, without the colon and space that would otherwise join it
    // to the step's text.
    EXPECT_EQ(steps::undoText({}), QStringLiteral("Отменить"));
    EXPECT_EQ(steps::redoText(QStringLiteral("импорт учеников (2)")), QStringLiteral("Повторить: импорт учеников (2)"));
}

} // namespace
