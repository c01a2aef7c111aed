/*
 * Accepts HTTP connections on loopback, gathers bytes until a whole request is in, then either
 * answers with a canned reply or passes the request to the service over a fresh socket. The `rule`
 * callback picks the outcome for each request. A forwarded reply is also gathered whole before it
 * is sent on, cut in half or parked in m_held until release(). All of this runs in Qt signal
 * handlers, so the thread that owns the proxy must run an event loop.
 */
#include "faultproxy.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

namespace {

// Where the head ends and how long the whole message is; -1 while incomplete.
qsizetype messageLength(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line after the head: with headEnd at 40 and Content-Length 5 the message
    // is 49 bytes. Without that header the body counts as empty.
    const qsizetype total = headEnd + 4 + length;
    return buffer.size() >= total ? total : -1;
}

// The reply with "Connection: close", so that every request comes on a new connection.
QByteArray closing(const QByteArray &reply)
{
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    QByteArray head;
    for (const QByteArray &line : reply.left(headEnd).split('\n')) {
        if (line.trimmed().toLower().startsWith("connection:"))
            continue;
        // trimmed() takes off the '\r' that splitting at '\n' leaves, so each line ends in exactly
        // one CRLF.
        head += line.trimmed() + "\r\n";
    }
    return head + "Connection: close\r\n\r\n" + reply.mid(headEnd + 4);
}

QByteArray made(int status, const QByteArray &reason, const QByteArray &type, const QByteArray &body)
{
    // size() counts bytes, so a Cyrillic letter in a UTF-8 body adds two to Content-Length.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body;
}

} // namespace

FaultProxy::FaultProxy(quint16 servicePort, QObject *parent)
    : QObject(parent), m_servicePort(servicePort)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
                *buffer += client->readAll();
                const qsizetype length = messageLength(*buffer);
                if (length < 0)
                    return;
                const QByteArray request = buffer->left(length);
                buffer->clear();
                const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
                const QByteArray method = first.value(0);
                // Cuts off the query for `rule` and `seen`, "/a?x=1" becoming "/a"; the forwarded
                // request keeps it.
                const QString path = QString::fromLatin1(first.value(1)).section(u'?', 0, 0);
                seen << QString::fromLatin1(method) + u' ' + path;
                serve(client, request, method, path);
            });
        }
    });
}

void FaultProxy::answer(QTcpSocket *client, const QByteArray &reply)
{
    if (!client)
        return;
    client->write(reply);
    // Closes once the written bytes have gone out, where abort() would discard them.
    client->disconnectFromHost();
}

void FaultProxy::release()
{
    // The list is emptied before the first answer, so held() is already 0 while the replies go
    // out.
    for (const Held &h : std::exchange(m_held, {}))
        answer(h.client, h.reply);
}

void FaultProxy::serve(QTcpSocket *socket, const QByteArray &request, const QByteArray &method,
                       const QString &path)
{
    // The client may go away while the service answers.
    const QPointer<QTcpSocket> client(socket);
    Fault fault = rule ? rule(method, path) : Fault::None;
    // A plain text search over the whole request, head included: without these exact bytes the
    // request goes on to the service.
    if (fault == Fault::Misfit && !request.contains("\"diff\":"))
        fault = Fault::None;
    switch (fault) {
    case Fault::Misfit:
        answer(client, made(422, "Unprocessable Entity", "application/json",
                            R"({"error":"Изменения не подходят к сохранённым данным"})"));
        return;
    case Fault::Drop:
        socket->abort();
        return;
    case Fault::Error500:
        answer(client, made(500, "Internal Server Error", "application/json",
                            R"({"error":"Внутренняя ошибка"})"));
        return;
    case Fault::Unavailable:
        answer(client, made(503, "Service Unavailable", "application/json",
                            R"({"error":"Сервис временно недоступен"})"));
        return;
    case Fault::NotJson:
        answer(client, made(200, "OK", "text/html", "<html><body>Bad gateway</body></html>"));
        return;
    case Fault::TooLarge:
        answer(client, made(413, "Payload Too Large", "text/html", "<html>413</html>"));
        return;
    case Fault::Huge:
        answer(client, made(200, "OK", "application/json",
                            "{\"pad\":\"" + QByteArray(50 * 1000 * 1000, 'x') + "\"}"));
        return;
    case Fault::None:
    case Fault::Hold:
    case Fault::CutReply:
        break;
    }

    auto *up = new QTcpSocket(this);
    auto reply = std::make_shared<QByteArray>();
    // The handler has its own copy of the request, because serve() returns before the connection
    // is up.
    connect(up, &QTcpSocket::connected, up, [up, request] { up->write(request); });
    connect(up, &QTcpSocket::errorOccurred, up, [up, client, reply] {
        // The service is gone: so is the connection of the client.
        if (reply->isEmpty() && client)
            client->abort();
        up->deleteLater();
    });
    connect(up, &QTcpSocket::readyRead, up, [this, up, client, reply, fault] {
        *reply += up->readAll();
        const qsizetype length = messageLength(*reply);
        if (length < 0)
            return;
        const QByteArray whole = closing(reply->left(length));
        // Handlers are cut off first, so that abort() cannot set off the error handler above. The
        // socket is still delivering this signal, hence deleteLater().
        up->disconnect();
        up->abort();
        up->deleteLater();
        if (fault == Fault::Hold) {
            m_held.append({client, whole});
        } else if (fault == Fault::CutReply && client) {
            const qsizetype bodyStart = whole.indexOf("\r\n\r\n") + 4;
            // With a head of 80 bytes and a body of 100, 130 bytes go out while the head still
            // announces 100.
            client->write(whole.left(bodyStart + (whole.size() - bodyStart) / 2));
            // abort() throws away unsent data, so the half has to be pushed out before it.
            client->flush();
            client->abort();
        } else {
            answer(client, whole);
        }
    });
    // The port is read at this point, so setServicePort() takes effect for requests forwarded
    // after it.
    up->connectToHost(QHostAddress::LocalHost, m_servicePort);
}
