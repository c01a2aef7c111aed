// The .xls reader on any bytes, through to the header row and records of the import. An
// input that does not start like a compound file is a workbook stream of BIFF records,
// and is put into one first: the records are then reached without first getting the
// sectors, chains and directory right.
#include "fuzz/grid.h"
#include "tests/records/xlsmaker.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        bytes = testxls::compoundFile(bytes).bytes;
    return fuzzcheck::checkGrid(sheet::readXls(bytes));
}
