// The client against the real account service, in-process on 127.0.0.1: register, load,
// update, a second device picks the change up on its poll, a stale save meets 409.

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "service/session/session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace service;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 15'000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One device: its own transport, client, secret store, dialogs and poll clock.
struct Device {
    explicit Device(const QUrl &base)
        : client(&transport, base)
        , session(&client, &secrets, &dialogs, nullptr, clock.factory())
    {
    }
    NetworkTransport transport;
    ServiceClient client;
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeClock clock;
    Session session;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kavri::server::ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        service = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(service) << error.toStdString();
        base = service->baseUrl();
    }

    QString registerAccount(const QString &login)
    {
        Device d(base);
        std::optional<AuthResult> got;
        d.client.registerAccount(login, login + QStringLiteral("@example.org"),
                                 QStringLiteral("password-123"),
                                 [&](AuthResult r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        if (!got)
            return {};
        EXPECT_TRUE(got->ok) << got->error.toStdString();
        return got->reply[u"token"].toString();
    }

    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> service;
    QUrl base;
};

TEST_F(EndToEnd, SignInRequestsFollowTheOutcomeRule)
{
    ASSERT_FALSE(registerAccount(QStringLiteral("olga")).isEmpty());
    Device d(base);
    std::optional<AuthResult> wrong, right, taken;
    d.client.login(QStringLiteral("olga"), QStringLiteral("nope-nope"),
                   [&](AuthResult r) { wrong = r; });
    d.client.login(QStringLiteral("olga"), QStringLiteral("password-123"),
                   [&](AuthResult r) { right = r; });
    d.client.registerAccount(QStringLiteral("olga"), QStringLiteral("o@example.org"),
                             QStringLiteral("password-123"), [&](AuthResult r) { taken = r; });
    ASSERT_TRUE(waitUntil([&] { return wrong && right && taken; }));
    EXPECT_FALSE(wrong->ok);
    EXPECT_FALSE(wrong->error.isEmpty());
    EXPECT_TRUE(right->ok);
    EXPECT_FALSE(right->reply[u"token"].toString().isEmpty());
    EXPECT_FALSE(taken->ok);
    EXPECT_FALSE(taken->error.isEmpty());
}

TEST_F(EndToEnd, ChangeTravelsToASecondDeviceAndAStaleSaveConflicts)
{
    const QString token = registerAccount(QStringLiteral("anna"));
    ASSERT_FALSE(token.isEmpty());

    Device first(base), second(base);
    first.session.signIn(token);
    second.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] {
        return first.session.hasDocument() && second.session.hasDocument();
    }));
    EXPECT_EQ(first.secrets.secret.value_or(""), token);
    const qint64 v0 = first.session.document().version();
    EXPECT_EQ(second.session.document().version(), v0);

    // The first device adds a room.
    auto ids = first.session.document().allocateIds(1);
    AccountDocument withRoom = ids.document.appendRecord(
        RecordList::Rooms,
        json::Value::object({{QStringLiteral("id"), json::Value(ids.first)},
                             {QStringLiteral("name"), json::Value("Зал 1")},
                             {QStringLiteral("x_future"), json::Value("kept")}}));
    bool done = false;
    first.session.update(withRoom, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(first.session.saving());
    const qint64 v1 = first.session.document().version();
    EXPECT_GT(v1, v0);
    EXPECT_TRUE(first.dialogs.shown.isEmpty());

    // The second device sees it on its next poll.
    second.clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return second.session.document().version() == v1; }));
    ASSERT_EQ(second.session.document().rooms().size(), 1u);
    EXPECT_EQ(second.session.document().rooms()[0].name, QStringLiteral("Зал 1"));
    EXPECT_EQ(second.session.document().list(RecordList::Rooms)[0][u"x_future"].toString(),
              QStringLiteral("kept"));

    // A save built on the old version meets a conflict: the service's document wins and
    // the user is told after the reload.
    Device stale(base);
    stale.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return stale.session.hasDocument(); }));
    AccountDocument outdated = stale.session.document().withVersion(v0).setMember(
        QStringLiteral("marks"), json::Value::object({{QStringLiteral("m"), json::Value(1)}}));
    bool staleDone = false;
    stale.session.update(outdated, [&] { staleDone = true; });
    ASSERT_TRUE(waitUntil([&] { return staleDone; }));
    EXPECT_EQ(stale.dialogs.shown,
              QStringList{QStringLiteral("message: Данные обновились с другого устройства")});
    EXPECT_EQ(stale.session.document().version(), v1);
    EXPECT_TRUE(stale.session.document().member(u"marks")[u"m"].isNull());
    EXPECT_FALSE(stale.session.saving());
}

TEST_F(EndToEnd, QueuedUpdatesBothReachTheService)
{
    const QString token = registerAccount(QStringLiteral("boris"));
    ASSERT_FALSE(token.isEmpty());
    Device d(base);
    d.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return d.session.hasDocument(); }));

    int done = 0;
    d.session.update(d.session.document().setMember(QStringLiteral("a"), 1), [&] { ++done; });
    d.session.update(d.session.document().setMember(QStringLiteral("b"), 2), [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_TRUE(d.dialogs.shown.isEmpty());

    Device other(base);
    other.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return other.session.hasDocument(); }));
    EXPECT_EQ(other.session.document().member(u"a").toInt(), 1);
    EXPECT_EQ(other.session.document().member(u"b").toInt(), 2);
    EXPECT_EQ(other.session.document().version(), d.session.document().version());
}

TEST_F(EndToEnd, WrongTokenLoadsNothing)
{
    Device d(base);
    d.session.signIn(QStringLiteral("not-a-token"));
    // Requests are answered in order on one connection; once this one is back, so is
    // the load.
    bool answered = false;
    d.client.readVersion(QStringLiteral("not-a-token"), [&](VersionResult) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(d.session.hasDocument());
}

TEST_F(EndToEnd, SaveToAStoppedServiceKeepsTheChange)
{
    const QString token = registerAccount(QStringLiteral("vera"));
    ASSERT_FALSE(token.isEmpty());
    Device d(base);
    d.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return d.session.hasDocument(); }));
    const qint64 v = d.session.document().version();

    service.reset();
    bool done = false;
    d.session.update(d.session.document().setMember(QStringLiteral("a"), 1), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(d.session.saving());
    EXPECT_EQ(d.session.document().member(u"a").toInt(), 1);
    EXPECT_EQ(d.session.document().version(), v);
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

} // namespace
