// Two devices on one real service, in-process on 127.0.0.1, the second through a proxy
// that breaks things: every change either device makes ends on the service, or the user
// of the device whose change lost is told which record. Each scenario counts the changes
// made and the changes the service holds at the end.

#include "faultproxy.h"

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "records/schedule/schedule.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "service/session/pendingstore.h"
#include "service/session/session.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

using namespace service;
using Fault = FaultProxy::Fault;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 20'000) { return testwait::until(done, ms); }

json::Value object(json::Members m) { return json::Value::object(std::move(m)); }

// One program: its own transport, session, poll clock and data folder.
struct Device {
    Device(const QUrl &base, const QString &token, const QString &pendingPath)
        : client(&transport, base)
        , pending(pendingPath)
        , session(&client, &secrets, &dialogs, nullptr, clock.factory())
    {
        transport.setTimeoutMs(10'000);
        secrets.secret = token;
        session.setPendingStore(&pending);
        session.start();
    }

    bool loaded() { return waitUntil([&] { return session.hasDocument() && !session.saving(); }); }
    bool idle() { return waitUntil([&] { return !session.saving(); }); }
    // A change as a page makes it, waited for until its save attempt has ended.
    void change(const AccountDocument &next)
    {
        bool done = false;
        session.update(next, [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
    }
    // A new record with the next id; returns the id.
    qint64 add(RecordList list, json::Members fields)
    {
        const IdAllocation ids = session.document().allocateIds(1);
        fields.insert(fields.begin(), {QStringLiteral("id"), json::Value(ids.first)});
        change(ids.document.appendRecord(list, object(std::move(fields))));
        return ids.first;
    }
    void set(RecordList list, qint64 id, json::Members fields)
    {
        change(session.document().setRecordFields(list, id, fields));
    }
    // The next poll, answered.
    void poll(qint64 version)
    {
        clock.advance(Session::pollIntervalMs);
        EXPECT_TRUE(waitUntil([&] { return session.document().version() == version && !session.saving(); }));
    }

    NetworkTransport transport;
    ServiceClient client;
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeClock clock;
    PendingStore pending;
    Session session;
};

class SyncMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        startService();
        proxy = std::make_unique<FaultProxy>(service->port());
        token = registerAccount(QStringLiteral("tutor"));
        ASSERT_FALSE(token.isEmpty());
    }

    void startService(const QStringList &pragmas = {})
    {
        kavri::server::ServiceOptions options;
        kavri::server::DatabaseConfig db;
        db.path = dir.filePath(QStringLiteral("kavri.sqlite"));
        db.sqlitePragmas = pragmas;
        options.database = db;
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        service.reset();
        service = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(service) << error.toStdString();
        if (proxy)
            proxy->setServicePort(service->port());
    }

    QString registerAccount(const QString &login)
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        std::optional<AuthResult> got;
        c.registerAccount(login, login + QStringLiteral("@example.org"), QStringLiteral("password-123"),
                          [&](AuthResult r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        return got && got->ok ? got->reply[u"token"].toString() : QString();
    }

    // Device A talks to the service straight; device B through the proxy.
    std::unique_ptr<Device> deviceA(const QString &as = {})
    {
        auto d = std::make_unique<Device>(service->baseUrl(), as.isEmpty() ? token : as,
                                          dir.filePath(QStringLiteral("a/unsent.json")));
        EXPECT_TRUE(d->loaded());
        return d;
    }
    std::unique_ptr<Device> deviceB()
    {
        auto d = std::make_unique<Device>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(proxy->port())), token,
                                          dir.filePath(QStringLiteral("b/unsent.json")));
        EXPECT_TRUE(d->loaded());
        return d;
    }
    void offline(bool off)
    {
        if (off)
            proxy->rule = [](const QByteArray &, const QString &) { return Fault::Drop; };
        else
            proxy->rule = {};
    }

