// .xls reader: the first worksheet of an Excel 97–2003 workbook (BIFF8, and the BIFF5 of
// Excel 5.0/95), read from memory in two layers: the compound file (OLE2) that holds the
// "Workbook" stream, then that stream's records. Formula cells give the result the
// writing program stored with them, which is what the user saw in the sheet.
//
// Everything here reads untrusted bytes: every offset, count and chain is checked against
// what the file really holds, chains are followed at most once per sector, and nothing is
// allocated beyond a multiple of the file's own size.

#include "records/import/sheet.h"

#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace sheet {
namespace {

const QString kDamaged = QStringLiteral("файл повреждён или это не таблица Excel");

quint16 u16(QByteArrayView b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}
quint32 u32(QByteArrayView b, qsizetype at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}
double f64(QByteArrayView b, qsizetype at)
{
    quint64 bits = quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Failure {
    QString message;
};

// ---- the compound file ------------------------------------------------------------------

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
constexpr qsizetype kDirEntrySize = 128;

class CompoundFile {
public:
    explicit CompoundFile(QByteArrayView file) : m_file(file) {}

    // The workbook stream ("Workbook", or "Book" for Excel 5.0/95), or a failure.
    QByteArray workbookStream()
    {
        readHeader();
        readFat();
        const QByteArray dir = readChain(m_fat, m_firstDirSector, -1, Unit::Sector);
        const qsizetype entries = dir.size() / kDirEntrySize;
        if (entries == 0 || quint8(dir[0x42]) != 5)   // the root storage comes first
            throw Failure{kDamaged};

        std::optional<qsizetype> book, workbook;
        forEachRootChild(dir, entries, [&](qsizetype id, const QString &name) {
            if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 && !workbook)
                workbook = id;
            else if (name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0 && !book)
                book = id;
        });
        const std::optional<qsizetype> id = workbook ? workbook : book;
        if (!id)
            throw Failure{kDamaged};

        const QByteArrayView e = QByteArrayView(dir).sliced(*id * kDirEntrySize, kDirEntrySize);
        const quint32 start = u32(e, 0x74);
        // Version 3 files may leave garbage in the high half of the size.
        const quint64 size = m_sectorShift == 9 ? u32(e, 0x78)
                                                : quint64(u32(e, 0x78)) | quint64(u32(e, 0x7C)) << 32;
        if (size > quint64(kMaxEntryBytes))
            throw Failure{QStringLiteral("файл слишком большой (больше %1 МБ)").arg(kMaxEntryBytes >> 20)};
        if (size >= m_miniCutoff)
            return readChain(m_fat, start, qint64(size), Unit::Sector);

        // A small stream lives in the mini stream, whose chain starts at the root entry.
        const QByteArrayView root = QByteArrayView(dir).first(kDirEntrySize);
        const quint64 miniSize = u32(root, 0x78);
        if (miniSize > quint64(m_file.size()))
            throw Failure{kDamaged};
        m_miniStream = readChain(m_fat, u32(root, 0x74), qint64(miniSize), Unit::Sector);
        const QByteArray miniFatBytes = readChain(m_fat, m_firstMiniFatSector, -1, Unit::Sector);
        std::vector<quint32> miniFat(std::size_t(miniFatBytes.size() / 4));
        for (std::size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = u32(miniFatBytes, qsizetype(i) * 4);
        return readChain(miniFat, start, qint64(size), Unit::MiniSector);
    }

private:
    enum class Unit { Sector, MiniSector };

    void readHeader()
    {
        if (m_file.size() < 512 || !m_file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
            || u16(m_file, 0x1C) != 0xFFFE)
            throw Failure{kDamaged};
        m_sectorShift = u16(m_file, 0x1E);
        if ((m_sectorShift != 9 && m_sectorShift != 12) || u16(m_file, 0x20) != 6)
            throw Failure{kDamaged};
        m_sectorSize = qsizetype(1) << m_sectorShift;
        m_sectorCount = quint32(std::max<qsizetype>(0, (m_file.size() - 1) / m_sectorSize));
        m_fatSectorCount = u32(m_file, 0x2C);
        m_firstDirSector = u32(m_file, 0x30);
        m_miniCutoff = u32(m_file, 0x38);
        m_firstMiniFatSector = u32(m_file, 0x3C);
        m_firstDifatSector = u32(m_file, 0x44);
        m_difatSectorCount = u32(m_file, 0x48);
        if (m_fatSectorCount == 0 || m_fatSectorCount > m_sectorCount || m_miniCutoff != 4096)
            throw Failure{kDamaged};
    }

    // The sector's bytes; a last sector cut short by the writer reads as zero-padded.
    QByteArray sector(quint32 n) const
    {
        if (n >= m_sectorCount)
            throw Failure{kDamaged};
        const qsizetype at = (qsizetype(n) + 1) << m_sectorShift;
        QByteArray out = m_file.sliced(at, std::min(m_sectorSize, m_file.size() - at)).toByteArray();
        out.resize(m_sectorSize, '\0');
        return out;
    }

    void readFat()
    {
        std::vector<quint32> fatSectors;
        fatSectors.reserve(m_fatSectorCount);
        for (int i = 0; i < 109 && fatSectors.size() < m_fatSectorCount; ++i)
            fatSectors.push_back(u32(m_file, 0x4C + i * 4));
        // The rest of the list sits in a chain of DIFAT sectors, the last entry of each
        // naming the next; the count in the header bounds the walk.
        quint32 next = m_firstDifatSector;
        const qsizetype perSector = m_sectorSize / 4 - 1;
        for (quint32 steps = 0; fatSectors.size() < m_fatSectorCount; ++steps) {
            if (steps >= m_difatSectorCount || steps >= m_sectorCount)
                throw Failure{kDamaged};
            const QByteArray s = sector(next);
            for (qsizetype i = 0; i < perSector && fatSectors.size() < m_fatSectorCount; ++i)
                fatSectors.push_back(u32(s, i * 4));
            next = u32(s, perSector * 4);
        }
        m_fat.reserve(std::size_t(m_fatSectorCount) * std::size_t(m_sectorSize / 4));
        for (quint32 n : fatSectors) {
            const QByteArray s = sector(n);
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s, i * 4));
        }
    }

