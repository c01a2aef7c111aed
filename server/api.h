#pragma once
// The service's requests and answers, apart from HTTP: a request is a method, a path, the
// bearer header and the body; the answer a status, a body and its type. The HTTP front
// hands every request here, so every rule can be read in one place.

#include "server/storage.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QJsonObject;

namespace kavri::server {

class MailOutbox;

struct ApiRequest {
    QByteArray method;         // "GET", "POST", ...
    QString path;              // without the query
    QByteArray authorization;  // the Authorization header, as sent
    QByteArray body;
};

struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

struct ApiSettings {
    qint64 bodyLimit = 16 * 1024 * 1024;
    std::function<qint64()> nowMs;   // the clock (milliseconds since the epoch)
};

class Api {
public:
    Api(Storage &storage, MailOutbox &outbox, ApiSettings settings);

    ApiReply handle(const ApiRequest &request);

    // The document a new studio starts from.
    static QByteArray initialDocument();

private:
    ApiReply registerAccount(const QByteArray &body);
    ApiReply login(const QByteArray &body);
    ApiReply forgot(const QByteArray &body);
    ApiReply resetPassword(const QByteArray &body);

    ApiReply getData(const Account &caller);
    ApiReply postData(const Account &caller, const QByteArray &body);
    ApiReply getVersion(const Account &caller);
    ApiReply conflictCheck(const Account &caller, const QByteArray &body);

    ApiReply addTeacher(const Account &caller, const QByteArray &body);
    ApiReply listTeachers(const Account &caller);
    ApiReply deleteTeacher(const Account &caller, const QByteArray &body);

    std::optional<Account> caller(const QByteArray &authorization);
    ApiReply issueToken(const Account &account);
    qint64 now() const;

    Storage &m_storage;
    MailOutbox &m_outbox;
    ApiSettings m_settings;
};

// Answers shared by the parts of Api.
ApiReply jsonReply(const QJsonObject &object, int status = 200);
ApiReply errorReply(int status, const QString &text);

} // namespace kavri::server
