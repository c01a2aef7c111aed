#pragma once
// The student import: reading a chosen file into a preview, guessing which column holds
// which student field, estimating duplicates, building Student records from the rows and
// adding them to the document, and the template workbook.

#include "records/import/sheet.h"
#include "service/document/accountdocument.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace studentimport {

// Student fields a column can feed, in the order of the synonym table.
enum class Field { Name, Phone, Balance, Price, Note, Subject, Email, ParentEmail };
inline constexpr std::array<Field, 8> kFields{Field::Name, Field::Phone, Field::Balance, Field::Price,
                                              Field::Note, Field::Subject, Field::Email, Field::ParentEmail};
// The record member the field writes ("name", "phone", ...).
QString fieldKey(Field field);

// For each field the header it is taken from, or nothing.
struct Mapping {
    std::array<std::optional<QString>, 8> columns;
    std::optional<QString> &operator[](Field f) { return columns[std::size_t(f)]; }
    const std::optional<QString> &operator[](Field f) const { return columns[std::size_t(f)]; }
    friend bool operator==(const Mapping &, const Mapping &) = default;
};

Mapping guessMapping(const QStringList &headers);

// Possible duplicates: trimmed phones equal to a student's trimmed `phone`, and trimmed
// lower-cased names equal to a student's lower-cased, trimmed name.
QSet<QString> duplicateKeys(const AccountDocument &doc, const sheet::Sheet &sheet,
                            const Mapping &mapping);

// Cell conversions. As text: numbers in plain decimal form; empty and 0 give "". As a
// number: empty gives 0, blank text too; text must be a decimal number with a point
// (blanks around allowed), otherwise nullopt, stored as null.
QString cellAsText(const sheet::Cell &cell);
std::optional<double> cellAsNumber(const sheet::Cell &cell);

// Reading a chosen file into the preview step.
struct Preview {
    sheet::Sheet sheet;
    Mapping mapping;
    QSet<QString> duplicates;   // computed once, with the guessed mapping
};
struct Opened {
    std::optional<Preview> preview;
    QString message;   // "Файл пустой" or "Ошибка чтения файла: ..." when there is no preview
};
Opened openFile(const AccountDocument &doc, const QByteArray &bytes);

// Student records for the rows, ids counted from `next_id`; rows without a name are
// skipped and use no id. nullopt when no column is chosen for the name.
std::optional<std::vector<json::Value>> buildRecords(const AccountDocument &doc,
                                                     const sheet::Sheet &sheet,
                                                     const Mapping &mapping);

struct Added {
    AccountDocument document;   // handed to the update operation even when nothing was kept
    int kept = 0;
    int skipped = 0;
    QString message;            // "Импортировано {k} учеников" [+ " (пропущено {s} дубликатов)"]
};
// Keeps a record unless its trimmed phone or its trimmed lower-cased name is already a
// student's; records are not compared with one another.
Added addRecords(const AccountDocument &doc, const std::vector<json::Value> &records);

// Texts of the dialog that depend on the data.
QString moreRowsText(int rowCount);           // "...и ещё {n} строк", or "" up to 10 rows
QString duplicatesWarning(int keyCount);      // "" when there are none
QString importButtonText(int rowCount);
inline constexpr int kPreviewColumns = 5;
inline constexpr int kPreviewRows = 10;

// Fixed texts.
QString noNameColumnMessage();                // "Выберите колонку с именами"
QString templateFileName();                   // "kavri-template.xlsx"

// The template workbook as .xlsx bytes; empty with `error` set when it cannot be written.
QByteArray templateWorkbook(QString *error = nullptr);

// What the import would see of a file, as one JSON object:
// {"headers": [...], "rows": [{header: value}], "mapping": {"name": header or null, ...}}.
// nullopt with `message` set to the dialog's message when the file cannot be used.
std::optional<QByteArray> dumpSheet(const QByteArray &bytes, QString *message);

} // namespace studentimport
