#pragma once
// HTTP in front of Api: turns each request into an ApiRequest, writes the answer and logs
// one line (method, path, status, milliseconds; never a header value or a body).
// Connections are kept open for HTTP/1.1 clients and for HTTP/1.0 clients that ask for
// keep-alive; everyone else gets the answer and the connection closed.

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>

#include <functional>
#include <optional>

namespace kavri::server {

class Api;
struct ApiRequest;
struct ApiReply;

class HttpFront final : public QAbstractHttpServer {
public:
    // Runs a request elsewhere and calls `done` (on any thread) with its answer; false
    // when it cannot be taken now.
    using Offload = std::function<bool(const ApiRequest &, std::function<void(const ApiReply &)> done)>;

    // `offload` takes the requests that hash passwords; without it they are served here.
    HttpFront(Api &api, Offload offload, QList<QHostAddress> trustedProxies, QObject *parent = nullptr);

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
    Offload m_offload;
    QList<QHostAddress> m_trustedProxies;
};

} // namespace kavri::server
