// The service's HTTP front over real sockets: pipelined answers in order, HTTP/1.0 and
// HEAD, gzip both ways, a broken request closing its connection, and a large body held in a
// temporary file while it arrives and gone once answered.
#include "http_client.h"
#include "server/gzip.h"
#include "server/server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A parsed answer. The default status 0 stands for no whole answer, so a test that checks the
// status also notices a connection lost halfway.
struct Answer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Field names are matched without regard to case and the first match counts. A missing field
    // and an empty one both give an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// One raw connection to the service, answers read one by one.
class Wire {
public:
    explicit Wire(quint16 port, bool tls = false)
    {
        if (tls) {
            // The typed pointer is for the TLS calls alone; m_owned takes ownership at once.
            // QSslSocket is a QTcpSocket, so sending and reading below are the same for both kinds
            // of connection.
            auto *ssl = new QSslSocket;
            m_owned.reset(ssl);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);   // self-signed for the test
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            EXPECT_TRUE(ssl->waitForEncrypted(20000)) << ssl->errorString().toStdString();
        } else {
            m_owned = std::make_unique<QTcpSocket>();
            m_owned->connectToHost(QHostAddress::LocalHost, port);
            EXPECT_TRUE(m_owned->waitForConnected(10000));
        }
    }
    void send(const QByteArray &bytes)
    {
        // write() only queues what the socket cannot take yet, and no event loop runs here to push
        // it out, hence the loop. It ends quietly on an error or after 10 seconds without
        // progress, and the test finds out from the answer it reads.
        m_owned->write(bytes);
        while (m_owned->bytesToWrite() > 0 && m_owned->waitForBytesWritten(10000)) {
        }
    }
    // The next answer; status 0 when the connection closed first. A HEAD answer has no body.
    Answer read(bool head = false)
    {
        Answer a;
        qsizetype end = -1;
        // m_in may already hold this answer, or a part of it, from reading the one before, so the
        // socket is asked only while the blank line after the headers is missing.
        while ((end = m_in.indexOf("\r\n\r\n")) < 0)
            if (!more())
                return a;
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        // In a line such as "HTTP/1.1 200 OK" the status is the three characters from index 9.
        // Splitting at line feeds leaves a carriage return on each line, which trimmed() takes off
        // the header lines below.
        a.status = lines.first().mid(9, 3).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            a.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // A HEAD answer announces the length of a body it does not send, so waiting for those
        // bytes would run into the timeout or eat the next answer. Without Content-Length the body
        // counts as empty.
        const qsizetype length = head ? 0 : a.header("Content-Length").toLongLong();
        while (m_in.size() < end + 4 + length)
            if (!more())
                return Answer{};
        a.body = m_in.mid(end + 4, length);
        // Takes off just this answer: the headers up to end, the four bytes that close them and
        // the body. What follows belongs to the next pipelined answer.
        m_in.remove(0, end + 4 + length);
        return a;
    }
    // True once the service has closed the connection and nothing more came.
    bool closedByPeer()
    {
        // more() also gives up after 10 seconds of silence, so the socket's state has to tell a
        // closed connection from a quiet one. Bytes left over from earlier reads make the result
        // false as well.
        while (more()) {
        }
        return m_in.isEmpty() && m_owned->state() != QAbstractSocket::ConnectedState;
    }
    bool waitForBytes(int ms) { return m_owned->waitForReadyRead(ms); }

private:
    bool more()
    {
        // Bytes that came in during an earlier wait sit in the socket's buffer, and
        // waitForReadyRead() reports only new ones. Without the first check such an answer could
        // be waited for in vain.
        if (m_owned->bytesAvailable() == 0 && !m_owned->waitForReadyRead(10000))
            return false;
        m_in += m_owned->readAll();
        return true;
    }
    std::unique_ptr<QTcpSocket> m_owned;
    QByteArray m_in;
};

