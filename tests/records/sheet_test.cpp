// Spreadsheet readers: what each format yields as headers and typed row records, and how
// damaged or hostile files fail.

#include "records/import/sheet.h"
#include "tests/records/xlsmaker.h"
#include "tests/records/zipmaker.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

using sheet::Cell;
using testzip::sheetXml;
using testzip::sharedStringsXml;

namespace {

// A cell as "#5" (number), "·" (empty) or its text; a row as cells joined by "|".
QString render(const Cell &c)
{
    // Emptiness is tested before the number, so a missing cell shows as a dot and keeps its place
    // between the bars.
    if (c.isEmpty())
        return QStringLiteral("·");
    // The mark keeps a number apart from text that looks the same: 7 read as a number gives "#7",
    // while a phone or "007" kept as text has no mark.
    if (c.isNumber())
        return u'#' + c.displayText();
    return c.text;
}

// First line: the headers; then one line per row record.
QStringList render(const sheet::ReadResult &r)
{
    // A failed read becomes a one-line list, so a case that expected rows shows the reader's
    // message in the mismatch.
    if (!r.ok())
        return {QStringLiteral("ERROR: ") + r.error};
    // With no headers the join gives an empty string, not an empty list. That is why an empty file
    // and an empty sheet are expected as lines({""}).
    QStringList out{r.sheet.headers.join(u'|')};
    for (const auto &row : r.sheet.rows) {
        QStringList cells;
        for (const auto &c : row)
            cells << render(c);
        out << cells.join(u'|');
    }
    return out;
}

// Reads one fixture whole. The check is EXPECT_TRUE because the ASSERT macros return without a
// value and cannot stand in a function that returns one; an unopened file therefore goes on as
// empty bytes after the failure is recorded.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/import/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QStringList lines(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

// One input for the reader and what render() should make of it. The name also becomes part of the
// test's name, so it has to be unique within its INSTANTIATE block.
struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
};
// GoogleTest finds this overload by argument type and uses it to print the parameter. Without it
// the raw bytes of the struct would be dumped into the test output.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ReadSheet : public ::testing::TestWithParam<Case> {};

