// Finance: month totals, rows, the amount field and the builders.

#include "business/finance/finance.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {
// Each lesson but the first fails one condition for May income: 2 has no price, 3 is only
// scheduled, 4 is unpaid and 5 is in April. That leaves 1500. Transaction 12 lies in April too, so
// a missing month filter shows up in the expenses as well.
const char *kBooks = R"({"next_id": 50,
  "lessons": [
    {"id": 1, "date": "2024-05-02", "status": "done", "paid": true, "price": 1500},
    {"id": 2, "date": "2024-05-03", "status": "done", "paid": true},
    {"id": 3, "date": "2024-05-04", "status": "scheduled", "paid": true, "price": 900},
    {"id": 4, "date": "2024-05-05", "status": "done", "paid": false, "price": 700},
    {"id": 5, "date": "2024-04-30", "status": "done", "paid": true, "price": 100}
  ],
  "transactions": [
    {"id": 10, "type": "income", "amount": 500.5, "category": "Пакеты", "note": "", "date": "2024-05-01"},
    {"id": 11, "type": "expense", "amount": 3000, "category": "Аренда", "note": "зал", "date": "2024-05-02"},
    {"id": 12, "type": "expense", "amount": 40, "category": "Прочее", "note": "", "date": "2024-04-02"}
  ]})";

// One line per card, "value label tone", with the tone left out when empty, so a single list
// comparison covers order, wording and colour.
QStringList cardTexts(const finance::Totals &t)
{
    QStringList out;
    for (const auto &c : finance::cards(t))
        out << c.value + ' ' + c.label + (c.tone.isEmpty() ? QString() : ' ' + c.tone);
    return out;
}
} // namespace

TEST(FinanceTotals, MonthCardsAndNetTone)
{
    // May nets 1500 + 500.5 - 3000 = -999.5. Over all time lesson 5 adds 100 and transaction 12
    // takes 40: 1600 + 500.5 - 3040 = -939.5.
    const finance::Totals may = finance::totals(docOf(kBooks), "2024-05");
    EXPECT_EQ(cardTexts(may), QStringList({"1500 ₽ Уроки (авто)", "500.5 ₽ Прочие доходы", "3000 ₽ Расходы",
                                           "-999.5 ₽ Чистая прибыль bad"}));
    // All time, when the month field is emptied.
    EXPECT_EQ(cardTexts(finance::totals(docOf(kBooks), "")).last(), "-939.5 ₽ Чистая прибыль bad");

    // Net 0 is green, −1 red; no transactions list is zero.
    EXPECT_EQ(cardTexts({100, 0, 100}).last(), "0 ₽ Чистая прибыль ok");
    // The third number is the expenses, so 100 + 0 - 100 gives the 0 above and 0 + 0 - 1 gives -1:
    // the tone turns bad only below zero.
    EXPECT_EQ(cardTexts({0, 0, 1}).last(), "-1 ₽ Чистая прибыль bad");
    const finance::Totals noList = finance::totals(docOf(R"({"lessons": []})"), "2024-05");
    EXPECT_EQ(noList.otherIncome + noList.expenses, 0);
}

