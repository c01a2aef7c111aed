/*
 * Formats numbers for the screen and for edit fields, and parses typed ones. Both formatters round
 * first, then differ in locale. readNumber() only normalises the text and leaves the grammar to
 * decimalNumber(), which checks the whole string by hand before converting it.
 */
#include "shell/kit/numbers.h"

#include "service/json/value.h"

#include <QLocale>

#include <cmath>

namespace {

// Where the fixed form stops being readable; JavaScript switches to the exponent there too.
constexpr double kExponentFrom = 1e21;

double rounded(double value)
{
    // Far beyond two decimals' worth of precision (and value * 100 would overflow).
    if (!std::isfinite(value) || std::abs(value) >= 1e15)
        return value;
    // 1.2999999999999998 gives 130 after rounding, then 1.3; -0.004 gives -0, which the next line
    // makes 0.
    const double r = std::round(value * 100) / 100;
    return r == 0 ? 0 : r;   // no "-0"
}

} // namespace

QString shownNumber(double value)
{
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    const double r = rounded(value);
    if (std::abs(r) >= kExponentFrom)
        return json::numberToString(r).replace(u'.', u',');
    return ru.toString(r, 'f', QLocale::FloatingPointShortest);
}

QString fieldNumber(double value)
{
    const double r = rounded(value);
    if (std::abs(r) >= kExponentFrom)
        return json::numberToString(r);
    return QLocale::c().toString(r, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> decimalNumber(const QString &t)
{
    qsizetype i = 0;
    auto digitAt = [&](qsizetype at) { return at < t.size() && t[at] >= u'0' && t[at] <= u'9'; };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; digitAt(i); ++i)
        ++digits;
    if (i < t.size() && t[i] == u'.')
        for (++i; digitAt(i); ++i)
            ++digits;
    // Digits on both sides of the point count together: ".5" and "5." pass, "." and "-" do not.
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (!digitAt(i))
            return std::nullopt;
        while (digitAt(i))
            ++i;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<double> readNumber(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        // Spaces go wherever they stand. "1,234.5" turns into "1.234.5" and is refused for its
        // second point.
        if (c.isSpace())   // also the no-break spaces the screen groups digits with
            continue;
        if (c == u',')
            t += u'.';
        else if (c == QChar(0x2212))   // "−", as copied from typeset text
            t += u'-';
        else
            t += c;
    }
    const std::optional<double> d = decimalNumber(t);
    if (d && *d == 0)
        return 0.0;   // "-0" is 0
    return d;
}
