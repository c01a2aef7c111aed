#pragma once
// Numbers as the screen shows them and as a user types them. Shown: rounded to at most two
// decimals with trailing zeros dropped, so that a balance of 2.3 less one lesson reads
// "1,3" and not "1,2999999999999998". Stored values are never rounded.

#include <QString>

#include <optional>

// Russian form: decimal comma, digits grouped by no-break spaces ("1 234 567,5", "-0,3").
// Beyond 1e21, where whole digits would fill a line, the exponent form ("1e+308").
QString shownNumber(double value);
// For an edit field: a point and no grouping ("1234.5"), as the field reads it back.
QString fieldNumber(double value);

// A number as typed into a field: the decimal comma or point ("1,5", "1.5", ",5"), a sign
// ("-5", "+5", the typographic minus), spaces between digit groups ("1 500"), an exponent
// ("1e3"). nullopt for an empty text, anything else, or a value a double cannot hold.
std::optional<double> readNumber(const QString &text);
// The plain decimal form of files and the document: an optional sign, digits with an
// optional point fraction, an optional exponent ("-1.5", "2e3"); nothing else.
std::optional<double> decimalNumber(const QString &text);