    AccountDocument stored(const QString &as = {})
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        std::optional<LoadResult> got;
        c.loadDocument(as.isEmpty() ? token : as, [&](LoadResult r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        EXPECT_TRUE(got && got->ok);
        return AccountDocument::fromServiceReply(got ? got->document : json::Value());
    }
    static QStringList names(const AccountDocument &doc)
    {
        QStringList out;
        for (const Student &s : doc.students())
            out << s.name;
        return out;
    }
    // Both ends agree, without what only the service writes.
    void expectSameAsService(Device &d)
    {
        ASSERT_TRUE(d.idle());
        const AccountDocument s = stored();
        const auto content = [](const AccountDocument &doc) {
            return json::stringify(doc.root().without(u"version").without(u"teachers").without(u"role"));
        };
        EXPECT_EQ(content(d.session.document()), content(s));
        EXPECT_EQ(d.session.document().version(), s.version());
        EXPECT_FALSE(d.session.hasUnsentChanges());
        EXPECT_FALSE(d.pending.exists());
    }

    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> service;
    std::unique_ptr<FaultProxy> proxy;
    QString token;
};

// B works offline (two students) while A adds one online; B comes back: all three.
TEST_F(SyncMerge, OfflineWorkOnOneDeviceAndOnlineWorkOnTheOtherAreBothKept)
{
    auto a = deviceA();
    auto b = deviceB();
    offline(true);
    b->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Борис")}});
    b->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Вера")}});
    EXPECT_TRUE(b->session.hasUnsentChanges());
    EXPECT_TRUE(b->pending.exists());
    a->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Анна")}});
    const int made = 3;

    offline(false);
    b->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !b->session.saving() && !b->session.hasUnsentChanges(); }));
    const AccountDocument s = stored();
    EXPECT_EQ(names(s), (QStringList{"Анна", "Борис", "Вера"}));
    EXPECT_EQ(int(s.students().size()), made);
    std::set<qint64> ids;
    for (const Student &st : s.students())
        ids.insert(st.id);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_GT(s.nextId(), s.highestRecordId());
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    expectSameAsService(*b);
    a->poll(s.version());
    EXPECT_EQ(names(a->session.document()), names(s));
}

// One student edited on both devices inside one poll interval: different fields keep
// both; the same field keeps the later device's value and tells its user.
TEST_F(SyncMerge, TheSameRecordEditedOnBothDevices)
{
    auto a = deviceA();
    const qint64 id = a->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Анна")},
                                                    {QStringLiteral("note"), json::Value("")}});
    auto b = deviceB();

    a->set(RecordList::Students, id, {{QStringLiteral("note"), json::Value("с понедельника")}});
    b->set(RecordList::Students, id, {{QStringLiteral("name"), json::Value("Анна Петрова")}});
    ASSERT_TRUE(b->idle());
    AccountDocument s = stored();
    EXPECT_EQ(s.students()[0].name, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(s.students()[0].note, QStringLiteral("с понедельника"));
    EXPECT_TRUE(b->dialogs.shown.isEmpty());

    // A has not polled: its rename meets B's.
    a->set(RecordList::Students, id, {{QStringLiteral("name"), json::Value("Анна Сергеевна")}});
    ASSERT_TRUE(a->idle());
    s = stored();
    EXPECT_EQ(s.students()[0].name, QStringLiteral("Анна Сергеевна"));
    EXPECT_EQ(s.students()[0].note, QStringLiteral("с понедельника"));
    EXPECT_EQ(a->dialogs.shown, QStringList{QStringLiteral("message: Ученик «Анна Сергеевна» изменён на обоих "
                                                           "устройствах — сохранены изменения этого устройства")});
    // Made: the student, the note, two renames; held: the student, the note and the
    // later rename, the earlier one overridden with the message.
    EXPECT_EQ(int(s.students().size()), 1);
    expectSameAsService(*a);
}

