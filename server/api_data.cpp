// The document routes and the room-conflict check.
#include "server/api.h"

#include "server/body.h"
#include "server/document.h"
#include "server/log.h"

#include <QJsonObject>

#include <cmath>

namespace kavri::server {

namespace {

ApiReply documentReply(const json::Value &doc)
{
    return ApiReply{200, json::stringify(doc), "application/json"};
}

} // namespace

QByteArray Api::initialDocument()
{
    return json::stringify(document::initial());
}

ApiReply Api::getData(const Call &call)
{
    const Account &caller = *call.caller;
    const auto stored = m_storage.document(caller.studioId);
    if (!stored)
        return internalError();
    json::ParseError error;
    const auto doc = json::parse(stored->json, &error);
    if (!doc || !doc->isObject()) {
        qCWarning(lcServer) << "stored document of studio" << caller.studioId
                            << "is unreadable:" << error.message;
        return internalError();
    }
    const json::Value teachers = caller.role == Role::Owner
                                     ? document::teacherList(m_storage.teachersOf(caller.studioId))
                                     : json::Value();
    return documentReply(document::forReader(*doc, stored->version, caller.role, teachers));
}

ApiReply Api::getVersion(const Call &call)
{
    const auto version = m_storage.documentVersion(call.caller->studioId);
    if (!version)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("version"), *version}});
}

ApiReply Api::postData(const Call &call)
{
    const Account &caller = *call.caller;
    // Parsed into the order-keeping tree: the stored document must keep every member the
    // client sent, where it sent it.
    const auto body = json::parse(call.request.body);
    if (!body || !body->isObject())
        return errorReply(400, QStringLiteral("Тело запроса должно быть JSON-объектом"));
    const json::Value *data = body->find(u"data");
    if (!data)
        return errorReply(400, QStringLiteral("Не хватает поля «data»"));
    if (!data->isObject())
        return errorReply(400, QStringLiteral("Поле «data» должно быть объектом"));
    const json::Value *version = body->find(u"version");
    if (!version)
        return errorReply(400, QStringLiteral("Не хватает поля «version»"));
    const double base = version->toDouble(std::nan(""));
    if (!version->isNumber() || !std::isfinite(base) || base != std::trunc(base)
        || std::fabs(base) > 9.0e15)
        return errorReply(400, QStringLiteral("Поле «version» должно быть целым числом"));

    const qint64 baseVersion = qint64(base);
    const json::Value teachers = document::teacherList(m_storage.teachersOf(caller.studioId));
    const QByteArray json =
        json::stringify(document::forStore(*data, baseVersion + 1, teachers));
    const SaveResult result = m_storage.saveDocument(caller.studioId, baseVersion, json);
    if (result.outcome == Outcome::Refused)
        return errorReply(result.refusalStatus, result.refusal);
    if (result.outcome == Outcome::Stale)
        return jsonReply(QJsonObject{{QStringLiteral("version"), result.version},
                                     {QStringLiteral("error"),
                                      QStringLiteral("Данные обновились с другого устройства")}},
                         409);
    if (result.outcome != Outcome::Done)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("version"), result.version}});
}

ApiReply Api::conflictCheck(const Call &call)
{
    const Account &caller = *call.caller;
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto date = body->text("date", &fail);
    const auto room = date ? body->integer("room_id", &fail) : std::nullopt;
    const auto start = room ? body->integer("start", &fail) : std::nullopt;
    const auto duration = start ? body->integer("duration", &fail) : std::nullopt;
    if (!duration)
        return fail;
    if (*room == 0)
        return jsonReply(QJsonObject{{QStringLiteral("conflict"), false}});

    const auto stored = m_storage.document(caller.studioId);
    if (!stored)
        return internalError();
    const auto doc = json::parse(stored->json);
    if (!doc)
        return internalError();
    const auto time = document::roomConflict(*doc, *date, *room, *start, *duration);
    if (!time)
        return jsonReply(QJsonObject{{QStringLiteral("conflict"), false}});
    return jsonReply(QJsonObject{{QStringLiteral("conflict"), true}, {QStringLiteral("time"), *time}});
}

} // namespace kavri::server
