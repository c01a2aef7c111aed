// The real Session against the real service, through a proxy that breaks things: what
// the user changed never vanishes without the conflict or refusal message, once the
// fault clears the document on screen is the one the service stored, and nothing leaves
// after sign-out.

#include "faultproxy.h"

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "service/session/pendingstore.h"
#include "service/session/session.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace service;
using Fault = FaultProxy::Fault;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 20'000) { return testwait::until(done, ms); }

// What both ends hold, without the members only the service writes.
QByteArray content(const json::Value &doc)
{
    return json::stringify(doc.without(u"version").without(u"teachers").without(u"role").without(
        u"student_names"));
}

// One run of the program: its own transport, session and poll clock, on a data folder
// (the secret store and the unsent changes) that outlives it.
struct Device {
    Device(const QUrl &base, FakeSecretStore *secrets, PendingStore *pending)
        : client(&transport, base)
        , session(&client, secrets, &dialogs, nullptr, clock.factory())
    {
        transport.setTimeoutMs(10'000);
        session.setPendingStore(pending);
        session.setRevokeAtSignOut(true);
    }
    ~Device() { session.keepUnsent(); }

    bool idle() { return waitUntil([&] { return !session.saving(); }); }
    // A page's change: a room added.
    void addRoom(const QString &name, Session::Done done = {})
    {
        const auto ids = session.document().allocateIds(1);
        session.update(ids.document.appendRecord(
                           RecordList::Rooms, json::Value::object({{QStringLiteral("id"), json::Value(ids.first)},
                                                                    {QStringLiteral("name"), json::Value(name)}})),
                       std::move(done));
    }
    bool hasRoom(const QString &name) const { return roomIn(session.document().root(), name); }
    static bool roomIn(const json::Value &doc, const QString &name)
    {
        for (const json::Value &r : doc[u"rooms"].toArray())
            if (r[u"name"].toString() == name)
                return true;
        return false;
    }

    NetworkTransport transport;
    ServiceClient client;
    FakeDialogs dialogs;
    FakeClock clock;
    Session session;
};

class SyncFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        startService();
        proxy = std::make_unique<FaultProxy>(service->port());
        token = registerAccount();
        ASSERT_FALSE(token.isEmpty());
        secrets.secret = token;
    }

    void startService()
    {
        kavri::server::ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        service = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(service) << error.toStdString();
        if (proxy)
            proxy->setServicePort(service->port());
    }

    QUrl viaProxy() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(proxy->port())); }

    QString registerAccount()
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        std::optional<AuthResult> got;
        c.registerAccount(QStringLiteral("tutor"), QStringLiteral("tutor@example.org"),
                          QStringLiteral("password-123"), [&](AuthResult r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        return got && got->ok ? got->reply[u"token"].toString() : QString();
    }

    // A new token for the same account (sign-out revokes the old one).
    QString signInAgain()
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        std::optional<AuthResult> got;
        c.login(QStringLiteral("tutor"), QStringLiteral("password-123"), [&](AuthResult r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        return got && got->ok ? got->reply[u"token"].toString() : QString();
    }

    // The document as the service holds it, asked directly.
    json::Value stored()
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        std::optional<LoadResult> got;
        c.loadDocument(token, [&](LoadResult r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        EXPECT_TRUE(got && got->ok);
        return got ? got->document : json::Value();
    }

    std::unique_ptr<Device> device()
    {
        auto d = std::make_unique<Device>(viaProxy(), &secrets, &pending);
        d->session.start();
        EXPECT_TRUE(waitUntil([&] { return d->session.hasDocument(); }));
        return d;
    }

    // Once the faults clear: the screen shows what the service stored.
    void expectSameAsService(Device &d)
    {
        ASSERT_TRUE(d.idle());
        const json::Value s = stored();
        EXPECT_EQ(content(d.session.document().root()), content(s));
        EXPECT_EQ(d.session.document().version(), s[u"version"].toInt());
    }

    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> service;
    std::unique_ptr<FaultProxy> proxy;
    QString token;
    FakeSecretStore secrets;
    PendingStore pending{dir.filePath(QStringLiteral("unsent.json"))};
};

const QString kConflict = QStringLiteral("message: Данные обновились с другого устройства");

struct SaveFault {
    const char *name;
    Fault fault;
};

class SaveFaults : public SyncFaults, public ::testing::WithParamInterface<SaveFault> {};

// The save meets the fault; the change stays on screen and on disk; when the fault
// clears the next tick sends it again. A reply cut after the service stored the change
// is no conflict either: the retry is answered as the save it repeats, or merged into
// the document that already holds it, and nobody is told anything.
TEST_P(SaveFaults, ChangeSurvivesAndReachesTheServiceOnceTheFaultClears)
{
    auto d = device();
    bool faulty = true;
    proxy->rule = [&](const QByteArray &method, const QString &path) {
        return faulty && method == "POST" && path == u"/api/v2/data" ? GetParam().fault : Fault::None;
    };
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(d->idle());
    EXPECT_TRUE(d->hasRoom(QStringLiteral("Зал 1")));
    EXPECT_TRUE(d->dialogs.shown.isEmpty());
    EXPECT_TRUE(d->session.hasUnsentChanges());
    EXPECT_TRUE(pending.exists());

    faulty = false;
    d->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !d->session.saving() && !d->session.hasUnsentChanges(); }));
    EXPECT_TRUE(Device::roomIn(stored(), QStringLiteral("Зал 1")));
    EXPECT_EQ(stored()[u"rooms"].size(), 1u);
    EXPECT_TRUE(d->dialogs.shown.isEmpty());
    expectSameAsService(*d);
    EXPECT_FALSE(pending.exists());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveFaults,
                         ::testing::Values(SaveFault{"drop", Fault::Drop}, SaveFault{"cut_reply", Fault::CutReply},
                                           SaveFault{"not_json", Fault::NotJson},
                                           SaveFault{"unavailable_503", Fault::Unavailable},
                                           SaveFault{"reply_of_50_mb", Fault::Huge}),
                         [](const auto &info) { return std::string(info.param.name); });

