#pragma once
// HTTP in front of Api: turns each request into an ApiRequest, writes the answer and logs
// one line (method, path, status, milliseconds; never a header value or a body).

#include <QAbstractHttpServer>

namespace kavri::server {

class Api;

class HttpFront final : public QAbstractHttpServer {
public:
    explicit HttpFront(Api &api, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Api &m_api;
};

} // namespace kavri::server
