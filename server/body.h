#pragma once
// Reading small request bodies (sign-in, teachers, conflict check): a JSON object whose
// required members have the right types, or the 400 answer that says what is wrong.

#include "server/api.h"

#include <QJsonObject>

#include <optional>

namespace kavri::server {

class Body {
public:
    // nullopt with *fail set when the body is not a JSON object.
    static std::optional<Body> parse(const QByteArray &bytes, ApiReply *fail);

    std::optional<QString> text(const char *key, ApiReply *fail) const;
    // Numbers must be whole: 3.5 is refused like a text would be.
    std::optional<qint64> integer(const char *key, ApiReply *fail) const;

private:
    explicit Body(QJsonObject o) : m_object(std::move(o)) {}
    QJsonObject m_object;
};

} // namespace kavri::server
