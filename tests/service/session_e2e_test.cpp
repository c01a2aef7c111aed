// The client against the real account service, in-process on 127.0.0.1: register, load,
// update, a second device picks the change up on its poll, a stale save meets 409 and is
// merged.

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "service/session/session.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace service;

namespace {

// The 15 second default bounds a test that would otherwise hang. Callers check the returned bool,
// and one of them passes a condition that stays false to use the call as a plain pause.
bool waitUntil(const std::function<bool()> &done, int ms = 15'000) { return testwait::until(done, ms); }

// The network, with a record of what went out and what came back.
class RecordingTransport final : public Transport {
public:
    // One request with its reply. The entry is logged when the request leaves, so an empty
    // received can mean that no reply has come yet.
    struct Exchange {
        QByteArray method;
        QUrl url;
        QByteArray sent;
        QByteArray received;
        bool gzipped = false;   // the body went with Content-Encoding: gzip
    };
    // Logs the request before handing it to the real network, so log keeps the order of sending
    // even when replies overlap. The reply is later written into the same entry.
    void send(const QByteArray &method, const QUrl &url, const Headers &headers,
              const QByteArray &body, Done done) override
    {
        // The position is kept rather than a reference, because later requests append to the list
        // and may move its storage. Entries are not removed, so the position stays right until the
        // reply comes.
        const qsizetype at = log.size();
        log.push_back({method, url, body, {}, headers.contains(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")))});
        // The lambda holds this and a position in log, so the transport has to stay at the same
        // address while a request is under way.
        m_net.send(method, url, headers, body, [this, at, done = std::move(done)](Reply r) {
            // The body is copied before the reply is moved on. It also has to come before done, so
            // that a test woken by done finds the exchange complete.
            log[at].received = r.body;
            done(std::move(r));
        });
    }
    QList<Exchange> log;

private:
    // Declared after log and therefore destroyed before it.
    NetworkTransport m_net;
};

// One device: its own transport, client, secret store, dialogs and poll clock.
struct Device {
    // The client and the session are given addresses of sibling members, so the declaration order
    // below matters: session comes last, is built when the others exist and goes away first. For
    // the same reason a Device should not be copied or moved.
    explicit Device(const QUrl &base)
        : client(&transport, base)
        , session(&client, &secrets, &dialogs, nullptr, clock.factory())
    {
    }
    RecordingTransport transport;
    ServiceClient client;
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeClock clock;
    Session session;
};

class EndToEnd : public ::testing::Test {
protected:
    // Each test gets its own directory, database and running service, so logins and versions do
    // not carry over from one test to the next. A failed ASSERT here makes gtest skip the test
    // body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kavri::server::ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        service = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(service) << error.toStdString();
        // The address is asked of the running service, so the tests fix no port of their own.
        base = service->baseUrl();
    }

    // Registers through a throwaway device and returns the new account's token, or an empty string
    // when no answer came in time. It uses EXPECT because gtest's ASSERT needs a void function, so
    // callers must check the result themselves.
    QString registerAccount(const QString &login)
    {
        Device d(base);
        std::optional<AuthResult> got;
        d.client.registerAccount(login, login + QStringLiteral("@example.org"),
                                 QStringLiteral("password-123"),
                                 [&](AuthResult r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        // Without this return, a timeout would go on to read an empty optional below.
        if (!got)
            return {};
        EXPECT_TRUE(got->ok) << got->error.toStdString();
        return got->reply[u"token"].toString();
    }

    // Declared before service, so the service is destroyed first and its database is closed before
    // the directory is deleted.
    QTemporaryDir dir;
    // Held by pointer so that a test can stop the service midway with reset().
    std::unique_ptr<kavri::server::AccountService> service;
    QUrl base;
};

// Sends a wrong password, the right one and a login that is already taken. A refusal must come
// back with ok false and some error text, a success with ok true and a token.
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
    // The three requests are under way together, so the wait needs each optional filled before the
    // checks read any of them.
    ASSERT_TRUE(waitUntil([&] { return wrong && right && taken; }));
    EXPECT_FALSE(wrong->ok);
    EXPECT_FALSE(wrong->error.isEmpty());
    EXPECT_TRUE(right->ok);
    EXPECT_FALSE(right->reply[u"token"].toString().isEmpty());
    EXPECT_FALSE(taken->ok);
    EXPECT_FALSE(taken->error.isEmpty());
}

TEST_F(EndToEnd, ChangeTravelsToASecondDeviceAndAStaleSaveIsMerged)
{
    const QString token = registerAccount(QStringLiteral("anna"));
    ASSERT_FALSE(token.isEmpty());

    Device first(base), second(base);
    first.session.signIn(token);
    second.session.signIn(token);
    // Both devices must have loaded before the first one changes anything. Otherwise the second
    // could load the new room directly and the poll below would prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        return first.session.hasDocument() && second.session.hasDocument();
    }));
    EXPECT_EQ(first.secrets.secret.value_or(""), token);
    // Kept for two uses: to see the version grow, and to build the stale save at the end.
    const qint64 v0 = first.session.document().version();
    EXPECT_EQ(second.session.document().version(), v0);

    // The first device adds a room.
    auto ids = first.session.document().allocateIds(1);
    // The room is appended to ids.document, not to the session's document, so that the raised id
    // counter is saved together with the record that uses the id.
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
    // Only growth is required here, not a step of exactly one.
    EXPECT_GT(v1, v0);
    EXPECT_TRUE(first.dialogs.shown.isEmpty());

    // The second device sees it on its next poll.
    second.clock.advance(Session::pollIntervalMs);
    // The clock is driven by hand but the network is real, so after the poll fires the version
    // request and the reload still need the event loop to run.
    ASSERT_TRUE(waitUntil([&] { return second.session.document().version() == v1; }));
    ASSERT_EQ(second.session.document().rooms().size(), 1u);
    EXPECT_EQ(second.session.document().rooms()[0].name, QStringLiteral("Зал 1"));
    // A member the client has no field for must survive the trip through the service and the
    // second device.
    EXPECT_EQ(second.session.document().list(RecordList::Rooms)[0][u"x_future"].toString(),
              QStringLiteral("kept"));

    // A save built on the old version meets a conflict: its change is merged into the
    // service's document and saved on its version, and nothing is lost or told.
    Device stale(base);
    stale.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return stale.session.hasDocument(); }));
    // This device really holds v1. Marking its copy as v0 makes the save stale without having to
    // race two devices against each other.
    AccountDocument outdated = stale.session.document().withVersion(v0).setMember(
        QStringLiteral("marks"), json::Value::object({{QStringLiteral("m"), json::Value(1)}}));
    bool staleDone = false;
    stale.session.update(outdated, [&] { staleDone = true; });
    ASSERT_TRUE(waitUntil([&] { return staleDone; }));
    EXPECT_TRUE(stale.dialogs.shown.isEmpty());
    // The merged document was saved as a further version on top of v1.
    EXPECT_GT(stale.session.document().version(), v1);
    EXPECT_EQ(stale.session.document().member(u"marks")[u"m"].toInt(), 1);
    // One room means that the merge neither dropped the first device's room nor added it twice.
    EXPECT_EQ(stale.session.document().rooms().size(), 1u);
    EXPECT_FALSE(stale.session.saving());
}

