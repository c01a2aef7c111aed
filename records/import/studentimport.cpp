/*
 * Turns a spreadsheet into student records and merges them into an account document. openFile
 * reads the bytes, guesses which column feeds which field and counts likely duplicates;
 * buildRecords then makes records from the mapping the user settled on, and addRecords drops those
 * that match existing students and returns a new document with a message. The document passed in
 * is not modified, so the caller has to store the returned one. The same code also writes the
 * template workbook and dumps a parsed file as JSON.
 */
#include "records/import/studentimport.h"

#include "service/json/value.h"
#include "shell/kit/numbers.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>

namespace studentimport {
namespace {

struct Synonyms {
    Field field;
    std::array<const char16_t *, 5> words;   // unused slots are null
};
// Words must be lower case, because guessMapping compares them with lower-cased headers. Email
// columns are not listed here: guessMapping settles them before it reaches this table.
const std::array<Synonyms, 6> kSynonyms{{
    {Field::Name, {u"имя", u"фио", u"ученик", u"student", u"name"}},
    {Field::Phone, {u"телефон", u"тел", u"phone", u"tel", u"+7"}},
    {Field::Balance, {u"баланс", u"долг", u"оплачено", u"balance", u"debt"}},
    {Field::Price, {u"цена", u"стоимость", u"price", u"cost", nullptr}},
    {Field::Note, {u"заметка", u"комментарий", u"note", u"comment", nullptr}},
    {Field::Subject, {u"предмет", u"дисциплина", u"subject", u"course", nullptr}},
}};

// Index of the mapped header, or -1.
int columnOf(const sheet::Sheet &sheet, const Mapping &mapping, Field field)
{
    // A mapping holds header text, not an index, so the lookup relies on toSheet having made the
    // headers unique.
    const auto &header = mapping[field];
    return header ? int(sheet.headers.indexOf(*header)) : -1;
}

// Accepts the -1 that columnOf gives for an unmapped field. The empty cell is static because a
// reference to it is returned.
const sheet::Cell &cellAt(const std::vector<sheet::Cell> &row, int column)
{
    static const sheet::Cell empty;
    return column >= 0 && std::size_t(column) < row.size() ? row[std::size_t(column)] : empty;
}

// Students already in the account, as the duplicate rules compare them.
struct Existing {
    QSet<QString> phones;   // trimmed, not empty
    QSet<QString> names;    // lower-cased and trimmed, not empty
};
// Collects the keys once into sets, so that checking a row is a hash lookup and not a scan of all
// students. Whoever looks a key up must normalise it the same way: phones trimmed, names trimmed
// and lower-cased.
Existing existingStudents(const AccountDocument &doc)
{
    Existing out;
    for (const json::Value &s : doc.list(RecordList::Students)) {
        const QString phone = record::text(s[u"phone"]).trimmed();
        if (!phone.isEmpty())
            out.phones.insert(phone);
        const QString name = record::text(s[u"name"]).toLower().trimmed();
        if (!name.isEmpty())
            out.names.insert(name);
    }
    return out;
}

// Keeps an unreadable number apart from zero: text that cellAsNumber cannot parse is stored as
// null, while an empty cell arrives here as 0.
json::Value numberOrNull(const std::optional<double> &d)
{
    return d ? json::Value(*d) : json::Value();
}

} // namespace

QString fieldKey(Field field)
{
    switch (field) {
    case Field::Name: return QStringLiteral("name");
    case Field::Phone: return QStringLiteral("phone");
    case Field::Balance: return QStringLiteral("balance");
    case Field::Price: return QStringLiteral("price");
    case Field::Note: return QStringLiteral("note");
    case Field::Subject: return QStringLiteral("subject");
    case Field::Email: return QStringLiteral("email");
    case Field::ParentEmail: return QStringLiteral("parent_email");
    }
    return {};
}

Mapping guessMapping(const QStringList &headers)
{
    Mapping mapping;
    // The first matching header wins a field, since a filled slot is not overwritten. One header
    // may fill several fields: "Имя, телефон" contains both "имя" and "телефон", so it is mapped
    // to Name and Phone.
    for (const QString &header : headers) {
        const QString h = header.toLower().trimmed();
        // "Email", "Почта", "E-mail"; with "родител" or "parent" in it, the parent's. Such a
        // column is an address and nothing else ("родителя" holds "тел").
        static const char16_t *const mailWords[] = {u"email", u"e-mail", u"почта", u"mail"};
        if (std::any_of(std::begin(mailWords), std::end(mailWords),
                        [&h](const char16_t *w) { return h.contains(QStringView(w)); })) {
            const bool parent = h.contains(u"родител") || h.contains(u"parent");
            const Field field = parent ? Field::ParentEmail : Field::Email;
            if (!mapping[field])
                mapping[field] = header;
            continue;
        }
        for (const auto &row : kSynonyms) {
            bool matches = false;
            for (const char16_t *word : row.words) {
                if (!word)
                    continue;
                const QStringView s(word);
                // Matches in both directions: "цена урока" contains the word "цена", and the
                // shortened header "стоим" lies within "стоимость". Both give Price.
                if (s.contains(h) || h.contains(s)) {
                    matches = true;
                    break;
                }
            }
            if (matches && !mapping[row.field])
                mapping[row.field] = header;
        }
    }
    return mapping;
}

QString cellAsText(const sheet::Cell &cell)
{
    // A numeric zero reads as blank, so a name cell holding the number 0 makes buildRecords skip
    // the row, and a phone of 0 is stored as empty text. The text "0" in a text cell is kept.
    if (cell.isNumber() && cell.number == 0)
        return {};
    return cell.displayText();
}

// Empty and blank cells count as 0; no value is returned only for text that decimalNumber does not
// accept.
std::optional<double> cellAsNumber(const sheet::Cell &cell)
{
    if (cell.isEmpty())
        return 0.0;
    if (cell.isNumber())
        return cell.number;
    const QString t = cell.text.trimmed();
    if (t.isEmpty())
        return 0.0;
    return decimalNumber(t);
}

// Returns the distinct matching keys, not the matching rows, so its size is an estimate. Two rows
// with the same known phone give 1, while one row whose phone and name are both known gives 2.
// addRecords decides row by row what is really skipped.
QSet<QString> duplicateKeys(const AccountDocument &doc, const sheet::Sheet &sheet,
                            const Mapping &mapping)
{
    const Existing existing = existingStudents(doc);
    const int phoneCol = columnOf(sheet, mapping, Field::Phone);
    const int nameCol = columnOf(sheet, mapping, Field::Name);
    QSet<QString> keys;
    for (const auto &row : sheet.rows) {
        // Phones and names go through cellAsText here as they do in buildRecords, so both compare
        // the same text, including a numeric zero that reads as blank.
        const QString phone = phoneCol < 0 ? QString() : cellAsText(cellAt(row, phoneCol)).trimmed();
        const QString name = nameCol < 0 ? QString() : cellAsText(cellAt(row, nameCol)).trimmed().toLower();
        if (!phone.isEmpty() && existing.phones.contains(phone))
            keys.insert(phone);
        if (!name.isEmpty() && existing.names.contains(name))
            keys.insert(name);
    }
    return keys;
}

// Sets either `preview` or `message`, and callers test `preview` to tell which.
Opened openFile(const AccountDocument &doc, const QByteArray &bytes)
{
    Opened out;
    sheet::ReadResult read = sheet::readSheet(bytes);
    if (!read.ok()) {
        out.message = QStringLiteral("Ошибка чтения файла: ") + read.error;
        return out;
    }
    // A file with a header row and nothing below it ends here too, so a preview has at least one
    // row.
    if (read.sheet.rows.empty()) {
        out.message = QStringLiteral("Файл пустой");
        return out;
    }
    Preview preview;
    preview.sheet = std::move(read.sheet);
    // The order matters: read.sheet has been moved from, so the mapping is guessed from
    // preview.sheet, and the duplicate count needs that mapping to find the phone and name
    // columns.
    preview.mapping = guessMapping(preview.sheet.headers);
    preview.duplicates = duplicateKeys(doc, preview.sheet, preview.mapping);
    out.preview = std::move(preview);
    return out;
}

std::optional<std::vector<json::Value>> buildRecords(const AccountDocument &doc,
                                                     const sheet::Sheet &sheet,
                                                     const Mapping &mapping)
{
    // No value means that the name column is not mapped; an empty vector means that it is mapped
    // but no row had a name.
    if (!mapping[Field::Name])
        return std::nullopt;
    // Column positions are looked up once and not for each row. The array is indexed by the enum's
    // value, so the values of the fields in kFields must stay below its size.
    std::array<int, kFields.size()> col{};
    for (Field f : kFields)
        col[int(f)] = columnOf(sheet, mapping, f);
    // The explicit return type keeps this a reference; without it the lambda would copy a cell on
    // each use.
    auto cell = [&](const std::vector<sheet::Cell> &row, Field f) -> const sheet::Cell & {
        return cellAt(row, col[int(f)]);
    };

    // Normally `next_id`; past the highest id when a damaged counter lags behind them.
    qint64 nextId = doc.allocateIds(1).first;
    std::vector<json::Value> records;
    for (const auto &row : sheet.rows) {
        const QString name = cellAsText(cell(row, Field::Name)).trimmed();
        if (name.isEmpty())
            continue;
        // The id is taken after the check for a blank name, so nameless rows use none: if ids
        // start at 10 and the second of three rows has no name, the records get 10 and 11. These
        // five members are present in each record, with an empty note and a balance of 0 when
        // their columns are not mapped.
        json::Members m{
            {QStringLiteral("id"), json::Value(nextId++)},
            {QStringLiteral("name"), json::Value(name)},
            {QStringLiteral("tags"), json::Value::array()},
            {QStringLiteral("note"),
             json::Value(mapping[Field::Note] ? cellAsText(cell(row, Field::Note)) : QString())},
            {QStringLiteral("balance"),
             mapping[Field::Balance] ? numberOrNull(cellAsNumber(cell(row, Field::Balance)))
                                     : json::Value(0)},
        };
        // From here on a member is added only if its column is mapped, so an unmapped phone is
        // absent while a mapped but empty one is an empty string.
        if (mapping[Field::Phone])
            m.emplace_back(QStringLiteral("phone"), json::Value(cellAsText(cell(row, Field::Phone))));
        if (mapping[Field::Price])
            m.emplace_back(QStringLiteral("price"), numberOrNull(cellAsNumber(cell(row, Field::Price))));
        if (mapping[Field::Subject])
            m.emplace_back(QStringLiteral("subject"),
                           json::Value(cellAsText(cell(row, Field::Subject))));
        // Addresses are stored trimmed, while the phone above keeps its spaces and is trimmed only
        // for comparison.
        for (const Field f : {Field::Email, Field::ParentEmail})
            if (mapping[f])
                m.emplace_back(fieldKey(f), json::Value(cellAsText(cell(row, f)).trimmed()));
        records.push_back(json::Value(std::move(m)));
    }
    return records;
}

// Compares each record with the students `doc` held at the start, by phone or by name; either
// match is enough to skip it. The set does not grow during the loop, so two equal rows of the file
// are both added if the account knows neither.
Added addRecords(const AccountDocument &doc, const std::vector<json::Value> &records)
{
    const Existing existing = existingStudents(doc);
    json::Array students = doc.list(RecordList::Students);
    qint64 nextId = doc.nextId();
    Added out;
    for (const json::Value &r : records) {
        // Phones compare trimmed, as the duplicate warning counts them.
        const QString phone = record::text(r[u"phone"]).trimmed();
        const QString name = record::text(r[u"name"]).toLower().trimmed();
        if ((!phone.isEmpty() && existing.phones.contains(phone))
            || (!name.isEmpty() && existing.names.contains(name)))
            continue;
        students.push_back(r);
        // Keeps next_id above the ids just added. With next_id 10 and records 10, 11 and 12 of
        // which 11 is skipped, it ends at 13; the records keep the ids that buildRecords gave
        // them.
        nextId = std::max(nextId, record::id(r) + 1);
        ++out.kept;
    }
    out.skipped = int(records.size()) - out.kept;
    out.document = doc;
    // When all records were skipped, the document goes back as it came, with its student list and
    // next_id untouched.
    if (out.kept > 0) {
        out.document = doc.setList(RecordList::Students, std::move(students))
                           .setMember(QStringLiteral("next_id"), json::Value(nextId));
    }
    out.message = QStringLiteral("Импортировано %1 учеников").arg(out.kept);
    if (out.skipped > 0)
        out.message += QStringLiteral(" (пропущено %1 дубликатов)").arg(out.skipped);
    return out;
}

QString moreRowsText(int rowCount)
{
    // A table of exactly kPreviewRows rows is shown whole, so there is no line about more.
    return rowCount > kPreviewRows ? QStringLiteral("...и ещё %1 строк").arg(rowCount - kPreviewRows)
                                   : QString();
}

QString duplicatesWarning(int keyCount)
{
    return keyCount > 0 ? QStringLiteral("⚠️ Найдено %1 возможных дубликатов (уже есть в базе). "
                                         "Они будут пропущены.")
                              .arg(keyCount)
                        : QString();
}

QString importButtonText(int rowCount)
{
    return QStringLiteral("📥 Импортировать %1 учеников").arg(rowCount);
}

QString noNameColumnMessage() { return QStringLiteral("Выберите колонку с именами"); }
QString templateFileName() { return QStringLiteral("kavri-template.xlsx"); }

QByteArray templateWorkbook(QString *error)
{
    // Failure is reported by empty bytes, which is what downloadTemplate tests; the reason is
    // written only if the caller passed a place for it.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // libxlsxwriter writes only to files: build in a private folder, then read it back.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("не удалось создать временную папку"));
    const QByteArray path = QFile::encodeName(dir.filePath(templateFileName()));
    const QByteArray tmpdir = QFile::encodeName(dir.path());
    // Value initialisation zeroes the options not set here. The workbook gets a bare pointer into
    // `tmpdir`, so that array has to outlive workbook_close; the cast is there because the C
    // struct wants a non-const char pointer.
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book)
        return fail(QStringLiteral("не удалось создать книгу"));
    lxw_worksheet *ws = workbook_add_worksheet(book, "Ученики");

