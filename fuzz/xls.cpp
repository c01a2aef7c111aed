// The .xls reader on any bytes, through to the header row and records of the import. An
// input that does not start like a compound file is a workbook stream of BIFF records,
// and is put into one first: the records are then reached without first getting the
// sectors, chains and directory right.
#include "records/import/sheet.h"
#include "tests/records/xlsmaker.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        bytes = testxls::compoundFile(bytes).bytes;
    sheet::GridResult read = sheet::readXls(bytes);
    if (!read.error.isEmpty())
        return 0;
    const sheet::ReadResult result = sheet::toSheet(std::move(read.grid));
    if (result.ok()) {
        for (const auto &row : result.sheet.rows)
            if (row.size() != std::size_t(result.sheet.headers.size()))
                std::abort();
        if (result.sheet.rows.size() > std::size_t(sheet::kMaxRows))
            std::abort();
    }
    return 0;
}
