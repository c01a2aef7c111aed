/*
 * Serialises BIFF records in little-endian order and wraps the finished stream in a compound file.
 * Callers join record() results, frame them with workbookStream() and hand that to compoundFile().
 * The container is measured before it is written, because the FAT length decides where the
 * directory and data sectors fall. The parts are then joined in exactly the order of those sector
 * numbers.
 */
#include "tests/records/xlsmaker.h"

#include <cstring>

namespace testxls {

QByteArray u16(int v)
{
    const char bytes[] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    return QByteArray(bytes, 2);
}

// Low half first: 0x12345678 becomes 78 56 34 12.
QByteArray u32(quint32 v)
{
    return u16(int(v & 0xFFFF)) + u16(int(v >> 16));
}

QByteArray f64(double v)
{
    QByteArray out(8, '\0');
    std::memcpy(out.data(), &v, 8);   // the tests run on little-endian machines
    return out;
}

// The length field has 16 bits and nothing is split into continuation records, so data must stay
// within 65535 bytes.
QByteArray record(quint16 id, const QByteArray &data)
{
    return u16(id) + u16(int(data.size())) + data;
}

QByteArray string16(const QString &s)
{
    bool narrow = true;
    for (QChar c : s)
        narrow = narrow && c.unicode() < 0x100;
    // The length counts UTF-16 units, not bytes: two Cyrillic letters give 02 00, option byte 01,
    // then four bytes.
    QByteArray out = u16(int(s.size())) + char(narrow ? 0 : 1);
    for (QChar c : s)
        out += narrow ? QByteArray(1, char(c.unicode())) : u16(c.unicode());
    return out;
}

QByteArray workbookStream(const QByteArray &globals, const QByteArray &sheet, int version)
{
    auto bof = [version](int kind) {
        return record(0x0809, u16(version) + u16(kind) + QByteArray(version == 0x0600 ? 12 : 4, '\0'));
    };
    const QByteArray eof = record(0x000A, {});
    auto boundSheet = [&](quint32 at) {
        // BIFF8 has an option byte between length and characters, BIFF5 has none. The explicit 7
        // keeps the embedded zero from ending the literal.
        const QByteArray name = version == 0x0600 ? QByteArray("\x05\x00Sheet", 7) : QByteArray("\x05Sheet");
        return record(0x0085, u32(at) + QByteArray(2, '\0') + name);
    };
    QByteArray head = bof(0x0005) + globals;
    // The sheet offset sits inside a record that precedes the sheet, so a dummy record of equal
    // size measures it first. With empty BIFF8 globals: 20 + 17 + 4 = 41.
    const quint32 sheetAt = quint32(head.size() + boundSheet(0).size() + eof.size());
    return head + boundSheet(sheetAt) + eof + bof(0x0010) + sheet + eof;
}

namespace {

constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;

QByteArray dirEntry(const QString &name, int type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) {
        e[2 * i] = char(name[i].unicode() & 0xFF);
        e[2 * i + 1] = char(name[i].unicode() >> 8);
    }
    // Size in bytes including the terminating zero: "Workbook" gives (8 + 1) * 2 = 18.
    e.replace(0x40, 2, u16(int(name.size() + 1) * 2));
    e[0x42] = char(type);
    e[0x43] = 1;   // black
    e.replace(0x44, 4, u32(kNone));
    e.replace(0x48, 4, u32(kNone));
    e.replace(0x4C, 4, u32(child));
    e.replace(0x74, 4, u32(start));
    e.replace(0x78, 4, u32(size));
    return e;
}

QByteArray padded(QByteArray b, qsizetype unit)
{
    // The outer remainder leaves exact multiples alone: with unit 64, 100 bytes gain 28 and 128
    // gain none.
    b.append(QByteArray((unit - b.size() % unit) % unit, '\0'));
    return b;
}

} // namespace

CompoundFile compoundFile(const QByteArray &stream, const QString &name)
{
    const bool mini = stream.size() < 4096;
    // Sectors after the FAT: directory, [mini FAT], then the stream or the mini stream.
    const QByteArray body = padded(stream, mini ? 64 : 512);
    QByteArray miniFat;
    if (mini) {
        const quint32 n = quint32(body.size() / 64);   // at most 64: one mini FAT sector
        for (quint32 i = 0; i < 128; ++i)
            miniFat += u32(i >= n ? kFree : i + 1 < n ? i + 1 : kEnd);
    }
    const quint32 dataSectors = quint32(padded(body, 512).size() / 512);
    const quint32 otherSectors = 1 + (mini ? 1 : 0) + dataSectors;
    quint32 fatSectors = 1;
    // The FAT also maps its own sectors, so it must cover itself too: 127 other sectors fit one
    // FAT sector, 128 need two.
    while (fatSectors * 128 < fatSectors + otherSectors)
        ++fatSectors;

    const quint32 dirSector = fatSectors;
    const quint32 miniFatSector = mini ? dirSector + 1 : kEnd;
    const quint32 firstData = dirSector + 1 + (mini ? 1 : 0);

    std::vector<quint32> fat(fatSectors * 128, kFree);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    fat[dirSector] = kEnd;
    if (mini)
        fat[miniFatSector] = kEnd;
    for (quint32 i = 0; i < dataSectors; ++i)
        fat[firstData + i] = i + 1 < dataSectors ? firstData + i + 1 : kEnd;

    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    header.replace(0x18, 2, u16(0x3E));
    header.replace(0x1A, 2, u16(3));
    header.replace(0x1C, 2, u16(0xFFFE));
    header.replace(0x1E, 2, u16(9));
    header.replace(0x20, 2, u16(6));
    header.replace(0x2C, 4, u32(fatSectors));
    header.replace(0x30, 4, u32(dirSector));
    header.replace(0x38, 4, u32(4096));
    header.replace(0x3C, 4, u32(miniFatSector));
    header.replace(0x40, 4, u32(mini ? 1 : 0));
    header.replace(0x44, 4, u32(kEnd));
    for (int i = 0; i < 109; ++i)
        header.replace(0x4C + 4 * i, 4, u32(quint32(i) < fatSectors ? quint32(i) : kFree));

    QByteArray fatBytes;
    for (quint32 v : fat)
        fatBytes += u32(v);
    // For a small stream the root entry owns the mini stream, and the stream's own entry starts at
    // mini sector 0 instead of a file sector.
    const quint32 rootStart = mini ? firstData : kEnd;
    const quint32 rootSize = mini ? quint32(body.size()) : 0;
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, rootStart, rootSize)
        + dirEntry(name, 2, kNone, mini ? 0 : firstData, quint32(stream.size()))
        + dirEntry({}, 0, kNone, 0, 0) + dirEntry({}, 0, kNone, 0, 0);
    dir.replace(128 + 0x4C, 4, u32(kNone));

    CompoundFile out;
    // Sector 0 begins right after the 512-byte header, so this order must match the numbers
    // assigned above.
    out.bytes = header + fatBytes + dir + miniFat + padded(body, 512);
    out.fatAt = 512;
    out.dirAt = 512 + qsizetype(fatSectors) * 512;
    out.firstStreamSector = firstData;
    return out;
}

} // namespace testxls