TEST_P(ReadSheet, YieldsHeadersAndRecords)
{
    const auto &c = GetParam();
    // Both sides are joined into one UTF-8 string, so a mismatch prints as readable text with line
    // breaks rather than as two lists of QString.
    EXPECT_EQ(render(sheet::readSheet(c.bytes)).join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
}

// ---- .xlsx ------------------------------------------------------------------------------

// As Excel writes it: shared strings with rich-text runs and phonetic hints, escaped line
// breaks, booleans, errors, formulas with cached values, gaps between cells and rows.
Case excelStyle()
{
    // Cells refer to these strings by position from 0. String 1 is split into two runs that must
    // join to "Телефон", string 2 has a phonetic hint that must not be added to "Анна", and string
    // 5 is empty, so a cell pointing at it counts as empty.
    const QByteArray strings = sharedStringsXml(
        "<si><t>Имя</t></si>"
        "<si><r><rPr><b/><sz val=\"11\"/></rPr><t>Теле</t></r><r><t xml:space=\"preserve\">фон</t></r></si>"
        "<si><t>Анна</t><rPh sb=\"0\" eb=\"1\"><t>АННА</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t>строка 1_x000D_\nстрока 2</t></si>"
        "<si><t>+79991234567</t></si>"
        "<si><t></t></si>");
    // B1 is absent, so the second header has to be made up as "Колонка 2". Rows 2 and 5 are absent
    // and row 4 has just an empty string and a styled blank, so two records remain, from rows 3
    // and 6. D3 must give its cached 1.5E+3 as 1500 and not the formula.
    const QByteArray rows =
        "<row r=\"1\" spans=\"1:4\" x14ac:dyDescent=\"0.25\" xmlns:x14ac=\"urn:x14ac\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" s=\"1\" t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>Итог</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"s\"><v>3</v></c>"
        "<c r=\"C3\" t=\"s\"><v>4</v></c><c r=\"D3\"><f>2*3</f><v>1.5E+3</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>5</v></c><c r=\"B4\" s=\"3\"/></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"b\"><v>1</v></c><c r=\"B6\" t=\"b\"><v>0</v></c>"
        "<c r=\"C6\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"D6\" t=\"str\"><f>A3&amp;\"!\"</f><v>Анна!</v></c></row>";
    // The escape _x000D_ in the shared string stands for a carriage return; together with the line
    // feed after it, it gives the \r\n expected here.
    return {"excel", testzip::makeXlsx(sheetXml(rows), strings),
            lines({"Имя|Колонка 2|Телефон|Итог",
                   "Анна|строка 1\r\nстрока 2|+79991234567|#1500",
                   "TRUE|FALSE|#DIV/0!|Анна!"})};
}

// The first tab is not sheet1.xml; the workbook itself sits at another path.
Case firstTabNotSheet1()
{
    // The parts are replaced by index below, so this case depends on the order in which
    // xlsxParts() returns them. The sheet passed here, holding just a 1, is the wrong tab: if it
    // were read, the header would be "1" and not "Ученик".
    auto parts = testzip::xlsxParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // The target starts with a slash, so it is resolved from the package root and not from the
    // folder of the relationships file.
    parts[1].second = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/book.xml"/></Relationships>)";
    // The order of the sheet elements decides which tab is first. "Ученики" comes first although
    // its sheetId is 2 and its relationship is rId9.
    parts[2] = {"xl/book.xml",
                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Ученики" sheetId="2" r:id="rId9"/><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)"};
    // Relationships are matched by Id, not by order: rId1 stands first but belongs to the second
    // tab. The two targets also differ in form, one relative to xl/ and one from the package root.
    parts[3] = {"xl/_rels/book.xml.rels",
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/></Relationships>)"};
    parts.push_back({"xl/worksheets/sheet2.xml",
                     sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ученик</t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Вера</t></is></c></row>")});
    return {"first-tab", testzip::makeZip(parts), lines({"Ученик", "Вера"})};
}

// Prefixed namespace (as the OpenXML SDK writes), no cell or row references at all.
Case prefixedNoRefs()
{
    // Without references a cell takes the next column and a row the next number. The jump to row 5
    // leaves a gap that gives no records, and the row after it follows on as the sixth. Rows with
    // one cell are filled up to the two headers, and the cell of type "d" stays text.
    const QByteArray sheet =
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        R"(<x:row><x:c t="inlineStr"><x:is><x:t>Имя</x:t></x:is></x:c><x:c t="inlineStr"><x:is><x:t>Баланс</x:t></x:is></x:c></x:row>)"
        R"(<x:row><x:c t="inlineStr"><x:is><x:t>Олег</x:t></x:is></x:c><x:c><x:v>-2</x:v></x:c></x:row>)"
        R"(<x:row r="5"><x:c><x:v>7</x:v></x:c></x:row><x:row><x:c t="d"><x:v>2024-05-02</x:v></x:c></x:row>)"
        R"(</x:sheetData></x:worksheet>)";
    return {"prefixed", testzip::makeXlsx(sheet), lines({"Имя|Баланс", "Олег|#-2", "#7|·", "2024-05-02|·"})};
}

// A cell with a style and no value is not data. The sheet still reads successfully, with no
// headers and no rows, instead of failing.
Case emptySheet()
{
    return {"empty-sheet", testzip::makeXlsx(sheetXml("<row r=\"1\"><c r=\"A1\" s=\"2\"/></row>")),
            lines({""})};
}

INSTANTIATE_TEST_SUITE_P(Xlsx, ReadSheet,
                         ::testing::Values(excelStyle(), firstTabNotSheet1(), prefixedNoRefs(),
                                           emptySheet(),
                                           Case{"fixture-empty-rows-headers",
                                                fixture("empty-rows-headers.xlsx"),
                                                lines({"Имя|Телефон|Колонка 3|Имя (2)",
                                                       "Анна|+79990000001|#5|·",
                                                       "Борис|·|·|#2.5"})}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "first-tab" has to become "first_tab" before it is
                             // registered.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// ---- CSV --------------------------------------------------------------------------------

QByteArray utf16(bool littleEndian, const char *utf8)
{
    // The flag is needed because these encoders write no byte order mark by default, and the two
    // UTF-16 cases below are about files that begin with one.
    QStringEncoder enc(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                       QStringEncoder::Flag::WriteBom);
    return enc(QString::fromUtf8(utf8));
}

QByteArray cp1251(const char *utf8)
{
    // This encoding has no value in QStringConverter's enum, so it is looked up by name and
    // depends on the Qt build knowing it.
    QStringEncoder enc("windows-1251");
    return enc(QString::fromUtf8(utf8));
}

// A field turns into a number only when it is a plain decimal: a leading plus or zero, an
// exponent, a space, a bare point at either end or twenty digits keep it text, so phones survive.
// Made-up header names must not collide: in "a;a;a (2);a" the second column takes "a (2)", so the
// real "a (2)" becomes "a (2) (2)" and the last one "a (3)". A "sep=," line overrides the guess
// from the header, where the semicolon is then ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Csv, ReadSheet,
    ::testing::Values(
        Case{"utf8_bom_comma", "\xEF\xBB\xBFИмя,Баланс\nАнна,3\n", lines({"Имя|Баланс", "Анна|#3"})},
        Case{"semicolon_wins_over_decimal_commas", "Имя;Баланс\nАнна;1,5\n",
             lines({"Имя|Баланс", "Анна|1,5"})},
        Case{"tab", "Имя\tЗаметка\r\nАнна\ta;b,c\r\n", lines({"Имя|Заметка", "Анна|a;b,c"})},
        Case{"delimiter_inside_quoted_header", "\"Фамилия, имя\";Тел\nАнна;1\n",
             lines({"Фамилия, имя|Тел", "Анна|#1"})},
        Case{"cp1251", cp1251("Имя;Ёлка\nЖанна;ъ\n"), lines({"Имя|Ёлка", "Жанна|ъ"})},
        // Excel's "Unicode text": UTF-16 with its byte order mark, tab-separated.
        Case{"utf16le_bom_tab", utf16(true, "Имя\tБаланс\r\nАнна\t3\r\n"), lines({"Имя|Баланс", "Анна|#3"})},
        Case{"utf16be_bom_tab", utf16(false, "Имя\tБаланс\nАнна\t3\n"), lines({"Имя|Баланс", "Анна|#3"})},
        Case{"cp1251_fixture_multiline_quotes", fixture("students-cp1251.csv"),
             lines({"Имя|Телефон|Баланс|Заметка",
                    "Иван Иванов|+79991234567|#4|Любит \"Войну и мир\"; читает\r\nпо вечерам",
                    "Пётр; младший|007|#-1.5|·"})},
        Case{"numbers_only_plain_decimals",
             "a,b,c,d,e,f,g,h,i,j\n+79991234567,007,0,-1.5,1e3,12345678901234567890, 5,5.,.5,0.25\n",
             lines({"a|b|c|d|e|f|g|h|i|j",
                    "+79991234567|007|#0|#-1.5|1e3|12345678901234567890| 5|5.|.5|#0.25"})},
        Case{"cr_line_ends_and_blank_lines", "\r\n\r\nИмя\r\r\nАнна\rБорис\n\n", lines({"Имя", "Анна", "Борис"})},
        Case{"excel_sep_hint", "sep=,\nИмя;x,Тел\nАнна;y,1\n", lines({"Имя;x|Тел", "Анна;y|#1"})},
        Case{"empty_and_repeated_headers", "Имя;;Имя;Имя\n1;2;3;4;5\n",
             lines({"Имя|Колонка 2|Имя (2)|Имя (3)|Колонка 5", "#1|#2|#3|#4|#5"})},
        Case{"repeat_of_a_numbered_header", "a;a;a (2);a\n1;2;3;4\n",
             lines({"a|a (2)|a (2) (2)|a (3)", "#1|#2|#3|#4"})},
        Case{"unterminated_quote_takes_the_rest", "Имя\n\"Анна\nБорис", lines({"Имя", "Анна\nБорис"})},
        Case{"quote_inside_unquoted_field_is_text", "Имя\nО\"Нил\n", lines({"Имя", "О\"Нил"})},
        Case{"header_only", "Имя;Телефон\n", lines({"Имя|Телефон"})},
        Case{"empty_file", "", lines({""})}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- .xls -------------------------------------------------------------------------------

using namespace testxls;

// The six bytes that begin a single-cell record: row, column and a third 16-bit field. MULRK
// records share only the row and column, hence the left(4) where they are built.
QByteArray cellHead(int row, int col) { return testxls::u16(row) + testxls::u16(col) + testxls::u16(15); }
// The cell holds a position in the shared string table, not text, so it needs an sst() record
// among the globals with more strings than this index.
QByteArray labelSst(int row, int col, quint32 index) { return record(0x00FD, cellHead(row, col) + testxls::u32(index)); }
QByteArray label(int row, int col, const QString &s) { return record(0x0204, cellHead(row, col) + string16(s)); }
QByteArray number(int row, int col, double v) { return record(0x0203, cellHead(row, col) + f64(v)); }
// The low two bits of the value are flags: 2 means the upper 30 bits are an integer, 1 means the
// result is divided by 100. So (7 << 2) | 2 reads as 7 and (1234 << 2) | 3 as 12.34.
QByteArray rk(int row, int col, quint32 v) { return record(0x027E, cellHead(row, col) + testxls::u32(v)); }
// The last byte tells how to read the one before it: value 7 with the error flag reads as #DIV/0!,
// value 0 without it as FALSE.
QByteArray boolErr(int row, int col, int value, bool error) { return record(0x0205, cellHead(row, col) + char(value) + char(error)); }
// A formula with no tokens and the given cached result (8 bytes).
QByteArray formula(int row, int col, const QByteArray &result)
{
    return record(0x0006, cellHead(row, col) + result + testxls::u16(0) + testxls::u32(0) + testxls::u16(0));
}
// A cached result that is not a number. The two 0xFF bytes at the end would make a NaN if read as
// a double, which sets it apart from f64(). Type 0 is text held in a following 0x0207 record, 1 a
// boolean and 2 an error code, with the value in the third byte.
QByteArray special(int type, int value)
{
    const char bytes[] = {char(type), 0, char(value), 0, 0, 0, char(0xFF), char(0xFF)};
    // The length is given because the array contains zero bytes; without it the QByteArray would
    // end at the first of them.
    return QByteArray(bytes, 8);
}
// The format stores two counts, all uses and distinct strings. Both get the same value here, and
// it should match the number of strings unless a case means to break that.
QByteArray sst(const QByteArray &strings, int count) { return record(0x00FC, testxls::u32(quint32(count)) + testxls::u32(quint32(count)) + strings); }
QByteArray xls(const QByteArray &globals, const QByteArray &sheet) { return compoundFile(workbookStream(globals, sheet)).bytes; }

// An .xls file broken in one place: a 4-byte value of the compound file replaced.
QByteArray patched(testxls::CompoundFile f, qsizetype at, quint32 value)
{
    // The file is taken by value, so the shared constants below stay intact for the other cases.
    // Four bytes replace four, which leaves all later offsets valid.
    f.bytes.replace(at, 4, testxls::u32(value));
    return f.bytes;
}
// These constants are built from one another, and within one source file they are initialised in
// the order of definition. Moving one above those it uses would make it read an object that is not
// built yet.
const QByteArray kXlsSheet = label(0, 0, "Имя") + label(1, 0, "Вера");
// Over 4096 bytes, so the stream sits in regular sectors; the small one in the mini stream.
const testxls::CompoundFile kBigXls = compoundFile(workbookStream({}, kXlsSheet) + QByteArray(5000, '\0'));
// The same workbook without the padding. Both variants must read alike, which covers the two ways
// a stream can be stored.
const testxls::CompoundFile kSmallXls = compoundFile(workbookStream({}, kXlsSheet));
// Directory entries take 128 bytes and the first is the root, so the workbook stream is the
// second; its size field lies 0x78 bytes into the entry.
const qsizetype kStreamSizeAt = kBigXls.dirAt + 128 + 0x78;
// The header fills the first 512 bytes and sector 0 follows it. A directory at byte 1536 would
// thus be in sector (1536 - 512) / 512 = 2.
const quint32 kDirSector = quint32((kBigXls.dirAt - 512) / 512);

// Every record kind the reader knows, with shared strings split across CONTINUE records:
// in the middle of the characters (where the option byte switches from one to two bytes a
// character) and inside a string's phonetic data, which must be skipped whole.
Case biff8Records()
{
    // The third string announces ten characters, but the record ends after five one-byte ones; the
    // reader has to go on into the next record.
    QByteArray sst1 = string16("Имя") + string16("Заметка")
        + testxls::u16(10) + char(0) + "abcde";                                  // 5 of 10 characters
    // When a split falls among characters, the next record opens with a fresh option byte. Here it
    // switches the width for the five letters that are left, giving "abcdeёжики".
    QByteArray cont1(1, char(1));                                                  // now two bytes each
    for (QChar c : QString("ёжики"))
        cont1 += testxls::u16(c.unicode());
    // Four characters, with flags for two-byte text (0x01), phonetic data (0x04) and formatting
    // runs (0x08). The lengths follow: two runs of 4 bytes each, which are the eight "r", and ten
    // phonetic bytes.
    cont1 += testxls::u16(4) + char(0x01 | 0x04 | 0x08) + testxls::u16(2) + testxls::u32(10);
    for (QChar c : QString("Анна"))
        cont1 += testxls::u16(c.unicode());
    cont1 += QByteArray(8, 'r') + QByteArray(3, 'p');                           // runs, 3 of 10 phonetic bytes
    // The split is inside phonetic data, so no option byte comes first. The seven bytes finish the
    // ten begun with three in the record before; skipping one too many or too few would garble
    // "Конец".
    const QByteArray cont2 = QByteArray(7, 'p') + string16("Конец");
    const QByteArray globals = sst(sst1, 5) + record(0x003C, cont1) + record(0x003C, cont2);

    // A MULRK record gives its row and first column once, then a pair of fields for each cell.
    QByteArray mulrk = cellHead(2, 0).left(4);
    // The third value has both flag bits clear, so its bits are the upper part of a double:
    // 0x3FE00000 followed by zero bits is 0.5.
    for (quint32 v : {quint32(-3 * 4) | 2, quint32(1234 << 2) | 3, 0x3FE00000u})   // -3, 12.34, 0.5
        mulrk += testxls::u16(15) + testxls::u32(v);
    // The record ends with its last column. It must agree with the number of values, three from
    // column 0 to 2; a case in the failures below has one value and claims column 5.
    mulrk += testxls::u16(2);
    // An embedded chart is a stream within the sheet, with its own begin and end records. Its 99
    // must not become a cell, and its end must not be taken for the sheet's, since row 4 comes
    // after it.
    const QByteArray chart = record(0x0809, testxls::u16(0x0600) + testxls::u16(0x0020) + QByteArray(12, '\0'))
        + number(5, 0, 99) + record(0x000A, {});
    // The text of formula(2, 3) arrives in a later 0x0207 record, and another record between them
    // must not break the link. The second 0x0207 has no formula waiting for it, so its text must
    // appear nowhere in the result.
    const QByteArray sheetRecords =
        labelSst(0, 0, 0) + labelSst(0, 1, 1) + label(0, 2, "Число") + label(0, 3, "Итог")
        + labelSst(1, 0, 2) + labelSst(1, 1, 3) + number(1, 2, -1.5) + formula(1, 3, f64(42))
        + record(0x00BD, mulrk) + formula(2, 3, special(0, 0))
        + record(0x04BC, QByteArray(10, '\0'))                                   // shared formula between
        + record(0x0207, string16("Анна!"))
        + formula(3, 0, special(1, 1)) + formula(3, 1, special(2, 7)) + boolErr(3, 2, 0, false)
        + boolErr(3, 3, 7, true) + chart + record(0x0207, string16("без формулы"))
        + labelSst(4, 0, 4) + rk(4, 1, quint32(7 << 2) | 2);
    return {"biff8-records", xls(globals, sheetRecords),
            lines({"Имя|Заметка|Число|Итог",
                   "abcdeёжики|Анна|#-1.5|#42",
                   "#-3|#12.34|#0.5|Анна!",
                   "TRUE|#DIV/0!|FALSE|#DIV/0!",   // errors read as their text, as in .xlsx
                   "Конец|#7|·|·"})};
}

// Excel 5.0/95: a "Book" stream, one-byte text in the code page of the workbook.
Case biff5Book()
{
    QStringEncoder cp1251("windows-1251");
    // Strings here are a 16-bit byte count and the bytes, without the option byte that string16()
    // text carries in the newer format.
    auto text = [&](const char *utf8) {
        const QByteArray b = cp1251(QString::fromUtf8(utf8));
        return testxls::u16(int(b.size())) + b;
    };
    // The text bytes do not say what encoding they are in. This record names it, for the cell
    // labels and for the formula's text result alike.
    const QByteArray globals = record(0x0042, testxls::u16(1251));
    const QByteArray sheetRecords = record(0x0204, cellHead(0, 0) + text("Имя"))
        + record(0x0204, cellHead(0, 1) + text("Баланс")) + record(0x0204, cellHead(1, 0) + text("Вера"))
        + formula(1, 1, special(0, 0)) + record(0x0207, text("два"));
    return {"biff5-book",
            compoundFile(workbookStream(globals, sheetRecords, 0x0500), QStringLiteral("Book")).bytes,
            lines({"Имя|Баланс", "Вера|два"})};
}

// The first sheet and the stored value decide what is read: a cell formatted as a boolean but
// stored as the number 0 gives "#0", while true boolean cells and results give TRUE. A phone typed
// as a number comes out as "#79990001122".
INSTANTIATE_TEST_SUITE_P(
    Xls, ReadSheet,
    ::testing::Values(
        biff8Records(), biff5Book(),
        Case{"regular_sectors", kBigXls.bytes, lines({"Имя", "Вера"})},
        Case{"mini_stream", kSmallXls.bytes, lines({"Имя", "Вера"})},
        // As LibreOffice writes it: formula results, RK and MULRK numbers, the first of two
        // sheets. A plain boolean cell is stored as a number with a boolean format.
        Case{"libreoffice_formulas", fixture("students-formula.xls"),
             lines({"Имя|Телефон|Баланс|Цена урока|Оплачено|Заметка",
                    "Иван Иванов|+79991234567|#3.5|#1500|TRUE|Подготовка к ЕГЭ",
                    "Мария Петрова|+79997654321|#4|#1200|#0|#DIV/0!",
                    "Олег|#79990001122|#-2|#0.1|·|#12.34"})},
        // As the xlwt library writes it.
        Case{"xlwt", fixture("students.xls"),
             lines({"Имя|Телефон|Баланс|Оплачено", "Иван Иванов|+79991234567|#4|TRUE", "Мария|·|#1.5|·"})}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// A thousand rows: shared strings over several CONTINUE records, a MULRK per row.
TEST(ReadXls, LibreOfficeSharedStringsOverContinueRecords)
{
    const auto r = sheet::readSheet(fixture("students-many.xls"));
    // These checks are ASSERTs because the loop below indexes the rows and their five cells
    // without looking at the sizes again.
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.sheet.headers, QStringList({"Имя", "Заметка", "Баланс", "Доля", "Цена"}));
    ASSERT_EQ(r.sheet.rows.size(), 1000u);
    for (int i = 1; i <= 1000; ++i) {
        const auto &row = r.sheet.rows[std::size_t(i - 1)];
        // The repeated part changes the length from row to row, so strings meet record boundaries
        // at different points. When i is a multiple of 7 nothing is added, and the name must keep
        // its trailing space.
        const QString name = QStringLiteral("Ученик %1 ").arg(i) + QStringLiteral("ёж").repeated(i % 7);
        // Odd rows have Cyrillic notes and even rows Latin ones, so the table mixes text that
        // needs two bytes a character with text that fits in one.
        const QString note = i % 2 ? QStringLiteral("заметка %1 ").arg(i) + QStringLiteral("щ").repeated(i % 11)
                                   : QStringLiteral("note %1 ").arg(i) + QStringLiteral("x").repeated(i % 13);
        ASSERT_EQ(row[0].text, name) << i;
        ASSERT_EQ(row[1].text, note) << i;
        ASSERT_EQ(row[2], Cell::num(i)) << i;
        // A quarter is exact in binary, so comparing for equality needs no tolerance.
        ASSERT_EQ(row[3], Cell::num(i + 0.25)) << i;
        ASSERT_EQ(row[4], Cell::num(i * 100)) << i;
    }
}

// ---- failures ---------------------------------------------------------------------------

struct Failure {
    const char *name;
    QByteArray bytes;
    // A fragment of the expected message. Matching a part leaves the reader free to add details
    // around it.
    const char *errorPart;
};
void PrintTo(const Failure &c, std::ostream *os) { *os << c.name; }

class ReadFails : public ::testing::TestWithParam<Failure> {};

TEST_P(ReadFails, WithADescription)
{
    const auto r = sheet::readSheet(GetParam().bytes);
    // A wrongly accepted file stops here, as there would be no message to compare.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(GetParam().errorPart)))
        << r.error.toStdString();
}

// One header and then dataRows records numbered from 2, each holding its own row number. The
// header is not counted, so hugeSheet(n) gives exactly n records.
QByteArray hugeSheet(int dataRows)
{
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Имя</t></is></c></row>";
    rows.reserve(dataRows * 40);
    for (int r = 2; r <= dataRows + 1; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    return testzip::makeXlsx(sheetXml(rows));
}

// One byte of the stored (uncompressed) sheet changed: the checksum no longer matches.
QByteArray badChecksum()
{
    // The last argument stores the parts uncompressed. In a compressed archive the digits searched
    // for next would not appear as plain bytes.
    QByteArray zip = testzip::makeZip(
        testzip::xlsxParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>12345</v></c></row>")), true);
    const qsizetype at = zip.indexOf("12345");
    // The sheet now says 92345 and is still well-formed XML, so nothing but the checksum can tell
    // that it was changed.
    zip[at] = '9';
    return zip;
}

QByteArray csvRows(int n)
{
    QByteArray out = "Имя\n";
    for (int i = 0; i < n; ++i)
        out += "x\n";
    return out;
}

QByteArray sheetAtOffset(quint32 offset)
{
    QByteArray stream = workbookStream({}, kXlsSheet);
    // The sheet's offset follows the 4-byte header of the BOUNDSHEET record, hence 20 + 4 = 24.
    // This holds because the globals are empty; a record placed there could shift it. An offset of
    // 0 points back at the workbook's own first record, which does not begin a sheet.
    stream.replace(24, 4, testxls::u32(offset));   // BOUNDSHEET right after the 20-byte BOF
    return compoundFile(stream).bytes;
}

// A table with one string, where 0 is the sole valid index; the out-of-range case asks for 1.
const QByteArray kSharedOne = sharedStringsXml("<si><t>a</t></si>");
const char *kDamagedPart = "файл повреждён";

// The patched cases aim at single links. Writing a sector's own number into its FAT entry makes
// the chain loop for ever unless the reader notices. Column XFE is one past XFD, the last of
// 16384. In the cell-count case one row is 3001 cells wide and about a thousand short rows follow,
// so filling them to that width would take some three million cells while both the row and column
// limits are respected.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ReadFails,
    ::testing::Values(
        Failure{"truncated_zip", fixture("truncated.xlsx"), kDamagedPart},
        Failure{"zip_signature_then_garbage", QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'), kDamagedPart},
        Failure{"zip_bomb", fixture("bomb.xlsx"), "больше 64 МБ"},
        Failure{"malformed_xml", testzip::makeXlsx(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")), kDamagedPart},
        Failure{"unclosed_sheet", testzip::makeXlsx("<worksheet><sheetData><row><c><v>1</v></c>"), kDamagedPart},
        Failure{"shared_string_out_of_range", testzip::makeXlsx(sheetXml("<row><c t=\"s\"><v>1</v></c></row>"), kSharedOne), kDamagedPart},
        Failure{"cell_beyond_last_column", testzip::makeXlsx(sheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")), kDamagedPart},
        Failure{"no_workbook", testzip::makeZip({{"hello.txt", "hi"}}), kDamagedPart},
        Failure{"checksum_mismatch", badChecksum(), kDamagedPart},
        Failure{"too_many_rows_xlsx", hugeSheet(sheet::kMaxRows + 1), "больше 100000 строк"},
        Failure{"too_many_rows_csv", csvRows(sheet::kMaxRows + 1), "больше 100000 строк"},
        Failure{"too_many_cells_csv", "a;b\n" + QByteArray(3000, ';') + "x\n" + QByteArray(1000, '\n') + csvRows(1000), "ячеек"},
        Failure{"xls_signature_then_garbage", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1000, '\0'), kDamagedPart},
        Failure{"truncated_xls", fixture("students.xls").left(3000), kDamagedPart},
        Failure{"xls_sector_chain_loop", patched(kBigXls, kBigXls.fatAt + 4 * kBigXls.firstStreamSector, kBigXls.firstStreamSector), kDamagedPart},
        Failure{"xls_sector_beyond_file", patched(kBigXls, kBigXls.fatAt + 4 * kBigXls.firstStreamSector, 0x00FFFFFF), kDamagedPart},
        Failure{"xls_directory_chain_loop", patched(kBigXls, kBigXls.fatAt + 4 * kDirSector, kDirSector), kDamagedPart},
        Failure{"xls_mini_chain_loop", patched(kSmallXls, kSmallXls.dirAt + 512, 0), kDamagedPart},
        Failure{"xls_stream_longer_than_its_chain", patched(kBigXls, kStreamSizeAt, 100000), kDamagedPart},
        Failure{"xls_stream_over_size_cap", patched(kBigXls, kStreamSizeAt, 0x7FFFFFFF), "больше 64 МБ"},
        Failure{"xls_no_workbook_stream", compoundFile(workbookStream({}, kXlsSheet), "Other").bytes, kDamagedPart},
        Failure{"xls_record_past_stream_end", compoundFile(workbookStream({}, kXlsSheet).chopped(8)).bytes, kDamagedPart},
        Failure{"xls_sheet_without_end", compoundFile(workbookStream({}, kXlsSheet).chopped(4)).bytes, kDamagedPart},
        Failure{"xls_sheet_offset_past_end", sheetAtOffset(0x7FFFFFFF), kDamagedPart},
        Failure{"xls_sheet_offset_not_a_sheet", sheetAtOffset(0), kDamagedPart},
        Failure{"xls_shared_string_out_of_range", xls(sst(string16("a"), 1), labelSst(0, 0, 1)), kDamagedPart},
        Failure{"xls_shared_string_past_end", xls(sst(testxls::u16(100) + char(0) + "abc", 1), labelSst(0, 0, 0)), kDamagedPart},
        Failure{"xls_mulrk_columns_disagree", xls({}, record(0x00BD, cellHead(0, 0).left(4) + testxls::u16(15) + testxls::u32(6) + testxls::u16(5))), kDamagedPart},
        Failure{"png_named_csv", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "это не таблица"},
        Failure{"nul_in_text", QByteArray("Имя;Баланс\nАнна;") + '\0' + "\n", "это не таблица"},
        Failure{"cp1251_with_controls", QByteArray("\xC8\xEC\xFF\x01\x02\x03\xFF\xFE", 8), "это не таблица"},
        Failure{"xls_password_protected", xls(record(0x002F, QByteArray(6, '\0')), kXlsSheet), "паролем"}),
    [](const auto &info) { return std::string(info.param.name); });

// The pair to the kMaxRows + 1 cases above: exactly kMaxRows records still read. Being a plain
// TEST, it is registered apart from the parameterised ones, whose suite carries the Hostile
// prefix.
TEST(ReadFails, LimitIsInclusive)
{
    const auto r = sheet::readSheet(hugeSheet(sheet::kMaxRows));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.sheet.rows.size(), std::size_t(sheet::kMaxRows));
    // Data starts in row 2 and each cell holds its row number, so the last of kMaxRows records
    // holds kMaxRows + 1.
    EXPECT_EQ(r.sheet.rows.back()[0].number, sheet::kMaxRows + 1);
}

// Random damage to real files, most of it in the compound file's header, FAT and
// directory: every read ends with the sheet or a message, never a crash or a hang.
TEST(ReadFails, XlsSurvivesRandomDamage)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // comes back on the next run.
    std::mt19937 random(9);
    for (const char *name : {"students-formula.xls", "students.xls"}) {
        const QByteArray good = fixture(name);
        for (int i = 0; i < 3000; ++i) {
            // Each round starts from the intact file, so damage does not pile up from one round to
            // the next.
            QByteArray bad = good;
            for (int c = 1 + int(random() % 8); c > 0; --c) {
                // About half of the one to eight writes land in the first 2048 bytes, the rest
                // anywhere. The fixtures must be at least that long for the index to stay in
                // range.
                const quint32 span = random() % 2 ? 2048 : quint32(bad.size());
                bad[qsizetype(random() % span)] = char(random());
            }
            // One round in ten also cuts the file short. This has to come after the writes, whose
            // positions were chosen for the full length.
            if (i % 10 == 0)
                bad.truncate(qsizetype(random() % quint32(bad.size())));
            const auto r = sheet::readSheet(bad);
            // Either outcome is accepted; a failure without a message is not. A crash or a hang
            // would show by stopping the test program itself.
            EXPECT_TRUE(r.ok() || !r.error.isEmpty());
        }
    }
}

// ---- inputs found by fuzzing -------------------------------------------------------------

QByteArray fuzzFinding(const QString &name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/fuzz/import/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Every kept input reads to an end: a sheet whose records match its unique headers, or a
// message.
TEST(FuzzFindings, ReadToAnEnd)
{
    // The folder is listed at run time, so a newly added input is tested without a change here.
    const QStringList names = QDir(QStringLiteral(KAVRI_FIXTURES "/fuzz/import")).entryList(QDir::Files);
    // A missing or empty folder gives an empty list, and the loop would then pass without having
    // read anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto r = sheet::readSheet(fuzzFinding(name));
        if (!r.ok()) {
            EXPECT_FALSE(r.error.isEmpty());
            continue;
        }
        // A set drops duplicates, so equal sizes mean that no two headers are the same.
        EXPECT_EQ(QSet<QString>(r.sheet.headers.begin(), r.sheet.headers.end()).size(), r.sheet.headers.size());
        for (const auto &row : r.sheet.rows)
            EXPECT_EQ(row.size(), std::size_t(r.sheet.headers.size()));
    }
}

TEST(FuzzFindings, WhatTheyRead)
{
    // A row numbered at the end of the int range, then rows that follow it unnumbered.
    const auto past = sheet::readSheet(fuzzFinding(QStringLiteral("rows-past-int-range.xlsx")));
    // Counting on from the largest int would overflow, so the reader has to report a row outside
    // the sheet instead of numbering the next one.
    EXPECT_TRUE(past.error.contains(u"за пределами листа")) << past.error.toStdString();

    // As many equal headers as a sheet has columns, named in one pass.
    const auto equal = sheet::readSheet(fuzzFinding(QStringLiteral("equal-headers.csv")));
    ASSERT_TRUE(equal.ok()) << equal.error.toStdString();
    // Checked before the indexing below. The first column keeps "a" and column k becomes "a (k)",
    // so the last name also shows the column limit, 16384.
    ASSERT_EQ(equal.sheet.headers.size(), sheet::kMaxColumns);
    EXPECT_EQ(equal.sheet.headers[1], u"a (2)");
    EXPECT_EQ(equal.sheet.headers.back(), u"a (16384)");
}

TEST(DetectFormat, FromContentNotName)
{
    EXPECT_EQ(sheet::detectFormat(fixture("empty-rows-headers.xlsx")), sheet::Format::Xlsx);
    EXPECT_EQ(sheet::detectFormat(fixture("students.xls")), sheet::Format::Xls);
    // The text starts with the letters PK, as a zip does, but lacks the two bytes 3 and 4 that
    // complete the signature, so it must stay a CSV.
    EXPECT_EQ(sheet::detectFormat("PKname;phone\n"), sheet::Format::Csv);
    EXPECT_EQ(sheet::detectFormat(""), sheet::Format::Csv);
}

} // namespace