// Makes two updates without waiting in between. An update becomes the current document at once, so
// the second is built on a document that already has "a".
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

    // A fresh device reads what the service stored, whereas checking d would only show its own
    // copy.
    Device other(base);
    other.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return other.session.hasDocument(); }));
    EXPECT_EQ(other.session.document().member(u"a").toInt(), 1);
    EXPECT_EQ(other.session.document().member(u"b").toInt(), 2);
    EXPECT_EQ(other.session.document().version(), d.session.document().version());
}

// A refused load must leave the session without a document. As there is no success to wait for,
// the test sends a later request and uses its answer as the sign that the load is over.
TEST_F(EndToEnd, WrongTokenLoadsNothing)
{
    Device d(base);
    d.session.signIn(QStringLiteral("not-a-token"));
    // Requests are answered in order on one connection; once this one is back, so is
    // the load.
    bool answered = false;
    d.client.readVersion(QStringLiteral("not-a-token"), [&](VersionResult) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // An extra 200 ms of event loop for anything still on its way. The false result is expected
    // and ignored.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(d.session.hasDocument());
}

// A save that cannot reach the service must still finish: the callback runs, the change stays
// current, and no box is shown.
TEST_F(EndToEnd, SaveToAStoppedServiceKeepsTheChange)
{
    const QString token = registerAccount(QStringLiteral("vera"));
    ASSERT_FALSE(token.isEmpty());
    Device d(base);
    d.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return d.session.hasDocument(); }));
    const qint64 v = d.session.document().version();

    // Destroys the service while the device is signed in, so the next save finds nobody listening.
    service.reset();
    bool done = false;
    d.session.update(d.session.document().setMember(QStringLiteral("a"), 1), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(d.session.saving());
    EXPECT_EQ(d.session.document().member(u"a").toInt(), 1);
    // The version stays as it was, since a new one comes only from a service reply.
    EXPECT_EQ(d.session.document().version(), v);
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

// Once the service has announced that it reads differences, a change travels as a patch
// against the confirmed document and a poll that finds a newer version fetches only what
// changed; the second device ends with the very document the first one saved.
TEST_F(EndToEnd, ChangesTravelAsDifferencesBothWays)
{
    const QString token = registerAccount(QStringLiteral("dina"));
    ASSERT_FALSE(token.isEmpty());
    Device first(base), second(base);
    first.session.signIn(token);
    second.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return first.session.hasDocument() && second.session.hasDocument(); }));

    // Saves one document, waits for it and returns a copy of the last exchange, so that later
    // requests cannot alter it. The last entry is the POST because the poll clock stands still
    // during the save.
    const auto save = [&](const AccountDocument &next) {
        bool done = false;
        first.session.update(next, [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        const auto &last = first.transport.log.back();
        EXPECT_EQ(last.method, QByteArray("POST"));
        return last;
    };
    // Two ids are reserved at once. The first save carries the raised counter, so the second room
    // can use ids.first + 1 without allocating again.
    auto ids = first.session.document().allocateIds(2);
    AccountDocument next = ids.document.appendRecord(
        RecordList::Rooms, json::Value::object({{QStringLiteral("id"), json::Value(ids.first)},
                                                {QStringLiteral("name"), json::Value("Зал 1")}}));
    const auto firstSave = save(next);
    // Starts from the session's document, which by now has the version earned by the first save.
    next = first.session.document().appendRecord(
        RecordList::Rooms, json::Value::object({{QStringLiteral("id"), json::Value(ids.first + 1)},
                                                {QStringLiteral("name"), json::Value("Зал 2")}}));
    const auto secondSave = save(next);
    for (const auto &sent : {firstSave, secondSave}) {
        const auto body = json::parse(sent.sent);
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->contains(u"diff")) << sent.sent.toStdString();
        EXPECT_FALSE(body->contains(u"data"));
        // A small change has to stay small on the wire, whatever the size of the document.
        EXPECT_LT(sent.sent.size(), 400);
        EXPECT_TRUE(json::parse(sent.received)->contains(u"version")) << sent.received.toStdString();
    }
    EXPECT_TRUE(first.dialogs.shown.isEmpty());
    const qint64 v = first.session.document().version();

    second.clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return second.session.document().version() == v; }));
    // A poll that finds a newer version sends the version request first and the fetch after it, so
    // the last entry is the fetch.
    const auto &fetch = second.transport.log.back();
    // Two saves raised the version by one each, and the second device has seen neither. With v at
    // 7 it still holds 5 and asks for since=5.
    EXPECT_EQ(fetch.url.query(), QStringLiteral("since=%1").arg(v - 2));
    EXPECT_TRUE(json::parse(fetch.received)->contains(u"diff")) << fetch.received.toStdString();
    EXPECT_EQ(second.session.document().root(), first.session.document().root());

    // A whole load agrees with what the difference built.
    Device third(base);
    third.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return third.session.hasDocument(); }));
    EXPECT_EQ(third.session.document().root(), second.session.document().root());
}

