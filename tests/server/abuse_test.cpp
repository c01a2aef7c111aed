// Abuse limits, the reset-code budget across instances, sign-out, idle tokens, and how
// connections end.
#include "contract.h"

#include <QDateTime>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using kavri::server::AbuseLimits;
using kavri::server::Limit;

// Drives the account service over real HTTP connections and checks when it refuses, forgets or
// hangs up. Tests that need particular limits or a small hashing queue start an OwnService; the
// others share world(), register logins of their own there and undo any clock shift. Time is moved
// by adding to an offset the service's clock reads, so hours and months pass without waiting.
// Refusals are recognised by status 429, this message and the Retry-After header.
const QString kTooMany = QStringLiteral("Слишком много попыток. Попробуйте позже.");
constexpr qint64 kHour = 60 * 60 * 1000;

// A service of the test's own, on the backend the suite runs on, with its own limits.
struct OwnService {
    QTemporaryDir dir;
    QString databaseName;
    // Atomic because the service may read the clock on another thread while a test moves it.
    std::atomic<qint64> offsetMs{0};
    std::unique_ptr<kavri::server::AccountService> service;
    std::unique_ptr<HttpClient> http;

    // ASSERT macros cannot be used in a constructor, so a failed start is recorded and service and
    // http stay null. Tests must check service before calling anything here.
    OwnService(const AbuseLimits &limits, int hashThreads = 0, int hashQueue = 64)
    {
        kavri::server::ServiceOptions options;
        options.database = testDatabase(dir, &databaseName);
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        options.limits = limits;
        options.hashThreads = hashThreads;
        options.hashQueue = hashQueue;
        // The clock holds this object's address, so the object has to stay in place and outlive
        // the service.
        options.clock = [this] { return QDateTime::currentMSecsSinceEpoch() + offsetMs.load(); };
        QString error;
        if (options.database)
            service = kavri::server::AccountService::start(options, &error);
        if (!service)
            ADD_FAILURE() << error.toStdString();
        else
            http = std::make_unique<HttpClient>(service->baseUrl());
    }
    // The client goes first, then the service, and only then the database it was using. The
    // directory, declared first, is removed last, after this body.
    ~OwnService()
    {
        http.reset();
        service.reset();
        if (!databaseName.isEmpty())
            dropTestDatabase(databaseName);
    }
    HttpReply login(const char *login, const char *password)
    {
        return http->post(QStringLiteral("/api/login"), QJsonObject{{"login", login}, {"password", password}});
    }
    HttpReply registerOwner(const QString &login)
    {
        // The address is derived from the login, so distinct logins never collide on email.
        // Sign-in tests rely on the fixed password.
        return http->post(QStringLiteral("/api/register"),
                          QJsonObject{{"login", login}, {"email", login + QStringLiteral("@example.ru")},
                                      {"password", "password-1"}});
    }
};

// One empty limit for each of the six kinds. Tests switch on only the limit they examine, so a 429
// cannot come from another one.
AbuseLimits none() { return AbuseLimits{{}, {}, {}, {}, {}, {}}; }

TEST(Abuse, SignInsPerLoginAre429OnceUsedUpUntilTheWindowPasses)
{
    AbuseLimits limits = none();
    limits.signInPerLogin = Limit{3, kHour};
    OwnService s(limits);
    ASSERT_TRUE(s.service);
    ASSERT_EQ(s.registerOwner(QStringLiteral("target")).status, 200);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.login("target", "wrong-password").status, 401);
    // Even the right password waits: the guesser must not learn it was right.
    const HttpReply blocked = s.login("TARGET", "password-1");
    // The blocked try used capitals, so spelling the login in another case draws on the same
    // budget.
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.error(), kTooMany);
    // Told to come back when the window ends, not at once.
    const qint64 t = QDateTime::currentMSecsSinceEpoch() + s.offsetMs.load();
    // Windows start at whole multiples of an hour since the epoch, not at the first try. At 20
    // minutes past, 40 minutes or 2400 seconds are left, and 2398 to 2402 is accepted for the time
    // the request takes.
    const qint64 windowLeft = (kHour - t % kHour) / 1000;
    const int retry = blocked.header("Retry-After").toInt();
    EXPECT_GE(retry, windowLeft - 2);
    EXPECT_LE(retry, windowLeft + 2);
    EXPECT_EQ(s.login("someone-else", "x").status, 401) << "another login is not limited";
    // A full hour ahead is always in the next window, wherever in the current one the test began.
    s.offsetMs += kHour;
    EXPECT_EQ(s.login("target", "password-1").status, 200);
}