// 413 from a front server, or the service's own 500 with its `error`: a refusal, with
// its message, then the reload.
class RefusalFaults : public SyncFaults, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(RefusalFaults, AreRefusalsWithTheirMessageThenTheReload)
{
    auto d = device();
    proxy->rule = [](const QByteArray &method, const QString &) {
        return method == "POST" ? GetParam().fault : Fault::None;
    };
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(waitUntil([&] { return d->dialogs.pending(); }));
    ASSERT_EQ(d->dialogs.shown.size(), 1);
    EXPECT_TRUE(d->dialogs.shown.first().startsWith(QStringLiteral("message: ")));
    d->dialogs.closeNext();
    expectSameAsService(*d);
    EXPECT_FALSE(d->hasRoom(QStringLiteral("Зал 1")));
    EXPECT_FALSE(d->session.hasUnsentChanges());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusalFaults,
                         ::testing::Values(SaveFault{"too_large", Fault::TooLarge},
                                           SaveFault{"error_500", Fault::Error500}),
                         [](const auto &info) { return std::string(info.param.name); });

// The service stops during a save, the program is closed, and starts again once the
// service is back: the change is sent from disk.
TEST_F(SyncFaults, ServiceDownThenProgramRestartedWithTheServiceBack)
{
    {
        auto d = device();
        service.reset();
        d->addRoom(QStringLiteral("Зал 1"));
        ASSERT_TRUE(d->idle());
        EXPECT_TRUE(d->hasRoom(QStringLiteral("Зал 1")));
        EXPECT_TRUE(d->dialogs.shown.isEmpty());
        d->addRoom(QStringLiteral("Зал 2"));   // closed while this one is on its way
    }
    ASSERT_TRUE(pending.exists());
    startService();

    auto d = device();
    ASSERT_TRUE(waitUntil([&] { return !d->session.saving() && !d->session.hasUnsentChanges(); }));
    const json::Value s = stored();
    EXPECT_TRUE(Device::roomIn(s, QStringLiteral("Зал 1")));
    EXPECT_TRUE(Device::roomIn(s, QStringLiteral("Зал 2")));
    expectSameAsService(*d);
    EXPECT_FALSE(pending.exists());
}

