#pragma once
// Builds small zip archives (and so .xlsx workbooks) in memory for reader tests.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace testzip {

using Parts = std::vector<std::pair<QString, QByteArray>>;   // path in archive, content

// `stored` keeps the parts uncompressed, so a test can corrupt their bytes in place.
QByteArray makeZip(const Parts &parts, bool stored = false);

// A workbook with one sheet: the given worksheet XML and shared strings (omitted when
// `sharedStrings` is empty).
QByteArray makeXlsx(const QByteArray &sheetXml, const QByteArray &sharedStrings = {});
Parts xlsxParts(const QByteArray &sheetXml, const QByteArray &sharedStrings = {});

// <worksheet ...><sheetData>rows</sheetData></worksheet>
QByteArray sheetXml(const QByteArray &rows);
// <sst>...</sst> from the given <si> items.
QByteArray sharedStringsXml(const QByteArray &items);

} // namespace testzip