QByteArray inflate(const QByteArray &packed)
{
    z_stream z{};
    // 15 is the largest window and the added 16 makes zlib accept a gzip wrapper and nothing else,
    // so a bare zlib stream fails.
    inflateInit2(&z, 15 + 16);
    // One call has to unpack everything into these 16 MiB. Broken input, or output that does not
    // fit, gives an empty array, which then differs from the page it is compared with.
    QByteArray out(16 * 1024 * 1024, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = ::inflate(&z, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? qsizetype(z.total_out) : 0);
    inflateEnd(&z);
    return out;
}

QByteArray gz(const QByteArray &b) { return kavri::server::gzip::compress(b.constData(), b.size()); }

// extra holds whole header lines, each ending in CRLF, because the blank line that ends the
// headers follows it directly. Content-Length counts the body as sent, so a compressed body is
// passed in already packed.
QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extra = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// One service and one account are shared by the suite, so the document's version and the spool
// folder carry over from test to test. Tests that save read the version first or send one that
// does not match, and a test that moves the folder puts it back.
class Front : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_spool = new QTemporaryDir;
        kavri::server::ServiceOptions options;
        options.databasePath = s_dir->filePath(QStringLiteral("kavri.sqlite"));
        options.mailOutboxPath = s_dir->filePath(QStringLiteral("outbox.txt"));
        options.tempFolder = s_spool->path();
        options.hashThreads = 1;
        QString error;
        s_service = kavri::server::AccountService::start(options, &error).release();
        ASSERT_TRUE(s_service) << error.toStdString();
        HttpClient client(s_service->baseUrl());
        const HttpReply r = client.post(QStringLiteral("/api/register"),
                                        QJsonObject{{"login", "front"}, {"email", "front@example.ru"},
                                                    {"password", "password-1"}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        s_token = r.json.value(QStringLiteral("token")).toString().toLatin1();
    }
    static void TearDownTestSuite()
    {
        // The service goes first: its database and its spooled bodies are in the two folders,
        // which are removed with their objects.
        delete s_service;
        delete s_spool;
        delete s_dir;
    }
    static quint16 port() { return s_service->port(); }
    // Spooled bodies in the folder, named or not (Linux makes them without a name, which
    // only an open descriptor shows; the service runs in this process).
    static int spooled()
    {
        int open = 0;
        // QDir::System is needed because the link of an unnamed file points to a path that does
        // not exist, and such links are otherwise left out. The slash at the end of the prefix
        // keeps out paths that merely begin alike.
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget().startsWith(s_spool->path() + u'/'))
                ++open;
        // A named file that is open shows up in both counts, so the larger one is taken and not
        // the sum.
        return std::max<int>(open, int(QDir(s_spool->path()).entryList(QDir::Files).size()));
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QTemporaryDir *s_spool = nullptr;
    static inline kavri::server::AccountService *s_service = nullptr;
    static inline QByteArray s_token;
};

TEST_F(Front, PipelinedRequestsAreAnsweredInOrderAndHttp10Closes)
{
    Wire wire(port());
    // A password request (served on a hashing thread) between two pages, then an HTTP/1.0
    // request without keep-alive: the answers keep the order of the requests.
    wire.send("GET /privacy.html HTTP/1.1\r\nHost: x\r\n\r\n" + post("/api/forgot", R"({"email":"nobody@example.ru"})")
              + "GET /offer.html HTTP/1.1\r\nHost: x\r\n\r\nGET /nothing HTTP/1.0\r\n\r\n");
    // The four reads run from left to right, so each name gets the answer in its place on the
    // wire.
    const Answer privacy = wire.read(), forgot = wire.read(), offer = wire.read(), missing = wire.read();
    EXPECT_EQ(privacy.status, 200);
    EXPECT_TRUE(privacy.body.contains("</html>"));
    EXPECT_EQ(forgot.status, 200) << forgot.body.toStdString();
    EXPECT_TRUE(forgot.body.contains("msg"));
    EXPECT_EQ(offer.status, 200);
    EXPECT_NE(offer.body, privacy.body);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.header("Connection"), "close");
    EXPECT_TRUE(wire.closedByPeer());

    Wire kept(port());
    kept.send("GET /nothing HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(kept.read().header("Connection"), "keep-alive");
    kept.send("GET /nothing HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kept.read().status, 404);
}

TEST_F(Front, HeadHasTheLengthButNoBody)
{
    Wire wire(port());
    wire.send("GET /offer.html HTTP/1.1\r\n\r\nHEAD /offer.html HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\n\r\n");
    const Answer get = wire.read();
    const Answer head = wire.read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length").toLongLong(), get.body.size());
    // Stray body bytes would be read as the start of this answer, and the status would not come
    // out as 404.
    EXPECT_EQ(wire.read().status, 404) << "HEAD sent a body after all";
}

TEST_F(Front, RepliesAreCompressedForClientsThatTakeGzip)
{
    Wire wire(port());
    wire.send("GET /offer.html HTTP/1.1\r\n\r\n"
              "GET /offer.html HTTP/1.1\r\nAccept-Encoding: gzip, deflate\r\n\r\n"
              "GET /nothing HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
    const Answer plain = wire.read(), packed = wire.read(), small = wire.read();
    ASSERT_GT(plain.body.size(), 1024);
    EXPECT_TRUE(plain.header("Content-Encoding").isEmpty());
    EXPECT_EQ(plain.header("Vary"), "Accept-Encoding");
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(packed.header("Vary"), "Accept-Encoding");
    EXPECT_LT(packed.body.size(), plain.body.size());
    EXPECT_EQ(inflate(packed.body), plain.body);
    // A short answer goes as it is.
    EXPECT_TRUE(small.header("Content-Encoding").isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(small.body).object().contains("error"), true);
}

// A whole studio is compressed away from the thread that answers polls, and the request
// behind it still waits for it.
TEST_F(Front, ALargeAnswerIsCompressedAndKeepsItsPlace)
{
    const QByteArray auth = "Authorization: Bearer " + s_token + "\r\n";
    Wire wire(port());
    wire.send("GET /api/v2/version HTTP/1.1\r\n" + auth + "\r\n");
    const qint64 version = QJsonDocument::fromJson(wire.read().body).object().value("version").toInteger();
    QByteArray students;
    // About 50 bytes per student make some 400 KB, well over the 256 KiB asserted below. The
    // product modulo 10007 jumps about (0, 7919, 5831), so the names do not simply count up.
    for (int i = 0; i < 8000; ++i)
        students += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i + 1) + R"(,"name":"Ученик )"
                    + QByteArray::number(i * 7919 % 10007) + R"(","balance":)" + QByteArray::number(i % 9) + "}";
    wire.send(post("/api/v2/data", R"({"version":)" + QByteArray::number(version) + R"(,"data":{"students":[)" + students + "]}}",
                   auth));
    const Answer saved = wire.read();
    ASSERT_EQ(saved.status, 200) << saved.body.left(200).toStdString();

    wire.send("GET /api/v2/data HTTP/1.1\r\n" + auth + "\r\n"
              "GET /api/v2/data HTTP/1.1\r\nAccept-Encoding: gzip\r\n" + auth + "\r\n"
              "GET /api/v2/version HTTP/1.1\r\n" + auth + "\r\n");
    // If the poll overtook the compression, packed would hold its short answer and the checks on
    // it would fail.
    const Answer plain = wire.read(), packed = wire.read(), poll = wire.read();
    ASSERT_GT(plain.body.size(), 256 * 1024);
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(inflate(packed.body), plain.body);
    EXPECT_LT(packed.body.size(), plain.body.size() / 3);
    EXPECT_EQ(QJsonDocument::fromJson(poll.body).object().value("version").toInteger(), version + 1);
}

