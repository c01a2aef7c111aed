// What the service does with bodies it cannot use, oversize bodies, unknown routes, the
// public pages, and where it agrees to listen.
#include "contract.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Sends HTTP requests to running services and checks the status and the error text that come back.
// A table of routes is multiplied by kinds of unusable body into a parameterised suite whose cases
// must all end in 400. The two tests of the byte limit start services of their own with a limit of
// 1024 bytes, while the document, route and page tests go through the shared world() and http(),
// so the bodies they post must leave the studio's version as it was. The Listen tests start
// services directly, because whether and how one starts is what they examine.
enum class Who { Nobody, Owner };

// One generated case. The name becomes the end of the gtest name, so it must be unique and hold
// only letters, digits and underscores.
struct Malformed {
    std::string name;
    const char *path;
    QByteArray method;
    Who who;
    QByteArray body;
};

class MalformedBody : public ::testing::TestWithParam<Malformed> {};

// Owner routes are sent Boris's token, so that a refusal for a missing sign-in cannot stand in for
// the 400 about the body. The open routes go with an empty token.
TEST_P(MalformedBody, Gets400WithAnError)
{
    World &w = world();
    const Malformed c = GetParam();
    const HttpReply r = http().send(c.method, QString::fromLatin1(c.path), c.body,
                                    c.who == Who::Owner ? w.borisToken : QByteArray());
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    EXPECT_FALSE(r.error().isEmpty()) << r.body.toStdString();
}

// The brackets balance, so the text is valid JSON and depth is the only odd thing about it:
// 200,000 bytes nested 100,000 levels. A parser that recursed once per bracket without a bound
// could run out of stack here.
const QByteArray kDeep = QByteArray(100000, '[') + QByteArray(100000, ']');

// Crosses ten rows with seven kinds of body, which gives 70 cases. The row data_version with the
// kind wrong_type, for example, becomes data_version_wrong_type and posts a version written as the
// string "0".
std::vector<Malformed> malformedCases()
{
    // A path may have several rows when several of its members can be wrong: data and data_version
    // both post to /api/v2/data, one sending data as a list, the other version as a string.
    struct Route {
        const char *name;
        const char *path;
        QByteArray method;
        Who who;
        QByteArray missingMember;   // a body lacking one required member
        QByteArray wrongType;       // a body with one member of the wrong type
    };
    // Each wrongType body keeps its other members usable, so that the one bad member has to be
    // noticed. In conflict_fraction room_id is 1.5, which is a JSON number but not a whole one: it
    // must be refused, not cut down to room 1.
    const Route routes[] = {
        {"register", "/api/register", "POST", Who::Nobody, R"({"login":"x","password":"password-1"})",
         R"({"login":"x","email":"x@y.ru","password":12345678})"},
        {"login", "/api/login", "POST", Who::Nobody, R"({"login":"anna"})", R"({"login":["anna"],"password":"p"})"},
        {"forgot", "/api/forgot", "POST", Who::Nobody, R"({"mail":"a@b.ru"})", R"({"email":null})"},
        {"reset", "/api/reset_password", "POST", Who::Nobody, R"({"email":"a@b.ru","password":"password-1"})",
         R"({"email":"a@b.ru","code":123456,"password":"password-1"})"},
        {"data", "/api/v2/data", "POST", Who::Owner, R"({"data":{}})", R"({"data":[],"version":0})"},
        {"data_version", "/api/v2/data", "POST", Who::Owner, R"({"version":0})", R"({"data":{},"version":"0"})"},
        {"conflict", "/api/conflict_check", "POST", Who::Owner, R"({"date":"2024-01-01","room_id":1,"start":600})",
         R"({"date":"2024-01-01","room_id":"1","start":600,"duration":60})"},
        {"conflict_fraction", "/api/conflict_check", "POST", Who::Owner, R"({"room_id":1,"start":600,"duration":60})",
         R"({"date":"2024-01-01","room_id":1.5,"start":600,"duration":60})"},
        {"teachers_post", "/api/teachers", "POST", Who::Owner, R"({"name":"A","login":"b"})",
         R"({"name":"A","login":"b","password":true})"},
        {"teachers_delete", "/api/teachers", "DELETE", Who::Owner, R"({})", R"({"id":"3"})"},
    };
    std::vector<Malformed> out;
    for (const Route &r : routes) {
        const auto add = [&](const char *kind, const QByteArray &body) {
            out.push_back({std::string(r.name) + "_" + kind, r.path, r.method, r.who, body});
        };
        // These five bodies are the same for every route: an object cut short, nothing at all,
        // then three valid texts whose top level is a list or a string where an object is needed.
        add("not_json", "{\"login\":");
        add("empty", "");
        add("array", "[1,2]");
        add("text", "\"just text\"");
        add("deeply_nested", kDeep);
        add("missing_member", r.missingMember);
        add("wrong_type", r.wrongType);
    }
    return out;
}

