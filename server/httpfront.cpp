#include "server/httpfront.h"

#include "server/api.h"
#include "server/log.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslSocket>
#include <QTcpServer>

#include <exception>

namespace kavri::server {

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// Headers and the request line come on top of the body.
constexpr qint64 kHeaderRoom = 64 * 1024;

// Hands each connection to the HTTP server with a byte counter in front of it. The
// counter's reader is connected before the server's, so it sees each chunk as it arrives;
// the server reads everything it is given, so the bytes waiting are the new ones.
class GuardedServer final : public QTcpServer {
public:
    GuardedServer(qint64 limit, std::optional<QSslConfiguration> tls, QObject *parent)
        : QTcpServer(parent), m_limit(limit), m_tls(std::move(tls))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (m_tls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSslConfiguration(*m_tls);
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
        }
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto received = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::bytesWritten, socket, [received] { *received = 0; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->bytesAvailable();
            if (*received > m_limit + kHeaderRoom)
                refuse(socket);
        });
        addPendingConnection(socket);
        if (m_tls)
            static_cast<QSslSocket *>(socket)->startServerEncryption();
    }

private:
    static void refuse(QTcpSocket *socket)
    {
        // The server's reader goes too (it is not called for this chunk any more), and
        // whatever still arrives is dropped until the connection is closed.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        socket->readAll();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        const QByteArray body = errorReply(413, QStringLiteral("Слишком большой запрос")).body;
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        qCInfo(lcServer).noquote() << "- (body over the limit) 413";
    }

    qint64 m_limit;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace

quint16 HttpFront::listenGuarded(const QHostAddress &address, quint16 port, qint64 bodyLimit,
                                 const std::optional<QSslConfiguration> &tls)
{
    auto *server = new GuardedServer(bodyLimit, tls, this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

HttpFront::HttpFront(Api &api, QObject *parent) : QAbstractHttpServer(parent), m_api(api) {}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer timer;
    timer.start();
    ApiRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.authorization = request.value("Authorization");
    r.body = request.body();
    ApiReply reply;
    try {
        reply = m_api.handle(r);
    } catch (const std::exception &e) {
        // Out of memory on a huge document, most likely: refuse this request, keep serving.
        qCWarning(lcServer) << "request failed:" << e.what();
        reply = errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
    }

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}},
                    QHttpServerResponder::StatusCode(reply.status));
    qCInfo(lcServer).noquote() << r.method << r.path.left(200) << reply.status << timer.elapsed()
                               << "ms";
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request itself.
}

} // namespace kavri::server
