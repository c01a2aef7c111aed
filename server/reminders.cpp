/*
 * Works out which reminder and cancellation mails a studio's JSON document calls for, and words
 * them. plan() gathers the students who want reminders, walks the lessons in a time window and
 * yields one Mail per lesson, student and address; message() then turns a single Mail into
 * subject, plain text and HTML. The unsubscribe functions make and check a token that carries its
 * own ids and a MAC over them, so no table of tokens is needed. The code here sends nothing and
 * remembers nothing between calls, so telling what has already gone out is up to the caller.
 */
#include "server/reminders.h"

#include "server/crypto.h"
#include "server/studentpage.h"

#include <QCryptographicHash>
#include <QHash>

namespace kavri::server::reminders {

namespace {

// Wall-clock hour in the studio's zone.
constexpr int kEveningHour = 18;

QString trimmed(const json::Value &v) { return v.isString() ? v.toString().trimmed() : QString(); }

// The first match wins. An unknown id gives an empty name, and message() leaves out the line for
// it.
QString nameById(const json::Value &list, qint64 id)
{
    for (const json::Value &r : list.toArray())
        if (r[u"id"].isNumber() && r[u"id"].toInt() == id)
            return r[u"name"].toString();
    return {};
}

// "09:30" fits the first pattern, "9:30" only the second. Text that fits neither gives an invalid
// time, and plan() skips the lesson.
QTime timeOf(const QString &text)
{
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    return t.isValid() ? t : QTime::fromString(text, QStringLiteral("H:mm"));
}

// toHtmlEscaped leaves the apostrophe alone, so it is replaced afterwards; done before, the & of
// its entity would be escaped in turn.
QString html(const QString &text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")); }

// A link is shown as a link only when it is an http(s) address; else as text.
bool webAddress(const QString &link)
{
    return link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
           || link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

// A student with reminders on and at least one usable address. An address that cannot be used, or
// a parent's that repeats the student's, is empty.
struct Member {
    qint64 id = 0;
    QString name, email, parentEmail, link;
};

} // namespace

// The inverse of modeId. Case matters, and an unknown id gives nullopt, not a default mode.
std::optional<Mode> modeFromId(const QString &id)
{
    if (id == QLatin1String("evening"))
        return Mode::Evening;
    if (id == QLatin1String("24h"))
        return Mode::Day;
    if (id == QLatin1String("3h"))
        return Mode::ThreeHours;
    return std::nullopt;
}

QString modeId(Mode mode)
{
    switch (mode) {
    case Mode::Day: return QStringLiteral("24h");
    case Mode::ThreeHours: return QStringLiteral("3h");
    case Mode::Evening: break;
    }
    return QStringLiteral("evening");
}

QString kindId(Kind kind) { return kind == Kind::Cancel ? QStringLiteral("cancel") : QStringLiteral("remind"); }
QString recipientId(Recipient r) { return r == Recipient::Parent ? QStringLiteral("parent") : QStringLiteral("student"); }

// The moment a reminder for a lesson falls due. The two hour-based modes count elapsed time: if
// the clocks go forward an hour overnight, a 10:00 lesson in mode Day falls due at 09:00 the day
// before. Evening gives 18:00 on the previous date for a lesson at any hour.
QDateTime dueAt(const QDateTime &start, Mode mode)
{
    switch (mode) {
    case Mode::Day: return start.addSecs(-24 * 3600);
    case Mode::ThreeHours: return start.addSecs(-3 * 3600);
    case Mode::Evening: break;
    }
    // The wall time of the evening before, whatever the zone's offset did overnight.
    return QDateTime(start.date().addDays(-1), QTime(kEveningHour, 0), start.timeZone());
}

// Covers lessons that start from "from" up to, but not including, "from" plus the horizon, in the
// document's order and not by due time. A due time may already have passed: a lesson two hours
// away in mode ThreeHours was due an hour ago and is returned all the same.
std::vector<Mail> plan(const json::Value &doc, Mode mode, const QTimeZone &zone, const QDateTime &from,
                       qint64 horizonMs)
{
    QHash<qint64, Member> members;
    for (const json::Value &s : doc[u"students"].toArray()) {
        // Reminders need an explicit true; a missing or non-boolean field counts as no.
        if (!s[u"id"].isNumber() || !(s[u"remind"].isBool() && s[u"remind"].toBool()))
            continue;
        Member m{s[u"id"].toInt(), s[u"name"].toString(), trimmed(s[u"email"]), trimmed(s[u"parent_email"]),
                 trimmed(s[u"link"])};
        if (!plausibleEmail(m.email))
            m.email.clear();
        // A parent with the student's own address would get the same lesson twice, so that copy is
        // dropped, whatever the case of the letters.
        if (!plausibleEmail(m.parentEmail) || m.parentEmail.compare(m.email, Qt::CaseInsensitive) == 0)
            m.parentEmail.clear();
        if (!m.email.isEmpty() || !m.parentEmail.isEmpty())
            members.insert(m.id, m);
    }
    std::vector<Mail> out;
    if (members.isEmpty())
        return out;
    QHash<qint64, std::vector<qint64>> groups;
    for (const json::Value &g : doc[u"groups"].toArray()) {
        if (!g[u"id"].isNumber())
            continue;
        std::vector<qint64> ids;
        // Only students kept above enter a group's list, so the lookups by id further down find an
        // entry.
        for (const json::Value &id : g[u"student_ids"].toArray())
            if (id.isNumber() && members.contains(id.toInt()))
                ids.push_back(id.toInt());
        if (!ids.empty())
            groups.insert(g[u"id"].toInt(), std::move(ids));
    }
    const qint64 fromMs = from.toMSecsSinceEpoch();
    // Lessons are dated in the studio's zone; a day either side covers every offset.
    const QDate first = from.toTimeZone(zone).date().addDays(-1);
    // A cheap filter by date before the exact one in milliseconds. From Monday noon with a horizon
    // of two days it lets Sunday to Thursday through.
    const QDate last = from.addMSecs(horizonMs).toTimeZone(zone).date().addDays(1);
    for (const json::Value &l : doc[u"lessons"].toArray()) {
        const QString status = l[u"status"].toString();
        const bool cancelled = status == QLatin1String("cancelled");
        if ((!cancelled && status != QLatin1String("scheduled")) || !l[u"id"].isNumber()
            || (l[u"moved"].isBool() && l[u"moved"].toBool()))
            continue;
        const QDate date = QDate::fromString(l[u"date"].toString(), QStringLiteral("yyyy-MM-dd"));
        const QTime time = timeOf(l[u"time"].toString());
        if (!date.isValid() || !time.isValid() || date < first || date > last)
            continue;
        const QDateTime start(date, time, zone);
        const qint64 startMs = start.toMSecsSinceEpoch();
        // The end is exclusive, so of two adjoining windows only one holds a lesson that starts on
        // the border.
        if (startMs < fromMs || startMs >= fromMs + horizonMs)
            continue;
        std::vector<qint64> who;
        // A group id of 0 means no group. When there is a group, the lesson's student_id is not
        // looked at.
        const bool group = l[u"group_id"].isNumber() && l[u"group_id"].toInt() != 0;
        if (group)
            who = groups.value(l[u"group_id"].toInt());
        else if (l[u"student_id"].isNumber() && members.contains(l[u"student_id"].toInt()))
            who.push_back(l[u"student_id"].toInt());
        if (who.empty())
            continue;
        Mail base;
        base.kind = cancelled ? Kind::Cancel : Kind::Remind;
        base.lessonId = l[u"id"].toInt();
        base.startMs = startMs;
        // 0 lies before any present time, so a cancellation is due at once.
        base.dueMs = cancelled ? 0 : dueAt(start, mode).toMSecsSinceEpoch();
        base.date = date;
        base.time = time;
        const qint64 minutes = l[u"duration"].toInt(0);
        // A missing, zero or negative length becomes 60 minutes and a longer one stops at 1440,
        // clamped before the cast to int.
        base.minutes = int(minutes > 0 ? std::min<qint64>(minutes, 24 * 60) : 60);
        if (l[u"room_id"].isNumber() && l[u"room_id"].toInt() != 0)
            base.room = nameById(doc[u"rooms"], l[u"room_id"].toInt());
        if (group)
            base.group = nameById(doc[u"groups"], l[u"group_id"].toInt());
        base.homework = l[u"homework"].toString();
        for (const qint64 id : who) {
            const Member &m = members[id];
            Mail mail = base;
            mail.studentId = id;
            mail.studentName = m.name;
            mail.onlineLink = m.link;
            // Up to two mails per student, the student's first; they differ only in address and
            // recipient.
            for (const auto &[address, recipient] :
                 {std::pair{m.email, Recipient::Student}, std::pair{m.parentEmail, Recipient::Parent}}) {
                if (address.isEmpty())
                    continue;
                mail.address = address;
                mail.recipient = recipient;
                out.push_back(mail);
            }
        }
    }
    return out;
}

// Trimmed and case-folded first, so " Ann@Mail " and "ann@mail" give the same 32 raw bytes.
QByteArray addressHash(const QString &address)
{
    return QCryptographicHash::hash(address.trimmed().toCaseFolded().toUtf8(), QCryptographicHash::Sha256);
}

namespace {
// The fixed prefix keeps this MAC apart from others made with the same key. The newline between
// the ids keeps 1 and 23 from reading like 12 and 3.
QByteArray unsubscribeMac(const QByteArray &key, qint64 studioId, qint64 studentId)
{
    return crypto::linkToken(key, "kavri-unsubscribe\n" + QByteArray::number(studioId) + '\n'
                                      + QByteArray::number(studentId));
}
} // namespace

// Studio 7 and student 42 give "7-42-" and the MAC. The token holds no date, so it stays valid as
// long as the key does.
QByteArray unsubscribeToken(const QByteArray &key, qint64 studioId, qint64 studentId)
{
    return QByteArray::number(studioId) + '-' + QByteArray::number(studentId) + '-'
           + unsubscribeMac(key, studioId, studentId);
}

// Returns the studio and student ids, or nullopt for a token that does not check out. The split
// must give exactly three parts, so the MAC must not contain a dash. At most 18 digits always fit
// a qint64.
std::optional<std::pair<qint64, qint64>> readUnsubscribeToken(const QByteArray &key, const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('-');
    if (key.isEmpty() || parts.size() != 3 || parts[0].size() > 18 || parts[1].size() > 18)
        return std::nullopt;
    bool okStudio = false, okStudent = false;
    // "007" reads as 7, which is written back as "7", and so is refused below.
    const qint64 studio = parts[0].toLongLong(&okStudio);
    const qint64 student = parts[1].toLongLong(&okStudent);
    // The numbers must be written as the service writes them, so one link has one form.
    if (!okStudio || !okStudent || QByteArray::number(studio) != parts[0] || QByteArray::number(student) != parts[1])
        return std::nullopt;
    // Until here the ids are only what the link claims; a changed id gives another MAC.
    if (!crypto::sameBytes(unsubscribeMac(key, studio, student), parts[2]))
        return std::nullopt;
    return std::pair{studio, student};
}

// Words one mail as plain text and as HTML with the same content. An empty pageUrl just leaves out
// its line.
MailMessage message(const Mail &mail, const QString &unsubscribeUrl, const QString &pageUrl)
{
    const QString day = studentpage::dayText(mail.date);
    const QString time = mail.time.toString(QStringLiteral("HH:mm"));
    const QString greeting = mail.recipient == Recipient::Parent
                                 ? QStringLiteral("Здравствуйте! Напоминаем о занятии ученика «%1».").arg(singleLine(mail.studentName))
                                 : QStringLiteral("Здравствуйте, %1! Напоминаем о занятии.").arg(singleLine(mail.studentName));
    MailMessage m;
    m.to = mail.address;
    // With the two List-Unsubscribe headers a mail program can offer its own button;
    // Auto-Submitted tells automatic responders not to answer.
    m.headers = {{"List-Unsubscribe", "<" + singleLine(unsubscribeUrl).toUtf8() + ">"},
                 {"List-Unsubscribe-Post", "List-Unsubscribe=One-Click"},
                 {"Auto-Submitted", "auto-generated"}};
    const QString unsubscribeText = QStringLiteral("Отписаться от напоминаний: ") + unsubscribeUrl;

    if (mail.kind == Kind::Cancel) {
        m.subject = QStringLiteral("Занятие отменено: %1 в %2").arg(day, time);
        // One arg() call fills all places at once, so a "%2" inside a student's name stays text.
        // Chained calls would replace it.
        m.body = QStringLiteral("Занятие отменено.\n\n%1, %2 в %3.\n\n%4\n").arg(greeting, day, time, unsubscribeText);
        m.html = QStringLiteral("<p>%1</p><p><b>Занятие отменено</b>: %2 в %3.</p>"
                                "<p style=\"color:#6b7280;font-size:12px\"><a href=\"%4\">Отписаться от напоминаний</a></p>")
                     .arg(html(greeting), html(day), html(time), html(unsubscribeUrl));
        return m;
    }

    m.subject = QStringLiteral("Напоминание: занятие %1 в %2").arg(day, time);
    // One row of the details; link makes the value clickable in the HTML and changes nothing in
    // the text.
    struct Line {
        QString label, value;
        bool link = false;
    };
    std::vector<Line> lines{{QStringLiteral("Дата"), day},
                            {QStringLiteral("Время"), time},
                            {QStringLiteral("Длительность"), studentpage::durationText(mail.minutes)}};
    if (!mail.group.isEmpty())
        lines.push_back({QStringLiteral("Группа"), mail.group});
    if (!mail.room.isEmpty())
        lines.push_back({QStringLiteral("Кабинет"), mail.room});
    // The student's link comes from the document, so it is checked before it may become a
    // clickable one.
    if (!mail.onlineLink.isEmpty())
        lines.push_back({QStringLiteral("Ссылка на занятие"), mail.onlineLink, webAddress(mail.onlineLink)});
    if (!mail.homework.isEmpty())
        lines.push_back({QStringLiteral("Домашнее задание"), mail.homework});
    if (!pageUrl.isEmpty())
        lines.push_back({QStringLiteral("Личный кабинет"), pageUrl, true});

    QString text = greeting + QStringLiteral("\n\n");
    QString rows;
    // Both forms are filled from the same list, so a new row needs adding only above.
    for (const Line &l : lines) {
        text += l.label + QStringLiteral(": ") + l.value + QLatin1Char('\n');
        // Escaping comes before the line breaks are turned into tags; the other way round the tags
        // would show as text.
        const QString value = l.link ? QStringLiteral("<a href=\"%1\">%1</a>").arg(html(l.value))
                                     : html(l.value).replace(QLatin1Char('\n'), QLatin1String("<br>"));
        rows += QStringLiteral("<tr><td style=\"color:#6b7280;padding:2px 12px 2px 0;vertical-align:top\">%1</td>"
                               "<td style=\"padding:2px 0\">%2</td></tr>")
                    .arg(html(l.label), value);
    }
    text += QStringLiteral("\n") + unsubscribeText + QLatin1Char('\n');
    m.body = text;
    // rows is HTML already, its values escaped in the loop, and must not be escaped again.
    m.html = QStringLiteral("<p>%1</p><table>%2</table>"
                            "<p style=\"color:#6b7280;font-size:12px\"><a href=\"%3\">Отписаться от напоминаний</a></p>")
                 .arg(html(greeting), rows, html(unsubscribeUrl));
    return m;
}

} // namespace kavri::server::reminders
