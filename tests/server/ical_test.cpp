// The iCalendar writer: folding, escaping, and zones with daylight saving read back by
// python3-icalendar.
#include "server/ical.h"

#include "icscheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using kavri::server::ical::Event;
using kavri::server::ical::calendar;
using kavri::server::ical::escapeText;
using kavri::server::ical::fold;

// Undoes folding: a folded line goes on after CRLF and one space, and those three bytes are not
// part of the value.
QByteArray unfolded(const QByteArray &folded)
{
    QByteArray out = folded;
    return out.replace("\r\n ", "");
}

TEST(Ical, FoldingKeepsLinesTo75OctetsAndCharactersWhole)
{
    // "S:" and 73 letters make exactly 75 octets, the longest line left whole. In the Cyrillic row
    // 8 octets and 33 two-byte letters make 74, so a cut at 75 would split a letter. In the emoji
    // row 9 octets and 16 four-byte characters make 73, and the next one doesn't fit.
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"short", QStringLiteral("SUMMARY:x")},
        {"exactly 75", QStringLiteral("S:") + QString(73, QLatin1Char('a'))},
        {"ascii", QStringLiteral("DESCRIPTION:") + QString(300, QLatin1Char('b'))},
        {"cyrillic", QStringLiteral("SUMMARY:") + QString(120, QChar(0x0416))},
        {"emoji", QStringLiteral("SUMMARY:a") + QString::fromUtf8("📚🚪👥").repeated(30)},
    };
    for (const auto &c : cases) {
        const QByteArray line = c.text.toUtf8();
        const QByteArray folded = fold(line);
        EXPECT_EQ(unfolded(folded), line) << c.name;
        // Splitting at LF leaves the CR on every part but the last. It is taken off because the
        // limit doesn't count the line break, while the leading space of a continuation does
        // count.
        for (const QByteArray &part : folded.split('\n')) {
            const QByteArray physical = part.endsWith('\r') ? part.chopped(1) : part;
            EXPECT_LE(physical.size(), 75) << c.name;
            // Every physical line is whole UTF-8 on its own.
            EXPECT_EQ(QString::fromUtf8(physical).toUtf8(), physical) << c.name;
        }
        // Holds in both directions: a line of up to 75 octets comes back unchanged, and a longer
        // one must be folded.
        EXPECT_EQ(folded == line, line.size() <= 75) << c.name;
    }
}

TEST(Ical, TextValuesEscapeSeparatorsAndLineBreaks)
{
    EXPECT_EQ(escapeText(QStringLiteral("a,b;c\\d")), QByteArray("a\\,b\\;c\\\\d"));
    // CRLF becomes one escaped break, not two, the same as a lone LF.
    EXPECT_EQ(escapeText(QStringLiteral("one\r\ntwo\nthree")), QByteArray("one\\ntwo\\nthree"));
    // The bell character is dropped, while the tab stays.
    EXPECT_EQ(escapeText(QStringLiteral("bell\x07 tab\t")), QByteArray("bell tab\t"));
    EXPECT_EQ(escapeText(QStringLiteral("Зал: \"1\"")), QStringLiteral("Зал: \"1\"").toUtf8());
}

// Wall times stay wall times on both sides of a change of offset, by the feed's own
// VTIMEZONE (whatever the reader knows of the zone's name).
TEST(Ical, ZoneWithDaylightSavingGivesEachWallTimeItsOffset)
{
    // "Winter" means standard time, so for Sydney it is the July date. Moscow and Kolkata keep one
    // offset all year, and Kolkata's includes a half hour.
    const struct {
        const char *zone;
        QDate winter, summer;
        const char *winterOffset, *summerOffset;
    } cases[] = {
        {"Europe/Berlin", {2025, 1, 15}, {2025, 7, 15}, "+01:00", "+02:00"},
        {"America/New_York", {2025, 1, 15}, {2025, 7, 15}, "-05:00", "-04:00"},
        {"Australia/Sydney", {2025, 7, 15}, {2025, 12, 15}, "+10:00", "+11:00"},
        {"Europe/Moscow", {2025, 1, 15}, {2025, 7, 15}, "+03:00", "+03:00"},
        {"Asia/Kolkata", {2025, 1, 15}, {2025, 7, 15}, "+05:30", "+05:30"},
    };
    for (const auto &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        QList<Event> events;
        for (const QDate &d : {c.winter, c.summer}) {
            Event e;
            // The two dates of a row fall in different months, which makes the uids differ within
            // the feed.
            e.uid = QStringLiteral("lesson-%1@test").arg(d.month());
            e.date = d;
            e.start = QTime(15, 30);
            e.minutes = 45;
            e.summary = QStringLiteral("Урок, с запятой; и точкой с запятой");
            events.append(e);
        }
        // A cancelled lesson must stay in the feed with its own status, so two events are still
        // expected below.
        events[1].cancelled = true;
        // The range covers all of 2025, so both dates and the changes of offset between them lie
        // inside it.
        const QByteArray feed = calendar(QStringLiteral("Тест"), events, zone, QDate(2025, 1, 1),
                                         QDate(2025, 12, 31), QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC));
        const QJsonObject read = icsParsed(feed);
        ASSERT_EQ(read.value("events").toArray().size(), 2) << c.zone;
        const QJsonObject winter = read.value("events").toArray()[0].toObject();
        const QJsonObject summer = read.value("events").toArray()[1].toObject();
        EXPECT_EQ(read.value("tzid"), QJsonValue(QString::fromLatin1(c.zone)));
        // For Berlin this expects 2025-01-15T15:30:00+01:00, and +02:00 in July: the wall time
        // stays and only the offset moves.
        EXPECT_EQ(winter.value("start").toString(), c.winter.toString(Qt::ISODate) + "T15:30:00" + c.winterOffset)
            << c.zone;
        EXPECT_EQ(summer.value("start").toString(), c.summer.toString(Qt::ISODate) + "T15:30:00" + c.summerOffset)
            << c.zone;
        EXPECT_EQ(winter.value("minutes"), QJsonValue(45));
        EXPECT_EQ(winter.value("status"), QJsonValue("CONFIRMED"));
        EXPECT_EQ(summer.value("status"), QJsonValue("CANCELLED"));
        EXPECT_EQ(winter.value("summary"), QJsonValue(QStringLiteral("Урок, с запятой; и точкой с запятой")));
    }
}

} // namespace
