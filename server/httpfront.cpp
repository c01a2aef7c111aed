#include "server/httpfront.h"

#include "server/api.h"
#include "server/log.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QHttpServerRequest>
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

const char *const kHttp10 = "kavri_http10";

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return status >= 500 ? "Internal Server Error" : "Unknown";
    }
}

QByteArray extraHeaders(const ApiReply &reply)
{
    QByteArray out;
    for (const auto &[name, value] : reply.headers)
        out += "\r\n" + name + ": " + value;
    return out;
}

void writeReply(QTcpSocket *socket, const ApiReply &reply, bool head, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status)
                     + "\r\nContent-Type: " + reply.contentType
                     + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
                     + extraHeaders(reply)
                     + "\r\nCache-Control: no-store\r\nConnection: "
                     + (close ? "close" : "keep-alive") + "\r\n\r\n";
    if (!head)
        out += reply.body;
    socket->write(out);
    if (close)
        socket->disconnectFromHost();
}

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
            if (*received == 0)
                noteVersion(socket);
            *received += socket->bytesAvailable();
            if (*received > m_limit + kHeaderRoom)
                refuse(socket);
        });
        addPendingConnection(socket);
        if (m_tls)
            static_cast<QSslSocket *>(socket)->startServerEncryption();
    }

private:
    // The parser keeps the request's HTTP version to itself; the request line is read
    // here, at the start of each request, before the parser takes the bytes.
    static void noteVersion(QTcpSocket *socket)
    {
        const QByteArray head = socket->peek(4096);
        const qsizetype end = head.indexOf("\r\n");
        if (end >= 0)
            socket->setProperty(kHttp10, head.left(end).endsWith("HTTP/1.0"));
    }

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

HttpFront::HttpFront(Api &api, Offload offload, QList<QHostAddress> trustedProxies, QObject *parent)
    : QAbstractHttpServer(parent), m_api(api), m_offload(std::move(offload)),
      m_trustedProxies(std::move(trustedProxies))
{
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer timer;
    timer.start();
    ApiRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.query = request.url().query(QUrl::FullyEncoded);
    r.authorization = request.value("Authorization");
    QHostAddress peer = request.remoteAddress();
    if (m_trustedProxies.contains(peer)) {
        // The last hop the proxy added is the one it saw; earlier ones are the client's word.
        const QByteArray forwarded = request.value("X-Forwarded-For");
        const QHostAddress last(QString::fromLatin1(forwarded.split(',').last().trimmed()));
        if (!last.isNull())
            peer = last;
    }
    r.peer = peer.toString();
    r.body = request.body();

    const QByteArray connection = request.value("Connection").toLower();
    const bool close = connection.contains("close")
                       || (socket->property(kHttp10).toBool() && !connection.contains("keep-alive"));
    const bool head = r.method == "HEAD";

    const auto finish = [r, timer](QTcpSocket *s, const ApiReply &reply, bool head, bool close) {
        writeReply(s, reply, head, close);
        qCInfo(lcServer).noquote() << r.method << Api::loggedPath(r.path) << reply.status << timer.elapsed()
                                   << "ms";
    };

    if (m_offload && Api::isHeavy(r.method, r.path)) {
        QPointer<QTcpSocket> target(socket);
        QPointer<HttpFront> self(this);
        const bool taken = m_offload(r, [self, target, finish, head, close](const ApiReply &reply) {
            if (!self)
                return;
            QMetaObject::invokeMethod(self, [target, finish, reply, head, close] {
                if (target)   // the client may have gone while the work ran
                    finish(target, reply, head, close);
            });
        });
        if (!taken)
            finish(socket, tooManyAttempts(), head, close);
        return true;
    }

    ApiReply reply;
    try {
        reply = m_api.handle(r);
    } catch (const std::exception &e) {
        // Out of memory on a huge document, most likely: refuse this request, keep serving.
        qCWarning(lcServer) << "request failed:" << e.what();
        reply = internalError();
    }
    finish(socket, reply, head, close);
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request itself.
}

} // namespace kavri::server