// The service stops while the program runs and comes back: the next tick sends the
// change, and nobody was told anything.
TEST_F(SyncFaults, ServiceDownDuringASaveThenBack)
{
    auto d = device();
    service.reset();
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(d->idle());
    EXPECT_TRUE(d->hasRoom(QStringLiteral("Зал 1")));
    EXPECT_TRUE(d->session.hasUnsentChanges());
    startService();
    d->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !d->session.saving() && !d->session.hasUnsentChanges(); }));
    EXPECT_TRUE(Device::roomIn(stored(), QStringLiteral("Зал 1")));
    EXPECT_TRUE(d->dialogs.shown.isEmpty());
    expectSameAsService(*d);
    EXPECT_FALSE(pending.exists());
}

// A difference the service cannot apply (its base is not what the service holds) is
// sent again whole, and that answer counts: the change is stored, nobody is told.
TEST_F(SyncFaults, RefusedDifferenceFallsBackToTheWholeDocument)
{
    auto d = device();
    proxy->rule = [](const QByteArray &method, const QString &path) {
        return method == "POST" && path == u"/api/v2/data" ? Fault::Misfit : Fault::None;
    };
    const qsizetype before = proxy->seen.size();
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(d->idle());
    EXPECT_EQ(proxy->seen.mid(before).count(QStringLiteral("POST /api/v2/data")), 2) << "the difference, then the whole";
    EXPECT_TRUE(Device::roomIn(stored(), QStringLiteral("Зал 1")));
    EXPECT_TRUE(d->dialogs.shown.isEmpty());
    EXPECT_FALSE(d->session.hasUnsentChanges());
    expectSameAsService(*d);
}

TEST_F(SyncFaults, SlowReplyWhileThreeMoreChangesAreMade)
{
    auto d = device();
    bool hold = true;
    proxy->rule = [&](const QByteArray &method, const QString &) {
        return hold && method == "POST" ? Fault::Hold : Fault::None;
    };
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(waitUntil([&] { return proxy->held() == 1; }));
    for (const char *name : {"Зал 2", "Зал 3", "Зал 4"})
        d->addRoom(QString::fromUtf8(name));
    hold = false;
    proxy->release();
    ASSERT_TRUE(d->idle());
    const json::Value s = stored();
    for (const char *name : {"Зал 1", "Зал 2", "Зал 3", "Зал 4"})
        EXPECT_TRUE(Device::roomIn(s, QString::fromUtf8(name))) << name;
    EXPECT_TRUE(d->dialogs.shown.isEmpty());
    expectSameAsService(*d);
}

// A second device saves every 100 ms; each change of the first either reaches the
// service or is answered by the conflict message.
TEST_F(SyncFaults, ConflictStormFromASecondDevice)
{
    auto a = device();
    Device b(service->baseUrl(), &secrets, nullptr);
    b.session.start();
    ASSERT_TRUE(waitUntil([&] { return b.session.hasDocument(); }));
    int bSaves = 0;
    QTimer storm;
    QObject::connect(&storm, &QTimer::timeout, [&] {
        if (!b.session.saving())
            b.session.update(b.session.document().setMember(QStringLiteral("x_b"), json::Value(++bSaves)));
        // B's own conflicts are not what is looked at here.
        while (b.dialogs.pending())
            b.dialogs.closeNext();
    });
    storm.start(100);

    QStringList told;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("Зал %1").arg(i);
        const qsizetype before = a->dialogs.shown.size();
        bool done = false;
        a->addRoom(name, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        if (a->dialogs.shown.size() > before)
            told << name;
        while (a->dialogs.pending())
            a->dialogs.closeNext();
        // The next change comes after another save of the second device.
        const int mark = bSaves;
        ASSERT_TRUE(waitUntil([&] { return bSaves > mark; }));
    }
    storm.stop();
    ASSERT_TRUE(b.idle());
    EXPECT_GT(bSaves, 3);
    // A's last word: a poll after the storm.
    a->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return a->session.document().version() == stored()[u"version"].toInt(); }));
    const json::Value s = stored();
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("Зал %1").arg(i);
        EXPECT_TRUE(Device::roomIn(s, name) || told.contains(name)) << name.toStdString();
    }
    expectSameAsService(*a);
}

