// The kavri-server program: what it prints, what it refuses, and that it serves.
#include "http_client.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(KAVRI_SERVER_PROGRAM);

struct Refused {
    const char *name;
    QStringList args;
    const char *message;
};

class CliRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(CliRefusal, ExitsWithAReason)
{
    QTemporaryDir dir;
    QProcess p;
    QStringList args = GetParam().args;
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    p.start(kProgram, args);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QLatin1String(GetParam().message))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("s3cret-pw"))) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Args, CliRefusal,
    ::testing::Values(
        Refused{"plain_http_off_loopback", {"--listen", "0.0.0.0:0", "--db", "sqlite:DIR/a.sqlite"}, "loopback"},
        Refused{"bad_listen", {"--listen", "nowhere", "--db", "sqlite:DIR/a.sqlite"}, "--listen"},
        Refused{"postgres_without_user", {"--listen", "127.0.0.1:0", "--db", "postgresql://x/y"}, "postgresql://USER"},
        Refused{"postgres_bad_port", {"--listen", "127.0.0.1:0", "--db", "postgresql://u@h:99999/y"}, "port"},
        Refused{"postgres_unreachable_no_password_shown",
                {"--listen", "127.0.0.1:0", "--db", "postgresql://kavri:s3cret-pw@127.0.0.1:1/kavri", "--link-key-file", "DIR/k"}, "postgresql://kavri@127.0.0.1:1/kavri"},
        Refused{"unknown_db", {"--listen", "127.0.0.1:0", "--db", "mysql:x"}, "sqlite:PATH"},
        Refused{"link_key_unwritable", {"--listen", "127.0.0.1:0", "--db", "sqlite:DIR/a.sqlite", "--link-key-file", "DIR/none/key"}, "link key"},
        Refused{"postgres_without_link_key", {"--listen", "127.0.0.1:0", "--db", "postgresql://u@127.0.0.1:1/y"}, "--link-key-file"},
        Refused{"token_max_days_over_a_year", {"--listen", "127.0.0.1:0", "--db", "sqlite:DIR/a.sqlite", "--token-max-days", "400"}, "--token-max-days"},
        Refused{"tls_key_missing", {"--listen", "127.0.0.1:0", "--db", "sqlite:DIR/a.sqlite", "--tls-cert", "DIR/none.pem"}, "TLS"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Cli, PrintsWhereItListensAndServes)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(kProgram, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.filePath("kavri.sqlite"),
                       "--mail-outbox", dir.filePath("mail.txt")});
    QByteArray out;
    while (!out.contains("mail outbox") && p.waitForReadyRead(20000))
        out += p.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains(dir.filePath("mail.txt").toUtf8()));

    HttpClient client{QUrl(m.captured(1))};
    EXPECT_EQ(client.get(QStringLiteral("/offer.html")).status, 200);
    p.terminate();
    p.waitForFinished(10000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("GET /offer.html 200")));
}

// A running kavri-server on a free port, with its address.
struct RunningServer {
    QTemporaryDir dir;
    QProcess process;
    QUrl base;

    explicit RunningServer(QStringList extra = {})
    {
        process.start(kProgram, QStringList{"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.filePath("kavri.sqlite"),
                                            "--mail-outbox", dir.filePath("mail.txt")}
                                    + extra);
        QByteArray out;
        while (!out.contains("mail outbox") && process.waitForReadyRead(20000))
            out += process.readAllStandardOutput();
        const auto m = QRegularExpression(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")).match(QString::fromUtf8(out));
        if (m.hasMatch())
            base = QUrl(m.captured(1));
    }
    ~RunningServer()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    qint64 residentBytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        return -1;
    }
};

// A large body is read, refused or answered, and its memory goes back: the service's
// resident size returns to near what it was idle, and stays there for the next one.
TEST(Cli, MemoryOfALargeBodyGoesBackOnceItIsAnswered)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds memory and descriptors of its own";
#endif
    RunningServer server;
    ASSERT_TRUE(server.base.isValid());
    HttpClient client(server.base);
    const HttpReply made = client.post(QStringLiteral("/api/register"),
                                       QJsonObject{{"login", "memory"}, {"email", "m@example.ru"}, {"password", "password-1"}});
    ASSERT_EQ(made.status, 200);
    const QByteArray token = made.json.value("token").toString().toUtf8();
    ASSERT_EQ(client.get(QStringLiteral("/api/v2/data"), token).status, 200);
    const qint64 idle = server.residentBytes();
    ASSERT_GT(idle, 0);

    QByteArray arrays = R"({"version":0,"data":{"students":[)";
    while (arrays.size() < 40 * 1024 * 1024)
        arrays += "[],[],[],[],[],[],[],[],[],[],";
    arrays += "[]]}}";
    QByteArray text = R"({"version":999,"data":{"pad":")";
    text += QByteArray(30 * 1024 * 1024, 'x');
    text += R"("}})";
    struct Case {
        const char *name;
        QByteArray body;
        int status;
    };
    const Case cases[] = {{"40 MB of empty arrays", arrays, 413}, {"a 30 MB text on a stale version", text, 409}};
    for (const Case &c : cases) {
        EXPECT_EQ(client.post(QStringLiteral("/api/v2/data"), c.body, token).status, c.status) << c.name;
        // The next request on the documents' thread is answered after the memory went back.
        ASSERT_EQ(client.get(QStringLiteral("/api/v2/version"), token).status, 200);
        ASSERT_EQ(client.get(QStringLiteral("/api/v2/data"), token).status, 200);
        const qint64 after = server.residentBytes();
        EXPECT_LT(after - idle, 100LL * 1024 * 1024)
            << c.name << ": idle " << idle / 1024 / 1024 << " MB, after " << after / 1024 / 1024 << " MB";
    }
}

} // namespace
