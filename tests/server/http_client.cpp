/*
 * Sends a request through QNetworkAccessManager and blocks in a local event loop until the reply
 * finishes or a minute passes, then copies what came into an HttpReply. The other request helpers
 * end up in sendAuthorized.
 */
#include "http_client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

HttpReply HttpClient::sendAuthorized(const QByteArray &method, const QString &path,
                                     const QByteArray &body, const QByteArray &authorization,
                                     const Headers &headers)
{
    // With three bases the calls go to 0, 1, 2, 0; the list must not be empty.
    QUrl url = m_bases[m_next++ % m_bases.size()];
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    // Without a '?' the index is -1, and left(-1) is the whole path.
    url.setPath(path.left(query));
    if (query >= 0)
        url.setQuery(path.mid(query + 1));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // On timeout the reply is unfinished, so it is aborted and status stays 0. Tied to the loop,
    // the timer can't fire after it is gone.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();

    HttpReply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        out.headers = reply->rawHeaderPairs();
        const QJsonDocument doc = QJsonDocument::fromJson(out.body);
        if (doc.isObject())
            out.json = doc.object();
    } else {
        reply->abort();
    }
    delete reply;
    return out;
}

HttpReply HttpClient::post(const QString &path, const QJsonObject &body, const QByteArray &token)
{
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}
