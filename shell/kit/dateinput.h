#pragma once
// A date as a Russian user types it into a field: "31.01.2027" (also "31.1.27",
// "31/01/2027") or "2027-01-31". The document keeps YYYY-MM-DD; the field keeps the text
// as typed, and a text that is no date is told about under the field rather than ignored.

#include <QDate>
#include <QString>

struct TypedDate {
    enum class Kind { Empty, Date, Impossible, Unreadable };
    Kind kind = Kind::Empty;
    QString iso;   // Date: YYYY-MM-DD

    bool ok() const { return kind == Kind::Date; }
    // What the field says under itself: "" for an empty field or a date.
    QString message() const;
};

TypedDate readDate(const QString &text);
// "31.01.2027": how a date chosen in the calendar is written into the field.
QString typedDate(const QDate &date);
