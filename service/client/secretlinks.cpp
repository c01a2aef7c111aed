/*
 * Turns the service's answers about a student's page or a calendar feed into one text for the
 * user. Making a link goes from a loopback check, through the ServiceClient call for the kind, to
 * a callback that checks the reply, builds the full URL, tries the clipboard and reports. Revoking
 * takes the same route without the loopback check or the clipboard. Nothing is kept between calls:
 * what a reply needs travels in its callback.
 */
#include "service/client/secretlinks.h"

#include "host/platform/desktop.h"
#include "service/client/serviceclient.h"
#include "service/client/serviceurl.h"

#include <QTimeZone>

namespace service::secretlinks {

namespace {

QString localOnly(Kind kind)
{
    return kind == Kind::StudentPage
               ? QStringLiteral("🔗 Кабинет ученика открывается по ссылке через сервер студии в интернете. "
                                "Сейчас все данные хранятся только на этом компьютере, и по такой ссылке "
                                "ученик ничего не откроет. Когда у студии появится свой сервер в интернете "
                                "(его подключает тот, кто настраивает программу), создайте ссылку снова.")
               : QStringLiteral("📅 Календарь в телефоне получает уроки через сервер студии в интернете. "
                                "Сейчас все данные хранятся только на этом компьютере, и телефон не сможет "
                                "открыть ссылку. Когда у студии появится свой сервер в интернете (его "
                                "подключает тот, кто настраивает программу), скопируйте ссылку снова.");
}

// Tried from most to least specific: the service's own error text, then a 404 without one, then
// the transport or parse failure. A JSON reply that fails without any text has an empty `failure`,
// so its status is shown instead, as in "ошибка 500".
QString failureText(const JsonReply &reply)
{
    if (reply.ok && !reply.body[u"error"].toString().isEmpty())
        return reply.body[u"error"].toString();
    if (reply.ok && reply.status == 404)
        return QStringLiteral("Сервер студии не выдаёт ссылки — обновите его");
    return QStringLiteral("Нет связи с сервером: ")
           + (reply.failure.isEmpty() ? QStringLiteral("ошибка %1").arg(reply.status) : reply.failure);
}

bool succeeded(const JsonReply &reply) { return reply.ok && reply.status >= 200 && reply.status < 300; }

} // namespace

QString absolute(const QUrl &service, const QString &path)
{
    // A query or fragment left on the base would end up in the middle of the link.
    QString base = service.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The path brings its own leading slash, so a base ending in /studio/ and a path /x give
    // /studio/x, not /studio//x.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString revokeQuestion(Kind kind)
{
    return kind == Kind::StudentPage
               ? QStringLiteral("Отозвать ссылку? Кабинет перестанет открываться по старой ссылке; "
                                "новую можно создать кнопкой «🔗 Кабинет».")
               : QStringLiteral("Отозвать ссылку на календарь? Телефоны с этой подпиской перестанут "
                                "получать уроки.");
}

void share(ServiceClient &client, const QString &token, Desktop *desktop, Kind kind, qint64 studentId,
           std::function<void(const QString &message)> message)
{
    // A copy, captured below: the link is built on the address that was asked, even if the client
    // is given another one before the reply comes.
    const QUrl base = client.baseUrl();
    if (isLoopbackHost(base.host())) {
        message(localOnly(kind));
        return;
    }
    // Takes over `message`, so the parameter must not be called after this point. `desktop` is
    // kept as a bare pointer: it may be null, otherwise it has to live until the reply.
    auto done = [base, desktop, kind, message = std::move(message)](JsonReply reply) {
        const QString path = reply.body[u"path"].toString();
        // A missing `path` reads as an empty string and fails here too, so a 2xx reply alone never
        // yields a link.
        if (!succeeded(reply) || !path.startsWith(QLatin1Char('/'))) {
            message(failureText(reply));
            return;
        }
        const QString url = absolute(base, path);
        // Without a desktop, or when the clipboard refuses, only the heading changes; the link is
        // in the text either way.
        const bool copied = desktop && desktop->setClipboardText(url);
        if (kind == Kind::StudentPage)
            message((copied ? QStringLiteral("🔗 Ссылка на кабинет ученика скопирована:\n")
                            : QStringLiteral("🔗 Ссылка на кабинет ученика:\n"))
                    + url
                    + QStringLiteral("\n\nОтправьте её ученику: он увидит расписание, пакет и домашки без пароля."));
        else
            message((copied ? QStringLiteral("📅 Ссылка на календарь скопирована:\n")
                            : QStringLiteral("📅 Ссылка на календарь:\n"))
                    + url
                    + QStringLiteral("\n\nДобавьте её в календарь телефона как подписку по ссылке."));
    };
    const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    if (kind == Kind::StudentPage)
        client.makeStudentLink(token, studentId, zone, std::move(done));
    else
        client.makeCalendarLink(token, zone, std::move(done));
}

void revoke(ServiceClient &client, const QString &token, Kind kind, qint64 studentId,
            std::function<void(const QString &message)> message)
{
    // The body of a successful reply is not looked at: a 2xx status on a JSON object is enough.
    auto done = [message = std::move(message)](JsonReply reply) {
        message(succeeded(reply) ? QStringLiteral("Ссылка отозвана") : failureText(reply));
    };
    if (kind == Kind::StudentPage)
        client.dropStudentLink(token, studentId, std::move(done));
    else
        client.dropCalendarLink(token, std::move(done));
}

} // namespace service::secretlinks
