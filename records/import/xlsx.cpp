// .xlsx reader: the first worksheet of an Office Open XML workbook, read from memory with
// minizip and QXmlStreamReader. Only what the import needs: cell values, no styles.

#include "records/import/sheet.h"

#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <cstring>
#include <limits>
#include <optional>

namespace sheet {
namespace {

// Shared message for structural failures: an archive that won't open, a workbook or sheet part
// that is absent, malformed XML, a bad cell reference or string index. The size and cell-count
// limits have their own texts.
const QString kDamaged = QStringLiteral("файл повреждён или это не таблица Excel");

// ---- the zip archive, read from a byte array -------------------------------------------

struct MemoryFile {
    // Borrowed, not owned: memRead copies straight out of this array, so it must stay alive and
    // unchanged while the archive is open.
    const QByteArray *bytes;
    // Stays within 0..size, because memSeek refuses a target past the end and memRead advances
    // only by what it copied.
    ZPOS64_T pos = 0;
};

// Nothing is opened: the opaque pointer set by ZipArchive comes back as the stream, and the file
// name and mode are ignored.
voidpf memOpen(voidpf opaque, const void *, int) { return opaque; }
uLong memRead(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *f = static_cast<MemoryFile *>(stream);
    const ZPOS64_T total = ZPOS64_T(f->bytes->size());
    // Besides reporting the end of the data, this keeps the unsigned subtraction below from
    // wrapping.
    if (f->pos >= total)
        return 0;
    // The minimum is taken in 64 bits before narrowing, since uLong may have only 32. With 100
    // bytes, pos 90 and a request for 64, n is 10.
    const uLong n = uLong(std::min<ZPOS64_T>(size, total - f->pos));
    std::memcpy(buf, f->bytes->constData() + f->pos, n);
    f->pos += n;
    return n;
}
// The archive is only read, so a write reports zero bytes written.
uLong memWrite(voidpf, voidpf, const void *, uLong) { return 0; }
ZPOS64_T memTell(voidpf, voidpf stream) { return static_cast<MemoryFile *>(stream)->pos; }
// Returns 0 on success and -1 on failure, and a failed seek leaves the position where it was.
long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *f = static_cast<MemoryFile *>(stream);
    const ZPOS64_T total = ZPOS64_T(f->bytes->size());
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
    }
    // Testing offset alone first keeps base + offset from wrapping round. The offset is unsigned,
    // so a seek from the end succeeds only with 0: with 100 bytes, END + 0 gives 100 and END + 1
    // is refused.
    if (offset > total || base + offset > total)
        return -1;
    f->pos = base + offset;
    return 0;
}
// There is nothing to release; the bytes belong to the caller of readXlsx.
int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

// Owns one minizip handle over a borrowed byte array. Check isOpen() before calling read(). The
// handle has a single current entry, so entries are read one after another, each closed before the
// next.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &bytes) : m_file{&bytes}
    {
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        io.opaque = &m_file;
        // The name is a dummy that memOpen ignores. The table io may be a local because minizip
        // copies it, but the address of m_file stays in use until unzClose.
        m_zip = unzOpen2_64("memory", &io);
    }
    ~ZipArchive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same handle twice, and its callbacks would still point at the first
    // object's m_file.
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // nullopt when the entry is missing (no error) or unreadable (error set).
    std::optional<QByteArray> read(const QString &name, QString *error)
    {
        const QByteArray utf8 = name.toUtf8();
        // *error is left alone here, so a caller can tell an absent optional part from a failure
        // by the text still being empty. It is never cleared either, so pass in an empty string.
        if (unzLocateFile(m_zip, utf8.constData(), 2 /* case-insensitive */) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *error = kDamaged;
            return std::nullopt;
        }
        // The declared size is tested before anything is unpacked, which also bounds the reserve()
        // below.
        if (info.uncompressed_size > ZPOS64_T(kMaxEntryBytes)) {
            *error = tooLarge();
            return std::nullopt;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = kDamaged;
            return std::nullopt;
        }
        QByteArray out;
        out.reserve(qsizetype(info.uncompressed_size));
        char buf[65536];
        for (;;) {
            // Gives the number of bytes unpacked, 0 at the end of the entry, or a negative error
            // code.
            const int n = unzReadCurrentFile(m_zip, buf, sizeof buf);
            if (n < 0) {
                unzCloseCurrentFile(m_zip);
                *error = kDamaged;
                return std::nullopt;
            }
            if (n == 0)
                break;
            // The stored size may lie; the limit holds for what is really unpacked.
            if (out.size() + n > kMaxEntryBytes) {
                unzCloseCurrentFile(m_zip);
                *error = tooLarge();
                return std::nullopt;
            }
            out.append(buf, n);
        }
        // minizip compares the checksum on closing, once the entry has been read to its end, so
        // the data is handed out only after this call succeeds.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) {   // CRC mismatch
            *error = kDamaged;
            return std::nullopt;
        }
        return out;
    }

