// CSV reader for Russian spreadsheet exports: UTF-8 (with or without BOM), UTF-16 with its
// BOM (Excel's "Unicode text") or Windows-1251, delimiter ';', ',' or tab found in the
// header line, quoting as in RFC 4180. A file that is not text at all (a picture, a
// program, a damaged workbook) is refused rather than shown as rows of garbage.

#include "records/import/sheet.h"

#include <QStringDecoder>

namespace sheet {
namespace {

QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(QByteArrayView(bytes).sliced(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: Excel's "CSV" on a Russian Windows writes the ANSI code page.
    QStringDecoder cp1251("windows-1251");
    return cp1251(bytes);
}

// Text as spreadsheets write it holds no control characters besides tabs and line breaks;
// every binary format does within its first bytes (a PNG's fourth byte, an ELF's zeros).
bool isText(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F)
            return false;
    }
    return true;
}

// Counts ';', ',' and tabs outside quotes in the first non-empty line and picks the most
// frequent; ties go to ';' (Russian exports), then tab, then ','.
QChar detectDelimiter(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (ch == u'\r' || ch == u'\n')
            break;
        else if (ch == u';')
            ++semicolons;
        else if (ch == u'\t')
            ++tabs;
        else if (ch == u',')
            ++commas;
    }
    if (semicolons >= tabs && semicolons >= commas && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    return u',';
}

// Plain decimals become numbers; anything else stays text, so "+79991234567" keeps its
// plus, "007" its zeros, "1,5" and "1e3" stay as written, and long digit strings (account
// numbers) that a double cannot hold exactly stay text.
Cell cellFromField(QString field)
{
    if (field.isEmpty())
        return {};
    const QStringView s(field);
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    const qsizetype intDigits = i - intStart;
    bool plain = intDigits > 0 && !(intDigits > 1 && s[intStart] == u'0');
    qsizetype fracDigits = 0;
    if (plain && i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++fracDigits;
        }
        plain = fracDigits > 0;
    }
    if (plain && i == s.size() && intDigits + fracDigits <= 15) {
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return Cell::num(d);
    }
    return Cell::str(std::move(field));
}

} // namespace

QString notASpreadsheetText()
{
    return QStringLiteral("это не таблица: откройте файл .xlsx, .xls или CSV");
}

GridResult readCsv(const QByteArray &bytes)
{
    GridResult result;
    QString text = decode(bytes);
    if (!isText(text)) {
        result.error = notASpreadsheetText();
        return result;
    }
    QStringView rest(text);

    QChar delimiter;
    // Excel's own hint line, "sep=;", names the delimiter.
    if (rest.startsWith(u"sep=") && rest.size() >= 5
        && (rest.size() == 5 || rest[5] == u'\r' || rest[5] == u'\n')) {
        delimiter = rest[4];
        rest = rest.mid(5);
    } else {
        delimiter = detectDelimiter(rest);
    }

    int row = 0, col = 0;
    QString field;
    bool inQuotes = false;
    bool fieldQuoted = false;
    auto flush = [&]() {
        const bool ok = result.grid.add(row, col, cellFromField(std::move(field)));
        field = QString();
        fieldQuoted = false;
        return ok;
    };
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar ch = rest[i];
        if (inQuotes) {
            if (ch == u'"') {
                if (i + 1 < rest.size() && rest[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == u'"' && field.isEmpty() && !fieldQuoted) {
            inQuotes = fieldQuoted = true;
        } else if (ch == delimiter) {
            if (!flush())
                break;
            ++col;
        } else if (ch == u'\r' || ch == u'\n') {
            if (!flush())
                break;
            if (ch == u'\r' && i + 1 < rest.size() && rest[i + 1] == u'\n')
                ++i;
            ++row;
            col = 0;
        } else {
            field += ch;
        }
    }
    if (result.grid.error().isEmpty() && (!field.isEmpty() || fieldQuoted || col > 0))
        flush();
    result.error = result.grid.error();
    return result;
}

} // namespace sheet
