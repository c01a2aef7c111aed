#pragma once
// What every spreadsheet reader's target asks of a grid it read: made into the import's
// sheet, every record has one cell per header and no more records than the import takes.
#include "records/import/sheet.h"

#include <cstdlib>
#include <utility>

namespace fuzzcheck {

inline int checkGrid(sheet::GridResult read)
{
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

} // namespace fuzzcheck
