/*
 * Turns the text of a date field into an ISO date or a reason for refusing it, and writes a date
 * back as field text. Reading goes from shape to calendar: one repeated separator, three parts of
 * digits, an order picked by part lengths, then QDate. A wrong shape ends as Unreadable, a
 * well-formed day that does not exist as Impossible.
 */
#include "shell/kit/dateinput.h"

#include <QStringList>

namespace {

bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    // An empty part is no number, so "31..2027" is unreadable.
    return !s.isEmpty();
}

} // namespace

QString TypedDate::message() const
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Date: return {};
    case Kind::Impossible: return QStringLiteral("Неверная дата: такого дня нет");
    case Kind::Unreadable: return QStringLiteral("Неверная дата: введите ДД.ММ.ГГГГ");
    }
    return {};
}

TypedDate readDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    TypedDate unreadable{TypedDate::Kind::Unreadable, {}};
    // One kind of separator throughout: "31.01-2027" is a slip, not a date.
    QChar separator;
    for (const QChar c : t) {
        if (c == u'.' || c == u'-' || c == u'/') {
            if (!separator.isNull() && c != separator)
                return unreadable;
            separator = c;
        }
    }
    if (separator.isNull())
        return unreadable;
    const QStringList parts = t.split(separator);
    if (parts.size() != 3)
        return unreadable;
    for (const QString &p : parts)
        if (!allDigits(p))
            return unreadable;
    QString year, month, day;
    // Lengths choose the order: "2027-1-31" is year first, while "27-01-31" reads as 27 January
    // 2031.
    if (parts[0].size() == 4 && parts[1].size() <= 2 && parts[2].size() <= 2) {
        year = parts[0];
        month = parts[1];
        day = parts[2];
    } else if (parts[0].size() <= 2 && parts[1].size() <= 2 && (parts[2].size() == 4 || parts[2].size() == 2)) {
        day = parts[0];
        month = parts[1];
        // "27" is this century's: nobody books lessons in 1927.
        year = parts[2].size() == 2 ? QStringLiteral("20") + parts[2] : parts[2];
    } else {
        return unreadable;
    }
    // "31.02.2027" fails only here, so the message is about the day, not the format.
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid() || date.year() < 1)
        return {TypedDate::Kind::Impossible, {}};
    return {TypedDate::Kind::Date, date.toString(Qt::ISODate)};
}

QString typedDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