// The last argument names cases by their own name instead of an index, so a failure reads as
// Bodies/MalformedBody.Gets400WithAnError/login_empty.
INSTANTIATE_TEST_SUITE_P(Bodies, MalformedBody, ::testing::ValuesIn(malformedCases()),
                         [](const auto &info) { return info.param.name; });

// The limit is inclusive: 1024 bytes are read and 1025 are refused. A small limit set on a
// separate service lets the edge be tested with tiny requests.
TEST(Limits, BodyOverTheLimitGets413AndOneAtTheLimitIsRead)
{
    QTemporaryDir dir;
    kavri::server::ServiceOptions options;
    options.databasePath = dir.filePath(QStringLiteral("small.sqlite"));
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    options.bodyLimit = 1024;
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    HttpClient client(service->baseUrl());

    QByteArray atLimit = R"({"email":"a@b.ru"})";
    // JSON allows spaces after the value, so padding changes the size and not the meaning: the
    // object takes 18 bytes and 1006 spaces bring it to 1024.
    atLimit += QByteArray(1024 - atLimit.size(), ' ');
    const HttpReply read = client.post(QStringLiteral("/api/forgot"), atLimit);
    EXPECT_EQ(read.status, 200) << read.body.toStdString();

    // The same text with one more space, so the only difference from the accepted request is the
    // byte that crosses the limit.
    const HttpReply over = client.post(QStringLiteral("/api/forgot"), atLimit + ' ');
    EXPECT_EQ(over.status, 413);
    EXPECT_FALSE(over.error().isEmpty());
}

// A plain socket is used so that the test can count what it has sent when the answer arrives. With
// a service that waited for the whole announced body, the loop would run to its own bound and no
// 413 would be there.
TEST(Limits, AHugeBodyIsRefusedWhileStillArriving)
{
    QTemporaryDir dir;
    kavri::server::ServiceOptions options;
    options.databasePath = dir.filePath(QStringLiteral("small.sqlite"));
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    options.bodyLimit = 1024;
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();

    // Announce 512 MiB and keep sending: the answer must come long before the end.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service->port());
    ASSERT_TRUE(socket.waitForConnected(10000));
    socket.write("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: 536870912\r\n\r\n");
    const QByteArray chunk(64 * 1024, ' ');
    qint64 sent = 0;
    QByteArray answer;
    // Ends when a whole header block has arrived, when the connection closes, or after 64 MiB, so
    // a service that never answers cannot hold the test for ever.
    while (sent < 64 * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.write(chunk);
        sent += chunk.size();
        socket.waitForBytesWritten(1000);
        // The first 16 chunks, 1 MiB together, are only polled for an answer. From the 17th on
        // each chunk waits up to 200 ms, which gives the service time to reply before much more is
        // sent.
        if (socket.waitForReadyRead(sent > 1024 * 1024 ? 200 : 0))
            answer += socket.readAll();
        if (answer.contains("\r\n\r\n"))
            break;
    }
    // The loop may also end because the connection closed, with the answer still in the socket's
    // buffer, so what is left is read before judging.
    answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(200).toStdString();
    // The bound is far above 1024 bytes because socket buffers on both sides take in data that the
    // service has not read yet.
    EXPECT_LT(sent, 8 * 1024 * 1024) << "the service read far past its limit";

    // A new connection shows that refusing one sender did not stop the service for others.
    HttpClient client(service->baseUrl());
    EXPECT_EQ(client.get(QStringLiteral("/privacy.html")).status, 200) << "the service stopped serving";
}

// Bodies a few MB long whose trees would take many times that: refused with 413 whole or
// as a difference, and the studio keeps its version.
TEST(Limits, ADocumentOfMoreValuesThanTheServiceTakesGets413)
{
    World &w = world();
    // Gives a JSON list of count equal items: "[]" and 3 make [[],[],[]]. The count must be at
    // least 1, since chop() removes the last comma and with no items would remove the opening
    // bracket.
    const auto list = [](const char *item, int count) {
        QByteArray out("[");
        for (int i = 0; i < count; ++i) {
            out += item;
            out += ',';
        }
        out.chop(1);
        return out + ']';
    };
    // Six lists of 900,000 items make 5.4 million values, while no single list reaches a million.
    // A check on each list alone would let this through, so the count has to cover the whole
    // document.
    QByteArray manyLists = "{";
    for (int i = 0; i < 6; ++i)
        manyLists += "\"x" + QByteArray::number(i) + "\":" + list("[]", 900'000) + ',';
    manyLists.chop(1);
    manyLists += '}';
    struct Case {
        const char *name;
        QByteArray body;
    };
    const Case cases[] = {
        {"one list past a million values", R"({"version":0,"data":{"students":)" + list("[]", 1'000'001) + "}}"},
        {"millions of values in lists under a million each", R"({"version":0,"data":)" + manyLists + "}"},
        {"a difference of a million values", R"({"version":0,"diff":{"m":{"students":)" + list("{}", 1'000'001) + "}}}"},
    };
    // Read before the loop and compared after it: a refused body that had been stored all the same
    // would show as a changed version.
    const qint64 before = http().get(QStringLiteral("/api/v2/version"), w.borisToken).json.value("version").toInteger();
    for (const Case &c : cases) {
        const HttpReply r = http().post(QStringLiteral("/api/v2/data"), c.body, w.borisToken);
        EXPECT_EQ(r.status, 413) << c.name << ": " << r.body.left(300).toStdString();
        EXPECT_FALSE(r.error().isEmpty()) << c.name;
    }
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), w.borisToken).json.value("version").toInteger(), before);
}