// Through a service taken for a remote one: the change goes compressed, the service reads
// it, and another device gets it back (its replies compressed too, and inflated).
TEST_F(EndToEnd, ALargeChangeTravelsCompressed)
{
    const QString token = registerAccount(QStringLiteral("vera"));
    ASSERT_FALSE(token.isEmpty());
    Device d(base), other(base);
    // The test service is on loopback, so compression has to be switched on for it. Both devices
    // need it, one to send and the other to read.
    d.client.setCompressOnLoopback(true);
    other.client.setCompressOnLoopback(true);
    d.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return d.session.hasDocument(); }));
    // Checked after the load and before the save, as the save can go compressed only if the client
    // already knows that the service reads gzip.
    ASSERT_TRUE(d.client.features().gzip);

    QString note;
    // The same sentence 400 times with only the number changing, which is large enough to be worth
    // compressing and compresses well.
    for (int i = 0; i < 400; ++i)
        note += QStringLiteral("Занятие %1: повторить неправильные глаголы. ").arg(i);
    bool done = false;
    d.session.update(d.session.document().setMember(QStringLiteral("notes"), json::Value(note)), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(d.dialogs.shown.isEmpty()) << d.dialogs.shown.join(u';').toStdString();
    // The log begins with the load, so the first POST is searched for rather than taken by
    // position.
    const auto save = std::find_if(d.transport.log.begin(), d.transport.log.end(),
                                   [](const auto &e) { return e.method == "POST"; });
    ASSERT_NE(save, d.transport.log.end());
    EXPECT_TRUE(save->gzipped);
    // Measured in UTF-8 bytes, because Cyrillic letters take two bytes each there and counting
    // characters would set the bar too low.
    EXPECT_LT(save->sent.size(), note.toUtf8().size() / 4);

    other.session.signIn(token);
    ASSERT_TRUE(waitUntil([&] { return other.session.hasDocument(); }));
    EXPECT_EQ(other.session.document().member(u"notes").toString(), note);
    EXPECT_EQ(other.session.document().version(), d.session.document().version());
}

} // namespace
