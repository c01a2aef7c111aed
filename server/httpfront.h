#pragma once
// HTTP in front of Api: turns each request into an ApiRequest, writes the answer and logs
// one line (method, path, status, milliseconds; never a header value or a body).

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSslConfiguration>

#include <optional>

namespace kavri::server {

class Api;

class HttpFront final : public QAbstractHttpServer {
public:
    explicit HttpFront(Api &api, QObject *parent = nullptr);

    // Listens with a connection guard: a connection that sends more than the body limit
    // (plus room for headers) within one request gets 413 and is closed while the body is
    // still arriving, instead of being buffered whole first. With `tls`, connections are
    // encrypted. Returns the port, or 0.
    quint16 listenGuarded(const QHostAddress &address, quint16 port, qint64 bodyLimit,
                          const std::optional<QSslConfiguration> &tls);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Api &m_api;
};

} // namespace kavri::server
