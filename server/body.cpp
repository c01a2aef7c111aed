#include "server/body.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace kavri::server {

namespace {

ApiReply missing(const char *key)
{
    return errorReply(400, QStringLiteral("Не хватает поля «%1»").arg(QLatin1String(key)));
}

ApiReply wrongType(const char *key, const char *what)
{
    return errorReply(400, QStringLiteral("Поле «%1» должно быть %2")
                               .arg(QLatin1String(key), QString::fromUtf8(what)));
}

} // namespace

std::optional<Body> Body::parse(const QByteArray &bytes, ApiReply *fail)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *fail = errorReply(400, QStringLiteral("Тело запроса должно быть JSON-объектом"));
        return std::nullopt;
    }
    return Body(doc.object());
}

std::optional<QString> Body::text(const char *key, ApiReply *fail) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd()) {
        *fail = missing(key);
        return std::nullopt;
    }
    if (!it->isString()) {
        *fail = wrongType(key, "строкой");
        return std::nullopt;
    }
    return it->toString();
}

std::optional<qint64> Body::integer(const char *key, ApiReply *fail) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd()) {
        *fail = missing(key);
        return std::nullopt;
    }
    const double d = it->toDouble(std::nan(""));
    if (!it->isDouble() || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) {
        *fail = wrongType(key, "целым числом");
        return std::nullopt;
    }
    return qint64(d);
}

} // namespace kavri::server
