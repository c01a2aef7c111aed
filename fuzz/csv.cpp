// The csv reader on any bytes, through to the header row and records of the import.
#include "records/import/sheet.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    sheet::GridResult read = sheet::readCsv(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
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