private:
    static QString tooLarge()
    {
        // Shifting by 20 turns bytes into whole megabytes: 104857600 >> 20 is 100.
        return QStringLiteral("файл слишком большой после распаковки (больше %1 МБ)")
            .arg(kMaxEntryBytes >> 20);
    }

    MemoryFile m_file;
    unzFile m_zip = nullptr;
};

// ---- package paths ---------------------------------------------------------------------

// Resolves a relationship target against the folder of the part that owns it.
QString resolvePart(const QString &ownerPart, const QString &target)
{
    // From the owner "xl/workbook.xml", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml". A target with a leading slash starts from the package root, and
    // the result has no leading slash, as zip entry names require.
    QStringList parts;
    if (!target.startsWith(u'/')) {
        parts = ownerPart.split(u'/');
        // Drops the owner's file name and keeps its folder. An empty owner splits into one empty
        // string, so this leaves the root.
        parts.removeLast();
    }
    for (const QString &p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            // A ".." at the root is ignored, so the path can't climb out of the package.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".") {
            parts.push_back(p);
        }
    }
    return parts.join(u'/');
}

// The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
QString relsPathFor(const QString &part)
{
    // Without a slash this is -1, so left(0) is empty and mid(0) is the whole name.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
        + QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target;
};

// An absent attribute becomes an empty string. Malformed XML ends the loop with the relationships
// read so far, and readXlsx uses its default paths for those it doesn't find.
std::vector<Relationship> parseRels(const QByteArray &xmlBytes)
{
    std::vector<Relationship> out;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                           a.value(QLatin1String("Target")).toString()});
        }
    }
    return out;
}

// The relationship id of the first <sheet> of the workbook, in tab order.
QString firstSheetRelId(const QByteArray &workbook, QString *error)
{
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet") {
            for (const auto &attr : xml.attributes()) {
                // name() is the local name, so the prefix, usually r:, doesn't matter. Requiring a
                // namespace skips a plain id attribute.
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty())
                    return attr.value().toString();
            }
            // An empty id without an error makes readXlsx fall back to the default sheet path.
            return {};
        }
    }
    // Reached only when no sheet element was found, so this tells broken XML from a workbook that
    // lists no sheets.
    if (xml.hasError())
        *error = kDamaged;
    return {};
}

// Excel writes control characters as _xHHHH_ inside strings.
QString unescapeOoxml(QString s)
{
    if (!s.contains(u"_x"))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escape is seven characters long, hence the i + 6 bound. In "A_x000D_B" it starts at
        // i = 1, the hex digits are at 3..6, and i moves to 7 so that the loop goes on with "B".
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            // If the four characters aren't hex, the underscore is kept as ordinary text. Decoded
            // output is not scanned again: "_x005F_x000D_" gives the literal text "_x000D_".
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// Text of a string item (<si> or <is>): its <t>, or the <t> of each rich-text run <r>;
// phonetic hints (<rPh>) are not part of the text. The reader stands on the item's start.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    // Counts open elements, beginning with the item itself. <rPh> and <t> are consumed up to their
    // end tags by the calls below and leave it unchanged. For two runs it goes 1, 2, 1, 2, 1, 0,
    // and the reader stops on the item's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else if (xml.name() == u"t") {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Shared and inline strings are decoded here, so makeCell must not decode them again; a second
    // pass would alter text that was escaped to stay literal.
    return unescapeOoxml(std::move(text));
}

