#include "server/httpfront.h"

#include "server/api.h"
#include "server/log.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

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

} // namespace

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
