// The Schedule add against the real account service in-process: the service's room
// check is asked with the form and a conflict it reports stops the add; a failed check
// does not.

#include "records/schedule/lessonadder.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace schedule;

namespace {

// The tests run addLessons against an AccountService started in the test process, over a real
// network transport and a temporary database. Client calls answer through callbacks, so each
// helper fills an optional from its callback and blocks in this wait, 15 seconds at most by
// default, until it holds a value. SetUp registers an account and keeps its token, which later
// calls need; storeStudio then puts a booked lesson on the service. Because add takes the document
// from the test, the page's copy can differ from the stored one, which is how the tests separate
// the local room check from the service's.
bool waitUntil(const std::function<bool()> &done, int ms = 15'000) { return testwait::until(done, ms); }

class AddAgainstService : public ::testing::Test {
protected:
    // The order matters: the client needs the base URL of a running server, and the token exists
    // only after a successful registration. ASSERT ends SetUp at the first failure, so the later
    // steps never use a null server or an empty reply.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kavri::server::ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        server = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(server) << error.toStdString();
        client = std::make_unique<service::ServiceClient>(&transport, server->baseUrl());

        std::optional<service::AuthResult> reg;
        // The callback writes to a local by reference, so the wait below has to finish before that
        // local goes out of scope.
        client->registerAccount(QStringLiteral("olga"), QStringLiteral("olga@example.org"),
                                QStringLiteral("password-123"), [&](service::AuthResult r) { reg = r; });
        ASSERT_TRUE(waitUntil([&] { return reg.has_value(); }));
        ASSERT_TRUE(reg->ok) << reg->error.toStdString();
        token = reg->reply[u"token"].toString();
    }

    // Stores a document with a lesson in room 7 on 2024-05-06 at 10:00 for 60 minutes.
    AccountDocument storeStudio()
    {
        std::optional<service::LoadResult> loaded;
        client->loadDocument(token, [&](service::LoadResult r) { loaded = r; });
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
        // function returns a document.
        EXPECT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        const AccountDocument fresh = AccountDocument::fromServiceReply(loaded->document);
        // Building on the loaded document keeps whatever else the service's reply held. The ids
        // used are 1, 2 and 7, so next_id is 8.
        const AccountDocument doc = fresh
            .setList(RecordList::Students, {json::Value(json::Members{{"id", json::Value(1)}, {"name", json::Value("Анна")}})})
            .setList(RecordList::Rooms, {json::Value(json::Members{{"id", json::Value(7)}, {"name", json::Value("Зал")}})})
            .setList(RecordList::Lessons, {json::Value(json::Members{
                {"id", json::Value(2)}, {"student_id", json::Value(1)}, {"date", json::Value("2024-05-06")},
                {"time", json::Value("10:00")}, {"duration", json::Value(60)},
                {"status", json::Value("scheduled")}, {"room_id", json::Value(7)}})})
            .setMember(QStringLiteral("next_id"), json::Value(8));
        std::optional<service::SaveResult> saved;
        client->saveDocument(token, doc.root(), [&](service::SaveResult r) { saved = r; });
        EXPECT_TRUE(waitUntil([&] { return saved.has_value(); }));
        EXPECT_EQ(saved->kind, service::SaveResult::Kind::Accepted) << saved->error.toStdString();
        // The caller gets the document under the version the save was accepted with, not the one
        // it was loaded with.
        return doc.withVersion(saved->version);
    }

    // Runs one add to its end. If no answer comes in time, the expectation fails and a default
    // outcome is returned, so an empty optional is never read.
    AddOutcome add(const AccountDocument &doc, const Form &form)
    {
        std::optional<AddOutcome> out;
        addLessons(client.get(), token, doc, form, [&](AddOutcome o) { out = std::move(o); });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(AddOutcome{});
    }

    // Members are destroyed in reverse order: the client goes before the transport it points to,
    // and the server goes before the directory holding its database.
    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> server;
    service::NetworkTransport transport;
    std::unique_ptr<service::ServiceClient> client;
    QString token;
};

TEST_F(AddAgainstService, ConflictReportedByTheServiceStopsTheAdd)
{
    storeStudio();
    Form form;
    form.who = 1;
    form.room = 7;
    form.date = QStringLiteral("2024-05-06");
    // The form's default length is 60 minutes, so this asks for 10:30 to 11:30 and overlaps the
    // stored 10:00 to 11:00.
    form.time = QStringLiteral("10:30");
    // The page's own copy knows nothing of the lesson: only the service can tell.
    const AccountDocument blind = AccountDocument().setList(
        RecordList::Students, {json::Value(json::Members{{"id", json::Value(1)}})});
    const AddOutcome taken = add(blind, form);
    EXPECT_EQ(taken.kind, AddOutcome::Kind::RoomTaken);
    EXPECT_EQ(taken.message, "⛔ Кабинет занят в 10:00 — выберите другое время или кабинет");

    // Starting at the minute the stored lesson ends is no overlap.
    form.time = QStringLiteral("11:00");
    const AddOutcome free = add(blind, form);
    ASSERT_EQ(free.kind, AddOutcome::Kind::Built);
    EXPECT_EQ(free.count, 1);
}

TEST_F(AddAgainstService, LocalCheckComesFirstAndAFailedCheckIsIgnored)
{
    const AccountDocument doc = storeStudio();
    Form form;
    form.who = 1;
    form.room = 7;
    form.date = QStringLiteral("2024-05-06");
    // 09:30 to 10:30 runs into the lesson at 10:00, which this time is also in the document passed
    // in.
    form.time = QStringLiteral("09:30");
    const AddOutcome local = add(doc, form);
    EXPECT_EQ(local.kind, AddOutcome::Kind::RoomTaken);
    EXPECT_EQ(local.message, "⛔ Кабинет занят в 10:00 — выберите другое время или кабинет");

    // Without a who the service is still asked, then nothing happens.
    form.time = QStringLiteral("12:00");
    form.who = 0;
    EXPECT_EQ(add(doc, form).kind, AddOutcome::Kind::Invalid);

    // The service gone: the add goes on.
    server.reset();
    // 12:00 is free in the local document too, so only the unanswered service check could stop
    // this add.
    form.who = 1;
    form.repeat = 3;
    const AddOutcome offline = add(doc, form);
    ASSERT_EQ(offline.kind, AddOutcome::Kind::Built);
    EXPECT_EQ(offline.count, 3);
    // The three weekly lessons take ids 8, 9 and 10.
    EXPECT_EQ(offline.document.nextId(), 11);
}

} // namespace