    // Follows a chain from `start`, taking `size` bytes (or the whole chain for -1). A
    // sector met twice, an index outside the table or the file, or a chain shorter than
    // `size` is damage.
    QByteArray readChain(const std::vector<quint32> &table, quint32 start, qint64 size, Unit unit) const
    {
        const qsizetype unitSize = unit == Unit::Sector ? m_sectorSize : 64;
        QByteArray out;
        if (size > 0)
            out.reserve(qsizetype(size));
        std::vector<bool> seen(table.size());
        quint32 n = start;
        while (size < 0 || out.size() < size) {
            if (n == kEndOfChain && size < 0)
                break;
            if (n > kMaxRegularSector || n >= table.size() || seen[n])
                throw Failure{kDamaged};
            seen[n] = true;
            if (unit == Unit::Sector) {
                out += sector(n);
            } else {
                const qsizetype at = qsizetype(n) * 64;
                if (at + unitSize > m_miniStream.size())
                    throw Failure{kDamaged};
                out += QByteArrayView(m_miniStream).sliced(at, unitSize);
            }
            n = table[n];
        }
        if (size >= 0)
            out.truncate(qsizetype(size));
        return out;
    }

    // Visits the streams and storages directly inside the root (a red-black tree of
    // siblings under the root's child), each entry once.
    template<typename Visit>
    void forEachRootChild(const QByteArray &dir, qsizetype entries, Visit visit) const
    {
        std::vector<bool> seen(static_cast<std::size_t>(entries));
        std::vector<quint32> stack{u32(dir, 0x4C)};
        while (!stack.empty()) {
            const quint32 id = stack.back();
            stack.pop_back();
            if (id >= quint32(entries) || seen[id])
                continue;   // "no entry" is 0xFFFFFFFF
            seen[id] = true;
            const QByteArrayView e = QByteArrayView(dir).sliced(qsizetype(id) * kDirEntrySize, kDirEntrySize);
            const int nameBytes = std::min<int>(u16(e, 0x40), 64);
            QString name;
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const char16_t ch = u16(e, i);
                if (ch == 0)
                    break;
                name += QChar(ch);
            }
            if (quint8(e[0x42]) == 2)   // a stream
                visit(qsizetype(id), name);
            stack.push_back(u32(e, 0x44));
            stack.push_back(u32(e, 0x48));
        }
    }

    QByteArrayView m_file;
    int m_sectorShift = 9;
    qsizetype m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_fatSectorCount = 0;
    quint32 m_firstDirSector = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFatSector = 0;
    quint32 m_firstDifatSector = 0;
    quint32 m_difatSectorCount = 0;
    std::vector<quint32> m_fat;
    QByteArray m_miniStream;
};

// ---- BIFF records -----------------------------------------------------------------------

enum : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kBof = 0x0809,
};