    // guessMapping recognises these headers, so a filled-in template comes back with its six
    // columns already mapped. A header that matches no synonym would have to be picked by hand.
    // The loop's bound of 6 must follow the array's length.
    const char *headers[] = {"Имя", "Телефон", "Баланс", "Цена урока", "Предмет", "Заметка"};
    for (lxw_col_t c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, c, headers[c], nullptr);
    struct Row {
        const char *name, *phone;
        double balance, price;
        const char *subject, *note;
    };
    const Row rows[] = {
        {"Иван Иванов", "+79991234567", 0, 1500, "Математика", "Подготовка к ЕГЭ"},
        {"Мария Петрова", "+79997654321", 4, 1200, "Английский", nullptr},
    };
    lxw_row_t r = 1;
    for (const Row &row : rows) {
        worksheet_write_string(ws, r, 0, row.name, nullptr);
        // Written as a string, so the cell keeps its leading plus; as a number it would lose it.
        worksheet_write_string(ws, r, 1, row.phone, nullptr);
        worksheet_write_number(ws, r, 2, row.balance, nullptr);
        worksheet_write_number(ws, r, 3, row.price, nullptr);
        worksheet_write_string(ws, r, 4, row.subject, nullptr);
        if (row.note)
            worksheet_write_string(ws, r, 5, row.note, nullptr);
        ++r;
    }
    // Closing is what writes the file, and it also frees the workbook, so `book` and `ws` must not
    // be used after this line, even on an error.
    if (const lxw_error e = workbook_close(book); e != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(e)));
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The bytes are read before `dir` goes out of scope, because its destructor deletes the folder
    // and the file in it.
    return file.readAll();
}

