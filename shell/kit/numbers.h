#pragma once
// Numbers as the screen shows them: rounded to at most two decimals with trailing zeros
// dropped, so that a balance of 2.3 less one lesson reads "1,3" and not
// "1,2999999999999998". Stored values are never rounded.

#include <QString>

// Russian form: decimal comma, digits grouped by no-break spaces ("1 234 567,5", "-0,3").
QString shownNumber(double value);
// For an edit field: a point and no grouping ("1234.5"), as the field reads it back.
QString fieldNumber(double value);
