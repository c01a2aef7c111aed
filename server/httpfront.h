#pragma once
// HTTP in front of Api. It reads requests off the connections itself (RequestReader: a
// strict HTTP/1.1 reader, bodies framed by Content-Length and spooled to a temporary file
// when large), turns each into an ApiRequest, writes each answer in one piece, compressed
// when the client takes gzip and the body is worth it, and logs one line per request
// (method, path, status, milliseconds; never a header value or a body).
//
// Connections stay open for HTTP/1.1 clients and for HTTP/1.0 clients that ask for
// keep-alive; everyone else gets the answer and the connection closed. Pipelined requests
// are answered in their order: the next one is read only once the answer before it is out.
// A request that cannot be read (bad framing, a body over the limit, broken gzip) gets its
// error and the connection closes, while the body may still be arriving.

#include "server/httprequest.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

namespace kavri::server {

class Api;
struct ApiRequest;
struct ApiReply;
class Connection;

struct FrontSettings {
    ReaderSettings reader;
    qint64 gzipAbove = 1024;   // smaller answers go as they are
    // Non-empty: a request without this X-Kavri-Secret is answered 403 and goes no further.
    QByteArray secret;
    // A request's head must be in within headTimeoutMs of the connection opening or of its
    // first byte (408 and a close); its body within that plus its length at
    // minBodyBytesPerSecond; a connection idle this long between requests is closed.
    qint64 headTimeoutMs = 30'000;
    qint64 idleTimeoutMs = 60'000;
    qint64 minBodyBytesPerSecond = 16 * 1024;
    // Open connections, in all and from one address (0: no cap of that kind; the total
    // defaults to what the descriptor limit leaves). Past a cap a new connection gets 503
    // and is closed at once.
    int maxConnections = 0;
    int maxConnectionsPerAddress = 512;
    // While the process is out of descriptors the listener waits this long (or for a
    // connection to close) before it accepts again, rather than retrying in a loop.
    qint64 acceptRetryMs = 250;
};

class HttpFront final : public QObject {
public:
    // Runs a request elsewhere and calls `done` (on any thread) with its answer; false
    // when it cannot be taken now.
    using Offload = std::function<bool(const ApiRequest &, std::function<void(const ApiReply &)> done)>;

    // `offload` takes the requests that hash passwords; without it they are served here.
    HttpFront(Api &api, Offload offload, QList<QHostAddress> trustedProxies, FrontSettings settings,
              QObject *parent = nullptr);
    ~HttpFront() override;

    // With `tls`, connections are encrypted. Returns the port, or 0.
    quint16 listen(const QHostAddress &address, quint16 port, const std::optional<QSslConfiguration> &tls);

private:
    friend class Connection;
    void accept(qintptr descriptor, const std::optional<QSslConfiguration> &tls);
    void pollConnections();
    // Whether a new connection from `peer` is within the caps.
    bool admit(const QHostAddress &peer) const;
    void opened(Connection *c, const QString &peer, bool counted);
    void gone(Connection *c, const QString &peer, bool counted);
    void sweep();
    void pauseAccepting();
    void resumeAccepting();
    void acceptWaiting(int listenFd, const std::optional<QSslConfiguration> &tls);

    Api &m_api;
    Offload m_offload;
    QList<QHostAddress> m_trustedProxies;
    FrontSettings m_settings;
    // Bytes are read into this one buffer and handed on at once: a connection keeps only
    // what a request left unread.
    std::unique_ptr<char[]> m_scratch;
    // Plain connections on Linux are watched through one epoll set, itself one socket
    // notifier: the event loop's cost does not grow with the number of open connections.
    int m_epoll = -1;
    QSocketNotifier *m_epollNotifier = nullptr;

    QSet<Connection *> m_live;
    QHash<QString, int> m_perPeer;
    int m_connectionCap = 0;
    QTimer *m_sweeper = nullptr;
    struct Listening {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QObject *server = nullptr;   // the QTcpServer where there is no descriptor of our own
    };
    QList<Listening> m_listening;
    QTimer *m_acceptRetry = nullptr;
    bool m_acceptPaused = false;
};

} // namespace kavri::server