std::optional<QByteArray> dumpSheet(const QByteArray &bytes, QString *message)
{
    // An empty account is enough: the document affects only the duplicate count, which the dump
    // does not contain.
    const Opened opened = openFile(AccountDocument(), bytes);
    if (!opened.preview) {
        if (message)
            *message = opened.message;
        return std::nullopt;
    }
    const sheet::Sheet &sh = opened.preview->sheet;
    json::Array headers;
    for (const QString &h : sh.headers)
        headers.push_back(json::Value(h));
    json::Array rows;
    rows.reserve(sh.rows.size());
    for (const auto &row : sh.rows) {
        json::Members m;
        m.reserve(row.size());
        for (std::size_t c = 0; c < row.size(); ++c) {
            const sheet::Cell &cell = row[c];
            // Header texts serve as the keys, which works because toSheet made them unique and
            // gave each row one cell per header. An empty cell comes out as "", and a numeric zero
            // stays 0, since cellAsText is not used here.
            m.emplace_back(sh.headers[qsizetype(c)],
                           cell.isNumber() ? json::Value(cell.number) : json::Value(cell.text));
        }
        rows.push_back(json::Value(std::move(m)));
    }
    json::Members mapping;
    for (Field f : {Field::Name, Field::Phone, Field::Balance, Field::Price, Field::Subject,
                    Field::Note}) {
        const auto &h = opened.preview->mapping[f];
        // An unmapped field is written as null, so its key is still present in the output.
        mapping.emplace_back(fieldKey(f), h ? json::Value(*h) : json::Value());
    }
    const json::Value out(json::Members{
        {QStringLiteral("headers"), json::Value(std::move(headers))},
        {QStringLiteral("rows"), json::Value(std::move(rows))},
        {QStringLiteral("mapping"), json::Value(std::move(mapping))},
    });
    return json::stringify(out);
}

} // namespace studentimport
