// Reminders by e-mail: the studio's setting and the latest mails for the owner, and the
// unsubscribe link of every reminder (/u/TOKEN), which turns `remind` off for that student.
// GET shows a page with one button, POST (the button, or a mail program's one-click
// request of RFC 8058) makes the change: a link scanner that opens the link changes nothing.
#include "server/api.h"

#include "server/body.h"
#include "server/document.h"
#include "server/reminders.h"
#include "server/studentpage.h"

#include "service/json/diff.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace kavri::server {

namespace {

constexpr int kLatestShown = 20;

QString isoUtc(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

bool knownZone(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/_+-]{1,64}$"));
    return plain.match(name).hasMatch() && QTimeZone::isTimeZoneIdAvailable(name.toLatin1());
}

ApiReply unsubscribePage(int status, const QString &title, const QString &text, bool form)
{
    QByteArray html = "<!doctype html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<meta name=\"robots\" content=\"noindex, nofollow\"><title>"
                      + title.toHtmlEscaped().toUtf8() + "</title></head><body><main><h1>"
                      + title.toHtmlEscaped().toUtf8() + "</h1><p>" + text.toHtmlEscaped().toUtf8() + "</p>";
    if (form)
        html += "<form method=\"post\"><button type=\"submit\">Отписаться</button></form>";
    html += "</main></body></html>\n";
    ApiReply reply{status, html, "text/html; charset=utf-8", {}};
    reply.headers = {{"Content-Security-Policy", "default-src 'none'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
                     {"X-Robots-Tag", "noindex, nofollow"},
                     {"Referrer-Policy", "no-referrer"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-store"}};
    return reply;
}

ApiReply unsubscribeNotFound()
{
    return unsubscribePage(404, QStringLiteral("Ссылка не найдена"),
                           QStringLiteral("Ссылка недействительна или устарела."), false);
}

} // namespace

ApiReply Api::reminderState(const Call &call)
{
    const qint64 studioId = call.caller->studioId;
    const auto settings = m_storage.reminderSettings(studioId);
    const auto latest = settings ? m_storage.latestReminders(studioId, kLatestShown) : std::nullopt;
    const auto refused = latest ? m_storage.refusedAddresses(studioId) : std::nullopt;
    const auto version = refused ? m_storage.documentVersion(studioId) : std::nullopt;
    const auto current = version ? m_cache.at(studioId, *version) : std::nullopt;
    if (!current)
        return internalError();
    QJsonArray recent;
    for (const ReminderRecord &r : *latest)
        recent.append(QJsonObject{{QStringLiteral("student_id"), r.studentId},
                                  {QStringLiteral("lesson_id"), r.lessonId},
                                  {QStringLiteral("recipient"), r.recipient},
                                  {QStringLiteral("kind"), r.kind},
                                  {QStringLiteral("status"), r.status},
                                  {QStringLiteral("at"), isoUtc(r.claimedMs)},
                                  {QStringLiteral("lesson_at"), isoUtc(r.lessonMs)}});
    // A refused address is shown while the student still has it.
    QJsonArray undelivered;
    const QSet<QByteArray> bad(refused->begin(), refused->end());
    for (const json::Value &s : current->doc[u"students"].toArray()) {
        if (!s[u"id"].isNumber())
            continue;
        for (const auto &[member, recipient] : {std::pair{u"email", "student"}, std::pair{u"parent_email", "parent"}}) {
            const QString address = s[member].toString().trimmed();
            if (!address.isEmpty() && bad.contains(reminders::addressHash(address)))
                undelivered.append(QJsonObject{{QStringLiteral("student_id"), s[u"id"].toInt()},
                                               {QStringLiteral("recipient"), QLatin1String(recipient)}});
        }
    }
    return jsonReply(QJsonObject{
        {QStringLiteral("available"), m_settings.reminders},
        {QStringLiteral("mode"), settings->mode.isEmpty() ? QStringLiteral("evening") : settings->mode},
        {QStringLiteral("time_zone"), settings->timeZone},
        {QStringLiteral("recent"), recent},
        {QStringLiteral("undelivered"), undelivered}});
}

ApiReply Api::setReminderSettings(const Call &call)
{
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto mode = body->text("mode", &fail);
    if (!mode)
        return fail;
    if (!reminders::modeFromId(*mode))
        return errorReply(400, QStringLiteral("Поле «mode»: evening, 24h или 3h"));
    const auto stored = m_storage.reminderSettings(call.caller->studioId);
    if (!stored)
        return internalError();
    QString zone = stored->timeZone;
    const auto requested = body->text("time_zone", &fail);
    if (requested && !requested->isEmpty()) {
        if (!knownZone(*requested))
            return errorReply(400, QStringLiteral("Неизвестный часовой пояс"));
        zone = *requested;
    }
    if (m_storage.putReminderSettings(call.caller->studioId, ReminderSettings{*mode, zone}) != Outcome::Done)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply Api::unsubscribe(const Call &call)
{
    if (!allow("link-address", call.request.peer, m_settings.limits.linkPerAddress))
        return tooManyAttempts();
    const QByteArray token = call.request.path.mid(3).left(200).toUtf8();
    const auto subject = reminders::readUnsubscribeToken(linkKey(), token);
    if (!subject)
        return unsubscribeNotFound();
    const auto [studioId, studentId] = *subject;
    const auto version = m_storage.documentVersion(studioId);
    if (!version)
        return unsubscribeNotFound();
    const auto current = m_cache.at(studioId, *version);
    if (!current)
        return internalError();
    const json::Value *student = studentpage::findStudent(current->doc, studentId);
    if (!student)
        return unsubscribeNotFound();
    const QString done = QStringLiteral("Напоминания о занятиях больше не придут на этот адрес.");
    if (call.request.method != "POST") {
        if (!(*student)[u"remind"].toBool(false))
            return unsubscribePage(200, QStringLiteral("Напоминания отключены"), done, false);
        return unsubscribePage(200, QStringLiteral("Отписаться от напоминаний"),
                               QStringLiteral("Нажмите кнопку, чтобы больше не получать напоминания о занятиях."), true);
    }

    // The change is a patch like any device's save: the others see it at their next poll.
    const json::Value teachers = document::teacherList(m_storage.teachersOf(studioId));
    json::Value stored;
    qint64 patchBytes = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto base = m_storage.documentVersion(studioId);
        if (!base)
            return internalError();
        const SaveResult result = m_storage.appendPatch(studioId, *base, [&](qint64 at) -> DocumentChange {
            const auto tree = m_cache.at(studioId, at);
            if (!tree || tree->version != at)
                return DocumentChange{std::nullopt, 500, {}};
            const json::Array &list = tree->doc[u"students"].toArray();
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i][u"id"].isNumber() || list[i][u"id"].toInt() != studentId)
                    continue;
                if (!list[i][u"remind"].toBool(false))
                    return DocumentChange{std::nullopt, 200, {}};   // already off
                const json::Value next = tree->doc.with(
                    QStringLiteral("students"),
                    tree->doc[u"students"].withAt(i, list[i].with(QStringLiteral("remind"), json::Value(false))));
                stored = document::forStore(next, at + 1, teachers);
                const QByteArray text = json::stringify(json::diff(tree->doc, stored));
                patchBytes = text.size();
                return DocumentChange{text, 0, {}};
            }
            return DocumentChange{std::nullopt, 404, {}};
        });
        if (result.outcome == Outcome::Stale)
            continue;   // a device saved in between: the change is made on its version
        if (result.outcome == Outcome::Refused && result.refusalStatus == 404)
            return unsubscribeNotFound();
        if (result.outcome == Outcome::Refused && result.refusalStatus == 200)
            return unsubscribePage(200, QStringLiteral("Напоминания отключены"), done, false);
        if (result.outcome != Outcome::Done)
            return internalError();
        m_cache.put(studioId, result.version, stored, false);
        noteJournalGrowth(studioId, result.version, stored, patchBytes);
        return unsubscribePage(200, QStringLiteral("Напоминания отключены"), done, false);
    }
    return internalError();
}

} // namespace kavri::server