// One row per limit: the member pointer selects which limit to switch on, and body builds the i-th
// request for the path that limit guards.
struct AddressLimit {
    const char *name;
    Limit AbuseLimits::*limit;
    const char *path;
    QJsonObject (*body)(int i);
};

class PerAddress : public ::testing::TestWithParam<AddressLimit> {};

TEST_P(PerAddress, TheThirdRequestFromOneAddressGets429)
{
    AbuseLimits limits = none();
    limits.*(GetParam().limit) = Limit{2, kHour};
    OwnService s(limits);
    ASSERT_TRUE(s.service);
    for (int i = 0; i < 2; ++i) {
        const HttpReply r = s.http->post(QString::fromLatin1(GetParam().path), GetParam().body(i));
        // The first two may succeed or fail for their own reasons, such as an unknown login; they
        // only must not be limited.
        EXPECT_NE(r.status, 429) << r.body.toStdString();
    }
    const HttpReply r = s.http->post(QString::fromLatin1(GetParam().path), GetParam().body(2));
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.error(), kTooMany);
    const int retry = r.header("Retry-After").toInt();
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, kHour / 1000);
}

// Where the limit is by address, logins or emails mostly differ per request, so only the shared
// address can add up. In forgot_one_email the address limit is off and the email repeats, which
// shows the email has a budget of its own.
INSTANTIATE_TEST_SUITE_P(
    Limits, PerAddress,
    ::testing::Values(
        AddressLimit{"sign_in", &AbuseLimits::signInPerAddress, "/api/login",
                     [](int i) { return QJsonObject{{"login", QStringLiteral("l%1").arg(i)}, {"password", "p"}}; }},
        AddressLimit{"register", &AbuseLimits::registerPerAddress, "/api/register",
                     [](int i) {
                         return QJsonObject{{"login", QStringLiteral("r%1").arg(i)},
                                            {"email", QStringLiteral("r%1@example.ru").arg(i)},
                                            {"password", "password-1"}};
                     }},
        AddressLimit{"forgot", &AbuseLimits::forgotPerAddress, "/api/forgot",
                     [](int i) { return QJsonObject{{"email", QStringLiteral("f%1@example.ru").arg(i)}}; }},
        AddressLimit{"forgot_one_email", &AbuseLimits::forgotPerEmail, "/api/forgot",
                     [](int) { return QJsonObject{{"email", "same@example.ru"}}; }},
        AddressLimit{"reset", &AbuseLimits::resetPerAddress, "/api/reset_password",
                     [](int) {
                         return QJsonObject{{"email", "x@example.ru"}, {"code", "123456"}, {"password", "password-1"}};
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

// Wrong codes sent at once, to every instance: exactly five are compared, the rest are
// refused without a comparison, and the right code is refused afterwards.
TEST(Abuse, RacingResetTriesNeverGetMoreThanFive)
{
    World &w = world();
    const QByteArray token = registerOwner(QStringLiteral("race"), QStringLiteral("race@example.ru"));
    ASSERT_FALSE(token.isEmpty());
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "race@example.ru"}}).status, 200);
    const QString code = lastMailedCode(QStringLiteral("race@example.ru"));
    ASSERT_EQ(code.size(), 6);
    // Always differs from the mailed code, even if that happens to be 000000; otherwise a guess
    // could succeed and upset the counts.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");

    constexpr int kGuessers = 12;
    QMutex mutex;
    QList<int> statuses;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kGuessers; ++t) {
        // t is captured by value because the loop changes it while threads run. It also chooses
        // the instance through w.base(t). The shared status list is touched only under the mutex.
        threads.emplace_back(QThread::create([&, t] {
            HttpClient client(w.base(t));
            const HttpReply r = client.post(QStringLiteral("/api/reset_password"),
                                            QJsonObject{{"email", "race@example.ru"}, {"code", wrong},
                                                        {"password", "new-password"}});
            QMutexLocker lock(&mutex);
            statuses.append(r.status);
        }));
        threads.back()->start();
    }
    // All threads must finish before the list is read without the lock, and destroying a QThread
    // that still runs aborts the program.
    for (auto &thread : threads)
        thread->wait();
    // Five 400s and seven 429s make up all twelve requests, so no other status can hide among
    // them.
    EXPECT_EQ(statuses.count(400), 5) << "tries compared";
    EXPECT_EQ(statuses.count(429), kGuessers - 5);
    EXPECT_EQ(http().post(QStringLiteral("/api/reset_password"),
                          QJsonObject{{"email", "race@example.ru"}, {"code", code}, {"password", "new-password"}})
                  .status,
              429);
    // The token from registration still works after the failed resets.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).status, 200);
}

