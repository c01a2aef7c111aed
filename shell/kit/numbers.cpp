/*
 * Both formatters share rounded(): 1.2999999999999998 becomes 130 hundredths, then 1.3.
 */
#include "shell/kit/numbers.h"

#include <QLocale>

#include <cmath>

namespace {
double rounded(double value)
{
    // Infinity and NaN pass through unrounded.
    if (!std::isfinite(value))
        return value;
    const double r = std::round(value * 100) / 100;
    // For example, -0.004 rounds to negative zero, which this turns into plain 0.
    return r == 0 ? 0 : r;   // no "-0"
}
} // namespace

QString shownNumber(double value)
{
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru.toString(rounded(value), 'f', QLocale::FloatingPointShortest);
}

QString fieldNumber(double value)
{
    return QLocale::c().toString(rounded(value), 'f', QLocale::FloatingPointShortest);
}