struct Record {
    quint16 id = 0;
    QByteArrayView data;
};

class Records {
public:
    explicit Records(QByteArrayView stream, qsizetype at = 0) : m_stream(stream), m_pos(at) {}

    // The next record; nothing at the end of the stream; a record running past the end
    // is damage.
    std::optional<Record> next()
    {
        if (m_pos + 4 > m_stream.size())
            return std::nullopt;
        Record r{u16(m_stream, m_pos), {}};
        const qsizetype len = u16(m_stream, m_pos + 2);
        if (m_pos + 4 + len > m_stream.size())
            throw Failure{kDamaged};
        r.data = m_stream.sliced(m_pos + 4, len);
        m_pos += 4 + len;
        return r;
    }

    // The record's data followed by the data of the CONTINUE records right after it.
    std::vector<QByteArrayView> withContinues(const Record &first)
    {
        std::vector<QByteArrayView> parts{first.data};
        for (;;) {
            const qsizetype at = m_pos;
            const auto r = next();
            if (!r || r->id != kContinue) {
                m_pos = at;
                return parts;
            }
            parts.push_back(r->data);
        }
    }

private:
    QByteArrayView m_stream;
    qsizetype m_pos;
};

// Reads across a record and its continuations. Plain fields simply go on in the next
// part; the characters of a BIFF8 string go on after a fresh option byte that says
// whether the rest is stored one or two bytes a character.
class PartReader {
public:
    explicit PartReader(std::vector<QByteArrayView> parts) : m_parts(std::move(parts)) {}
    explicit PartReader(QByteArrayView data) : m_parts{data} {}

    bool atEnd()
    {
        settle();
        return m_part >= m_parts.size();
    }

    quint8 byte()
    {
        settle();
        if (m_part >= m_parts.size())
            throw Failure{kDamaged};
        return quint8(m_parts[m_part][m_pos++]);
    }
    quint16 u16() { return quint16(byte() | byte() << 8); }
    quint32 u32() { return quint32(u16()) | quint32(u16()) << 16; }

    void skip(quint64 n)
    {
        while (n > 0) {
            settle();
            if (m_part >= m_parts.size())
                throw Failure{kDamaged};
            const qsizetype step = qsizetype(std::min<quint64>(n, quint64(m_parts[m_part].size() - m_pos)));
            m_pos += step;
            n -= quint64(step);
        }
    }

    // An XLUnicodeString after its length: option byte, run and phonetic counts, the
    // characters, then the formatting runs and phonetic data, which are skipped.
    QString biff8Chars(int count)
    {
        const quint8 options = byte();
        const quint16 runs = options & 0x08 ? u16() : 0;
        const quint32 extBytes = options & 0x04 ? u32() : 0;
        bool wide = options & 0x01;
        QString out;
        out.reserve(count);
        int left = count;
        while (left > 0) {
            if (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
                // Characters split between records: the next one starts with new options.
                if (++m_part >= m_parts.size() || m_parts[m_part].isEmpty())
                    throw Failure{kDamaged};
                wide = quint8(m_parts[m_part][0]) & 0x01;
                m_pos = 1;
                continue;
            }
            if (m_part >= m_parts.size())
                throw Failure{kDamaged};
            const QByteArrayView part = m_parts[m_part];
            const qsizetype avail = part.size() - m_pos;
            if (wide) {
                const int n = int(std::min<qsizetype>(left, avail / 2));
                if (n == 0)
                    throw Failure{kDamaged};   // half a character
                for (int i = 0; i < n; ++i)
                    out += QChar(char16_t(sheet::u16(part, m_pos + 2 * i)));
                m_pos += 2 * n;
                left -= n;
            } else {
                const int n = int(std::min<qsizetype>(left, avail));
                out += QString::fromLatin1(part.sliced(m_pos, n));
                m_pos += n;
                left -= n;
            }
        }
        skip(quint64(runs) * 4 + extBytes);
        return out;
    }