// Sign-ins queued behind one hashing thread: a poll of another studio is answered while
// they are still waiting, because hashing never runs on the thread that answers polls.
// Those beyond the queue are told at once to come back in a second.
TEST(Abuse, SignInFloodDoesNotHoldUpPollsAndTheOverflowIsToldToRetry)
{
    constexpr int kQueue = 6;
    OwnService s(none(), 1, kQueue);
    ASSERT_TRUE(s.service);
    const QByteArray token = s.registerOwner(QStringLiteral("studio")).json.value("token").toString().toLatin1();
    ASSERT_EQ(token.size(), 64);

    constexpr int kFlood = 16;
    const QByteArray body = R"({"login":"studio","password":"wrong-password"})";
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // Raw sockets let one thread leave sixteen requests open at once, where a client that waits
    // for its reply would send them one by one.
    for (int i = 0; i < kFlood; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.service->port());
        ASSERT_TRUE(socket->waitForConnected(10000));
        socket->write("POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // No event loop runs here to send the buffered bytes, so they are pushed out now, before
        // the poll.
        socket->flush();
        flood.push_back(std::move(socket));
    }
    const HttpReply poll = s.http->get(QStringLiteral("/api/v2/version"), token);
    EXPECT_EQ(poll.status, 200);
    int answered = 0;
    // The zero timeout picks up replies that have already arrived without giving the server more
    // time.
    for (auto &socket : flood)
        if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(0))
            ++answered;
    EXPECT_LT(answered, kFlood) << "the poll waited for every sign-in";
    int refused = 0;
    for (auto &socket : flood) {
        QByteArray answer = socket->readAll();
        while (!answer.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
            answer += socket->readAll();
        if (answer.startsWith("HTTP/1.1 429")) {
            ++refused;
            EXPECT_TRUE(answer.contains("\r\nRetry-After: 1\r\n")) << answer.toStdString();
        } else {
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << answer.toStdString();
        }
    }
    // One sign-in being hashed and six queued leave at least 16 - 6 - 1 = 9 to be refused.
    EXPECT_GE(refused, kFlood - kQueue - 1);
}

TEST(Tokens, SignOutRevokesOnlyThatToken)
{
    world();
    const QByteArray first = registerOwner(QStringLiteral("leaver"), {}, QStringLiteral("password-1"));
    ASSERT_FALSE(first.isEmpty());
    const HttpReply out = http().post(QStringLiteral("/api/logout"), QByteArray("{}"), first);
    EXPECT_EQ(out.status, 200) << out.body.toStdString();
    EXPECT_EQ(out.json.value("ok"), QJsonValue(true));
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), first).status, 401);
    // Signing out needs a live token, so repeating it is refused rather than accepted again.
    EXPECT_EQ(http().post(QStringLiteral("/api/logout"), QByteArray("{}"), first).status, 401);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), world().annaToken).status, 200);
}