// The kept lesson income follows a change of the lessons and of the month, and is kept
// over a change elsewhere.
TEST(FinanceTotals, KeptLessonIncomeFollowsTheLessons)
{
    // One holder goes through all the calls below, so each result could be a stale one left by the
    // call before; the order of the calls is the test.
    finance::LessonIncome kept;
    const AccountDocument books = docOf(kBooks);
    EXPECT_EQ(finance::totals(books, "2024-05", &kept).lessonIncome, 1500);
    // Index 3 is lesson 4, now paid, which lifts May from 1500 to 2200. A holder that looked only
    // at the month would still answer 1500.
    const AccountDocument paid = books.setMember(
        QStringLiteral("lessons"),
        books.member(u"lessons").withAt(3, jsonOf(R"({"id": 4, "date": "2024-05-05", "status": "done", "paid": true,
                                                    "price": 700})")));
    EXPECT_EQ(finance::totals(paid, "2024-05", &kept).lessonIncome, 2200);
    // Same lessons, other month: only lesson 5 with its 100 is left.
    EXPECT_EQ(finance::totals(paid, "2024-04", &kept).lessonIncome, 100);
    // Emptying the transactions leaves the lessons alone, so other income falls to 0 while the
    // lesson income stays 100.
    const AccountDocument other = paid.setMember(QStringLiteral("transactions"), json::Value::array());
    EXPECT_EQ(finance::totals(other, "2024-04", &kept).otherIncome, 0);
    EXPECT_EQ(finance::totals(other, "2024-04", &kept).lessonIncome, 100);
}

TEST(FinanceRows, SignsAndNotes)
{
    QStringList rows;
    // Lessons give no rows, only transactions do.
    for (const auto &r : finance::rows(docOf(kBooks), "2024-05"))
        rows << r.title + " | " + r.sub + " | " + r.amount + (r.income ? " ok" : " bad");
    // The note follows a bullet only when there is one. The expense sign here is the true minus
    // U+2212, unlike the plain hyphen in the net profit card, so the two texts cannot be swapped.
    EXPECT_EQ(rows, QStringList({"📥 Пакеты | 2024-05-01 | +500.5 ₽ ok",
                                 "📤 Аренда | 2024-05-02 • зал | \u22123000 ₽ bad"}));
    EXPECT_TRUE(finance::rows(docOf(kBooks), "2024-03").empty());
    EXPECT_EQ(finance::categories("expense").first(), "Аренда");
    EXPECT_EQ(finance::categories("income"), QStringList({"Уроки", "Пакеты", "Подписки", "Прочее"}));
}

TEST(FinanceAmount, OnlyPositiveNumbers)
{
    // Outer spaces, a space between digit groups and a decimal comma are all taken: "1500,5" reads
    // as 1500.5 and "1 500" as 1500.
    const std::pair<const char *, double> accepted[] = {{"1500", 1500}, {" 1500.5 ", 1500.5}, {"1500,5", 1500.5},
                                                        {"0.01", 0.01}, {"1 500", 1500}};
    for (const auto &[text, value] : accepted)
        EXPECT_EQ(finance::parseAmount(QString::fromUtf8(text)), std::optional<double>(value)) << text;
    // Zero and negatives are refused along with text. "inf" and "nan" are spellings a number
    // parser may accept, and "1e400" is beyond the range of a double, so neither may slip through
    // as an amount.
    for (const char *text : {"", "0", "-5", "abc", "inf", "nan", "1e400", "12 руб"})
        EXPECT_FALSE(finance::parseAmount(QString::fromUtf8(text)).has_value()) << text;
}

TEST(FinanceBuilders, AddUnderTodayAndDelete)
{
    const AccountDocument doc = docOf(kBooks);
    finance::NewTransaction t;
    t.kind = "expense";
    t.category = "Реклама";
    t.amount = 250;
    t.note = "  листовки ";
    // The new record takes the document's next id, 50, and moves the counter to 51.
    const auto added = finance::addTransaction(doc, t, "2024-06-10");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->nextId(), 51);
    // Compared as text, which also fixes the order of the members and shows the note trimmed of
    // its outer spaces.
    EXPECT_EQ(jsonText(added->list(RecordList::Transactions).back()),
              R"({"id":50,"type":"expense","amount":250,"category":"Реклама","note":"листовки","date":"2024-06-10"})");
    // Dated today, so it is not in the May list being viewed.
    EXPECT_EQ(finance::rows(*added, "2024-05").size(), 2u);

    t.amount = 0;
    EXPECT_FALSE(finance::addTransaction(doc, t, "2024-06-10").has_value());
    t.amount = -3;
    EXPECT_FALSE(finance::addTransaction(doc, t, "2024-06-10").has_value());

    // A document without the list gets one.
    t.amount = 10;
    // Starts from an empty object, so the builder has to create the list before it can append.
    const auto first = finance::addTransaction(AccountDocument(json::Value::object()), t, "2024-06-10");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->list(RecordList::Transactions).size(), 1u);

    // Deleting leaves the counter at 50, so the id 11 is not handed out again. That record was
    // May's only expense, hence 0.
    const AccountDocument removed = finance::deleteTransaction(doc, 11);
    EXPECT_EQ(removed.nextId(), 50);
    EXPECT_EQ(finance::totals(removed, "2024-05").expenses, 0);
}