// Each device marks a different lesson of one student held: both are held and the
// package is two lessons smaller.
TEST_F(SyncMerge, TwoLessonsOfOneStudentHeldOnTwoDevicesDebitTwo)
{
    auto a = deviceA();
    const qint64 student = a->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Анна")},
                                                         {QStringLiteral("balance"), json::Value(5)}});
    qint64 lessons[2];
    for (qint64 &l : lessons)
        l = a->add(RecordList::Lessons, {{QStringLiteral("student_id"), json::Value(student)},
                                         {QStringLiteral("date"), json::Value("2026-12-15")},
                                         {QStringLiteral("time"), json::Value("10:00")},
                                         {QStringLiteral("status"), json::Value("scheduled")},
                                         {QStringLiteral("paid"), json::Value(false)}});
    auto b = deviceB();

    a->change(*schedule::setStatus(a->session.document(), lessons[0], u"done"));
    b->change(*schedule::setStatus(b->session.document(), lessons[1], u"done"));
    ASSERT_TRUE(b->idle());
    const AccountDocument s = stored();
    EXPECT_EQ(s.students()[0].balance, 3);
    for (const Lesson &l : s.lessons()) {
        EXPECT_EQ(l.status, QStringLiteral("done")) << l.id;
        EXPECT_TRUE(l.paid) << l.id;
    }
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    expectSameAsService(*b);
}

// Both devices add a student with a lesson, taking the same two ids (B offline at the
// time): both students are kept with distinct ids, and each lesson still belongs to its
// own student.
TEST_F(SyncMerge, NewStudentsWithTheSameIdOnTwoDevicesKeepTheirLessons)
{
    auto a = deviceA();
    auto b = deviceB();
    const auto addWithLesson = [](Device &d, const char *name) {
        const qint64 student = d.add(RecordList::Students, {{QStringLiteral("name"), json::Value(name)}});
        d.add(RecordList::Lessons, {{QStringLiteral("student_id"), json::Value(student)},
                                    {QStringLiteral("date"), json::Value("2026-12-15")},
                                    {QStringLiteral("homework"), json::Value(QStringLiteral("для %1").arg(name))}});
        return student;
    };
    offline(true);
    const qint64 hers = addWithLesson(*b, "Борис");
    offline(false);
    EXPECT_EQ(addWithLesson(*a, "Анна"), hers);
    const int made = 4;
    b->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !b->session.saving() && !b->session.hasUnsentChanges(); }));

    const AccountDocument s = stored();
    ASSERT_EQ(int(s.students().size() + s.lessons().size()), made);
    EXPECT_NE(s.students()[0].id, s.students()[1].id);
    for (const Lesson &l : s.lessons()) {
        const json::Value *owner = s.record(RecordList::Students, l.studentId);
        ASSERT_TRUE(owner) << l.id;
        EXPECT_EQ(l.homework, QStringLiteral("для %1").arg((*owner)[u"name"].toString()));
    }
    EXPECT_GT(s.nextId(), s.highestRecordId());
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    expectSameAsService(*b);
}

// The service stores B's save but the reply is cut; B renames the new student before
// the retry. The retry carries the same save id and is answered as applied: no conflict,
// no merge, nothing lost.
TEST_F(SyncMerge, ALostReplyIsNoConflictAndTheNextEditIsKept)
{
    auto b = deviceB();
    bool cut = true;
    proxy->rule = [&](const QByteArray &method, const QString &path) {
        if (method == "POST" && path == u"/api/v2/data" && std::exchange(cut, false))
            return Fault::CutReply;
        return Fault::None;
    };
    const qsizetype before = proxy->seen.size();
    const qint64 id = b->add(RecordList::Students, {{QStringLiteral("name"), json::Value("Вера")}});
    EXPECT_TRUE(b->session.hasUnsentChanges());
    b->set(RecordList::Students, id, {{QStringLiteral("name"), json::Value("Вера Ким")}});
    ASSERT_TRUE(b->idle());

    const AccountDocument s = stored();
    EXPECT_EQ(names(s), QStringList{"Вера Ким"});   // made 2: the student and the rename
    EXPECT_EQ(proxy->seen.mid(before), (QStringList{"POST /api/v2/data", "POST /api/v2/data", "POST /api/v2/data"}));
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    expectSameAsService(*b);
}

