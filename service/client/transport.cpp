/*
 * Turns one HTTP request into one Reply by way of Qt's network manager. send() takes the secret,
 * time-out and size cap as they are at that moment, so a later setter call does not touch a
 * request under way. Two handlers on the reply then share a flag: the progress handler aborts an
 * oversized download, and the finished handler reads the flag before anything else and calls
 * `done`.
 */
#include "service/client/transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace service {

std::optional<QByteArray> Reply::header(const QByteArray &name) const
{
    // A header that occurs several times gives its first value.
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

NetworkTransport::NetworkTransport(QNetworkAccessManager *manager)
    : m_manager(manager ? manager : new QNetworkAccessManager)
    , m_ownsManager(manager == nullptr)
{
}

// A manager passed in stays the caller's and has to outlive this object.
NetworkTransport::~NetworkTransport()
{
    if (m_ownsManager)
        delete m_manager;
}

void NetworkTransport::send(const QByteArray &method, const QUrl &url, const Headers &headers,
                            const QByteArray &body, Done done)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Set after the caller's headers, because setRawHeader() replaces an earlier value of the same
    // name.
    if (!m_secret.isEmpty())
        request.setRawHeader("X-Kavri-Secret", m_secret);
    request.setTransferTimeout(m_timeoutMs);
    // The bearer header must never follow a redirect to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *reply = m_manager->sendCustomRequest(request, method, body);
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 cap = m_maxReplyBytes;

    auto checkSize = [reply, tooLarge, cap](qint64 received, qint64 total) {
        if (*tooLarge)
            return;
        // `total` is -1 while the length is unknown, so `received` catches those replies; an
        // announced length over the cap stops the download early. Exactly `cap` bytes still pass.
        if (received > cap || total > cap) {
            *tooLarge = true;
            // abort() makes the reply emit finished, so the flag must already be set.
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, checkSize);

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, done = std::move(done)] {
                         reply->deleteLater();
                         Reply r;
                         // Tested before the status: an aborted reply may already carry a 200, and
                         // its cut-off body must not pass for an answer.
                         if (*tooLarge) {
                             r.error = QStringLiteral("Ответ сервера слишком большой");
                             done(std::move(r));
                             return;
                         }
                         const QVariant status =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (status.isValid() && status.toInt() > 0) {
                             // Also when Qt reports an error (409, 413, 500): the status
                             // and the body are the answer.
                             r.status = status.toInt();
                             r.body = reply->readAll();
                             r.headers = reply->rawHeaderPairs();
                         } else {
                             r.error = reply->errorString();
                             if (r.error.isEmpty())
                                 r.error = QStringLiteral("Нет связи с сервером");
                         }
                         done(std::move(r));
                     });
}

} // namespace service
