// Leads funnel: counters, board, dialog and the builders.

#include "business/leads/leads.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {
// Writes each counter as "label=value" in the order given, which lets the tests pick the
// conversion by its index, 2.
QStringList counterTexts(const AccountDocument &doc)
{
    QStringList out;
    for (const auto &c : leads::counters(doc))
        out << c.label + '=' + c.value;
    return out;
}

// Builds the smallest document the counters need: one lead per stage, with ids from 1 and no other
// fields.
AccountDocument withStages(std::initializer_list<const char *> stages)
{
    json::Array list;
    qint64 id = 1;
    for (const char *s : stages)
        list.push_back(json::Value(json::Members{{"id", json::Value(id++)}, {"stage", json::Value(s)}}));
    return AccountDocument(json::Value(json::Members{{"leads", json::Value(std::move(list))}}));
}
} // namespace

TEST(LeadCounters, ConversionRounding)
{
    // One student out of four leads is 25%. Only the two "new" leads wait for a call; the one in
    // trial does not.
    EXPECT_EQ(counterTexts(withStages({"student", "new", "new", "trial"})),
              QStringList({"Всего лидов=4", "Стали учениками=1", "Конверсия=25%", "Ждут звонка=2"}));
    // 1 of 3 is 33.3 and rounds down, while 2 of 3 below is 66.7 and rounds up to 67, so cutting
    // off the fraction would fail. The unknown stage "odd" still counts in the total.
    EXPECT_EQ(counterTexts(withStages({"student", "lost", "paid"}))[2], "Конверсия=33%");
    EXPECT_EQ(counterTexts(withStages({"student", "student", "odd"}))[2], "Конверсия=67%");
    // With no leads there is nothing to divide by, and the conversion has to come out as 0%.
    EXPECT_EQ(counterTexts(AccountDocument(json::Value::object())),
              QStringList({"Всего лидов=0", "Стали учениками=0", "Конверсия=0%", "Ждут звонка=0"}));
}

TEST(LeadBoard, ColumnsCardsAndDialog)
{
    // Lead 2 has an empty phone and note, lead 4 lacks both members, and lead 3 has a stage that
    // no column stands for. Empty and absent must look the same on a card.
    const AccountDocument doc = docOf(R"({"leads": [
        {"id": 1, "name": "Ира", "phone": "+7 900", "source": "инста", "stage": "new", "note": "после 18", "created": "2024-05-01"},
        {"id": 2, "name": "Олег", "phone": "", "source": "сайт", "stage": "trial", "note": "", "created": "2024-05-02"},
        {"id": 3, "name": "Чужой", "stage": "archived"},
        {"id": 4, "name": "Яна", "source": "авито", "stage": "new", "created": "2024-05-03"}]})");
    const auto columns = leads::board(doc);
    QStringList heads, cards;
    for (const auto &c : columns) {
        heads << c.title + '(' + QString::number(c.cards.size()) + ')';
        for (const auto &card : c.cards)
            cards << c.key + ": " + QStringList{card.name, card.phone, card.origin, card.note}.join(" / ");
    }
    // Columns without cards are still returned, in the fixed order of the funnel.
    EXPECT_EQ(heads, QStringList({"🆕 Новые(2)", "📞 На связи(0)", "🎓 Пробный(1)", "✅ Оплатил(0)", "📚 Ученик(0)",
                                  "❌ Потерян(0)"}));
    // The stored source is shown, not its label; an unknown stage stands in no column.
    EXPECT_EQ(cards, QStringList({"new: Ира / 📞 +7 900 / 📍 инста • 2024-05-01 / после 18",
                                  "new: Яна /  / 📍 авито • 2024-05-03 / ",
                                  "trial: Олег /  / 📍 сайт • 2024-05-02 / "}));
    // Lead 3 counts here although the board shows only three cards.
    EXPECT_EQ(counterTexts(doc)[0], "Всего лидов=4");

    const auto d = leads::dialog(doc, 2);
    ASSERT_TRUE(d.has_value());
    // The dialog puts a dash where the phone is empty; the card for the same lead leaves the text
    // blank.
    EXPECT_EQ(d->phone, "📞 —");
    EXPECT_EQ(d->origin, "📍 сайт • создан 2024-05-02");
    EXPECT_EQ(d->stage, "trial");
    EXPECT_FALSE(leads::dialog(doc, 99).has_value());
}

TEST(LeadBuilders, AddMoveNoteDelete)
{
    // "status" stands for a member the builders do not handle, and the students list is there to
    // show that changes to leads leave it alone.
    const AccountDocument doc = docOf(R"({"next_id": 10, "leads": [
        {"id": 3, "name": "Ира", "stage": "new", "note": "", "status": "новый"}], "students": [{"id": 4}]})");
    // The source is left unset, so the "сайт" in the expected record comes from the form's
    // default.
    leads::NewLead form;
    form.name = "  Пётр  ";
    form.phone = " 8 900 ";
    form.note = "  звонить вечером ";
    const auto added = leads::addLead(doc, form, "2024-05-02");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->nextId(), 11);
    EXPECT_EQ(jsonText(*added->record(RecordList::Leads, 10)),
              R"({"id":10,"name":"Пётр","phone":"8 900","source":"сайт","stage":"new","note":"звонить вечером","created":"2024-05-02"})");

    // A name of spaces alone is empty after trimming, and the lead is refused.
    form.name = "   ";
    EXPECT_FALSE(leads::addLead(doc, form, "2024-05-02").has_value());

    // Each change touches only its lead's one field; unknown members ride along, and
    // "student" creates no Student.
    const AccountDocument moved = leads::setStage(doc, 3, "student");
    // Comparing the whole document, not just the lead, would reveal any side effect, including a
    // changed next_id.
    EXPECT_EQ(jsonText(moved), R"({"next_id":10,"leads":[{"id":3,"name":"Ира","stage":"student","note":"","status":"новый"}],"students":[{"id":4}]})");
    // Unlike addLead, saveNote keeps the outer spaces. It works on the moved document, so the
    // stage stays "student".
    const AccountDocument noted = leads::saveNote(moved, 3, " как есть ");
    EXPECT_EQ(jsonText(*noted.record(RecordList::Leads, 3)),
              R"({"id":3,"name":"Ира","stage":"student","note":" как есть ","status":"новый"})");
    // Removing the last lead leaves an empty list in place and next_id at 10.
    EXPECT_EQ(jsonText(leads::deleteLead(noted, 3)), R"({"next_id":10,"leads":[],"students":[{"id":4}]})");
}