TEST_F(SyncFaults, NothingLeavesAfterSignOutWithASaveAReloadAndAPollInFlight)
{
    auto d = device();
    proxy->rule = [](const QByteArray &, const QString &path) {
        return path == u"/api/logout" ? Fault::None : Fault::Hold;
    };
    // A save in flight.
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(waitUntil([&] { return proxy->held() == 1; }));
    d->session.signOut();
    const qsizetype atSignOut = proxy->seen.size();
    proxy->release();
    d->clock.advance(3 * Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return proxy->seen.size() > atSignOut; }));   // the logout
    EXPECT_EQ(proxy->seen.mid(atSignOut), QStringList{"POST /api/logout"});
    EXPECT_FALSE(d->session.hasDocument());

    // A poll, then the reload after a conflict, each in flight at sign-out.
    token = signInAgain();
    secrets.secret = token;
    for (const bool poll : {true, false}) {
        proxy->rule = {};
        auto e = device();
        proxy->rule = [](const QByteArray &, const QString &path) {
            return path == u"/api/logout" ? Fault::None : Fault::Hold;
        };
        if (poll) {
            e->clock.advance(Session::pollIntervalMs);
        } else {
            proxy->rule = [](const QByteArray &method, const QString &path) {
                return method == "GET" && path == u"/api/v2/data" ? Fault::Hold : Fault::None;
            };
            e->session.update(e->session.document().withVersion(e->session.document().version() - 1));
        }
        ASSERT_TRUE(waitUntil([&] { return proxy->held() == 1; }));
        e->session.signOut();
        const qsizetype mark = proxy->seen.size();
        proxy->release();
        e->clock.advance(3 * Session::pollIntervalMs);
        ASSERT_TRUE(waitUntil([&] { return proxy->seen.size() > mark; }));
        EXPECT_EQ(proxy->seen.mid(mark), QStringList{"POST /api/logout"});
        EXPECT_FALSE(e->session.hasDocument());
        EXPECT_TRUE(e->dialogs.shown.isEmpty());
        token = signInAgain();
        secrets.secret = token;
    }
}

// A change made while the reload after a refusal is on its way is replaced by that
// reload: the user is told.
TEST_F(SyncFaults, ChangeDuringTheReloadAfterARefusalIsTold)
{
    auto d = device();
    proxy->rule = [](const QByteArray &method, const QString &path) {
        if (method == "POST")
            return Fault::TooLarge;
        return path == u"/api/v2/data" ? Fault::Hold : Fault::None;
    };
    d->addRoom(QStringLiteral("Зал 1"));
    ASSERT_TRUE(waitUntil([&] { return d->dialogs.pending(); }));
    d->dialogs.closeNext();
    ASSERT_TRUE(waitUntil([&] { return proxy->held() == 1; }));
    d->addRoom(QStringLiteral("Зал 2"));
    proxy->rule = {};
    proxy->release();
    ASSERT_TRUE(d->idle());
    ASSERT_EQ(d->dialogs.shown.size(), 2);
    EXPECT_EQ(d->dialogs.shown.last(), kConflict);
    expectSameAsService(*d);
}

} // namespace
