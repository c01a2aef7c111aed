#pragma once
// The seam between the service client and the network: one request in, one reply out.
// The program uses NetworkTransport; tests use FakeTransport (service/client/faketransport.h).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace service {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply {
    int status = 0;       // HTTP status; 0 when no reply arrived
    QByteArray body;
    QString error;        // why no reply arrived (no connection, time-out, too large)
    Headers headers;      // the reply's headers, as received

    bool transportFailed() const { return status == 0; }
    std::optional<QByteArray> header(const QByteArray &name) const;
};

class Transport {
public:
    using Done = std::function<void(Reply)>;
    virtual ~Transport() = default;
    // `done` runs exactly once, later, on the calling thread; never from inside send().
    virtual void send(const QByteArray &method, const QUrl &url, const Headers &headers,
                      const QByteArray &body, Done done) = 0;
};

// QNetworkAccessManager with a time-out and a cap on the reply size, so that a silent or
// runaway server can neither hang a save forever nor fill the memory.
class NetworkTransport final : public Transport {
public:
    static constexpr int defaultTimeoutMs = 30'000;
    static constexpr qint64 defaultMaxReplyBytes = 64LL * 1024 * 1024;

    explicit NetworkTransport(QNetworkAccessManager *manager = nullptr);
    ~NetworkTransport() override;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Sent with every request (X-Kavri-Secret): the service the program starts inside
    // itself answers only requests that carry its per-run secret.
    void setServiceSecret(const QByteArray &secret) { m_secret = secret; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    void send(const QByteArray &method, const QUrl &url, const Headers &headers,
              const QByteArray &body, Done done) override;

private:
    QNetworkAccessManager *m_manager;
    bool m_ownsManager;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maxReplyBytes = defaultMaxReplyBytes;
    QByteArray m_secret;
};

} // namespace service
