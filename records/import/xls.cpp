// .xls reader: the first worksheet of a BIFF workbook through FreeXL, which reads only
// from a path, so the bytes go to a private temporary file first.

#include "records/import/sheet.h"

#include <QTemporaryFile>

#include <freexl.h>

namespace sheet {

GridResult readXls(const QByteArray &bytes)
{
    GridResult result;
    const QString damaged = QStringLiteral("файл повреждён или это не таблица Excel");

    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        result.error = QStringLiteral("не удалось сохранить временную копию файла");
        return result;
    }
    const QByteArray path = QFile::encodeName(file.fileName());

    const void *handle = nullptr;
    if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        result.error = damaged;
        return result;
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};

    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
        result.error = damaged;
        return result;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
        result.error = damaged;
        return result;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                result.error = damaged;
                return result;
            }
            Cell cell;
            switch (value.type) {
            case FREEXL_CELL_INT: cell = Cell::num(value.value.int_value); break;
            case FREEXL_CELL_DOUBLE: cell = Cell::num(value.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell = Cell::str(QString::fromUtf8(value.value.text_value));
                break;
            default: break;
            }
            if (!result.grid.add(int(r), int(c), std::move(cell))) {
                result.error = result.grid.error();
                return result;
            }
        }
    }
    return result;
}

} // namespace sheet
