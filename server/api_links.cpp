// Secret links: a student's page at /s/TOKEN (with the student's feed at /s/TOKEN.ics) and
// the calendar feeds of the studio and of each teacher at /cal/TOKEN.ics.
//
// A token is HMAC-SHA-256, under the service's link key, of the link's kind, studio,
// subject and a random salt kept with the link: 256 bits no one can guess, which the
// service can derive again to show the owner the same link, while the database holds only
// the token's SHA-256 to find it by. Revoking deletes the link; the next one has a new salt.
// Whoever holds the database without the key cannot make a token from what is stored.
#include "server/api.h"

#include "server/body.h"
#include "server/crypto.h"
#include "server/ical.h"
#include "server/studentpage.h"
#include "server/teacherview.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace kavri::server {

namespace {

const QString kStudentLink = QStringLiteral("student");
const QString kStudioLink = QStringLiteral("studio");
const QString kTeacherLink = QStringLiteral("teacher");
const QString kStudentPrefix = QStringLiteral("/s/");
const QString kCalendarPrefix = QStringLiteral("/cal/");
const QString kFeedSuffix = QStringLiteral(".ics");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr qsizetype kLongestToken = 128;

QByteArray linkMessage(const SecretLink &link)
{
    return "kavri-link\n" + link.kind.toUtf8() + '\n' + QByteArray::number(link.studioId) + '\n'
           + QByteArray::number(link.subjectId) + '\n' + link.salt.toHex();
}

// The studio's zone as the owner's device named it, when this machine knows it; else the
// service's own.
QString zoneName(const QString &requested)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/_+-]{1,64}$"));
    if (plain.match(requested).hasMatch() && QTimeZone::isTimeZoneIdAvailable(requested.toLatin1()))
        return requested;
    return QString::fromLatin1(QTimeZone::systemTimeZoneId());
}

QList<QPair<QByteArray, QByteArray>> privateHeaders()
{
    return {{"X-Robots-Tag", "noindex, nofollow"},
            {"Referrer-Policy", "no-referrer"},
            {"X-Content-Type-Options", "nosniff"}};
}

ApiReply htmlReply(int status, const QByteArray &html)
{
    ApiReply reply{status, html, "text/html; charset=utf-8", privateHeaders()};
    reply.headers.append(qMakePair(QByteArray("Content-Security-Policy"), studentpage::contentSecurityPolicy()));
    return reply;
}

ApiReply linkNotFound() { return htmlReply(404, studentpage::notFoundHtml()); }

ApiReply feedReply(const QByteArray &calendar)
{
    ApiReply reply{200, calendar, "text/calendar; charset=utf-8", privateHeaders()};
    reply.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("inline; filename=\"kavri.ics\"")));
    return reply;
}

// The optional `time_zone` of a body that may be empty.
QString requestedZone(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    ApiReply ignored;
    const auto parsed = Body::parse(body, &ignored);
    return parsed ? parsed->text("time_zone", &ignored).value_or(QString()) : QString();
}

// The `student_id` a student link route is called with; nullopt with *fail set otherwise.
std::optional<qint64> requestedStudent(const QByteArray &body, ApiReply *fail)
{
    const auto parsed = Body::parse(body, fail);
    return parsed ? parsed->integer("student_id", fail) : std::nullopt;
}

} // namespace

QByteArray secretLinkToken(const QByteArray &key, const SecretLink &link)
{
    return crypto::linkToken(key, linkMessage(link));
}

QString Api::loggedPath(const QString &path)
{
    for (const QString &prefix : {kStudentPrefix, kCalendarPrefix, QStringLiteral("/u/")})
        if (path.startsWith(prefix))
            return prefix + QStringLiteral("***") + (path.endsWith(kFeedSuffix) ? kFeedSuffix : QString());
    return path.left(200);
}

QByteArray Api::linkKey()
{
    if (!m_settings.linkKey.isEmpty())
        return m_settings.linkKey;
    if (m_linkKey.isEmpty())
        m_linkKey = m_storage.serviceSecret(QStringLiteral("link-key"), crypto::randomBytes(kKeyBytes));
    return m_linkKey;
}

QByteArray Api::ensureLink(qint64 studioId, const QString &kind, qint64 subjectId, const QString &timeZone)
{
    const QByteArray key = linkKey();
    if (key.isEmpty())
        return {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        LinkLookup found = m_storage.secretLink(studioId, kind, subjectId);
        if (found.outcome == Outcome::NotFound) {
            SecretLink link{studioId, kind, subjectId, crypto::randomBytes(kSaltBytes), {}, timeZone};
            link.hash = crypto::tokenHash(crypto::linkToken(key, linkMessage(link)));
            if (m_storage.addSecretLink(link) != Outcome::Done)
                return {};
            // Another request may have made one first: the stored link is the link.
            found = m_storage.secretLink(studioId, kind, subjectId);
        }
        if (found.outcome != Outcome::Done)
            return {};
        const QByteArray token = crypto::linkToken(key, linkMessage(found.link));
        if (crypto::sameBytes(crypto::tokenHash(token), found.link.hash))
            return token;
        // Made under another key: it cannot be shown again, so it is made anew.
        if (m_storage.dropSecretLink(studioId, kind, subjectId) == Outcome::Failed)
            return {};
    }
    return {};
}

