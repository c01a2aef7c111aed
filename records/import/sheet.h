#pragma once
// What the import sees of a spreadsheet: the header row and the row records of the first
// worksheet, with typed cells. The .xlsx, .xls and CSV readers all produce a `Grid` from
// the file's bytes (the one reader signature, `GridReader`); `readSheet` recognises the
// format from the content and turns the grid into headers and row records.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sheet {

// A cell as stored in the sheet. Booleans arrive as the text Excel displays for them
// ("TRUE"/"FALSE"): the import has no use for a truth value, and as text they are shown
// and exported the way the user sees them in the sheet. Dates and times stay what the
// file holds: a serial number in .xlsx and .xls. A formula cell holds the result the
// writing program stored with it (in .xls an error result reads as an empty cell).
struct Cell {
    enum class Kind : unsigned char { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;

    static Cell empty() { return {}; }
    static Cell num(double d) { return {Kind::Number, d, {}}; }
    static Cell str(QString s) { return s.isEmpty() ? Cell{} : Cell{Kind::Text, 0, std::move(s)}; }

    bool isEmpty() const { return kind == Kind::Empty; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isText() const { return kind == Kind::Text; }
    // The text a spreadsheet shows for the cell: numbers in plain decimal form.
    QString displayText() const;

    friend bool operator==(const Cell &, const Cell &) = default;
};

// Limits that keep a hostile or mistaken file from exhausting memory or time.
inline constexpr int kMaxRows = 100000;                 // data rows below the header
inline constexpr qsizetype kMaxCells = 2000000;         // rows x columns of the records
inline constexpr qint64 kMaxEntryBytes = 64LL << 20;    // one unpacked part of an .xlsx
inline constexpr int kMaxColumns = 16384;               // Excel's own column limit

// Cells as a reader found them, zero-based row and column; empty cells are not kept.
class Grid {
public:
    struct Entry {
        int row;
        int col;
        Cell cell;
    };
    // Adds a cell; false (and `error()` set) once the sheet is over the limits.
    bool add(int row, int col, Cell cell);
    const QString &error() const { return m_error; }
    // Entries sorted by row, then column; a cell given twice keeps the later value.
    std::vector<Entry> takeSorted();

private:
    std::vector<Entry> m_entries;
    int m_lastRow = -1;
    int m_rowsSeen = 0;
    QString m_error;
};

struct GridResult {
    Grid grid;
    QString error;   // empty on success; a description for the user otherwise
};

using GridReader = std::function<GridResult(const QByteArray &bytes)>;
GridResult readXlsx(const QByteArray &bytes);
GridResult readXls(const QByteArray &bytes);
// Refuses bytes that are not text with `notASpreadsheetText()`.
GridResult readCsv(const QByteArray &bytes);
// The description of a file that is none of the three.
QString notASpreadsheetText();

enum class Format { Xlsx, Xls, Csv };
Format detectFormat(const QByteArray &bytes);
GridReader readerFor(Format format);

// The first worksheet as the import uses it.
struct Sheet {
    QStringList headers;                   // unique, in column order
    std::vector<std::vector<Cell>> rows;   // one cell per header, rows with content only
};

struct ReadResult {
    Sheet sheet;
    QString error;   // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Header row = the first row of the used area; every later row with a non-empty cell
// becomes a record. Empty header cells are named "Колонка {n}" (n = position among the
// headers, from 1), repeats get " (2)", " (3)", ...
ReadResult toSheet(Grid grid);
ReadResult readSheet(const QByteArray &bytes);

} // namespace sheet