TEST_F(Front, GzipRequestBodiesAreReadAndBrokenOnesRefused)
{
    const QByteArray auth = "Authorization: Bearer " + s_token + "\r\n";
    {
        Wire wire(port());
        wire.send(post("/api/conflict_check", gz(R"({"date":"2024-01-01","room_id":1,"start":600,"duration":60})"),
                       auth + "Content-Encoding: gzip\r\n"));
        const Answer a = wire.read();
        EXPECT_EQ(a.status, 200) << a.body.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(a.body).object().value("conflict").toBool(true), false);
        // The service says it reads them.
        wire.send("GET /api/v2/version HTTP/1.1\r\n" + auth + "\r\n");
        // Splitting at the comma leaves the space, so this finds gzip as a later entry of the
        // list, not as the first.
        EXPECT_TRUE(wire.read().header("X-Kavri-Features").split(',').contains(" gzip"));
    }
    struct Broken {
        const char *name;
        QByteArray body;
        QByteArray encoding;
        int status;
    };
    // The second body is 300 MiB of spaces before packing and far smaller on the wire, so
    // Content-Length does not give it away: the 413 has to come from the unpacked size.
    const Broken cases[] = {
        {"corrupt", "definitely not gzip", "gzip", 400},
        {"bomb", gz(QByteArray(300 * 1024 * 1024, ' ')), "gzip", 413},
        {"unknown coding", "{}", "br", 415},
    };
    for (const Broken &c : cases) {
        Wire wire(port());
        wire.send(post("/api/conflict_check", c.body, auth + "Content-Encoding: " + c.encoding + "\r\n"));
        const Answer a = wire.read();
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_FALSE(QJsonDocument::fromJson(a.body).object().value("error").toString().isEmpty()) << c.name;
        EXPECT_TRUE(wire.closedByPeer()) << c.name;
    }
}

