// Connections held open against the service: silent or slow clients are closed in time,
// caps turn away what is too many, and a process out of descriptors waits without
// spinning and serves again once connections close. Time-outs are set small so that each
// test takes about a second.
#include "http_client.h"
#include "server/server.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>

namespace {

using kavri::server::AccountService;
using kavri::server::ServiceOptions;

constexpr qint64 kTimeoutMs = 400;

struct Service {
    QTemporaryDir dir;
    std::unique_ptr<AccountService> service;

    explicit Service(const std::function<void(ServiceOptions &)> &adjust = {})
    {
        ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        options.headTimeoutMs = kTimeoutMs;
        options.idleTimeoutMs = kTimeoutMs;
        options.minBodyBytesPerSecond = 1024;
        options.hashThreads = 1;
        if (adjust)
            adjust(options);
        QString error;
        service = AccountService::start(options, &error);
        EXPECT_TRUE(service) << error.toStdString();
    }
};

std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
}

// Reads until the service closes the connection (or `withinMs` passes): what it sent.
QByteArray readUntilClosed(QTcpSocket &socket, int withinMs)
{
    QByteArray got;
    QDeadlineTimer deadline(withinMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        got += socket.readAll();
    }
    return got + socket.readAll();
}

const QByteArray kGet = "GET /offer.html HTTP/1.1\r\nHost: x\r\n\r\n";

struct Slow {
    const char *name;
    QByteArray first;          // sent at once
    QByteArray trickle;        // then one byte of this at a time, every 50 ms
    const char *answer;        // what the service sends before it closes ("" for nothing)
};

class SlowClient : public ::testing::TestWithParam<Slow> {};

TEST_P(SlowClient, IsClosedSoonAfterTheTimeOut)
{
    const Service s;
    const Slow &c = GetParam();
    auto socket = connectTo(s.service->port());
    QElapsedTimer timer;
    timer.start();
    socket->write(c.first);
    QByteArray got;
    for (const char byte : c.trickle) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            break;
        socket->write(&byte, 1);
        socket->waitForBytesWritten(100);
        // The wait for the service's bytes is the pause between ours.
        if (socket->waitForReadyRead(50))
            got += socket->readAll();
    }
    got += readUntilClosed(*socket, 5000);
    EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState) << "still open after 5 s";
    EXPECT_LT(timer.elapsed(), 4 * kTimeoutMs + 1000) << "closed late";
    if (*c.answer) {
        EXPECT_TRUE(got.contains(c.answer)) << got.left(300).toStdString();
    }
    // The service still serves everyone else.
    HttpClient client(s.service->baseUrl());
    EXPECT_EQ(client.get(QStringLiteral("/privacy.html")).status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowClient,
    ::testing::Values(
        Slow{"silent_from_the_start", "", "", ""},
        Slow{"head_a_byte_at_a_time", "GET /offer.html HTTP/1.1\r\n", QByteArray(200, 'x'), "408"},
        Slow{"body_below_the_rate", "POST /api/login HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", QByteArray(200, ' '), "408"},
        Slow{"idle_after_an_answer", kGet, "", "200 OK"},
        Slow{"bare_line_feeds", "GET / HTTP/1.1\nHost: x\n\n", "", "400"},
        Slow{"binary_noise", QByteArray::fromHex("16030100a5010000a10303"), "", "400"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectionCaps, PastTheCapFromOneAddressANewConnectionGets503)
{
    const Service s([](ServiceOptions &o) {
        o.maxConnectionsPerAddress = 3;
        o.headTimeoutMs = 60'000;
    });
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(connectTo(s.service->port()));
    // The three are open on the service's side once one of them has been answered.
    held[0]->write(kGet);
    ASSERT_TRUE(held[0]->waitForReadyRead(5000));
    auto extra = connectTo(s.service->port());
    const QByteArray got = readUntilClosed(*extra, 5000);
    EXPECT_TRUE(got.startsWith("HTTP/1.1 503")) << got.toStdString();
    held.clear();
    // Closed ones no longer count.
    HttpClient client(s.service->baseUrl());
    QDeadlineTimer deadline(5000);
    int status = 0;
    while ((status = client.get(QStringLiteral("/privacy.html")).status) != 200 && !deadline.hasExpired()) {
    }
    EXPECT_EQ(status, 200);
}

// CPU time the process has used, in ms.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// kavri-server with 64 descriptors: silent connections use them up; while it cannot
// accept, it waits without using the processor, and once the head time-out has closed
// them it accepts and answers the one that waited.
TEST(Descriptors, OutOfDescriptorsTheServiceWaitsIdleAndServesAgainOnceConnectionsClose)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds memory and descriptors of its own";
#endif
    QTemporaryDir dir;
    QProcess p;
    p.setChildProcessModifier([] {
        rlimit files{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &files);
    });
    p.start(QStringLiteral(KAVRI_SERVER_PROGRAM),
            {"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.filePath("kavri.sqlite"), "--mail-outbox",
             dir.filePath("mail.txt"), "--hash-threads", "1", "--head-timeout", "1.5", "--max-connections", "1000"});
    QByteArray out;
    while (!out.contains("mail outbox") && p.waitForReadyRead(20000))
        out += p.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral(":(\\d+)\\n")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const quint16 port = quint16(m.captured(1).toUInt());

    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 80; ++i)
        silent.push_back(connectTo(port));   // the kernel takes them; the service runs out
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuBefore = cpuMs(p.processId());

    auto waiting = connectTo(port);
    waiting->write(kGet);
    QByteArray answer;
    QDeadlineTimer deadline(15000);
    while (!answer.contains("\r\n\r\n") && !deadline.hasExpired() && waiting->state() == QAbstractSocket::ConnectedState) {
        waiting->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        answer += waiting->readAll();
    }
    const qint64 cpu = cpuMs(p.processId()) - cpuBefore;
    const qint64 elapsed = wall.elapsed();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_GE(elapsed, 1000) << "answered before the silent ones could have closed";
    EXPECT_LT(cpu * 4, elapsed) << cpu << " ms of CPU in " << elapsed << " ms while full";
    p.terminate();
    p.waitForFinished(10000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("out of descriptors")));
}

} // namespace
