#include "server/httpfront.h"

#include "server/api.h"
#include "server/gzip.h"
#include "server/log.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <charconv>
#include <exception>
#include <string>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace kavri::server {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;
// Reads per readiness before other connections get their turn (a large upload must not
// hold up everyone's polls).
constexpr int kReadsPerTurn = 4;
// Answers up to this size are copied behind their head and leave in one write; larger
// ones go from their own buffer, still in one call.
constexpr qsizetype kInlineBody = 16 * 1024;
// Larger answers are compressed on another thread.
constexpr qsizetype kCompressHereUpTo = 256 * 1024;
// After refusing a request whose body is still coming, this much more is read and dropped
// (so that the client sees the answer rather than a reset) before the connection closes.
constexpr qint64 kDiscardAfterRefusal = 16LL * 1024 * 1024;

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status >= 500 ? "Internal Server Error" : "Unknown";
    }
}

// The usual methods as shared constants: a request's method costs no allocation.
QByteArray methodBytes(std::string_view m)
{
    static const QByteArray known[] = {"GET", "POST", "HEAD", "DELETE", "PUT", "PATCH", "OPTIONS"};
    for (const QByteArray &k : known)
        if (m == std::string_view(k.constData(), size_t(k.size())))
            return k;
    return QByteArray(m.data(), qsizetype(m.size()));
}

void appendNumber(std::string &out, qint64 n)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, size_t(end - digits));
}

void appendBytes(std::string &out, const QByteArray &b) { out.append(b.constData(), size_t(b.size())); }

