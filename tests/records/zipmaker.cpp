/*
 * Packs named parts into a zip through minizip's path-based API, so the bytes pass through a
 * temporary file and are read back whole. xlsxParts() puts the caller's sheet among fixed package
 * parts and makeZip() archives the list; a test can alter the list between the two steps. The XML
 * helpers wrap fragments as given and escape nothing.
 */
#include "tests/records/zipmaker.h"

#include <QFile>
#include <QTemporaryFile>

#include <minizip/zip.h>
#include <zlib.h>

namespace testzip {

QByteArray makeZip(const Parts &parts, bool stored)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    // open() has created the file and settled its name; minizip then reopens it by path. The file
    // is removed when `file` leaves scope.
    file.close();
    const QByteArray path = QFile::encodeName(file.fileName());
    zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return {};
    for (const auto &[name, data] : parts) {
        const QByteArray n = name.toUtf8();
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are. The final 1 asks for zip64 size fields whatever
        // the part's size.
        zipOpenNewFileInZip64(zf, n.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zf, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the central directory, so the file is a readable archive only from here on.
    zipClose(zf, nullptr);
    QFile in(file.fileName());
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

static const char *kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
static const char *kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The sheet's r:id must match the worksheet relationship's Id in kWorkbookRels, or a reader cannot
// find the sheet.
static const char *kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The sharedStrings relationship is present even when xlsxParts() adds no such part, so a reader
// then meets a link without a target.
static const char *kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

Parts xlsxParts(const QByteArray &sheet, const QByteArray &sharedStrings)
{
    Parts parts{{"[Content_Types].xml", kContentTypes},
                {"_rels/.rels", kRootRels},
                {"xl/workbook.xml", kWorkbook},
                {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                {"xl/worksheets/sheet1.xml", sheet}};
    if (!sharedStrings.isEmpty())
        parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    return parts;
}

QByteArray makeXlsx(const QByteArray &sheet, const QByteArray &sharedStrings)
{
    return makeZip(xlsxParts(sheet, sharedStrings));
}

// The dimension is fixed at A1:Z99 and does not follow `rows`.
QByteArray sheetXml(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           "<dimension ref=\"A1:Z99\"/><sheetData>"
        + rows + "</sheetData><mergeCells count=\"0\"/></worksheet>";
}

QByteArray sharedStringsXml(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        + items + "</sst>";
}

} // namespace testzip
