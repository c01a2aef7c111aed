// The network transport against a tiny local HTTP peer: status and body come through,
// a refusal status is a reply (not a failure), an oversized reply is cut off, a silent
// peer times out, and a closed port is a failure with a text.

#include "service/client/transport.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>

using namespace service;

namespace {

// Answers every request with `response` (raw HTTP), or never when it is empty.
class Peer {
public:
    // The port is fixed during construction, so url() can be called straight afterwards. The
    // replies run from the Qt event loop, which means the test has to keep that loop turning while
    // it waits.
    explicit Peer(QByteArray response) : m_response(std::move(response))
    {
        // Port 0 lets the system pick a free port, so parallel test runs don't collide; url()
        // reads the chosen number back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // TCP may deliver one request in several pieces, so the bytes are collected
                    // until the blank line that ends the headers shows up. The buffer is shared by
                    // all connections and is not cleared, which suits one request per Peer.
                    m_request += s->readAll();
                    if (!m_response.isEmpty() && m_request.contains("\r\n\r\n")) {
                        s->write(m_response);
                        s->flush();
                    }
                });
            }
        });
    }
    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QByteArray m_request;

private:
    QTcpServer m_server;
    QByteArray m_response;
};

// Content-Length is computed from the body, so the client can tell where the reply ends. The
// reason phrase is a fixed X because the tests look at the numeric status alone.
QByteArray http(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body;
}

// Turns the callback into a return value. An empty optional means the callback had not fired when
// the wait ended, which is different from a Reply that reports a failure, so tests assert
// has_value() before reading it.
std::optional<Reply> run(NetworkTransport &t, const QUrl &url, int waitMs = 10'000)
{
    std::optional<Reply> got;
    t.send("POST", url, {{"Content-Type", "application/json"}, {"Authorization", "Bearer z"}},
           R"({"a":1})", [&](Reply r) { got = r; });
    testwait::until([&] { return got.has_value(); }, waitMs);
    return got;
}

TEST(NetworkTransport, StatusAndBodyAndHeadersGoThrough)
{
    Peer peer(http(409, R"({"version":4})"));
    NetworkTransport t;
    auto r = run(t, peer.url("/api/v2/data"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 409);
    EXPECT_EQ(r->body, R"({"version":4})");
    EXPECT_TRUE(r->error.isEmpty());
    EXPECT_TRUE(peer.m_request.startsWith("POST /api/v2/data HTTP/1.1"));
    EXPECT_TRUE(peer.m_request.contains("Authorization: Bearer z"));
    EXPECT_TRUE(peer.m_request.endsWith(R"({"a":1})"));
}

TEST(NetworkTransport, OversizedReplyIsAFailure)
{
    // The body is three times the cap of 100,000 set below. The status is a valid 200, so the size
    // is what makes this a failure, and the part already received must not reach the caller.
    Peer peer(http(200, QByteArray(300'000, 'x')));
    NetworkTransport t;
    t.setMaxReplyBytes(100'000);
    auto r = run(t, peer.url("/api/v2/data"));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->transportFailed());
    EXPECT_TRUE(r->body.isEmpty());
    EXPECT_FALSE(r->error.isEmpty());
}

QByteArray gzipped(const QByteArray &bytes)
{
    z_stream z{};
    // Adding 16 to the window bits 15 makes zlib write a gzip header and trailer instead of its
    // own wrapper, as Content-Encoding: gzip requires.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for this stream, so it must follow deflateInit2. With
    // that much room a single deflate call with Z_FINISH completes the stream, and total_out then
    // gives the real length.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray gzipReply(const QByteArray &plain)
{
    const QByteArray body = gzipped(plain);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The network layer asks for gzip by itself and hands over the inflated body; the cap
// counts what comes out, so a small reply that inflates to a huge one is still cut off.
TEST(NetworkTransport, GzipRepliesAreInflatedAndCappedInflated)
{
    const QByteArray plain = R"({"version":3,"students":[)" + QByteArray(50'000, ' ') + "]}";
    {
        Peer peer(gzipReply(plain));
        NetworkTransport t;
        auto r = run(t, peer.url("/api/v2/data"));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200) << r->error.toStdString();
        EXPECT_EQ(r->body, plain);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(?mi)^accept-encoding:.*\\bgzip\\b")).match(QString::fromLatin1(peer.m_request)).hasMatch())
            << peer.m_request.toStdString();
    }
    {
        // Five million spaces shrink to a few kilobytes, far below the cap of 1,000,000. A cap
        // counting bytes on the wire would let this through, so the failure proves that inflated
        // bytes are counted.
        Peer peer(gzipReply(QByteArray(5'000'000, ' ')));
        NetworkTransport t;
        t.setMaxReplyBytes(1'000'000);
        auto r = run(t, peer.url("/api/v2/data"));
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->transportFailed());
        EXPECT_TRUE(r->body.isEmpty());
    }
}

TEST(NetworkTransport, SilentPeerTimesOut)
{
    Peer peer({});
    NetworkTransport t;
    // The 200 ms limit lies well inside the 5,000 ms that run() waits, so the reply checked here
    // comes from the transport's own timeout and not from the test giving up.
    t.setTimeoutMs(200);
    auto r = run(t, peer.url("/api/v2/version"), 5'000);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->transportFailed());
    EXPECT_FALSE(r->error.isEmpty());
}

TEST(NetworkTransport, ClosedPortIsAFailureWithText)
{
    quint16 port;
    {
        // A short-lived server obtains a port number that was just free. Leaving the block closes
        // it, so nothing listens there when the request goes out.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    NetworkTransport t;
    auto r = run(t, QUrl(QStringLiteral("http://127.0.0.1:%1/api/login").arg(port)));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->transportFailed());
    EXPECT_FALSE(r->error.isEmpty());
}

} // namespace