TEST_F(Front, BrokenFramingGetsItsErrorAndTheConnectionCloses)
{
    // With a transfer coding it does not read, or two lengths that disagree, the service cannot
    // tell where the next request would start, and closing keeps body bytes from being taken for
    // one. The other two cases are a header field over 100 KiB and an HTTP version it does not
    // serve.
    const std::pair<QByteArray, int> cases[] = {
        {"POST /api/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
        {"POST /api/login HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"GET / HTTP/1.1\r\nX-Pad: " + QByteArray(100 * 1024, 'x') + "\r\n\r\n", 431},
        {"GET / HTTP/3.0\r\n\r\n", 505},
    };
    for (const auto &[request, status] : cases) {
        Wire wire(port());
        wire.send(request);
        const Answer a = wire.read();
        EXPECT_EQ(a.status, status) << request.left(40).toStdString();
        EXPECT_EQ(a.header("Connection"), "close");
        EXPECT_TRUE(wire.closedByPeer());
    }
}

TEST_F(Front, ContinueIsAnsweredBeforeTheBody)
{
    Wire wire(port());
    // Only the headers go out. The service must answer 100 while the two body bytes are still to
    // come; a client that waits for it would otherwise be held up.
    wire.send("POST /api/conflict_check HTTP/1.1\r\nAuthorization: Bearer " + s_token
              + "\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(wire.read(true).status, 100);
    wire.send("{}");
    EXPECT_EQ(wire.read().status, 400);
}

// 20 MB of document: in a temporary file while it arrives, gone once answered.
TEST_F(Front, ALargeBodyIsHeldInAFileWhileItArrives)
{
    // Version 999999 is far from the current one, so a body that was read to the end gets 409 and
    // the shared document stays as it was.
    QByteArray body = R"({"version":999999,"data":{"students":[],"pad":")";
    body += QByteArray(20 * 1024 * 1024, 'x');
    body += R"("}})";
    const QByteArray request = post("/api/v2/data", body, "Authorization: Bearer " + s_token + "\r\n");
    Wire wire(port());
    // Stopping halfway leaves the service with a body of which about 10 MiB has been sent, which
    // gives the test time to see the file.
    const qsizetype half = request.size() / 2;
    wire.send(request.left(half));
    QDeadlineTimer deadline(10000);
    while (spooled() == 0 && !deadline.hasExpired())
        wire.waitForBytes(20);   // nothing is to come yet: the wait is for the service's thread
    EXPECT_EQ(spooled(), 1);
    wire.send(request.mid(half));
    const Answer a = wire.read();
    EXPECT_EQ(a.status, 409) << a.body.left(200).toStdString();   // read whole and checked
    // Saves are answered from the documents' thread, which lets go of the body just
    // after handing the answer over.
    QDeadlineTimer gone(10000);
    while (spooled() != 0 && !gone.hasExpired())
        wire.waitForBytes(20);
    EXPECT_EQ(spooled(), 0);
}