bool parseSharedStrings(const QByteArray &bytes, QStringList *out, QString *error)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            // Tested before each append, so the list never grows beyond kMaxCells.
            if (out->size() >= kMaxCells) {
                *error = QStringLiteral("в таблице больше %1 ячеек").arg(kMaxCells);
                return false;
            }
            // Empty items are appended too: cells refer to strings by position, and skipping one
            // would shift those after it.
            out->push_back(readStringItem(xml));
        }
    }
    if (xml.hasError()) {
        *error = kDamaged;
        return false;
    }
    return true;
}

// "BC12" -> column 54 (zero-based) and row 11; false when it is not a cell reference.
bool parseCellRef(QStringView ref, int *col, int *row)
{
    qsizetype i = 0;
    int c = 0;
    // Base 26 with A = 1 and no zero digit: for "BC", B gives 2, then 2 * 26 + 3 = 55, which is
    // column 54 counted from zero. Lower case is accepted, letters outside ASCII are not.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked after each letter, so a long run of letters is refused before c can overflow.
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // Both halves are required: "12" and "BC" are refused.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // toInt accepts a sign, so the range test is what rejects "A-1", along with "A0". The outputs
    // are written only after every check has passed.
    if (!ok || r < 1)
        return false;
    *col = c - 1;
    *row = r - 1;
    return true;
}

// Turns the raw <v> text into a cell according to the cell's t attribute. *ok becomes false only
// for a bad shared string index; other odd content is kept as text.
Cell makeCell(QStringView type, const QString &v, const std::optional<QString> &inlineText,
              const QStringList &strings, bool *ok)
{
    *ok = true;
    if (type == u"s") {
        // A cell typed as a shared string but without a value is simply empty, not an error.
        if (v.isEmpty())
            return {};
        bool isIndex = false;
        const int index = v.toInt(&isIndex);
        // Strings are numbered from zero, so with 3 strings the valid indexes are 0..2. Anything
        // else fails the whole import rather than showing wrong text.
        if (!isIndex || index < 0 || index >= strings.size()) {
            *ok = false;
            return {};
        }
        return Cell::str(strings[index]);
    }
    if (type == u"inlineStr")
        return Cell::str(inlineText ? *inlineText : v);
    if (type == u"b") {
        if (v.isEmpty())
            return {};
        // Booleans become the words as text. Any value other than "0" counts as true.
        return Cell::str(v.trimmed() == u"0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    }
    // Formula strings, error values and ISO dates stay text and are not converted. Their text
    // comes from <v>, which hasn't been decoded yet.
    if (type == u"str" || type == u"e" || type == u"d")
        return Cell::str(unescapeOoxml(v));
    // From here the type is absent, "n" or unknown. Without a value, inline text is still used if
    // there is some.
    if (v.isEmpty())
        return inlineText ? Cell::str(*inlineText) : Cell{};
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    return isNumber ? Cell::num(d) : Cell::str(v);
}

// Fills the grid as it reads and returns an empty string on success, otherwise the message to
// show.
QString parseWorksheet(const QByteArray &bytes, const QStringList &strings, Grid *grid)
{
    QXmlStreamReader xml(bytes);
    int row = -1;
    // Column for a cell without its own reference: one past the previous cell, or 0 at the start
    // of a row.
    int nextCol = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"sheetData")
            return {};   // the rest (merges, print settings) is of no use here
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without its number follows the last one; past the end of the sheet
            // it stays there, for the grid to refuse once it holds a cell.
            row = ok && r >= 1 ? r - 1 : std::min(row, std::numeric_limits<int>::max() - 1) + 1;
            nextCol = 0;
        } else if (xml.name() == u"c") {
            const auto attrs = xml.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            int col = nextCol, refRow = row;
            const QStringView ref = attrs.value(QLatin1String("r"));
            // With no reference, col and refRow keep the running position they were set to above.
            if (!ref.isEmpty() && !parseCellRef(ref, &col, &refRow))
                return kDamaged;
            // Used only while no row is known. After that the current row wins, and the row part
            // of a cell reference is ignored.
            if (row < 0)
                row = refRow;
            QString v;
            std::optional<QString> inlineText;
            // Each child element is consumed whole, so the first closing "c" seen here belongs to
            // this cell.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v")
                    v = xml.readElementText(QXmlStreamReader::SkipChildElements);
                else if (xml.name() == u"is")
                    inlineText = readStringItem(xml);
                else
                    xml.skipCurrentElement();   // <f> formulas and extensions
            }
            bool ok = false;
            Cell cell = makeCell(type, v, inlineText, strings, &ok);
            if (!ok)
                return kDamaged;
            if (!grid->add(row, col, std::move(cell)))
                return grid->error();
            nextCol = col + 1;
        }
    }
    // Reached only if the sheet data never closed. Well-formed XML without that element counts as
    // a sheet with no cells.
    return xml.hasError() ? kDamaged : QString();
}

} // namespace