TEST(Tokens, ExpireAfterALongIdleTimeButNotWhileUsed)
{
    World &w = world();
    constexpr qint64 kDay = 24 * kHour;
    const QByteArray used = registerOwner(QStringLiteral("daily"));
    const QByteArray idle = registerOwner(QStringLiteral("idle"));
    ASSERT_FALSE(used.isEmpty());
    ASSERT_FALSE(idle.isEmpty());
    w.clockOffsetMs += 100 * kDay;
    // This request restarts the idle time of one token only. At day 200 it has been idle 100 days
    // and the other 200, so the idle limit lies between the two.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), used).status, 200);
    w.clockOffsetMs += 100 * kDay;   // 200 days since sign-in, 100 since the last use
    const int usedStatus = http().get(QStringLiteral("/api/v2/version"), used).status;
    const int idleStatus = http().get(QStringLiteral("/api/v2/version"), idle).status;
    // The clock is shared with other tests, so it goes back before the results are judged.
    w.clockOffsetMs -= 200 * kDay;
    EXPECT_EQ(usedStatus, 200);
    EXPECT_EQ(idleStatus, 401);
    // By the restored clock the token would be fresh again, so a 401 shows it was removed and not
    // merely judged by date.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), idle).status, 401) << "an expired token stays gone";
}

TEST(Tokens, EndAYearAfterSignInHoweverOftenUsed)
{
    World &w = world();
    constexpr qint64 kDay = 24 * kHour;
    const QByteArray token = registerOwner(QStringLiteral("yearly"));
    ASSERT_FALSE(token.isEmpty());
    QList<int> statuses;
    // Used every 90 days, never idle long enough to end that way.
    for (int step = 0; step < 5; ++step) {
        w.clockOffsetMs += 90 * kDay;
        statuses.push_back(http().get(QStringLiteral("/api/v2/version"), token).status);
    }
    // Must equal the five steps of 90 days above, or later tests would run with a shifted clock.
    w.clockOffsetMs -= 450 * kDay;
    EXPECT_EQ(statuses, (QList<int>{200, 200, 200, 200, 401})) << "day 450 is past the year";
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).status, 401) << "an ended token stays gone";
}

struct Ending {
    const char *name;
    QByteArray request;   // sent twice on one connection
    bool closes;
};

class ConnectionEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(ConnectionEnd, ClosedUnlessKeptAlive)
{
    world();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, world().service->port());
    ASSERT_TRUE(socket.waitForConnected(10000));
    // Reads up to the closing html tag instead of the end of the connection, which never comes
    // when it is kept alive. Ten seconds without data ends the wait and returns what arrived.
    const auto exchange = [&] {
        socket.write(GetParam().request);
        QByteArray answer;
        while (!answer.contains("</html>") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        return answer;
    };
    const QByteArray first = exchange();
    EXPECT_TRUE(first.startsWith("HTTP/1.1 200")) << first.left(100).toStdString();
    if (GetParam().closes) {
        EXPECT_TRUE(first.contains("Connection: close"));
        // The socket may have closed while the answer was read, and waitForDisconnected returns
        // false on one already unconnected, so the state is tested first.
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(10000))
            << "the connection stayed open";
    } else {
        EXPECT_TRUE(first.contains("Connection: keep-alive"));
        // The header alone proves little; a second answer on the same socket shows it really
        // stayed usable.
        EXPECT_TRUE(exchange().startsWith("HTTP/1.1 200")) << "the second request got no answer";
    }
}

// HTTP/1.0 closes by default and HTTP/1.1 stays open. Each version appears with its default and
// with a Connection header that reverses it.
INSTANTIATE_TEST_SUITE_P(
    Http, ConnectionEnd,
    ::testing::Values(
        Ending{"http10", "GET /privacy.html HTTP/1.0\r\n\r\n", true},
        Ending{"http10_keep_alive", "GET /privacy.html HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", false},
        Ending{"http11", "GET /privacy.html HTTP/1.1\r\nHost: x\r\n\r\n", false},
        Ending{"http11_close", "GET /privacy.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