// The service's disk is full: the save is answered 503, the change stays on screen and
// on disk, and it reaches the service once the disk has room again.
TEST_F(SyncMerge, AFullDiskKeepsTheChangeAndItIsSentLater)
{
    qint64 pages = 0;
    {
        auto b = deviceB();
        b->change(b->session.document().setMember(QStringLiteral("x_before"), json::Value(1)));
        ASSERT_TRUE(b->idle());
    }
    service.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        db.setDatabaseName(dir.filePath(QStringLiteral("kavri.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
        pages = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    startService({QStringLiteral("max_page_count = %1").arg(pages)});

    auto b = deviceB();
    const QString note(200 * 1024, u'ж');
    b->change(b->session.document().setMember(QStringLiteral("x_note"), json::Value(note)));
    EXPECT_TRUE(b->session.hasUnsentChanges());
    EXPECT_TRUE(b->pending.exists());
    EXPECT_EQ(b->session.document().member(u"x_note").toString(), note);
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    EXPECT_FALSE(stored().root().contains(u"x_note"));

    startService();
    b->clock.advance(Session::pollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !b->session.saving() && !b->session.hasUnsentChanges(); }));
    EXPECT_EQ(stored().member(u"x_note").toString(), note);   // made 1, stored 1
    EXPECT_TRUE(b->dialogs.shown.isEmpty());
    expectSameAsService(*b);
}

// A teacher's change to the finance is refused with the service's reason; the program
// shows it and does not keep the change as if saved.
TEST_F(SyncMerge, ATeachersFinanceChangeIsRefusedWithAMessage)
{
    std::optional<JsonReply> invited;
    {
        NetworkTransport t;
        ServiceClient c(&t, service->baseUrl());
        c.addTeacher(token, QStringLiteral("Ольга"), QStringLiteral("olga"), QStringLiteral("password-456"),
                     [&](JsonReply r) { invited = r; });
        ASSERT_TRUE(waitUntil([&] { return invited.has_value(); }));
        ASSERT_EQ(invited->status, 200) << json::stringify(invited->body).toStdString();
    }
    std::optional<AuthResult> login;
    NetworkTransport t;
    ServiceClient c(&t, service->baseUrl());
    c.login(QStringLiteral("olga"), QStringLiteral("password-456"), [&](AuthResult r) { login = r; });
    ASSERT_TRUE(waitUntil([&] { return login.has_value(); }));
    ASSERT_TRUE(login->ok) << login->error.toStdString();
    const QString teacherToken = login->reply[u"token"].toString();

    auto teacher = deviceA(teacherToken);
    ASSERT_TRUE(teacher->session.document().isTeacher());
    const qint64 before = stored().version();
    teacher->session.update(teacher->session.document().appendRecord(
        RecordList::Transactions,
        object({{QStringLiteral("id"), json::Value(teacher->session.document().nextId())},
                {QStringLiteral("type"), json::Value("income")},
                {QStringLiteral("amount"), json::Value(1500)},
                {QStringLiteral("category"), json::Value("Уроки")}})));
    ASSERT_TRUE(waitUntil([&] { return teacher->dialogs.pending(); }));
    ASSERT_EQ(teacher->dialogs.shown.size(), 1);
    EXPECT_TRUE(teacher->dialogs.shown[0].contains(QStringLiteral("transactions"))) << teacher->dialogs.shown[0].toStdString();
    teacher->dialogs.closeNext();
    ASSERT_TRUE(teacher->idle());
    // Made 1, stored 0, and the program says so rather than showing it saved.
    EXPECT_TRUE(teacher->session.document().transactions().empty());
    EXPECT_FALSE(teacher->session.hasUnsentChanges());
    EXPECT_TRUE(stored().transactions().empty());
    EXPECT_EQ(stored().version(), before);
}

} // namespace