bool hasHeader(const ApiReply &reply, const char *name)
{
    for (const auto &h : reply.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// One client connection: bytes go through the reader, each complete request to Api, and
// its answer out before the next request is read. The transport (a plain socket watched
// through epoll, or a QTcpSocket / QSslSocket) moves the bytes.
class Connection : public QObject {
public:
    Connection(HttpFront &front, const QHostAddress &peer)
        : m_front(front), m_reader(front.m_settings.reader),
          m_peer(peer.toString()), m_trustedPeer(front.m_trustedProxies.contains(peer))
    {
        m_out.reserve(512);
    }

protected:
    enum class State { Reading, Busy, Writing, Discarding, Closed };
    enum class Sent { Done, Pending, Failed };

    // Bytes read off the connection. Stops at a request that is answered later; the
    // bytes after it wait in m_pending.
    void received(const char *data, qsizetype size)
    {
        m_inReceive = true;
        while (size > 0 && m_state == State::Reading) {
            const qsizetype used = m_reader.consume(data, size);
            data += used;
            size -= used;
            if (m_reader.readingBody() && m_reader.head().expectsContinue && !m_continued) {
                m_continued = true;
                sendInterim("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (m_reader.step() == RequestReader::Step::Complete)
                dispatch();
            else if (m_reader.step() == RequestReader::Step::Failed)
                refuse();
        }
        if (size > 0 && m_state != State::Closed && m_state != State::Discarding)
            m_pending.append(data, size_t(size));
        m_inReceive = false;
        watch();
    }

    // Once an answer is out: the requests that waited behind it, then the connection again.
    void resume()
    {
        if (!m_pending.empty()) {
            std::string waiting;
            waiting.swap(m_pending);
            received(waiting.data(), qsizetype(waiting.size()));
            if (m_pending.empty()) {
                waiting.clear();
                m_pending.swap(waiting);   // keep the capacity
            }
        }
        watch();
        if (m_state == State::Reading)
            readWaiting();
    }

    // The answer's bytes: m_out, then m_outBody. Done once all are written or queued.
    virtual Sent transmit() = 0;
    virtual void sendInterim(std::string_view bytes) = 0;
    // The state changed: read, write or wait on the connection accordingly.
    virtual void watch() = 0;
    // Reads what arrived while the connection waited.
    virtual void readWaiting() = 0;
    // After the last answer: `discard` keeps reading (and dropping) for a while, so that
    // a client still sending a body sees the answer.
    virtual void finish(bool discard) = 0;
    // The connection broke: gone at once.
    virtual void abandon() = 0;

    // The answer is written: on to the next request, or the end.
    void written()
    {
        m_outBody = QByteArray();
        if (m_closeAfter) {
            finish(m_refused);
            return;
        }
        m_state = State::Reading;
        if (!m_inReceive)
            resume();
    }

    void closed()
    {
        if (m_state == State::Closed)
            return;
        m_state = State::Closed;
        m_current.body = RequestBody();
        deleteLater();
    }

    char *scratch() const { return m_front.m_scratch.get(); }
    int epoll() const { return m_front.m_epoll; }

    State m_state = State::Reading;
    HttpFront &m_front;
    std::string m_out;
    QByteArray m_outBody;
    qint64 m_discarded = 0;

private:
    void dispatch()
    {
        const RequestHead &head = m_reader.head();
        m_current.timer.start();
        m_current.method.assign(head.method);
        std::string_view target = head.target;
        // The absolute form (through a proxy) names the origin first.
        if (target.substr(0, 7) == "http://" || target.substr(0, 8) == "https://") {
            const size_t slash = target.find('/', target.find("//") + 2);
            target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
        const size_t question = target.find('?');
        const std::string_view path = target.substr(0, question);
        m_current.head = head.method == "HEAD";
        m_current.close = !head.keepAlive;
        m_current.gzip = head.acceptsGzip;
        m_current.body = m_reader.takeBody();
        m_continued = false;

        ApiRequest r;
        r.method = methodBytes(head.method);
        if (path != m_pathKey) {
            m_pathKey.assign(path);
            const QByteArray raw = QByteArray::fromRawData(path.data(), qsizetype(path.size()));
            m_path = raw.contains('%') ? QString::fromUtf8(QByteArray::fromPercentEncoding(raw))
                                       : QString::fromUtf8(raw);
            m_loggedPath = Api::loggedPath(m_path).toStdString();   // secret links stay out of the log
        }
        r.path = m_path;
        m_current.path = m_loggedPath;
        if (question != std::string_view::npos)
            r.query = QString::fromUtf8(target.data() + question + 1, qsizetype(target.size() - question - 1));
        if (head.authorization != std::string_view(m_authorization.constData(), size_t(m_authorization.size())))
            m_authorization = QByteArray(head.authorization.data(), qsizetype(head.authorization.size()));
        r.authorization = m_authorization;
        r.peer = peerFor(head.forwardedFor);
        if (head.saveIdSent)
            r.saveId = QByteArray(head.saveId.data(), qsizetype(head.saveId.size()));
        r.body = m_current.body.bytes;
        m_reader.next();

        if (m_front.m_offload && Api::isHeavy(r.method, r.path)) {
            m_state = State::Busy;
            // Detached copies: the reader's buffers are reused by the next request.
            r.authorization.detach();
            QPointer<HttpFront> front(&m_front);
            QPointer<Connection> self(this);
            const bool taken = m_front.m_offload(
                // `keep`: a spooled body stays mapped while the other thread reads it, even
                // if the client goes meanwhile.
                r, [front, self, keep = m_current.body](const ApiReply &reply) {
                    if (!front)
                        return;
                    QMetaObject::invokeMethod(front, [self, reply, keep] {
                        if (self && self->m_state == State::Busy)   // the client may have gone
                            self->answer(reply);
                    });
                });
            if (!taken)
                answer(tooManyAttempts());
            return;
        }

        ApiReply reply;
        try {
            reply = m_front.m_api.handle(r);
        } catch (const std::exception &e) {
            // Out of memory on a huge document, most likely: refuse this request, keep serving.
            qCWarning(lcServer) << "request failed:" << e.what();
            reply = internalError();
        }
        answer(reply);
    }

    void refuse()
    {
        const ReadFailure failure = m_reader.failure();
        const RequestHead &head = m_reader.head();
        m_current.timer.start();
        // A head that did not parse is not logged: it may hold anything.
        m_current.method = m_reader.headRead() ? std::string(head.method) : std::string("-");
        const std::string_view target = head.target.substr(0, head.target.find('?'));
        m_current.path = m_reader.headRead()
                             ? Api::loggedPath(QString::fromUtf8(target.data(), qsizetype(target.size()))).toStdString()
                             : std::string("-");
        m_current.head = false;
        m_current.close = true;
        m_current.gzip = false;
        m_refused = true;
        // 503: the body could not be kept for now, which Retry-After says.
        answer(failure.status == 503 ? unavailable() : errorReply(failure.status, failure.text));
    }

    QString peerFor(std::string_view forwarded)
    {
        if (!m_trustedPeer || forwarded.empty())
            return m_peer;
        if (forwarded != m_forwardedKey) {
            m_forwardedKey.assign(forwarded);
            // The last hop the proxy added is the one it saw; earlier ones are the client's word.
            const size_t comma = forwarded.rfind(',');
            const std::string_view last = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
            const QHostAddress address(QString::fromLatin1(last.data(), qsizetype(last.size())).trimmed());
            m_forwardedPeer = address.isNull() ? m_peer : address.toString();
        }
        return m_forwardedPeer;
    }

    void answer(const ApiReply &reply)
    {
        m_closeAfter = m_current.close;
        const bool varies = reply.body.size() > m_front.m_settings.gzipAbove;
        if (!varies || !m_current.gzip || hasHeader(reply, "Content-Encoding")) {
            send(reply, reply.body, false, varies);
            return;
        }
        if (reply.body.size() <= kCompressHereUpTo) {
            QByteArray packed = gzip::compress(reply.body.constData(), reply.body.size());
            const bool smaller = !packed.isEmpty() && packed.size() < reply.body.size();
            send(reply, smaller ? packed : reply.body, smaller, true);
            return;
        }
        // A whole studio takes tens of milliseconds to compress: not on the thread that
        // answers everyone's polls. The connection waits meanwhile, its next request too.
        m_state = State::Busy;
        if (!m_inReceive)
            watch();
        QPointer<HttpFront> front(&m_front);
        QPointer<Connection> self(this);
        QThreadPool::globalInstance()->start([front, self, reply] {
            QByteArray packed = gzip::compress(reply.body.constData(), reply.body.size());
            if (front)   // the service may be stopping
                QMetaObject::invokeMethod(front, [self, reply, packed] {
                    if (!self || self->m_state != State::Busy)
                        return;
                    const bool smaller = !packed.isEmpty() && packed.size() < reply.body.size();
                    self->send(reply, smaller ? packed : reply.body, smaller, true);
                });
        });
    }

    void send(const ApiReply &reply, QByteArray body, bool gzipped, bool varies)
    {
        m_state = State::Writing;
        m_out.clear();
        m_out += "HTTP/1.1 ";
        appendNumber(m_out, reply.status);
        m_out += ' ';
        m_out += reason(reply.status);
        m_out += "\r\nContent-Type: ";
        appendBytes(m_out, reply.contentType);
        m_out += "\r\nContent-Length: ";
        appendNumber(m_out, body.size());
        for (const auto &[name, value] : reply.headers) {
            m_out += "\r\n";
            appendBytes(m_out, name);
            m_out += ": ";
            appendBytes(m_out, value);
        }
        if (gzipped)
            m_out += "\r\nContent-Encoding: gzip";
        if (varies)
            m_out += "\r\nVary: Accept-Encoding";
        m_out += m_closeAfter ? "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
                              : "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
        if (!m_current.head) {
            if (body.size() <= kInlineBody)
                appendBytes(m_out, body);
            else
                m_outBody = std::move(body);
        }
        qCInfo(lcServer, "%s %s %d %lld ms", m_current.method.c_str(), m_current.path.c_str(), reply.status,
               qint64(m_current.timer.elapsed()));
        m_current.body = RequestBody();   // Api is done with it: a spooled file goes now

        switch (transmit()) {
        case Sent::Done:
            written();
            break;
        case Sent::Pending:
            if (!m_inReceive)
                watch();
            break;
        case Sent::Failed:
            abandon();
            break;
        }
    }

    // The request being answered.
    struct Current {
        std::string method;
        std::string path;
        bool head = false;
        bool close = false;
        bool gzip = false;
        QElapsedTimer timer;
        RequestBody body;
    };

    RequestReader m_reader;
    Current m_current;
    std::string m_pending;
    bool m_inReceive = false;
    bool m_closeAfter = false;
    bool m_refused = false;
    bool m_continued = false;

    // What the last request had, reused while the next ones say the same (a device polls
    // the same path with the same token over and over).
    QString m_peer;
    bool m_trustedPeer = false;
    std::string m_pathKey;
    QString m_path;
    std::string m_loggedPath;
    QByteArray m_authorization;
    std::string m_forwardedKey;
    QString m_forwardedPeer;
};

namespace {

// A QTcpSocket or QSslSocket, which buffers on its own.
class SocketConnection final : public Connection {
public:
    SocketConnection(HttpFront &front, QTcpSocket *socket)
        : Connection(front, socket->peerAddress()), m_socket(socket)
    {
        socket->setParent(this);
        // While a request is being answered, the socket reads this much ahead at most.
        socket->setReadBufferSize(256 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this] { readWaiting(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { closed(); });
    }

protected:
    Sent transmit() override
    {
        m_socket->write(m_out.data(), qint64(m_out.size()));
        if (!m_outBody.isEmpty())
            m_socket->write(m_outBody);   // shared by the socket's buffer, not copied
        return Sent::Done;
    }

    void sendInterim(std::string_view bytes) override { m_socket->write(bytes.data(), qint64(bytes.size())); }

    void watch() override {}

    void readWaiting() override
    {
        char *scratch = this->scratch();
        while (m_state == State::Reading || m_state == State::Discarding) {
            const qint64 n = m_socket->read(scratch, kReadChunk);
            if (n <= 0)
                break;
            if (m_state == State::Discarding) {
                m_discarded += n;
                if (m_discarded > kDiscardAfterRefusal) {
                    m_socket->abort();
                    closed();
                }
                continue;
            }
            received(scratch, n);
        }
    }

    void abandon() override
    {
        m_socket->abort();
        closed();
    }

    void finish(bool) override
    {
        // Whatever still arrives is dropped until the socket has sent the answer and closed.
        m_state = State::Discarding;
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            closed();
    }

private:
    QTcpSocket *m_socket;
};

} // namespace

#if defined(Q_OS_LINUX)
// A plain TCP connection read and written with system calls: no buffering of its own, and
// nothing registered with the event loop per connection.
class RawConnection final : public Connection {
public:
    RawConnection(HttpFront &front, int fd, const QHostAddress &peer) : Connection(front, peer), m_fd(fd)
    {
        epoll_event ev{};
        ev.events = m_events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = this;
        m_watched = epoll_ctl(epoll(), EPOLL_CTL_ADD, fd, &ev) == 0;
    }
    ~RawConnection() override { release(); }

    bool watched() const { return m_watched; }

    void onEvents(uint32_t events)
    {
        if (m_state == State::Closed)
            return;
        if (events & EPOLLERR) {
            drop();
            return;
        }
        if ((events & EPOLLOUT) && m_state == State::Writing) {
            switch (flush()) {
            case Sent::Done:
                written();
                break;
            case Sent::Pending:
                break;
            case Sent::Failed:
                drop();
                return;
            }
        }
        if ((events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP)) && (m_state == State::Reading || m_state == State::Discarding))
            readWaiting();
    }

protected:
    Sent transmit() override
    {
        m_sent = 0;
        return flush();
    }

    void sendInterim(std::string_view bytes) override
    {
        // Best effort: a client that does not get it sends the body after a pause anyway.
        [[maybe_unused]] const auto n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    void watch() override
    {
        uint32_t events = 0;
        switch (m_state) {
        case State::Reading:
        case State::Discarding:
            events = EPOLLIN | EPOLLRDHUP;
            break;
        case State::Writing:
            events = EPOLLOUT;
            break;
        case State::Busy:
        case State::Closed:
            events = 0;
            break;
        }
        if (events == m_events || m_fd < 0)
            return;
        epoll_event ev{};
        ev.events = m_events = events;
        ev.data.ptr = this;
        epoll_ctl(epoll(), EPOLL_CTL_MOD, m_fd, &ev);
    }

    void readWaiting() override
    {
        char *scratch = this->scratch();
        for (int turn = 0; turn < kReadsPerTurn; ++turn) {
            if (m_state != State::Reading && m_state != State::Discarding)
                return;
            const ssize_t n = ::recv(m_fd, scratch, size_t(kReadChunk), 0);
            if (n > 0) {
                if (m_state == State::Discarding) {
                    m_discarded += n;
                    if (m_discarded > kDiscardAfterRefusal)
                        drop();
                    continue;
                }
                received(scratch, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            drop();   // the client closed, or the connection broke
            return;
        }
    }

    void abandon() override { drop(); }

    void finish(bool discard) override
    {
        if (!discard) {
            drop();
            return;
        }
        ::shutdown(m_fd, SHUT_WR);
        m_state = State::Discarding;
        watch();
    }

private:
    Sent flush()
    {
        const size_t head = m_out.size();
        const size_t total = head + size_t(m_outBody.size());
        while (m_sent < total) {
            iovec parts[2];
            int count = 0;
            if (m_sent < head)
                parts[count++] = iovec{m_out.data() + m_sent, head - m_sent};
            if (!m_outBody.isEmpty()) {
                const size_t from = m_sent > head ? m_sent - head : 0;
                parts[count++] = iovec{const_cast<char *>(m_outBody.constData()) + from, size_t(m_outBody.size()) - from};
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = size_t(count);
            const ssize_t n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
            if (n >= 0) {
                m_sent += size_t(n);
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Sent::Pending;
            return Sent::Failed;
        }
        return Sent::Done;
    }

    void drop()
    {
        release();
        closed();
    }

    void release()
    {
        if (m_fd < 0)
            return;
        if (m_watched)
            epoll_ctl(epoll(), EPOLL_CTL_DEL, m_fd, nullptr);
        ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    uint32_t m_events = 0;
    bool m_watched = false;
    size_t m_sent = 0;
};
#endif

namespace {

class Listener final : public QTcpServer {
public:
    Listener(std::function<void(qintptr)> accept, QObject *parent)
        : QTcpServer(parent), m_accept(std::move(accept))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

} // namespace

HttpFront::HttpFront(Api &api, Offload offload, QList<QHostAddress> trustedProxies, FrontSettings settings,
                     QObject *parent)
    : QObject(parent), m_api(api), m_offload(std::move(offload)), m_trustedProxies(std::move(trustedProxies)),
      m_settings(std::move(settings)), m_scratch(new char[kReadChunk])
{
#if defined(Q_OS_LINUX)
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll >= 0) {
        m_epollNotifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_epollNotifier, &QSocketNotifier::activated, this, [this] { pollConnections(); });
    }
#endif
}

HttpFront::~HttpFront()
{
#if defined(Q_OS_LINUX)
    delete m_epollNotifier;
#endif
    // The listeners and connections: plain ones leave the epoll set as they go.
    const QObjectList children = this->children();
    qDeleteAll(children);
#if defined(Q_OS_LINUX)
    if (m_epoll >= 0)
        ::close(m_epoll);
#endif
}

quint16 HttpFront::listen(const QHostAddress &address, quint16 port, const std::optional<QSslConfiguration> &tls)
{
    auto *listener = new Listener([this, tls](qintptr descriptor) { accept(descriptor, tls); }, this);
    if (!listener->listen(address, port)) {
        delete listener;
        return 0;
    }
    return listener->serverPort();
}

void HttpFront::accept(qintptr descriptor, const std::optional<QSslConfiguration> &tls)
{
#if defined(Q_OS_LINUX)
    if (!tls && m_epoll >= 0) {
        const int fd = int(descriptor);
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int flags = ::fcntl(fd, F_GETFL);
        const int one = 1;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || flags < 0
            || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
            ::close(fd);
            return;
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto *connection = new RawConnection(*this, fd, QHostAddress(reinterpret_cast<sockaddr *>(&peer)));
        connection->setParent(this);
        if (!connection->watched())
            delete connection;
        return;
    }
#endif
    QTcpSocket *socket = nullptr;
    if (tls) {
        auto *ssl = new QSslSocket;
        ssl->setSslConfiguration(*tls);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    auto *connection = new SocketConnection(*this, socket);
    connection->setParent(this);
    if (tls)
        static_cast<QSslSocket *>(socket)->startServerEncryption();
}

void HttpFront::pollConnections()
{
#if defined(Q_OS_LINUX)
    epoll_event events[256];
    const int n = epoll_wait(m_epoll, events, 256, 0);
    for (int i = 0; i < n; ++i)
        static_cast<RawConnection *>(events[i].data.ptr)->onEvents(events[i].events);
#endif
}

} // namespace kavri::server
