#pragma once
// Builds small .xls workbooks in memory for reader tests: BIFF records, a workbook stream
// with one worksheet, and the compound file around it, laid out so that a test can break
// chosen bytes.

#include <QByteArray>
#include <QString>

namespace testxls {

QByteArray u16(int v);
QByteArray u32(quint32 v);
QByteArray f64(double v);
QByteArray record(quint16 id, const QByteArray &data);

// A BIFF8 string: 16-bit length, then option byte and characters (one byte each when
// every character fits, else two).
QByteArray string16(const QString &s);

// BOF of the globals, `globals`, a BOUNDSHEET for the sheet, EOF; then the sheet's BOF,
// `sheet` and EOF. `version` is 0x0600 (BIFF8) or 0x0500 (BIFF5).
QByteArray workbookStream(const QByteArray &globals, const QByteArray &sheet, int version = 0x0600);

// A version 3 compound file (512-byte sectors) holding `stream` under `name`. Streams
// under 4096 bytes go to the mini stream, as the format requires.
struct CompoundFile {
    QByteArray bytes;
    qsizetype fatAt = 0;         // file offset of the FAT's first entry
    qsizetype dirAt = 0;         // file offset of the directory (root entry first)
    quint32 firstStreamSector = 0;   // the stream's (or the mini stream's) first sector
};
CompoundFile compoundFile(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"));

} // namespace testxls
