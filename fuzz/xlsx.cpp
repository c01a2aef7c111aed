// The .xlsx reader on any bytes, through to the header row and records of the import.
// An input that does not start like a zip holds the workbook's XML parts, separated by
// NUL bytes (worksheet, shared strings, workbook, workbook relationships), and is packed
// into a stored zip with correct checksums first: mutated XML would otherwise never get
// past the archive's CRC check.
#include "fuzz/grid.h"

#include <zlib.h>

#include <cstdlib>

namespace {

void put16(QByteArray &out, unsigned v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void put32(QByteArray &out, unsigned long v)
{
    put16(out, unsigned(v & 0xFFFF));
    put16(out, unsigned((v >> 16) & 0xFFFF));
}

QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &parts)
{
    QByteArray out, central;
    for (const auto &part : parts) {
        const QByteArray &name = part.first;
        const QByteArray &data = part.second;
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        const unsigned long offset = static_cast<unsigned long>(out.size());
        auto header = [&](QByteArray &to, bool isCentral) {
            put32(to, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                put16(to, 20);
            put16(to, 20);       // version needed
            put16(to, 0);        // flags
            put16(to, 0);        // stored
            put32(to, 0);        // time and date
            put32(to, crc);
            put32(to, static_cast<unsigned long>(data.size()));
            put32(to, static_cast<unsigned long>(data.size()));
            put16(to, unsigned(name.size()));
            put16(to, 0);        // extra
            if (isCentral) {
                put16(to, 0);    // comment
                put16(to, 0);    // disk
                put16(to, 0);    // internal attributes
                put32(to, 0);    // external attributes
                put32(to, offset);
            }
            to.append(name);
        };
        header(out, false);
        out.append(data);
        header(central, true);
    }
    const unsigned long centralAt = static_cast<unsigned long>(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(parts.size()));
    put16(out, unsigned(parts.size()));
    put32(out, static_cast<unsigned long>(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

QByteArray workbookFrom(const QByteArray &input)
{
    if (input.startsWith("PK"))
        return input;
    QList<QByteArray> xml = input.split('\0');
    const QByteArray defaults[] = {
        {},
        {},
        R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="1" sheetId="1" r:id="rId1"/></sheets></workbook>)",
        R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)",
    };
    while (xml.size() < 4)
        xml.push_back(defaults[xml.size()]);
    std::vector<std::pair<QByteArray, QByteArray>> parts{
        {"xl/worksheets/sheet1.xml", xml[0]},
        {"xl/workbook.xml", xml[2]},
        {"xl/_rels/workbook.xml.rels", xml[3]},
    };
    if (!xml[1].isEmpty())
        parts.push_back({"xl/sharedStrings.xml", xml[1]});
    return storedZip(parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    return fuzzcheck::checkGrid(sheet::readXlsx(workbookFrom(input)));
}