ApiReply Api::makeStudentLink(const Call &call)
{
    ApiReply fail;
    const auto studentId = requestedStudent(call.request.body, &fail);
    if (!studentId)
        return fail;
    const qint64 studioId = call.caller->studioId;
    const auto version = m_storage.documentVersion(studioId);
    const auto current = version ? m_cache.at(studioId, *version) : std::nullopt;
    if (!current)
        return internalError();
    if (!studentpage::findStudent(current->doc, *studentId))
        return errorReply(404, QStringLiteral("Ученик не найден — сохраните его и попробуйте ещё раз"));
    const QByteArray token = ensureLink(studioId, kStudentLink, *studentId,
                                        zoneName(requestedZone(call.request.body)));
    if (token.isEmpty())
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("path"), kStudentPrefix + QString::fromLatin1(token)}});
}

ApiReply Api::dropStudentLink(const Call &call)
{
    ApiReply fail;
    const auto studentId = requestedStudent(call.request.body, &fail);
    if (!studentId)
        return fail;
    if (m_storage.dropSecretLink(call.caller->studioId, kStudentLink, *studentId) == Outcome::Failed)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply Api::makeCalendarLink(const Call &call)
{
    const Account &caller = *call.caller;
    const bool owner = caller.role == Role::Owner;
    const QByteArray token = ensureLink(caller.studioId, owner ? kStudioLink : kTeacherLink,
                                        owner ? 0 : caller.id, zoneName(requestedZone(call.request.body)));
    if (token.isEmpty())
        return internalError();
    return jsonReply(QJsonObject{
        {QStringLiteral("path"), kCalendarPrefix + QString::fromLatin1(token) + kFeedSuffix}});
}

ApiReply Api::dropCalendarLink(const Call &call)
{
    const Account &caller = *call.caller;
    const bool owner = caller.role == Role::Owner;
    if (m_storage.dropSecretLink(caller.studioId, owner ? kStudioLink : kTeacherLink, owner ? 0 : caller.id)
        == Outcome::Failed)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply Api::secretLinkPage(const Call &call)
{
    if (!allow("link-address", call.request.peer, m_settings.limits.linkPerAddress))
        return tooManyAttempts();
    const QString &path = call.request.path;
    const bool studentPath = path.startsWith(kStudentPrefix);
    QString rest = path.mid((studentPath ? kStudentPrefix : kCalendarPrefix).size());
    const bool feed = rest.endsWith(kFeedSuffix);
    if (feed)
        rest.chop(kFeedSuffix.size());

    // Every token costs the same: one hash and one indexed lookup, whatever it looks like;
    // the stored hash is then compared in constant time.
    const QByteArray token = rest.left(kLongestToken).toUtf8();
    const QByteArray hash = crypto::tokenHash(token);
    const LinkLookup found = m_storage.secretLinkByHash(hash);
    if (found.outcome == Outcome::Failed)
        return internalError();
    const SecretLink &link = found.link;
    const bool kindFits = studentPath ? link.kind == kStudentLink
                                      : (feed && (link.kind == kStudioLink || link.kind == kTeacherLink));
    if (found.outcome != Outcome::Done || !crypto::sameBytes(link.hash, hash) || !kindFits
        || rest.size() > kLongestToken)
        return linkNotFound();
    // Only a link made under the current key is served: a new key revokes the old links.
    if (!crypto::sameBytes(crypto::linkToken(linkKey(), linkMessage(link)), token))
        return linkNotFound();

    const auto version = m_storage.documentVersion(link.studioId);
    const auto current = version ? m_cache.at(link.studioId, *version) : std::nullopt;
    if (!current)
        return internalError();

    QTimeZone zone(link.timeZone.toLatin1());
    if (!zone.isValid())
        zone = QTimeZone::systemTimeZone();
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(now(), Qt::UTC);
    const QDate today = stamp.toTimeZone(zone).date();
    const studentpage::Window days = studentpage::window(today);
    // UIDs stay the same for a lesson, and differ between studios without naming them.
    const QString uidSuffix =
        QString::fromLatin1(crypto::linkToken(linkKey(), "uid\n" + QByteArray::number(link.studioId)).left(16))
        + QStringLiteral("@kavri");

    if (link.kind == kStudentLink) {
        const json::Value *student = studentpage::findStudent(current->doc, link.subjectId);
        if (!student)
            return linkNotFound();
        if (!feed)
            return htmlReply(200, studentpage::html(current->doc, link.subjectId, today, rest + kFeedSuffix));
        const QString name = (*student)[u"name"].toString();
        return feedReply(ical::calendar(
            name.isEmpty() ? QStringLiteral("Занятия") : QStringLiteral("Занятия — ") + name,
            studentpage::events(current->doc, studentpage::lessonsOf(current->doc, link.subjectId), days,
                                uidSuffix, true),
            zone, days.from, days.to, stamp));
    }

    json::Value doc = current->doc;
    QString name = QStringLiteral("Kavri CRM — студия");
    if (link.kind == kTeacherLink) {
        const auto teacher = m_storage.accountById(link.subjectId);
        if (!teacher || teacher->role != Role::Teacher || teacher->studioId != link.studioId)
            return linkNotFound();
        doc = document::teacherView(doc, teacher->id);
        name = QStringLiteral("Kavri CRM — ") + teacher->name;
    }
    const json::Array &all = doc[u"lessons"].toArray();
    return feedReply(ical::calendar(
        name, studentpage::events(doc, std::vector<json::Value>(all.begin(), all.end()), days, uidSuffix, false),
        zone, days.from, days.to, stamp));
}

} // namespace kavri::server