// The default limit is far above the largest studio (the large demo is about 18 MB).
TEST(Limits, DefaultLimitTakesALargeStudio)
{
    World &w = world();
    QByteArray body = R"({"data":{"pad":")";
    // 20 MiB is 20,971,520 bytes. The version stands after this padding, so the service must get
    // through all of it before it can tell that the version is stale; a limit below this size
    // would give 413 instead of 409.
    body += QByteArray(20 * 1024 * 1024, 'x');
    // A stale version: read whole and answered, without changing the studio for later tests.
    body += R"("},"version":999999})";
    const HttpReply r = http().post(QStringLiteral("/api/v2/data"), body, w.borisToken);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), w.borisToken).status, 200);
}

// The two answers are kept apart: 404 for a path that no route has, 405 for a known path asked
// with another method. The first two requests carry a token, so a missing sign-in cannot be the
// reason for the refusal.
TEST(Routes, UnknownPathIs404AndAWrongMethodIs405)
{
    World &w = world();
    HttpReply r = http().get(QStringLiteral("/api/nothing"), w.annaToken);
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.error().isEmpty());
    r = http().send("PUT", QStringLiteral("/api/v2/data"), "{}", w.annaToken);
    EXPECT_EQ(r.status, 405);
    r = http().get(QStringLiteral("/api/login"));
    EXPECT_EQ(r.status, 405);
}

TEST(Pages, OfferAndPrivacyAreRussianHtmlInUtf8)
{
    world();
    for (const char *path : {"/offer.html", "/privacy.html"}) {
        const HttpReply r = http().get(QString::fromLatin1(path));
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.contentType, QByteArray("text/html; charset=utf-8")) << path;
        const QString text = QString::fromUtf8(r.body);
        // Decoding replaces invalid bytes with U+FFFD, so the text encodes back to the same bytes
        // only if the page was valid UTF-8.
        EXPECT_EQ(text.toUtf8(), r.body) << "not valid UTF-8: " << path;
        EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"ru\">"))) << path;
        EXPECT_TRUE(text.contains(QStringLiteral("Kavri CRM")) || text.contains(QStringLiteral("конфиденциальности")));
    }
}

// The address covers every IPv4 interface and no certificate is set, so start() must return
// nothing, and the error must name loopback to tell the operator which rule was broken.
TEST(Listen, PlainHttpOffLoopbackIsRefused)
{
    kavri::server::ServiceOptions options;
    options.address = QHostAddress(QHostAddress::AnyIPv4);
    options.databasePath = QStringLiteral(":memory:");
    QString error;
    EXPECT_FALSE(kavri::server::AccountService::start(options, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("loopback"))) << error.toStdString();
}

TEST(Listen, ServesHttpsWithACertificateAndKey)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "openssl or a TLS backend is missing";
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    // Makes a self-signed certificate valid for one day. With -nodes the key is written without a
    // passphrase, so the service can read it with nobody there to type one. execute() waits for
    // the tool, so both files exist before the service starts.
    ASSERT_EQ(QProcess::execute(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                          "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"}),
              0);
    kavri::server::ServiceOptions options;
    options.databasePath = QStringLiteral(":memory:");
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    options.tlsCertificatePath = cert;
    options.tlsKeyPath = key;
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    // No option asks for https by name: giving the certificate and key paths is what changes the
    // scheme.
    EXPECT_EQ(service->baseUrl().scheme(), QStringLiteral("https"));

    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);   // self-signed for the test
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service->port());
    ASSERT_TRUE(socket.waitForEncrypted(20000)) << socket.errorString().toStdString();
    socket.write("GET /privacy.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The server keeps the connection open: read until the page has ended.
    while (!answer.contains("</html>") && socket.waitForReadyRead(20000))
        answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
}

} // namespace