// Follows the package's links: root relationships, workbook, first sheet's id, workbook
// relationships, shared strings, then the sheet. The strings must come before the sheet because
// its cells hold only indexes into them.
GridResult readXlsx(const QByteArray &bytes)
{
    GridResult result;
    ZipArchive zip(bytes);
    if (!zip.isOpen()) {
        result.error = kDamaged;
        return result;
    }
    QString error;

    QString workbookPath = QStringLiteral("xl/workbook.xml");
    if (auto rootRels = zip.read(QStringLiteral("_rels/.rels"), &error)) {
        for (const auto &rel : parseRels(*rootRels)) {
            // Only the ending is compared, because the transitional and strict forms of the format
            // use different URI prefixes.
            if (rel.type.endsWith(u"/officeDocument"))
                workbookPath = resolvePart(QString(), rel.target);
        }
    }
    // An absent part leaves error empty and the default path in force; only an unreadable one
    // stops the import.
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }

    const auto workbook = zip.read(workbookPath, &error);
    if (!workbook) {
        // Unlike the relationship parts, the workbook is required, so its absence is reported as
        // damage.
        result.error = error.isEmpty() ? kDamaged : error;
        return result;
    }
    const QString sheetId = firstSheetRelId(*workbook, &error);
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }

    QString sheetPath, stringsPath;
    if (auto rels = zip.read(relsPathFor(workbookPath), &error)) {
        for (const auto &rel : parseRels(*rels)) {
            // The empty check keeps a relationship without an Id from matching a sheet without
            // one.
            if (rel.id == sheetId && !sheetId.isEmpty())
                sheetPath = resolvePart(workbookPath, rel.target);
            else if (rel.type.endsWith(u"/sharedStrings"))
                stringsPath = resolvePart(workbookPath, rel.target);
        }
    }
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }
    if (sheetPath.isEmpty())
        sheetPath = resolvePart(workbookPath, QStringLiteral("worksheets/sheet1.xml"));
    if (stringsPath.isEmpty())
        stringsPath = resolvePart(workbookPath, QStringLiteral("sharedStrings.xml"));

    QStringList strings;
    // A workbook with no text may lack this part. The list then stays empty, and a cell that still
    // holds a string index is reported as damage.
    if (auto shared = zip.read(stringsPath, &error)) {
        if (!parseSharedStrings(*shared, &strings, &error)) {
            result.error = error;
            return result;
        }
    }
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }

    const auto sheet = zip.read(sheetPath, &error);
    if (!sheet) {
        result.error = error.isEmpty() ? kDamaged : error;
        return result;
    }
    // After a failure the grid may hold the cells read before it, so callers must look at error
    // first.
    result.error = parseWorksheet(*sheet, strings, &result.grid);
    return result;
}

} // namespace sheet