    QByteArrayView bytes(qsizetype n)
    {
        settle();
        if (m_part >= m_parts.size() || m_parts[m_part].size() - m_pos < n) {
            if (n == 0)
                return {};
            throw Failure{kDamaged};
        }
        const QByteArrayView out = m_parts[m_part].sliced(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    void settle()
    {
        while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
            ++m_part;
            m_pos = 0;
        }
    }

    std::vector<QByteArrayView> m_parts;
    std::size_t m_part = 0;
    qsizetype m_pos = 0;
};

// An RK number: a 30-bit integer or the top 30 bits of a double, possibly divided by 100.
double rkValue(quint32 rk)
{
    double d;
    if (rk & 0x02) {
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return rk & 0x01 ? d / 100 : d;
}

class WorkbookReader {
public:
    explicit WorkbookReader(QByteArrayView stream) : m_stream(stream) {}

    GridResult read()
    {
        GridResult result;
        const qsizetype sheetAt = readGlobals();
        readWorksheet(sheetAt, result.grid);
        if (!result.grid.error().isEmpty())
            result.error = result.grid.error();
        return result;
    }

private:
    // Header of a substream: its BIFF version and kind (5 = workbook globals, 0x10 = sheet).
    static std::pair<quint16, quint16> bof(const std::optional<Record> &r)
    {
        if (!r || r->id != kBof || r->data.size() < 4)
            throw Failure{kDamaged};
        return {u16(r->data, 0), u16(r->data, 2)};
    }

    // The workbook globals: code page, shared strings, and where the first worksheet starts.
    qsizetype readGlobals()
    {
        Records records(m_stream);
        const auto [version, kind] = bof(records.next());
        if (kind != 0x0005)
            throw Failure{kDamaged};
        if (version != 0x0600 && version != 0x0500)
            throw Failure{QStringLiteral("старый формат Excel не поддерживается, сохраните файл как .xlsx")};
        m_biff8 = version == 0x0600;
        std::optional<qsizetype> sheetAt;
        while (const auto r = records.next()) {
            switch (r->id) {
            case kEof:
                if (!sheetAt)
                    throw Failure{kDamaged};
                return *sheetAt;
            case kFilePass:
                throw Failure{QStringLiteral("файл защищён паролем: откройте его в Excel, снимите пароль и сохраните снова")};
            case kCodePage:
                if (r->data.size() >= 2)
                    setCodePage(u16(r->data, 0));
                break;
            case kBoundSheet:
                // The first worksheet in tab order (not a chart or macro sheet).
                if (!sheetAt && r->data.size() >= 6 && quint8(r->data[5]) == 0)
                    sheetAt = qsizetype(u32(r->data, 0));
                break;
            case kSst:
                if (m_biff8)
                    readSst(records.withContinues(*r));
                break;
            default: break;
            }
        }
        throw Failure{kDamaged};
    }

    void readSst(std::vector<QByteArrayView> parts)
    {
        PartReader in(std::move(parts));
        in.skip(4);   // total references
        const quint32 unique = in.u32();
        // Each string takes at least three bytes, so the stream bounds the count too.
        if (unique > quint32(kMaxCells))
            throw Failure{QStringLiteral("в книге больше %1 разных текстов").arg(kMaxCells)};
        m_sst.reserve(std::min<std::size_t>(unique, std::size_t(m_stream.size() / 3)));
        // Some writers count wrongly: stop cleanly where the strings end.
        while (m_sst.size() < unique && !in.atEnd())
            m_sst.push_back(in.biff8Chars(in.u16()));
    }

    void setCodePage(quint16 cp)
    {
        if (m_biff8 || cp == 1200)
            return;   // BIFF8 text is Unicode whatever the code page says
        const QByteArray name = cp == 10000 || cp == 32768 ? QByteArray("macintosh")
                                : cp == 32769            ? QByteArray("windows-1252")
                                                         : "cp" + QByteArray::number(cp);
        m_decoder = QStringDecoder(name.constData());
    }

    // A text with a 16-bit (or 8-bit) length, as the file's BIFF version stores it.
    QString text(PartReader &in, bool shortLength = false)
    {
        const int count = shortLength ? in.byte() : in.u16();
        if (m_biff8)
            return in.biff8Chars(count);
        const QByteArrayView raw = in.bytes(count);
        if (!m_decoder.isValid())
            return QString::fromLatin1(raw);
        QString out = m_decoder.decode(raw);
        m_decoder.resetState();
        return out;
    }

    void readWorksheet(qsizetype at, Grid &grid)
    {
        if (at < 0 || at >= m_stream.size())
            throw Failure{kDamaged};
        Records records(m_stream, at);
        if (bof(records.next()).second != 0x0010)
            throw Failure{kDamaged};
        int depth = 1;   // charts embedded in the sheet are substreams of their own
        std::optional<std::pair<int, int>> pendingString;
        auto add = [&](int row, int col, Cell cell) {
            if (!grid.add(row, col, std::move(cell)))
                throw Failure{grid.error()};
        };
        auto need = [](const Record &r, qsizetype n) {
            if (r.data.size() < n)
                throw Failure{kDamaged};
        };
        while (const auto r = records.next()) {
            if (r->id == kBof) {
                ++depth;
                continue;
            }
            if (r->id == kEof) {
                if (--depth == 0)
                    return;
                continue;
            }
            if (depth > 1)
                continue;
            const QByteArrayView d = r->data;
            switch (r->id) {
            case kNumber:
                need(*r, 14);
                add(u16(d, 0), u16(d, 2), Cell::num(f64(d, 6)));
                break;
            case kRk:
                need(*r, 10);
                add(u16(d, 0), u16(d, 2), Cell::num(rkValue(u32(d, 6))));
                break;
            case kMulRk: {
                need(*r, 6);
                const int row = u16(d, 0), first = u16(d, 2);
                const qsizetype count = (d.size() - 6) / 6;
                if (d.size() != 6 + 6 * count || u16(d, d.size() - 2) != first + count - 1)
                    throw Failure{kDamaged};
                for (qsizetype i = 0; i < count; ++i)
                    add(row, first + int(i), Cell::num(rkValue(u32(d, 4 + 6 * i + 2))));
                break;
            }
            case kLabelSst: {
                need(*r, 10);
                const quint32 index = u32(d, 6);
                if (index >= m_sst.size())
                    throw Failure{kDamaged};
                add(u16(d, 0), u16(d, 2), Cell::str(m_sst[index]));
                break;
            }
            case kLabel:
            case kRString: {
                need(*r, 6);
                PartReader in(d.sliced(6));
                add(u16(d, 0), u16(d, 2), Cell::str(text(in)));
                break;
            }
            case kBoolErr:
                need(*r, 8);
                add(u16(d, 0), u16(d, 2), d[7] ? errorCell(d[6]) : booleanCell(d[6]));
                break;
            case kFormula:
                need(*r, 14);
                pendingString.reset();
                add(u16(d, 0), u16(d, 2), formulaResult(d, &pendingString));
                break;
            case kString:
                if (pendingString) {
                    PartReader in(records.withContinues(*r));
                    add(pendingString->first, pendingString->second, Cell::str(text(in)));
                    pendingString.reset();
                }
                break;
            case 0x0201:   // BLANK
            case 0x00BE:   // MULBLANK
                pendingString.reset();
                break;
            default: break;   // shared formulas and the like may sit between a formula and its text
            }
        }
        throw Failure{kDamaged};   // the sheet has no end
    }

    static Cell booleanCell(char value) { return Cell::str(value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); }

    // An error result reads as its text, as the .xlsx reader gives it.
    static Cell errorCell(char code)
    {
        switch (quint8(code)) {
        case 0x00: return Cell::str(QStringLiteral("#NULL!"));
        case 0x07: return Cell::str(QStringLiteral("#DIV/0!"));
        case 0x0F: return Cell::str(QStringLiteral("#VALUE!"));
        case 0x17: return Cell::str(QStringLiteral("#REF!"));
        case 0x1D: return Cell::str(QStringLiteral("#NAME?"));
        case 0x24: return Cell::str(QStringLiteral("#NUM!"));
        case 0x2A: return Cell::str(QStringLiteral("#N/A"));
        default: return {};
        }
    }

    // The cached result: a number, or (when the top two bytes are 0xFFFF) text that
    // follows in a STRING record, a boolean, an error or an empty text.
    static Cell formulaResult(QByteArrayView d, std::optional<std::pair<int, int>> *pendingString)
    {
        if (u16(d, 12) != 0xFFFF)
            return Cell::num(f64(d, 6));
        switch (quint8(d[6])) {
        case 0: *pendingString = std::pair<int, int>(u16(d, 0), u16(d, 2)); return {};
        case 1: return booleanCell(d[8]);
        case 2: return errorCell(d[8]);
        default: return {};   // an empty text
        }
    }

    QByteArrayView m_stream;
    bool m_biff8 = true;
    QStringDecoder m_decoder{"windows-1252"};   // the default code page of BIFF5 files
    std::vector<QString> m_sst;
};

} // namespace

GridResult readXls(const QByteArray &bytes)
{
    try {
        CompoundFile file(bytes);
        const QByteArray stream = file.workbookStream();
        return WorkbookReader(stream).read();
    } catch (const Failure &f) {
        GridResult failed;
        failed.error = f.message;
        return failed;
    } catch (const std::bad_alloc &) {
        GridResult failed;
        failed.error = QStringLiteral("не хватило памяти, чтобы прочитать файл");
        return failed;
    }
}

} // namespace sheet
