#pragma once
// Calendar feeds in iCalendar form (RFC 5545): CRLF lines folded at 75 octets, text values
// escaped, lessons as events at local wall times of the studio's zone (TZID, with a
// VTIMEZONE built from that zone's transitions over the feed's window).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

namespace kavri::server::ical {

struct Event {
    QString uid;           // stable across fetches: the same lesson keeps it
    QDate date;            // local wall time in the feed's zone
    QTime start;
    int minutes = 60;
    QString summary;
    QString location;      // empty: none
    QString description;   // empty: none
    bool cancelled = false;
};

// A TEXT value: backslash, ";" and "," escaped, a line break as "\n" (CR dropped).
QByteArray escapeText(const QString &text);
// One content line (without its CRLF) as physical lines of at most 75 octets each, joined
// by CRLF and a space; never inside a UTF-8 character.
QByteArray fold(const QByteArray &line);

// The whole feed. `from` and `to` bound the window the zone's transitions are written for;
// `stamp` is DTSTAMP (the moment the feed is made).
QByteArray calendar(const QString &name, const QList<Event> &events, const QTimeZone &zone,
                    QDate from, QDate to, const QDateTime &stamp);

} // namespace kavri::server::ical
