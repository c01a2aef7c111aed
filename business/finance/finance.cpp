/*
 * Sums and lists one month's money, and builds the changed document when a transaction is added or
 * removed. Lesson income is counted from the lessons array, other income and expenses from the
 * stored transactions; the two sources meet in Totals, which becomes card text. The edits take the
 * document as const and return another one, which the caller has to save. The state held between
 * calls is LessonIncome, keyed by the lessons' storage and the month.
 */
#include "business/finance/finance.h"

#include "business/finance/financetexts.h"

#include "shell/kit/numbers.h"

#include "business/figures.h"
#include "service/document/keptresults.h"
#include "service/document/lessonindex.h"

#include <cmath>

namespace finance {

// Every kind other than "expense" gets the income list, so the result is never empty and callers
// may take its first entry.
QStringList categories(const QString &kind)
{
    if (kind == QLatin1String("expense"))
        return {QStringLiteral("Аренда"), QStringLiteral("Зарплата"), QStringLiteral("Реклама"),
                QStringLiteral("Материалы"), QStringLiteral("Прочее")};
    return {QStringLiteral("Уроки"), QStringLiteral("Пакеты"), QStringLiteral("Подписки"), QStringLiteral("Прочее")};
}

namespace {
double lessonIncomeOf(const json::Value &lessons, const QString &month)
{
    double income = 0;
    schedule::forEachLessonDated(lessons, month, [&](const json::Value &record) {
        if (!record[u"paid"].truthy())
            return;
        // A paid lesson still counts for nothing until its status is exactly the text "done"; a
        // status of another type is skipped too.
        const json::Value &status = record[u"status"];
        if (status.isString() && status.toString() == QLatin1String("done"))
            income += record[u"price"].toDouble();
    });
    return income;
}
} // namespace

// One answer is held at a time: asking for May, June and May again counts three times. The lessons
// are compared by storage, not content, so an equal array stored elsewhere is counted anew. Until
// m_made is set, holds is false, which keeps a fresh object from answering 0 uncounted.
double LessonIncome::of(const json::Value &lessons, const QString &month)
{
    if (!holds(lessons, month)) {
        m_value = lessonIncomeOf(lessons, month);
        m_lessons = lessons;
        m_month = month;
        m_made = true;
    }
    return m_value;
}

LessonIncome &LessonIncome::kept()
{
    return kept::one<LessonIncome>();
}

// With `kept` null the lessons are walked on each call and nothing is remembered.
Totals totals(const AccountDocument &doc, const QString &month, LessonIncome *kept)
{
    Totals t;
    const json::Value &lessons = doc.member(u"lessons");
    t.lessonIncome = kept ? kept->of(lessons, month) : lessonIncomeOf(lessons, month);
    for (const json::Value &record : doc.list(RecordList::Transactions)) {
        if (!record[u"date"].toString().startsWith(month))
            continue;
        // Each type is matched by name, so a record of some other type enters neither sum.
        const QString type = record::text(record[u"type"]);
        if (type == QLatin1String("income"))
            t.otherIncome += record[u"amount"].toDouble();
        else if (type == QLatin1String("expense"))
            t.expenses += record[u"amount"].toDouble();
    }
    return t;
}

std::vector<Card> cards(const Totals &t)
{
    const auto money = [](double v) { return figures::plain(v) + QStringLiteral(" ₽"); };
    // Income of 3000 from lessons and 500 otherwise against expenses of 4000 gives -500, toned
    // "bad"; exactly 0 is still "ok".
    const double net = t.net();
    return {
        {money(t.lessonIncome), QStringLiteral("Уроки (авто)"), {}},
        {money(t.otherIncome), QStringLiteral("Прочие доходы"), {}},
        {money(t.expenses), QStringLiteral("Расходы"), {}},
        {money(net), QStringLiteral("Чистая прибыль"), net >= 0 ? QStringLiteral("ok") : QStringLiteral("bad")},
    };
}

std::vector<Row> rows(const AccountDocument &doc, const QString &month)
{
    std::vector<Row> out;
    for (const json::Value &record : doc.list(RecordList::Transactions)) {
        if (!record[u"date"].toString().startsWith(month))
            continue;
        const Transaction t = Transaction::read(record);
        const bool income = t.type == QLatin1String("income");
        // The sign comes from the type, not the number, since addTransaction stores amounts above
        // 0 for both kinds: 1500 reads "+1500 ₽" as income and "−1500 ₽" as an expense.
        out.push_back({t.id, (income ? QStringLiteral("📥 ") : QStringLiteral("📤 ")) + t.category,
                       t.note.isEmpty() ? t.date : t.date + QStringLiteral(" • ") + t.note,
                       (income ? QStringLiteral("+") : QStringLiteral("\u2212")) + figures::plain(t.amount)
                           + QStringLiteral(" ₽"),
                       income});
    }
    return out;
}

std::optional<double> parseAmount(const QString &text)
{
    const std::optional<double> v = readNumber(text);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

std::optional<AccountDocument> addTransaction(const AccountDocument &doc, const NewTransaction &t, const QString &today)
{
    // Written as !(amount > 0) so that NaN, which fails every comparison, is refused along with 0
    // and negatives; isfinite then stops infinity.
    if (!(t.amount > 0) || !std::isfinite(t.amount))
        return std::nullopt;
    const IdAllocation ids = doc.allocateIds();
    // The record goes into the document that came with the new id, not into `doc`, which would
    // lose the advanced `next_id`.
    return ids.document.appendRecord(RecordList::Transactions,
                                     json::Value(json::Members{
                                         {QStringLiteral("id"), json::Value(ids.first)},
                                         {QStringLiteral("type"), json::Value(t.kind)},
                                         {QStringLiteral("amount"), json::Value(t.amount)},
                                         {QStringLiteral("category"), json::Value(t.category)},
                                         {QStringLiteral("note"), json::Value(t.note.trimmed())},
                                         {QStringLiteral("date"), json::Value(today)},
                                     }));
}

AccountDocument deleteTransaction(const AccountDocument &doc, qint64 id)
{
    return doc.removeRecord(RecordList::Transactions, id);
}

QString heading() { return texts.title; }
QString noRows() { return texts.empty; }

} // namespace finance
