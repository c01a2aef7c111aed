#pragma once
// Lesson reminders by e-mail to students and parents: which mails a studio's document
// calls for at a moment, and the mails themselves. No I/O here: the scheduler
// (reminderscheduler.h) reads documents, claims each mail once in the database and sends.
//
// A scheduled lesson (not moved) of a student whose `remind` is true is reminded of, to
// the student's `email` and the parent's `parent_email`, once its moment has come and
// until it starts: the evening before at 18:00, or 24 hours or 3 hours before, at the
// studio's local wall time. A group lesson reminds each member with `remind` on. A
// lesson cancelled after its reminder went out gets a short notice instead.

#include "server/mail.h"
#include "service/json/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace kavri::server::reminders {

enum class Mode { Evening, Day, ThreeHours };
// "evening", "24h", "3h"; an unknown id is nullopt.
std::optional<Mode> modeFromId(const QString &id);
QString modeId(Mode mode);

// The moment a lesson starting at `start` is reminded of.
QDateTime dueAt(const QDateTime &start, Mode mode);

enum class Kind { Remind, Cancel };
enum class Recipient { Student, Parent };
QString kindId(Kind kind);               // "remind", "cancel"
QString recipientId(Recipient recipient); // "student", "parent"

// What one mail is about, with what it says.
struct Mail {
    Kind kind = Kind::Remind;
    qint64 lessonId = 0;
    qint64 studentId = 0;
    Recipient recipient = Recipient::Student;
    QString address;
    qint64 dueMs = 0;        // when it may go (a notice: at once)
    qint64 startMs = 0;      // the lesson's start; nothing goes after it
    // The content.
    QString studentName;
    QDate date;              // local to the studio
    QTime time;
    int minutes = 60;
    QString room;
    QString group;
    QString onlineLink;      // the student's `link`
    QString homework;
};

// The mails of `doc` whose lessons start within [from, from + horizon): reminders (with
// their due moments) for scheduled lessons, and notice candidates for cancelled ones.
// Addresses are trimmed and must look like addresses; a student's and a parent's equal
// address is one mail.
std::vector<Mail> plan(const json::Value &doc, Mode mode, const QTimeZone &zone, const QDateTime &from,
                       qint64 horizonMs);

// The hash a sent mail is recorded under instead of the address: SHA-256 of the address
// in lower case.
QByteArray addressHash(const QString &address);

// The token of an unsubscribe link (/u/TOKEN): the studio and the student it turns
// reminders off for, and an HMAC-SHA-256 under the service's link key of those two with a
// purpose of its own, so that it opens nothing else and no other token opens it.
QByteArray unsubscribeToken(const QByteArray &key, qint64 studioId, qint64 studentId);
// The studio and student of a token made under `key`; nullopt for anything else.
std::optional<std::pair<qint64, qint64>> readUnsubscribeToken(const QByteArray &key, const QByteArray &token);

// The message: plain text and a simple HTML part, every value escaped; List-Unsubscribe
// with `unsubscribeUrl` (one click, RFC 8058). `pageUrl`: the student's page, or empty.
MailMessage message(const Mail &mail, const QString &unsubscribeUrl, const QString &pageUrl);

} // namespace kavri::server::reminders
