#pragma once
// Monthly report logic: the month's figures, the per-student rows and the report file.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace reports {

struct Figures {
    double income = 0;     // price of held, paid lessons
    int held = 0;
    int cancelled = 0;
    int attendance = 0;    // whole percent
    double debts = 0;      // price of held, unpaid lessons
};

struct StudentRow {
    qint64 id = 0;
    QString name;
    int done = 0;
    int cancelled = 0;
    double paid = 0;
    int attendance = 0;
    double balance = 0;
    bool operator==(const StudentRow &) const = default;
};

struct View {
    QString month;                  // YYYY-MM, or "" for all time
    Figures figures;
    std::vector<StudentRow> rows;   // students with a held or cancelled lesson, document order
};

// A lesson belongs to the month when its date begins with the month text, so "" is all time.
View derive(const AccountDocument &doc, const QString &month);

// The last view made, made again only when the month, the lessons or the students
// changed: the page opened again on an unchanged studio finds its month counted.
class KeptView {
public:
    const View &of(const AccountDocument &doc, const QString &month);
    // Made already from this document's lessons and students, for this month.
    bool holds(const AccountDocument &doc, const QString &month) const;
    // The one the page uses, kept while the program runs (forgotten at sign-out).
    static KeptView &kept();

private:
    json::Value m_lessons, m_students;
    View m_view;
    bool m_made = false;
};

// The monthly report file: BOM, header, one line per row, an empty line, the totals.
QByteArray reportCsv(const View &view);
QString fileName(const QString &month);   // "otchet-{month}.csv"
QString mediaType();                      // "text/csv;charset=utf-8"

// What a page shows for one figure or row.
struct Card {
    QString value;
    QString label;
};
std::vector<Card> cards(const Figures &f);
QString rowSub(const StudentRow &row);        // "проведено: 3 • отменено: 1 • посещаемость: 75%"
QString rowPaid(const StudentRow &row);       // "1500 ₽" (`tag ok`)
QString rowBalance(const StudentRow &row);    // "пакет: 2"
bool rowBalanceLow(const StudentRow &row);    // balance 2 or less: `tag bad`

QString heading();       // "Отчёты"
QString downloadButton();// "Скачать Excel"
QString rowsHeading();   // "По ученикам"
QString noRows();        // "За этот месяц уроков не было"

// The page as data, for `options.month` or the current UTC month.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace reports
