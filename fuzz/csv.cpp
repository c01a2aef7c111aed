// The csv reader on any bytes, through to the header row and records of the import.
#include "fuzz/grid.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzcheck::checkGrid(sheet::readCsv(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
}