// No room for a large body's file (the folder gone here; a full disk in life): the
// client is told to try again later, and the next body finds room again.
TEST_F(Front, ABodyWithNoRoomForItsFileIsTriedAgainLater)
{
    const QByteArray body = R"({"version":999999,"data":{"pad":")" + QByteArray(2 * 1024 * 1024, 'x') + R"("}})";
    const QByteArray request = post("/api/v2/data", body, "Authorization: Bearer " + s_token + "\r\n");
    // Renamed and not deleted, so the same folder can come back for the requests and tests that
    // follow.
    const QString away = s_spool->path() + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(s_spool->path(), away));
    Answer a;
    {
        // The scope closes the connection before the folder returns, and the checks on the answer
        // wait until after the rename, so a failed one cannot leave the folder away.
        Wire wire(port());
        wire.send(request);
        a = wire.read();
    }
    ASSERT_TRUE(QDir().rename(away, s_spool->path()));
    EXPECT_EQ(a.status, 503) << a.body.left(200).toStdString();
    EXPECT_FALSE(a.header("Retry-After").isEmpty());
    EXPECT_TRUE(a.body.contains("error"));
    Wire again(port());
    again.send(request);
    EXPECT_EQ(again.read().status, 409);   // read whole and checked
}

// The save id travels in a header of its own; the same field twice is no id.
TEST_F(Front, ARepeatedSaveIdIsRefused)
{
    Wire wire(port());
    wire.send(post("/api/v2/data", R"({"version":999999,"data":{}})",
                   "Authorization: Bearer " + s_token + "\r\nX-Kavri-Save-Id: 0123456789abcdef0123456789abcdef\r\n"
                   "X-Kavri-Save-Id: 0123456789abcdef0123456789abcdef\r\n"));
    EXPECT_EQ(wire.read().status, 400);
    // The two values above were equal, so it is the repetition itself that is refused. The framing
    // was sound, and the connection stays open for this request.
    wire.send(post("/api/v2/data", R"({"version":999999,"data":{}})",
                   "Authorization: Bearer " + s_token + "\r\nX-Kavri-Save-Id: 0123456789abcdef0123456789abcdef\r\n"));
    EXPECT_EQ(wire.read().status, 409);
}

// TLS connections go through the same reading: pipelined answers in order (one of them from
// a hashing thread), gzip, and HTTP/1.0 closing.
TEST(FrontTls, PipelinedAndCompressedOverTls)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "openssl or a TLS backend is missing";
    // dir is declared before service and wire, so they are destroyed in reverse: the connection,
    // the service, then the folder with the certificate and outbox.
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(QProcess::execute(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"}),
              0);
    kavri::server::ServiceOptions options;
    options.databasePath = QStringLiteral(":memory:");
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    options.tlsCertificatePath = cert;
    options.tlsKeyPath = key;
    options.hashThreads = 1;
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();

    Wire wire(service->port(), true);
    wire.send("GET /offer.html HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n" + post("/api/forgot", R"({"email":"a@example.ru"})")
              + "GET /offer.html HTTP/1.1\r\n\r\nGET /nothing HTTP/1.0\r\n\r\n");
    const Answer packed = wire.read(), forgot = wire.read(), plain = wire.read(), missing = wire.read();
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(inflate(packed.body), plain.body);
    EXPECT_EQ(forgot.status, 200) << forgot.body.toStdString();
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(wire.closedByPeer());
}

} // namespace
