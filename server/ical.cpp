/*
 * Builds a whole calendar feed as one byte string in memory. calendar() writes the header, has
 * writeZone() describe the zone's offsets, then adds the events, all through Writer::line(), which
 * folds the text and ends it with CRLF. Free text has to pass through escapeText() before it is
 * joined to a property name, because fold() only cuts lines. The TZID chosen in calendar() must be
 * the same in the zone block and in each event's DTSTART.
 */
#include "server/ical.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kavri::server::ical {

namespace {

constexpr int kLineOctets = 75;

// 10800 gives +0300 and -12600 gives -0330. Seconds appear only when they are not zero: 9017 gives
// +023017.
QByteArray offset(int seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    const int s = std::abs(seconds);
    QByteArray out = sign + QByteArray::number(s / 3600).rightJustified(2, '0')
                     + QByteArray::number(s % 3600 / 60).rightJustified(2, '0');
    if (s % 60)
        out += QByteArray::number(s % 60).rightJustified(2, '0');
    return out;
}

// Prints the date and time fields as they stand, without converting; the caller adds the Z or the
// TZID.
QByteArray localStamp(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

// An id that is safe as a TZID value without quoting, or nothing.
bool plainId(const QByteArray &id)
{
    if (id.isEmpty())
        return false;
    // std::isalnum is undefined for negative values, hence the cast.
    for (const char c : id)
        if (!(std::isalnum(uchar(c)) || c == '/' || c == '_' || c == '-' || c == '+'))
            return false;
    return true;
}

struct Writer {
    QByteArray out;
    void line(const QByteArray &text) { out += fold(text) + "\r\n"; }
};

// The zone's offsets over [from, to]: the one in effect at the start, then each change.
void writeZone(Writer &w, const QByteArray &tzid, const QTimeZone &zone, QDate from, QDate to)
{
    // The window is widened because its bounds are UTC midnights while events are in local time,
    // hours away from UTC. The end gets two days: one for the day `to` itself, one as margin.
    const QDateTime start = from.startOfDay(Qt::UTC).addDays(-1);
    const QDateTime end = to.startOfDay(Qt::UTC).addDays(2);
    w.line("BEGIN:VTIMEZONE");
    w.line("TZID:" + tzid);
    const auto component = [&w](bool daylight, const QByteArray &onset, int before, int after,
                                const QString &abbreviation) {
        const QByteArray kind = daylight ? "DAYLIGHT" : "STANDARD";
        w.line("BEGIN:" + kind);
        w.line("DTSTART:" + onset);
        w.line("TZOFFSETFROM:" + offset(before));
        w.line("TZOFFSETTO:" + offset(after));
        if (!abbreviation.isEmpty())
            w.line("TZNAME:" + escapeText(abbreviation));
        w.line("END:" + kind);
    };
    int current = zone.offsetFromUtc(start);
    // The first component changes nothing (both offsets are equal) and starts in 1970, so that
    // events before the first transition in the window have an offset too.
    component(zone.isDaylightTime(start), "19700101T000000", current, current, zone.abbreviation(start));
    if (zone.hasTransitions()) {
        for (const QTimeZone::OffsetData &t : zone.transitions(start, end)) {
            // The onset is written in the local time that was in effect before it.
            const QByteArray onset = localStamp(t.atUtc.toUTC().addSecs(current));
            component(t.daylightTimeOffset != 0, onset, current, t.offsetFromUtc, t.abbreviation);
            // Updated only after the component is written, which needs the old offset: a change
            // from +0100 to +0200 at 01:00 UTC has its onset at 02:00.
            current = t.offsetFromUtc;
        }
    }
    w.line("END:VTIMEZONE");
}

} // namespace

QByteArray escapeText(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above and match no case here.
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\n': out += "\\n"; break;
        case '\r': break;
        default:
            // Other control characters are not allowed in a value.
            if (uchar(c) < 0x20 && c != '\t')
                break;
            out += c;
        }
    }
    return out;
}

QByteArray fold(const QByteArray &line)
{
    QByteArray out;
    qsizetype pos = 0;
    int room = kLineOctets;
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        // Step back to the start of a UTF-8 character.
        while (cut > pos && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(pos, cut - pos) + "\r\n ";
        pos = cut;
        room = kLineOctets - 1;   // the leading space counts
    }
    out += line.mid(pos);
    return out;
}

QByteArray calendar(const QString &name, const QList<Event> &events, const QTimeZone &zone,
                    QDate from, QDate to, const QDateTime &stamp)
{
    const QByteArray id = zone.id();
    // The id is written unquoted, so one with a colon, such as "UTC+03:00", is replaced by a fixed
    // name; the offsets still come from the zone itself.
    const QByteArray tzid = plainId(id) ? id : QByteArray("Kavri-Local");
    Writer w;
    w.line("BEGIN:VCALENDAR");
    w.line("VERSION:2.0");
    w.line("PRODID:-//Kavri CRM//Kavri CRM//RU");
    w.line("CALSCALE:GREGORIAN");
    w.line("METHOD:PUBLISH");
    w.line("X-WR-CALNAME:" + escapeText(name));
    w.line("X-WR-TIMEZONE:" + tzid);
    writeZone(w, tzid, zone, from, to);
    const QByteArray stampText = localStamp(stamp.toUTC()) + 'Z';
    for (const Event &e : events) {
        w.line("BEGIN:VEVENT");
        w.line("UID:" + escapeText(e.uid));
        w.line("DTSTAMP:" + stampText);
        // UTC serves only as a carrier for the wall time: it has no clock changes, so no time is
        // shifted as one inside a spring gap could be.
        w.line("DTSTART;TZID=" + tzid + ':' + localStamp(QDateTime(e.date, e.start, Qt::UTC)));
        // A negative length becomes PT0M; 90 minutes are written as PT90M.
        w.line("DURATION:PT" + QByteArray::number(std::max(e.minutes, 0)) + 'M');
        w.line("SUMMARY:" + escapeText(e.summary));
        if (!e.location.isEmpty())
            w.line("LOCATION:" + escapeText(e.location));
        if (!e.description.isEmpty())
            w.line("DESCRIPTION:" + escapeText(e.description));
        w.line(e.cancelled ? "STATUS:CANCELLED" : "STATUS:CONFIRMED");
        w.line("END:VEVENT");
    }
    w.line("END:VCALENDAR");
    return w.out;
}

} // namespace kavri::server::ical
