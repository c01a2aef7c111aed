/*
 * Turns a file's bytes into a table of unique headers and equally wide rows. readSheet picks a
 * reader by the leading bytes, the reader fills a Grid through add, and toSheet sorts the cells
 * and lays them out densely. Limits are checked twice: add bounds the cells as they arrive, and
 * toSheet bounds the full rectangle before allocating it. Errors travel as text in the results,
 * and an empty text means success.
 */
#include "records/import/sheet.h"

#include "service/json/value.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace sheet {

QString Cell::displayText() const
{
    switch (kind) {
    case Kind::Empty: return {};
    case Kind::Number: return json::numberToString(number);
    case Kind::Text: return text;
    }
    return {};
}

bool Grid::add(int row, int col, Cell cell)
{
    // The first error sticks: later calls fail at once, and error() keeps the original reason.
    if (!m_error.isEmpty())
        return false;
    if (row < 0 || col < 0 || col >= kMaxColumns || row > (1 << 24)) {
        m_error = QStringLiteral("ячейка за пределами листа");
        return false;
    }
    // Empty cells succeed without being stored or counted, so a blank line neither uses up the row
    // limit nor becomes a record.
    if (cell.isEmpty())
        return true;
    // Rows are counted by changes of row number, so cells that arrive row by row count each row
    // once.
    if (row != m_lastRow) {
        m_lastRow = row;
        // The header row plus kMaxRows data rows are allowed.
        if (++m_rowsSeen > kMaxRows + 1) {
            m_error = QStringLiteral("в таблице больше %1 строк, разделите её на несколько файлов")
                          .arg(kMaxRows);
            return false;
        }
    }
    if (qsizetype(m_entries.size()) >= kMaxCells) {
        m_error = QStringLiteral("в таблице больше %1 ячеек").arg(kMaxCells);
        return false;
    }
    m_entries.push_back({row, col, std::move(cell)});
    return true;
}

std::vector<Grid::Entry> Grid::takeSorted()
{
    auto before = [](const Entry &a, const Entry &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    // The sort has to be stable: cells at the same position must stay in the order they were added
    // for the loop below to keep the later one. Adding "a" and then "b" at (0,0) leaves "b".
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), before))
        std::stable_sort(m_entries.begin(), m_entries.end(), before);
    // Keep the last of equal positions.
    std::vector<Entry> out;
    out.reserve(m_entries.size());
    for (auto &e : m_entries) {
        if (!out.empty() && out.back().row == e.row && out.back().col == e.col)
            out.back() = std::move(e);
        else
            out.push_back(std::move(e));
    }
    m_entries.clear();
    return out;
}

Format detectFormat(const QByteArray &bytes)
{
    // An .xlsx is a ZIP archive and an .xls a compound file, so their signatures decide and the
    // file name plays no part. Anything else goes to the CSV reader, which does its own check for
    // text.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06")
        || bytes.startsWith("PK\x07\x08"))
        return Format::Xlsx;
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Format::Xls;
    return Format::Csv;
}

GridReader readerFor(Format format)
{
    switch (format) {
    case Format::Xlsx: return readXlsx;
    case Format::Xls: return readXls;
    case Format::Csv: break;
    }
    return readCsv;
}

namespace {

// Headers "A", "A", "A (2)" become "A", "A (2)", "A (2) (2)": a generated name is taken like any
// other, so a later header with that text gets a suffix of its own.
QStringList uniqueHeaders(const std::vector<Cell> &headerCells)
{
    QStringList out;
    out.reserve(qsizetype(headerCells.size()));
    QSet<QString> used;
    // The suffix each repeated text tries next: names are only ever added, so the ones
    // tried before for it are still taken, and a row of thousands of equal headers costs
    // one step each instead of one per earlier repeat.
    QHash<QString, int> nextSuffix;
    for (std::size_t i = 0; i < headerCells.size(); ++i) {
        QString base = headerCells[i].displayText();
        if (base.isEmpty())
            base = QStringLiteral("Колонка %1").arg(i + 1);
        QString name = base;
        if (used.contains(name)) {
            int &n = nextSuffix[base];
            // A new hash entry starts at 0; this raises it so that the first repeat gets " (2)".
            n = std::max(n, 2);
            do
                name = base + QStringLiteral(" (%1)").arg(n++);
            while (used.contains(name));
        }
        used.insert(name);
        out.push_back(name);
    }
    return out;
}

} // namespace

ReadResult toSheet(Grid grid)
{
    ReadResult result;
    if (!grid.error().isEmpty()) {
        result.error = grid.error();
        return result;
    }
    std::vector<Grid::Entry> entries = grid.takeSorted();
    // No cells is not an error here: the result has no headers and no rows, and openFile reports
    // it as an empty file.
    if (entries.empty())
        return result;

    int minCol = entries.front().col, maxCol = entries.front().col;
    qsizetype rowCount = 0;
    int lastRow = -1;
    for (const auto &e : entries) {
        minCol = std::min(minCol, e.col);
        maxCol = std::max(maxCol, e.col);
        if (e.row != lastRow) {
            ++rowCount;
            lastRow = e.row;
        }
    }
    const int width = maxCol - minCol + 1;
    // A few far-apart cells can span a huge rectangle: 200 rows reaching across 16384 columns make
    // 3,276,800 cells, over the 2,000,000 allowed. This must come before the vectors below are
    // sized.
    if (rowCount * width > kMaxCells) {
        result.error = QStringLiteral("в таблице больше %1 ячеек").arg(kMaxCells);
        return result;
    }

    // The first row with content, which need not be row 0; columns likewise count from minCol, so
    // a table starting in column C has its first header at index 0.
    const int headerRow = entries.front().row;
    std::vector<Cell> headerCells(static_cast<std::size_t>(width));
    std::size_t i = 0;
    for (; i < entries.size() && entries[i].row == headerRow; ++i)
        headerCells[std::size_t(entries[i].col - minCol)] = std::move(entries[i].cell);
    result.sheet.headers = uniqueHeaders(headerCells);

    result.sheet.rows.reserve(std::size_t(rowCount - 1));
    while (i < entries.size()) {
        const int row = entries[i].row;
        // Starts as all empty cells, so gaps in the row stay empty and each record matches the
        // headers by index.
        std::vector<Cell> record(static_cast<std::size_t>(width));
        for (; i < entries.size() && entries[i].row == row; ++i)
            record[std::size_t(entries[i].col - minCol)] = std::move(entries[i].cell);
        result.sheet.rows.push_back(std::move(record));
    }
    return result;
}

ReadResult readSheet(const QByteArray &bytes)
{
    GridResult read = readerFor(detectFormat(bytes))(bytes);
    if (!read.error.isEmpty()) {
        ReadResult failed;
        failed.error = read.error;
        return failed;
    }
    return toSheet(std::move(read.grid));
}

} // namespace sheet
