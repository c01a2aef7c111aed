#pragma once
// Figures the business pages share: whole-number percentages and plain amounts.

#include "service/json/value.h"

#include <QString>

#include <cmath>

namespace figures {

// numerator ÷ denominator in double precision, times 100, to the nearest whole number with
// a tie going up; 0 when the denominator is 0. (Adding 0.5 and flooring would round
// 0.49999999999999994 up.)
inline int percent(double numerator, double denominator)
{
    if (denominator == 0)
        return 0;
    const double x = numerator / denominator * 100;
    const double down = std::floor(x);
    return int(x - down >= 0.5 ? down + 1 : down);
}

// An amount or count in its shortest plain decimal form: "1500", "1500.5", "-2".
inline QString plain(double value)
{
    return json::numberToString(value);
}

// A field printed as stored: text as it is, a number in its plain form, anything else
// (missing, null) as nothing.
inline QString asStored(const json::Value &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNumber())
        return plain(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace figures
