#pragma once
// Finance logic: the month's four totals, its transactions as rows, and the builders for
// adding and deleting a transaction.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace finance {

// The categories of a kind ("income" or "expense"), the default first.
QStringList categories(const QString &kind);

struct Totals {
    double lessonIncome = 0;   // price of the month's held, paid lessons
    double otherIncome = 0;
    double expenses = 0;
    double net() const { return lessonIncome + otherIncome - expenses; }
};
// The month's lesson income of the last lessons array asked about, kept: a change elsewhere
// in the document (a transaction) does not walk a studio's month of lessons again.
class LessonIncome {
public:
    double of(const json::Value &lessons, const QString &month);
    // Counted already for these lessons and this month.
    bool holds(const json::Value &lessons, const QString &month) const
    {
        return m_made && month == m_month && lessons.sharesStorageWith(m_lessons);
    }
    // The one the page uses, kept while the program runs (forgotten at sign-out): the
    // page opened again finds the month counted.
    static LessonIncome &kept();

private:
    json::Value m_lessons;
    QString m_month;
    double m_value = 0;
    bool m_made = false;
};
// A record belongs to the month when its date begins with it; "" is all time.
Totals totals(const AccountDocument &doc, const QString &month, LessonIncome *kept = nullptr);

struct Card {
    QString value;   // "{amount} ₽"
    QString label;
    QString tone;    // "" ordinary; the net profit "ok" at 0 and above, "bad" below
};
std::vector<Card> cards(const Totals &t);

struct Row {
    qint64 id = 0;
    QString title;   // "📥 Уроки" / "📤 Аренда"
    QString sub;     // "{date}" or "{date} • {note}"
    QString amount;  // "+1500 ₽" / "−800 ₽" (U+2212)
    bool income = false;   // `tag ok`; else `tag bad`
    bool operator==(const Row &) const = default;
};
// The month's transactions in stored order.
std::vector<Row> rows(const AccountDocument &doc, const QString &month);

// The amount field: a finite number above 0 ("1500", "1500.5", "1500,5", "1 500"), else nullopt.
std::optional<double> parseAmount(const QString &text);

struct NewTransaction {
    QString kind = QStringLiteral("income");
    QString category = QStringLiteral("Уроки");
    double amount = 0;
    QString note;
};
// Appends the transaction dated `today` and advances `next_id`; nullopt when the amount is
// not above 0.
std::optional<AccountDocument> addTransaction(const AccountDocument &doc, const NewTransaction &t, const QString &today);
AccountDocument deleteTransaction(const AccountDocument &doc, qint64 id);

QString heading();        // "Финансы"
QString noRows();         // "За этот месяц операций нет (уроки считаются автоматически)"

// `kavri-crm --dump-page finance`.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace finance
