#pragma once
// A small blocking HTTP client for tests: one request at a time over QNetworkAccessManager,
// waiting in a local event loop. Usable on any thread that has no other event loop running.

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QList>
#include <QUrl>

struct HttpReply {
    int status = 0;              // 0 when the request did not complete
    QByteArray body;
    QByteArray contentType;
    QJsonObject json;            // the body when it is a JSON object
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QString error() const { return json.value(QStringLiteral("error")).toString(); }
};

class HttpClient {
public:
    explicit HttpClient(QUrl base) : m_bases{std::move(base)} {}
    // Requests take turns among several instances of the service.
    explicit HttpClient(QList<QUrl> bases) : m_bases(std::move(bases)) {}

    HttpReply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                   const QByteArray &token = {})
    {
        return sendAuthorized(method, path, body, token.isEmpty() ? QByteArray() : "Bearer " + token);
    }
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // With the Authorization header exactly as given (none when empty), and `headers` besides.
    HttpReply sendAuthorized(const QByteArray &method, const QString &path, const QByteArray &body,
                             const QByteArray &authorization, const Headers &headers = {});
    HttpReply get(const QString &path, const QByteArray &token = {}) { return send("GET", path, {}, token); }
    HttpReply post(const QString &path, const QJsonObject &body, const QByteArray &token = {});
    HttpReply post(const QString &path, const QByteArray &body, const QByteArray &token = {})
    {
        return send("POST", path, body, token);
    }

private:
    QList<QUrl> m_bases;
    int m_next = 0;
    QNetworkAccessManager m_manager;
};
