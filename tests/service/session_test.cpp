// Session against the scripted transport: every reply kind of a save, the reloads, the
// version poll on a hand-driven clock, overlapping updates and sign-out.

#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/secretstore.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/pendingstore.h"
#include "service/session/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace service;

namespace {

// captureLog is a plain function with no object to write to, so the lines go to a list outside the
// fixture. It outlives a single test, which is why SetUp clears it.
QStringList g_log;
void captureLog(const QString &line) { g_log << line; }

// Parses a literal or a sent body. Bad JSON fails the test and yields a null value, so the
// caller's next lookup does not read an empty optional.
json::Value J(const char *text)
{
    auto v = json::parse(std::string_view(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(json::Value());
}

// Written as FakeDialogs records it: the kind of box, a colon, then the text.
const QString kConflict = QStringLiteral("message: Данные обновились с другого устройства");

// Holds one session between fakes that the test drives by hand. Requests wait in net until
// answer() is called, time moves only through clock.advance(), and boxes stay open until they are
// closed or answered.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        diaglog::setSink(&captureLog);
        // Built here and held by pointer, so that a test can replace it with a new session over
        // the same secrets, dialogs and clock.
        session = std::make_unique<Session>(&client, &secrets, &dialogs, nullptr,
                                            clock.factory());
    }
    // The sink is global, so it is taken off again before the next test or fixture runs.
    void TearDown() override { diaglog::setSink(nullptr); }

    // Starts with a stored token and answers the load with `doc`.
    void signedIn(const char *doc = R"({"students":[],"version":5,"next_id":3})")
    {
        // The token is put straight into the store, so this goes through start() as a program
        // launch does and not through signIn(). Exactly one request must be pending afterwards,
        // which means that a test calling this again has to answer its earlier requests first.
        secrets.secret = token;
        session->start();
        ASSERT_EQ(net.pendingCount(), 1);
        ASSERT_EQ(net.pending().path(), QStringLiteral("/api/v2/data"));
        net.answer(FakeTransport::json(doc));
        ASSERT_TRUE(session->hasDocument());
        // Forgets the load, so that indexes into sent and the lists from requests() begin with
        // what the test itself causes.
        net.sent.clear();
    }

    // A page's change: a copy of the current document with one member replaced.
    AccountDocument changed(const char *key, json::Value v) const
    {
        // setMember returns a changed copy. The session's own document stays as it is until the
        // copy is passed to update().
        return session->document().setMember(QString::fromLatin1(key), std::move(v));
    }
    const json::Value &doc() const { return session->document().root(); }

    // Gives "METHOD /path" for each request since sent was last cleared, answered or not. The
    // query is left out, so a check of since= has to look at the url.
    QStringList requests() const
    {
        QStringList out;
        for (const auto &r : net.sent)
            out << QString::fromLatin1(r.method) + u' ' + r.path();
        return out;
    }
    int versionRequests() const { return int(requests().count(QStringLiteral("GET /api/v2/version"))); }
    json::Value sentBody(int i) const { return J(net.sent.at(i).body.constData()); }
    // Falls back to -1, so a missing version cannot be taken for version 0.
    qint64 version() const { return doc()[u"version"].toInt(-1); }
    // Looks for a piece of text in the lines captured since SetUp. It tells nothing about how
    // often or in what order they came.
    bool logged(const char *what) const
    {
        for (const QString &l : g_log)
            if (l.contains(QLatin1String(what)))
                return true;
        return false;
    }

    // A member rather than a constant, so a test can choose another token before signing in.
    QString token = QStringLiteral("tok-A");
    FakeTransport net;
    ServiceClient client{&net, QUrl(QStringLiteral("https://s.example"))};
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeClock clock;
    // Declared after the fakes it points to, so it is destroyed before them.
    std::unique_ptr<Session> session;
};

// --- start-up, sign-in, load ---------------------------------------------------------

TEST_F(SessionTest, StoredTokenLoadsTheDocumentWithDefaultsMerged)
{
    secrets.secret = token;
    session->start();
    EXPECT_TRUE(session->initialised());
    EXPECT_TRUE(session->hasToken());
    EXPECT_FALSE(session->hasDocument());
    ASSERT_EQ(requests(), QStringList{QStringLiteral("GET /api/v2/data")});
    EXPECT_EQ(net.pending().header("Authorization").value_or(""), "Bearer tok-A");
    // Without a document there is no version to compare, so the poll starts only after the load.
    EXPECT_FALSE(session->pollActive());

    net.answer(FakeTransport::json(R"({"students":[{"id":1,"name":"Аня"}],"next_id":57,)"
                                   R"("version":4,"x_other":{"a":1}})"));
    ASSERT_TRUE(session->hasDocument());
    const json::Value &d = doc();
    EXPECT_EQ(d[u"next_id"].toInt(), 57);
    EXPECT_EQ(d[u"students"].size(), 1u);
    // The reply has neither "leads" nor "marks". The session fills them in with an empty list and
    // an empty object, while "next_id" and the unknown "x_other" keep the values from the service.
    EXPECT_TRUE(d[u"leads"].isArray());
    EXPECT_TRUE(d[u"marks"].isObject());
    EXPECT_EQ(d[u"x_other"][u"a"].toInt(), 1);
    EXPECT_TRUE(session->pollActive());
}

// With no token the session still counts as initialised, but it sends nothing and does not poll.
TEST_F(SessionTest, NoStoredTokenLoadsNothing)
{
    session->start();
    EXPECT_TRUE(session->initialised());
    EXPECT_FALSE(session->hasToken());
    EXPECT_TRUE(net.sent.isEmpty());
    EXPECT_FALSE(session->pollActive());
}

// Tries no connection, a 401 and a reply that is not JSON, one after another on the same session.
// A failed load keeps the token, so it is not a sign-out, and it shows no box.
TEST_F(SessionTest, FailedLoadLeavesNoDocument)
{
    for (const Reply &r : {FakeTransport::failure("Connection refused"),
                           FakeTransport::json(R"({"error":"unauthorized"})", 401),
                           FakeTransport::json("<html>")}) {
        session->signIn(token);
        ASSERT_EQ(net.pendingCount(), 1);
        net.answer(r);
        EXPECT_TRUE(session->hasToken());
        EXPECT_FALSE(session->hasDocument());
        EXPECT_FALSE(session->pollActive());
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The new token must reach the secret store and the Authorization header of the load that follows.
// A reply with only a version is enough to make a document.
TEST_F(SessionTest, SignInStoresTheTokenAndLoads)
{
    session->start();
    session->signIn(QStringLiteral("tok-new"));
    EXPECT_EQ(secrets.secret.value_or(""), QStringLiteral("tok-new"));
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().header("Authorization").value_or(""), "Bearer tok-new");
    net.answer(FakeTransport::json(R"({"version":1})"));
    EXPECT_TRUE(session->hasDocument());
}

// --- one update, every kind of reply -------------------------------------------------

TEST_F(SessionTest, AcceptedSaveTakesTheNewVersion)
{
    signedIn();
    int docChanges = 0;
    // Counts the signal so the test can tell the change itself, which emits it once, from the
    // version reply, which must not emit it again.
    QObject::connect(session.get(), &Session::documentChanged, [&] { ++docChanges; });
    int done = 0;
    session->update(changed("next_id", 4), [&] { ++done; });

    EXPECT_EQ(doc()[u"next_id"].toInt(), 4);   // current at once
    EXPECT_EQ(docChanges, 1);
    EXPECT_TRUE(session->saving());
    EXPECT_EQ(session->syncState(), Session::SyncState::Saving);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(requests(), QStringList{QStringLiteral("POST /api/v2/data")});
    // No reply here has announced that differences are read, so the whole document goes under
    // "data", beside the version it was built on.
    EXPECT_EQ(sentBody(0)[u"version"].toInt(), 5);
    EXPECT_EQ(sentBody(0)[u"data"][u"next_id"].toInt(), 4);

    // The reply skips from 5 to 8, which shows that the session takes the service's number rather
    // than adding one to its own.
    net.answer(FakeTransport::json(R"({"version":8})"));
    EXPECT_EQ(version(), 8);
    EXPECT_EQ(doc()[u"next_id"].toInt(), 4);
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(docChanges, 1);   // the new version alone changes nothing a page shows
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SessionTest, DocumentWithoutVersionIsSavedWithZero)
{
    signedIn(R"({"students":[]})");
    // The session gives a loaded document its defaults, so the version is removed explicitly to
    // reach this case.
    session->update(session->document().removeMember(u"version"));
    ASSERT_EQ(net.sent.size(), 1);
    // With -1 as the fallback, an absent version in the body would fail here, while a written 0
    // passes.
    EXPECT_EQ(sentBody(0)[u"version"].toInt(-1), 0);
}

// A conflict fetches the service's document and merges the change into it: the merged
// document is saved as a new save on the service's version, and nobody is told anything.
TEST_F(SessionTest, ConflictMergesTheChangeIntoTheServicesDocument)
{
    signedIn();
    int done = 0;
    // The document's next_id is 3, so the new student gets id 3 and the counter becomes 4. The
    // reply below makes that id collide.
    const auto ids = session->document().allocateIds(1);
    session->update(ids.document.appendRecord(RecordList::Students, J(R"({"id":3,"name":"Вера"})")), [&] { ++done; });
    // Read before answering, because pending() moves on to the next request afterwards.
    const QByteArray firstId = net.pending().header("X-Kavri-Save-Id").value_or("");
    net.answer(FakeTransport::json(R"({"version":9})", 409));

    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().path(), QStringLiteral("/api/v2/data"));
    EXPECT_EQ(net.pending().method, "GET");
    EXPECT_TRUE(session->saving());
    EXPECT_EQ(done, 0);

    // Id 3 went to another device's student meanwhile: this one takes the next free id.
    net.answer(FakeTransport::json(R"({"version":9,"next_id":30,"students":[{"id":3,"name":"Глеб"}]})"));
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().method, "POST");
    const json::Value body = J(net.pending().body.constData());
    EXPECT_EQ(body[u"version"].toInt(), 9);
    // Both devices had used id 3. The service's student keeps it, and the local one moves to 30,
    // the service's next_id, which in turn becomes 31.
    EXPECT_EQ(json::stringify(body[u"data"][u"students"]), R"([{"id":3,"name":"Глеб"},{"id":30,"name":"Вера"}])");
    EXPECT_EQ(body[u"data"][u"next_id"].toInt(), 31);
    const QByteArray mergedId = net.pending().header("X-Kavri-Save-Id").value_or("");
    EXPECT_EQ(mergedId.size(), 32);
    EXPECT_NE(mergedId, firstId);   // a new save
    // The callback waits for the merged save to be accepted. Neither the conflict nor the merge
    // completes the update.
    EXPECT_EQ(done, 0);

    net.answer(FakeTransport::json(R"({"version":10})"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(version(), 10);
    EXPECT_EQ(doc()[u"students"].size(), 2u);
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(done, 1);
}

// What a merge could not keep is named in one box, after the merged document is
// current; the bare conflict text never shows.
TEST_F(SessionTest, AMergeThatDropsAChangeSaysWhatInOneBox)
{
    signedIn(R"({"students":[{"id":1,"name":"Аня"},{"id":2,"name":"Боря"}],"version":5,"next_id":3})");
    // Holds the number of boxes already shown at the latest documentChanged. It starts at -1 so
    // that a missing signal differs from 0, which means the document changed before the box
    // opened.
    int shownAtMerge = -1;
    QObject::connect(session.get(), &Session::documentChanged, [&] { shownAtMerge = int(dialogs.shown.size()); });
    int done = 0;
    // Two changes in one update: student 1 gets a new name and student 2 a note. The service's
    // reply has deleted 1 and renamed 2, so the first change has nowhere to go and the second
    // still fits.
    session->update(session->document()
                        .setRecordFields(RecordList::Students, 1, {{QStringLiteral("name"), json::Value("Анна")}})
                        .setRecordFields(RecordList::Students, 2, {{QStringLiteral("note"), json::Value("x")}}),
                    [&] { ++done; });
    net.answer(FakeTransport::json(R"({"version":9})", 409));
    net.answer(FakeTransport::json(R"({"version":9,"next_id":3,"students":[{"id":2,"name":"Борис"}]})"));
    EXPECT_EQ(shownAtMerge, 0);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral(
                                 "message: Ученик «Анна» удалён на другом устройстве — изменения в нём не сохранены")});
    // The rest of the change is kept and saved.
    ASSERT_EQ(net.pendingCount(), 1);
    // Student 2 takes the name from the service and the note from here, as the two sides touched
    // different fields. Student 1 is not brought back.
    EXPECT_EQ(json::stringify(J(net.pending().body.constData())[u"data"][u"students"]),
              R"([{"id":2,"name":"Борис","note":"x"}])");
    net.answer(FakeTransport::json(R"({"version":10})"));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// A refusal runs in a fixed order: the service's text is shown, closing the box starts the reload,
// and the reload replaces the refused change. The saving flag stays up until the end, so neither
// the poll nor another save gets in between.
TEST_F(SessionTest, RefusalIsShownBeforeTheReloadAndHoldsTheFlag)
{
    signedIn();
    int done = 0;
    session->update(changed("next_id", 4), [&] { ++done; });
    net.answer(FakeTransport::json(R"({"error":"Документ слишком большой"})", 413));

    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("message: Документ слишком большой")});
    EXPECT_EQ(net.pendingCount(), 0);   // no reload while the box is open
    EXPECT_TRUE(session->saving());
    // Five intervals pass with the box open, and the poll must stay silent because the save has
    // not ended.
    clock.advance(5 * Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 0);
    EXPECT_EQ(done, 0);

    dialogs.closeNext();
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().method, "GET");
    EXPECT_TRUE(session->saving());
    net.answer(FakeTransport::json(R"({"version":5,"next_id":3})"));
    EXPECT_EQ(doc()[u"next_id"].toInt(), 3);   // the change is gone
    EXPECT_FALSE(session->saving());
    // The callback reports that the update is over, not that it was kept.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// One way for a save to end without a usable answer. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct FailureCase {
    const char *name;
    Reply reply;
};

class SaveFailure : public SessionTest, public ::testing::WithParamInterface<FailureCase> {};

// After such a failure the service may or may not have stored the save. The change therefore stays
// current on its old version, no box is shown, and the callback still runs.
TEST_P(SaveFailure, ChangeStaysAndTheNextUpdateCarriesIt)
{
    signedIn();
    int done = 0;
    session->update(changed("first", "A"), [&] { ++done; });
    net.answer(GetParam().reply);

    EXPECT_TRUE(logged("save error"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doc()[u"first"].toString(), QStringLiteral("A"));
    EXPECT_EQ(version(), 5);
    EXPECT_TRUE(session->pollActive());

    // The failed save goes again first, as it was and with its id (the service may have
    // stored it and only the answer been lost); the newer change follows on its version.
    session->update(changed("second", "B"));
    // The second update is not sent yet. What goes out is the first save repeated, with "first"
    // alone in its data.
    ASSERT_EQ(net.sent.size(), 2);
    EXPECT_EQ(net.sent[1].body, net.sent[0].body);
    EXPECT_EQ(net.sent[1].header("X-Kavri-Save-Id"), net.sent[0].header("X-Kavri-Save-Id"));
    net.answer(FakeTransport::json(R"({"version":6})"));
    ASSERT_EQ(net.sent.size(), 3);
    const json::Value body = sentBody(2);
    EXPECT_EQ(body[u"version"].toInt(), 6);
    EXPECT_EQ(body[u"data"][u"first"].toString(), QStringLiteral("A"));
    EXPECT_EQ(body[u"data"][u"second"].toString(), QStringLiteral("B"));
    // The newer change is a save of its own and needs its own id, otherwise it would look like one
    // more repeat of the first.
    EXPECT_NE(net.sent[2].header("X-Kavri-Save-Id"), net.sent[0].header("X-Kavri-Save-Id"));
}

// "[8]" and "{}" are valid JSON but carry neither a version nor an error, so they count as
// failures. A reply with an "error" text is a refusal instead and takes the path with the box.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveFailure,
    ::testing::Values(FailureCase{"no_connection", FakeTransport::failure("Connection refused")},
                      FailureCase{"not_json", FakeTransport::json("<html>502</html>", 502)},
                      FailureCase{"not_an_object", FakeTransport::json("[8]")},
                      FailureCase{"no_version", FakeTransport::json("{}")}),
    [](const auto &info) { return std::string(info.param.name); });

// The conflict is known but the service's document cannot be fetched, so there is nothing to merge
// into. The update then ends like a failed save, with the change kept, a log line and no box.
TEST_F(SessionTest, FailedReloadAfterConflictKeepsTheChangeWithoutMessage)
{
    signedIn();
    int done = 0;
    session->update(changed("next_id", 4), [&] { ++done; });
    net.answer(FakeTransport::json(R"({"version":9})", 409));
    net.answer(FakeTransport::failure("Network unreachable"));
    EXPECT_TRUE(logged("save error"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(doc()[u"next_id"].toInt(), 4);
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(done, 1);
}

// --- the version poll ----------------------------------------------------------------

struct PollCase {
    const char *name;
    Reply reply;
    bool reloads;
    bool logsFail;
};

class Poll : public SessionTest, public ::testing::WithParamInterface<PollCase> {};

// The document is at version 5. Only the reply with 6 may cause a reload, while equal, lower,
// missing and unreadable versions leave the document alone.
TEST_P(Poll, ReloadsOnlyOnAGreaterVersion)
{
    signedIn();   // version 5
    // One millisecond short of the interval and then exactly on it, which pins the moment of the
    // first request.
    clock.advance(Session::pollIntervalMs - 1);
    EXPECT_EQ(versionRequests(), 0);
    clock.advance(1);
    ASSERT_EQ(requests(), QStringList{QStringLiteral("GET /api/v2/version")});
    EXPECT_EQ(net.pending().header("Authorization").value_or(""), "Bearer tok-A");
    net.answer(GetParam().reply);
    if (GetParam().reloads) {
        ASSERT_EQ(net.pendingCount(), 1);
        EXPECT_EQ(net.pending().path(), QStringLiteral("/api/v2/data"));
        net.answer(FakeTransport::json(R"({"version":6,"next_id":99})"));
        EXPECT_EQ(version(), 6);
        EXPECT_EQ(doc()[u"next_id"].toInt(), 99);
    } else {
        EXPECT_EQ(net.pendingCount(), 0);
        EXPECT_EQ(version(), 5);
    }
    // Compared with the expected value both ways, so a needless failure line is caught as well as
    // a missing one.
    EXPECT_EQ(logged("poll fail"), GetParam().logsFail);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The poll goes on either way.
    clock.advance(Session::pollIntervalMs);
    // The first request is still counted, so 2 means that exactly one more went out, whatever the
    // first reply was.
    EXPECT_EQ(versionRequests(), 2);
}

// "{}" is a readable reply that merely lacks a version and is ignored quietly. "oops" cannot be
// parsed and is logged like a lost connection.
INSTANTIATE_TEST_SUITE_P(
    Replies, Poll,
    ::testing::Values(PollCase{"greater", FakeTransport::json(R"({"version":6})"), true, false},
                      PollCase{"equal", FakeTransport::json(R"({"version":5})"), false, false},
                      PollCase{"lower", FakeTransport::json(R"({"version":2})"), false, false},
                      PollCase{"missing", FakeTransport::json(R"({})"), false, false},
                      PollCase{"no_connection", FakeTransport::failure("timeout"), false, true},
                      PollCase{"not_json", FakeTransport::json("oops"), false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Here the version request succeeds and the fetch after it fails. The old document stays, and the
// next tick asks for the version again.
TEST_F(SessionTest, FailedReloadOfThePollIsLoggedAndRetried)
{
    signedIn();
    clock.advance(Session::pollIntervalMs);
    net.answer(FakeTransport::json(R"({"version":6})"));
    net.answer(FakeTransport::failure("reset by peer"));
    EXPECT_TRUE(logged("poll fail"));
    EXPECT_EQ(version(), 5);
    clock.advance(Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 2);
}

// The poll stops when the save starts and begins a fresh interval when the reply arrives. Time
// spent waiting for the reply does not count towards it.
TEST_F(SessionTest, NoVersionRequestWhileSavingAndAFullIntervalAfter)
{
    signedIn();
    session->update(changed("next_id", 4));
    EXPECT_FALSE(session->pollActive());
    clock.advance(10 * Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 0);
    net.answer(FakeTransport::json(R"({"version":6})"));
    EXPECT_TRUE(session->pollActive());
    clock.advance(Session::pollIntervalMs - 1);
    EXPECT_EQ(versionRequests(), 0);
    clock.advance(1);
    EXPECT_EQ(versionRequests(), 1);
}

// Each round stops 5 seconds short of a poll and then saves, which starts the interval again. Only
// after the last save does a whole interval pass.
TEST_F(SessionTest, ChangesLessThanAnIntervalApartKeepRestartingThePoll)
{
    signedIn();
    for (int i = 0; i < 5; ++i) {
        clock.advance(Session::pollIntervalMs - 5'000);
        session->update(changed("n", i));
        // Gives versions 6 to 10 in turn, so each save is accepted on the one before it.
        net.answer(FakeTransport::json(QByteArray(R"({"version":)") + QByteArray::number(6 + i) + "}"));
    }
    EXPECT_EQ(versionRequests(), 0);
    clock.advance(Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 1);
}

TEST_F(SessionTest, PollReplyArrivingDuringASaveIsIgnored)
{
    signedIn();
    clock.advance(Session::pollIntervalMs);
    ASSERT_EQ(versionRequests(), 1);
    // Two requests are now pending, and answer() serves the oldest first, so the version reply
    // arrives while the save is under way.
    session->update(changed("next_id", 4));   // the save goes out behind the poll
    net.answer(FakeTransport::json(R"({"version":50})"));   // the version reply
    // Version 50 is greater than 5 and would normally cause a reload. During a save it must not,
    // since the fetched document would replace the change being saved.
    EXPECT_EQ(net.pendingCount(), 1);   // only the save: no reload overtakes it
    EXPECT_EQ(net.pending().method, "POST");
    EXPECT_EQ(doc()[u"next_id"].toInt(), 4);
}

// The same danger one step later: the reload is already on its way when the user makes a change.
// Its document lacks that change, so the reply has to be dropped.
TEST_F(SessionTest, PollReloadArrivingAfterAnUpdateIsIgnored)
{
    signedIn();
    clock.advance(Session::pollIntervalMs);
    net.answer(FakeTransport::json(R"({"version":6})"));
    ASSERT_EQ(net.pending().path(), QStringLiteral("/api/v2/data"));
    session->update(changed("mine", "yes"));
    net.answer(FakeTransport::json(R"({"version":6,"next_id":77})"));   // the stale reload
    EXPECT_EQ(doc()[u"mine"].toString(), QStringLiteral("yes"));
    EXPECT_TRUE(session->saving());
}

// --- overlapping updates ---------------------------------------------------------------

TEST_F(SessionTest, UpdateDuringASaveWaitsAndGoesWithTheEarnedVersion)
{
    signedIn();
    std::vector<QString> done;
    session->update(changed("a", 1), [&] { done.push_back("A"); });
    session->update(changed("b", 2), [&] { done.push_back("B"); });
    session->update(changed("c", 3), [&] { done.push_back("C"); });
    EXPECT_EQ(session->syncState(), Session::SyncState::Waiting);
    EXPECT_EQ(doc()[u"c"].toInt(), 3);   // current at once
    EXPECT_EQ(net.sent.size(), 1);   // saves never overlap

    net.answer(FakeTransport::json(R"({"version":6})"));
    // Only the callback of the save that was answered runs. B and C belong to the save that is
    // just starting.
    EXPECT_EQ(done, std::vector<QString>{"A"});
    ASSERT_EQ(net.sent.size(), 2);
    const json::Value body = sentBody(1);
    EXPECT_EQ(body[u"version"].toInt(), 6);
    // The earned version is written in both places, in the envelope and in the document itself.
    EXPECT_EQ(body[u"data"][u"version"].toInt(), 6);
    EXPECT_EQ(body[u"data"][u"a"].toInt(), 1);
    EXPECT_EQ(body[u"data"][u"b"].toInt(), 2);
    EXPECT_EQ(body[u"data"][u"c"].toInt(), 3);
    EXPECT_EQ(session->syncState(), Session::SyncState::Saving);

    net.answer(FakeTransport::json(R"({"version":7})"));
    // One reply completes both waiting updates, in the order they were made.
    EXPECT_EQ(done, (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(version(), 7);
    EXPECT_EQ(doc()[u"c"].toInt(), 3);
    EXPECT_EQ(session->syncState(), Session::SyncState::Idle);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SessionTest, ConflictMergesTheWaitingChangeAndOneMadeDuringTheMergeToo)
{
    signedIn();
    int done = 0;
    session->update(changed("a", 1), [&] { ++done; });
    session->update(changed("b", 2), [&] { ++done; });
    net.answer(FakeTransport::json(R"({"version":9})", 409));
    session->update(changed("c", 3), [&] { ++done; });   // while the service's document is on its way
    // The change made during the fetch sends nothing of its own. It joins the merge when the
    // service's document arrives.
    EXPECT_EQ(net.pendingCount(), 1);
    net.answer(FakeTransport::json(R"({"version":9,"x_there":true})"));
    EXPECT_EQ(requests(), (QStringList{"POST /api/v2/data", "GET /api/v2/data", "POST /api/v2/data"}));
    const json::Value body = sentBody(2);
    EXPECT_EQ(body[u"version"].toInt(), 9);
    // The single merged save has to hold the change that met the conflict, the one that waited
    // behind it, the one made during the fetch, and the other device's member.
    for (const char *k : {"a", "b", "c", "x_there"})
        EXPECT_TRUE(body[u"data"].contains(QString::fromLatin1(k))) << k;
    // A conflict completes none of the updates. The three callbacks run together once the merged
    // save is accepted.
    EXPECT_EQ(done, 0);
    net.answer(FakeTransport::json(R"({"version":10})"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(done, 3);
    EXPECT_EQ(session->syncState(), Session::SyncState::Idle);
}

// The waiting change was built on the refused one, so it cannot be sent without it. Both go, with
// one box between them.
TEST_F(SessionTest, RefusalDropsTheWaitingChangeWithOneMessage)
{
    signedIn();
    int done = 0;
    session->update(changed("a", 1), [&] { ++done; });
    session->update(changed("b", 2), [&] { ++done; });
    net.answer(FakeTransport::json(R"({"error":"Нет прав"})", 403));
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("message: Нет прав")});
    // A change made while the box is open joins the dropped ones.
    session->update(changed("c", 3), [&] { ++done; });
    EXPECT_EQ(net.pendingCount(), 0);
    dialogs.closeNext();
    net.answer(FakeTransport::json(R"({"version":5})"));
    // After the refused save there is only the reload. Neither waiting change was sent.
    EXPECT_EQ(requests(), (QStringList{"POST /api/v2/data", "GET /api/v2/data"}));
    EXPECT_FALSE(doc().contains(u"b"));
    EXPECT_FALSE(doc().contains(u"c"));
    // Callbacks run for dropped updates too, so a page waiting on one is not left hanging.
    EXPECT_EQ(done, 3);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(session->saving());
}

// A failure ends both attempts; the poll sends the failed save again with its id, then
// the waiting change on the version it earns.
TEST_F(SessionTest, AfterAFailureTheFailedSaveGoesFirstThenTheWaitingChange)
{
    signedIn();
    int done = 0;
    session->update(changed("a", 1), [&] { ++done; });
    session->update(changed("b", 2), [&] { ++done; });
    net.answer(FakeTransport::failure("Connection refused"));
    EXPECT_TRUE(logged("save error"));
    // Both callbacks run at the failure, although "b" was never sent. It stays in the document and
    // waits for the next tick.
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(doc()[u"b"].toInt(), 2);
    EXPECT_EQ(net.sent.size(), 1);

    clock.advance(Session::pollIntervalMs);
    ASSERT_EQ(net.sent.size(), 2);
    EXPECT_EQ(sentBody(1)[u"version"].toInt(), 5);
    EXPECT_EQ(sentBody(1)[u"data"][u"a"].toInt(), 1);
    // The repeat must be the first save exactly as it was. With "b" added under the same id, a
    // service that had already stored the first save could take it for a repeat and miss the new
    // part.
    EXPECT_FALSE(sentBody(1)[u"data"].contains(u"b"));
    EXPECT_EQ(net.sent[1].header("X-Kavri-Save-Id"), net.sent[0].header("X-Kavri-Save-Id"));
    net.answer(FakeTransport::json(R"({"version":6})"));
    ASSERT_EQ(net.sent.size(), 3);
    EXPECT_EQ(sentBody(2)[u"version"].toInt(), 6);
    EXPECT_EQ(sentBody(2)[u"data"][u"b"].toInt(), 2);
    net.answer(FakeTransport::json(R"({"version":7})"));
    EXPECT_EQ(version(), 7);
    EXPECT_FALSE(session->saving());
    EXPECT_FALSE(session->hasUnsentChanges());
}

// --- sign-out ------------------------------------------------------------------------

TEST_F(SessionTest, SignOutForgetsEverythingAndIgnoresLateReplies)
{
    signedIn();
    int done = 0;
    session->update(changed("a", 1), [&] { ++done; });
    session->signOut();
    EXPECT_FALSE(secrets.secret.has_value());
    EXPECT_TRUE(secrets.log.contains(QStringLiteral("remove")));
    EXPECT_FALSE(session->hasToken());
    EXPECT_FALSE(session->hasDocument());
    EXPECT_FALSE(session->saving());
    EXPECT_FALSE(session->pollActive());
    // The open update is completed by the sign-out itself, so the late reply must not run its
    // callback a second time.
    EXPECT_EQ(done, 1);   // completed once, at sign-out

    net.answer(FakeTransport::json(R"({"version":6})"));   // the late save reply
    EXPECT_FALSE(session->hasDocument());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(net.pendingCount(), 0);
    clock.advance(3 * Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 0);
}

// Four kinds of unfinished work are cut off by a sign-out. Each late reply is still answered,
// because signedIn() needs an empty queue for the next round.
TEST_F(SessionTest, LateLoadPollAndReloadRepliesAfterSignOutAreIgnored)
{
    // A load still on its way.
    session->signIn(token);
    session->signOut();
    net.answer(FakeTransport::json(R"({"version":1})"));
    EXPECT_FALSE(session->hasDocument());

    // A poll still on its way.
    signedIn();
    clock.advance(Session::pollIntervalMs);
    session->signOut();
    net.answer(FakeTransport::json(R"({"version":99})"));
    // Version 99 would cause a reload for a signed-in user. Here no request may follow.
    EXPECT_EQ(net.pendingCount(), 0);
    EXPECT_FALSE(session->hasDocument());

    // A reload after a conflict still on its way.
    signedIn();
    session->update(changed("a", 1));
    net.answer(FakeTransport::json(R"({"version":9})", 409));
    session->signOut();
    net.answer(FakeTransport::json(R"({"version":9})"));
    EXPECT_FALSE(session->hasDocument());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A refusal box closed after sign-out starts no reload.
    signedIn();
    session->update(changed("a", 1));
    // The status is the default one and not an error code, so the "error" member alone makes this
    // a refusal and opens the box.
    net.answer(FakeTransport::json(R"({"error":"x"})"));
    session->signOut();
    dialogs.closeNext();
    EXPECT_EQ(net.pendingCount(), 0);
    EXPECT_FALSE(session->hasDocument());
}

// Signing in again without signing out also has to cut off the old account. Replies come in the
// order of sending, so A's save is answered while B's load is still open.
TEST_F(SessionTest, ReplyOfThePreviousAccountIsIgnoredAfterANewSignIn)
{
    signedIn();
    session->update(changed("a", 1));
    session->signIn(QStringLiteral("tok-B"));
    net.answer(FakeTransport::json(R"({"version":6})"));   // A's save
    // If the session accepted this reply, account B would be shown A's document or version.
    EXPECT_FALSE(session->hasDocument());
    net.answer(FakeTransport::json(R"({"version":1,"who":"B"})"));   // B's load
    EXPECT_EQ(doc()[u"who"].toString(), QStringLiteral("B"));
}

// --- the token never reaches the diagnostic log -------------------------------------

TEST_F(SessionTest, TokenNeverReachesTheLog)
{
    // A distinctive token, set before signing in, so that finding it in a log line cannot be
    // chance.
    token = QStringLiteral("SECRET-TOKEN-7f3a9c");
    // Switches on the program's own log categories, so quieter messages are searched as well. The
    // rules are global to the process and are reset after the sign-out.
    QLoggingCategory::setFilterRules(QStringLiteral("kavri.*=true"));
    session->signIn(token);
    net.answer(FakeTransport::json(R"({"version":1})"));
    session->update(changed("a", 1));                              // accepted
    net.answer(FakeTransport::json(R"({"version":2})"));
    session->update(changed("b", 1));                              // conflict
    net.answer(FakeTransport::json(R"({"version":5})", 409));
    net.answer(FakeTransport::json(R"({"version":5})"));
    dialogs.closeNext();
    session->update(changed("c", 1));                              // refusal
    net.answer(FakeTransport::json(R"({"error":"нет"})"));
    dialogs.closeNext();
    net.answer(FakeTransport::json(R"({"version":5})"));
    session->update(changed("d", 1));                              // failure
    net.answer(FakeTransport::failure("Connection refused"));
    clock.advance(Session::pollIntervalMs);                        // poll, greater
    net.answer(FakeTransport::json(R"({"version":6})"));
    net.answer(FakeTransport::json(R"({"version":6})"));
    clock.advance(Session::pollIntervalMs);                        // poll, failure
    net.answer(FakeTransport::failure("timeout"));
    session->signOut();
    QLoggingCategory::setFilterRules({});

    // Proves that the log was really captured. Over an empty list the loop below would pass
    // without checking anything.
    ASSERT_TRUE(logged("save error"));
    ASSERT_TRUE(logged("poll fail"));
    for (const QString &line : g_log)
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    // Every request carried it, so it was there to leak.
    for (const auto &r : net.sent)
        EXPECT_EQ(r.header("Authorization").value_or(""), "Bearer " + token.toUtf8());
}

// --- changes the service has not accepted ------------------------------------------

class Unsent : public SessionTest {
protected:
    // The base SetUp has to run first because it creates the session that gets the store.
    void SetUp() override
    {
        SessionTest::SetUp();
        // Set before start(), so the session can find kept changes while it loads.
        session->setPendingStore(&store);
    }
    // A program restart: a new session on the same disk.
    void restart()
    {
        // The secret store, the clock and the file carry over, so the new session finds the same
        // token and the same kept changes. Requests of the earlier run are forgotten to let the
        // indexes begin at 0.
        net.sent.clear();
        session = std::make_unique<Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
        session->setPendingStore(&store);
        session->start();
    }
    QTemporaryDir dir;
    // The "data" folder does not exist yet, so the store has to create it on the first write.
    PendingStore store{dir.filePath(QStringLiteral("data/unsent.json"))};
};

TEST_F(Unsent, KeptOnDiskOwnerOnlyAndSentAgainAtTheNextStart)
{
    signedIn();
    session->update(changed("next_id", 9));
    net.answer(FakeTransport::failure("Connection refused"));
    ASSERT_TRUE(store.exists());
    EXPECT_FALSE(QFile::permissions(store.path())
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    restart();
    // The kept change does not go out straight away. The document is loaded first.
    ASSERT_EQ(requests(), QStringList{"GET /api/v2/data"});
    net.answer(FakeTransport::json(R"({"students":[],"version":5,"next_id":3})"));
    // The kept change is current at once and goes out through the normal save.
    EXPECT_EQ(doc()[u"next_id"].toInt(), 9);
    ASSERT_EQ(requests(), (QStringList{"GET /api/v2/data", "POST /api/v2/data"}));
    EXPECT_EQ(sentBody(1)[u"version"].toInt(), 5);
    EXPECT_EQ(sentBody(1)[u"data"][u"next_id"].toInt(), 9);
    net.answer(FakeTransport::json(R"({"version":6})"));
    // The file goes only when the service has accepted the change, not when the change is sent.
    EXPECT_FALSE(store.exists());
    EXPECT_FALSE(session->hasUnsentChanges());
}

// The kept file holds what the changes were built on and the save whose answer never
// came: at the next start that save goes again with its id, and a conflict merges.
TEST_F(Unsent, AConflictAtTheNextStartMergesTheKeptChanges)
{
    signedIn();
    // Id 3 is free in this document. The other device takes the same id before the restart, which
    // sets up the collision in the merge.
    const auto ids = session->document().allocateIds(1);
    session->update(ids.document.appendRecord(RecordList::Rooms, J(R"({"id":3,"name":"Зал"})")));
    const auto saveId = net.sent[0].header("X-Kavri-Save-Id");
    net.answer(FakeTransport::failure("Connection refused"));
    restart();
    net.answer(FakeTransport::json(R"({"version":7,"next_id":4,"rooms":[{"id":3,"name":"Класс"}]})"));
    // The load already shows version 7, yet the kept save still goes first on version 5 with its
    // old id. Its answer was lost, so it may have been stored, and the service has to be asked
    // before anything is merged.
    ASSERT_EQ(requests(), (QStringList{"GET /api/v2/data", "POST /api/v2/data"}));
    EXPECT_EQ(net.sent[1].header("X-Kavri-Save-Id"), saveId);
    EXPECT_EQ(sentBody(1)[u"version"].toInt(), 5);
    net.answer(FakeTransport::json(R"({"version":7})", 409));
    net.answer(FakeTransport::json(R"({"version":7,"next_id":4,"rooms":[{"id":3,"name":"Класс"}]})"));
    ASSERT_EQ(net.sent.size(), 4);
    EXPECT_EQ(sentBody(3)[u"version"].toInt(), 7);
    // The other device's room keeps id 3. The kept room moves to 4, the service's next_id.
    EXPECT_EQ(json::stringify(sentBody(3)[u"data"][u"rooms"]), R"([{"id":3,"name":"Класс"},{"id":4,"name":"Зал"}])");
    EXPECT_TRUE(store.exists());   // until the service has them
    net.answer(FakeTransport::json(R"({"version":8})"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(store.exists());
}

// A file written before the confirmed document was kept: nothing to merge from, so the
// service's document wins as it always did, and the user is told.
TEST_F(Unsent, AnOlderFileWithoutItsBaseMeetsAConflictAsBefore)
{
    // The folder is made by hand, since in this test the store has not written anything yet.
    QDir().mkpath(QFileInfo(store.path()).absolutePath());
    QFile f(store.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The owner is computed from the token by the store's own function, so the session takes the
    // file as belonging to this account. It has the document but not the one it was built on.
    f.write("{\"owner\":\"" + PendingStore::owner({}, token).toLatin1()
            + "\",\"document\":{\"version\":5,\"next_id\":3,\"a\":1}}");
    f.close();
    secrets.secret = token;
    restart();
    net.answer(FakeTransport::json(R"({"version":7,"next_id":3})"));
    net.answer(FakeTransport::json(R"({"version":7})", 409));
    net.answer(FakeTransport::json(R"({"version":7,"next_id":4})"));
    EXPECT_EQ(dialogs.shown, QStringList{kConflict});
    EXPECT_EQ(doc()[u"next_id"].toInt(), 4);
    EXPECT_FALSE(store.exists());
}

// A load that fails normally leaves no document. With a kept file the session works from that
// instead, and the user can go on.
TEST_F(Unsent, WithTheServiceDownAtStartWorkGoesOnAndIsSentWhenItAnswers)
{
    signedIn();
    session->update(changed("next_id", 9));
    net.answer(FakeTransport::failure("Connection refused"));
    restart();
    net.answer(FakeTransport::failure("Connection refused"));   // the load
    ASSERT_TRUE(session->hasDocument());
    EXPECT_EQ(doc()[u"next_id"].toInt(), 9);
    EXPECT_TRUE(session->hasUnsentChanges());

    // More work offline, then the service answers on the next tick: the kept save first,
    // then the work since.
    session->update(changed("a", 1));
    // The new update made the session try the kept save again, and this is the answer to that
    // attempt. Both changes are now waiting.
    net.answer(FakeTransport::failure("Connection refused"));
    clock.advance(Session::pollIntervalMs);
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().method, "POST");
    EXPECT_EQ(sentBody(int(net.sent.size()) - 1)[u"version"].toInt(), 5);
    // The kept save is repeated without "a", which was made later and follows as a save of its
    // own.
    EXPECT_FALSE(sentBody(int(net.sent.size()) - 1)[u"data"].contains(u"a"));
    net.answer(FakeTransport::json(R"({"version":6})"));
    // The first save is accepted but "a" is not, so the file has to stay until the second reply.
    EXPECT_TRUE(store.exists());
    EXPECT_EQ(sentBody(int(net.sent.size()) - 1)[u"version"].toInt(), 6);
    net.answer(FakeTransport::json(R"({"version":7})"));
    EXPECT_EQ(version(), 7);
    EXPECT_EQ(doc()[u"a"].toInt(), 1);
    EXPECT_EQ(doc()[u"next_id"].toInt(), 9);
    EXPECT_FALSE(store.exists());
}

// A version request could lead to a reload that overwrites the unsent change, so this tick sends
// the change instead. Once it is accepted, the next tick asks for the version as usual.
TEST_F(Unsent, ThePollSendsThemInsteadOfReloadingOverThem)
{
    signedIn();
    session->update(changed("a", 1));
    net.answer(FakeTransport::failure("Connection refused"));
    clock.advance(Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 0);
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(net.pending().method, "POST");
    net.answer(FakeTransport::json(R"({"version":6})"));
    EXPECT_FALSE(session->hasUnsentChanges());
    clock.advance(Session::pollIntervalMs);
    EXPECT_EQ(versionRequests(), 1);
}

// keepUnsent() says whether there was something to keep. A save still under way counts, because
// its answer may not come before the program ends.
TEST_F(Unsent, KeptAtExitOnlyWhenTheServiceHasNotAcceptedThem)
{
    signedIn();
    EXPECT_FALSE(session->keepUnsent());
    session->update(changed("a", 1));   // still in flight at exit
    EXPECT_TRUE(session->keepUnsent());
    EXPECT_TRUE(store.exists());
    // If the reply does arrive after all, the file is removed, so the next start does not send the
    // change again.
    net.answer(FakeTransport::json(R"({"version":6})"));
    EXPECT_FALSE(store.exists());
    EXPECT_FALSE(session->keepUnsent());
}

// The file stays on disk while another token is put in the secret store. Its owner does not match
// that token, so the new session neither shows nor sends the change.
TEST_F(Unsent, AnotherAccountNeverGetsThem)
{
    signedIn();
    session->update(changed("a", 1));
    net.answer(FakeTransport::failure("Connection refused"));
    secrets.secret = QStringLiteral("tok-B");
    net.sent.clear();
    session = std::make_unique<Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
    session->setPendingStore(&store);
    session->start();
    net.answer(FakeTransport::json(R"({"version":1})"));
    EXPECT_EQ(requests(), QStringList{"GET /api/v2/data"});
    EXPECT_FALSE(doc().contains(u"a"));
}

// Sign-out from the navigation asks first while the service does not have every change;
// "no" keeps everything, "yes" loses the changes, and with none it does not ask.
TEST_F(Unsent, SignOutWithUnsentChangesAsksFirst)
{
    signedIn();
    session->update(changed("a", 1));
    net.answer(FakeTransport::failure("Connection refused"));
    ASSERT_TRUE(store.exists());

    // requestSignOut() asks while changes are unsent, whereas signOut(), used in other tests, acts
    // at once.
    session->requestSignOut();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("confirm: Есть несохранённые изменения. Выйти и потерять их?")});
    dialogs.answerNext(false);
    EXPECT_TRUE(session->hasToken());
    EXPECT_EQ(doc()[u"a"].toInt(), 1);
    EXPECT_TRUE(store.exists());

    session->requestSignOut();
    dialogs.answerNext(true);
    EXPECT_FALSE(session->hasToken());
    EXPECT_FALSE(store.exists());

    signedIn();
    session->requestSignOut();
    EXPECT_FALSE(session->hasToken());
    // Two questions came from the two requests above. The third sign-out had nothing to lose and
    // added none.
    EXPECT_EQ(dialogs.shown.size(), 2);
}

// --- mends ---------------------------------------------------------------------------

TEST_F(SessionTest, AChangeMadeWhileARefusedOneIsUndoneIsNotLostSilently)
{
    signedIn();
    session->update(changed("a", 1));
    net.answer(FakeTransport::json(R"({"error":"Нельзя"})"));
    dialogs.closeNext();                  // the reload starts
    int done = 0;
    session->update(changed("b", 2), [&] { ++done; });
    net.answer(FakeTransport::json(R"({"version":5,"next_id":3})"));
    EXPECT_FALSE(doc().contains(u"b"));
    // The second box is needed because the first was closed before "b" existed. A change made
    // while the refusal box is still open is dropped without a further message.
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("message: Нельзя"), kConflict}));
    EXPECT_EQ(done, 1);
}

// With a service key set, the stored secret is the key, a line break and the token. The token is
// used only if the first part matches the session's own key.
TEST_F(SessionTest, AStoredTokenGoesOnlyToTheServiceThatIssuedIt)
{
    struct Case {
        const char *stored;
        bool used;
    };
    const QString key = QStringLiteral("https://s.example");
    // In order: the right service, another service, a bare token with no service named, and the
    // right service with an empty token. Only the first may send a request.
    for (const Case c : {Case{"https://s.example\ntok-A", true}, Case{"https://other.example\ntok-A", false},
                         Case{"tok-A", false}, Case{"https://s.example\n", false}}) {
        net.sent.clear();
        session = std::make_unique<Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
        // The key has to be set before start(), which reads the stored secret and decides whether
        // to load.
        session->setServiceKey(key);
        secrets.secret = QString::fromUtf8(c.stored);
        session->start();
        EXPECT_EQ(session->hasToken(), c.used) << c.stored;
        EXPECT_EQ(net.pendingCount(), c.used ? 1 : 0) << c.stored;
        // Empties the queue, so the pending count of the next round starts from zero.
        while (net.pendingCount() > 0)
            net.answer(FakeTransport::failure("x"));
    }
    session->signIn(QStringLiteral("tok-N"));
    EXPECT_EQ(secrets.secret.value_or(""), QStringLiteral("https://s.example\ntok-N"));
}

// The token is forgotten on the device and also reported to the service with one last request.
// After that, neither replies nor the clock may cause another.
TEST_F(SessionTest, SignOutRevokesTheTokenAndNothingLeavesAfterIt)
{
    session->setRevokeAtSignOut(true);
    signedIn();
    session->update(changed("a", 1));     // a save in flight
    clock.advance(Session::pollIntervalMs);
    session->signOut();
    // The save and the logout. The interval that passed during the save added no version request.
    ASSERT_EQ(net.sent.size(), 2);
    EXPECT_EQ(net.sent.last().path(), QStringLiteral("/api/logout"));
    // The logout still needs the token that the session is just dropping.
    EXPECT_EQ(net.sent.last().header("Authorization").value_or(""), "Bearer tok-A");
    net.answer(FakeTransport::json(R"({"version":6})"));
    // A service that does not know this request answers 404. The sign-out has already happened, so
    // nothing is shown or repeated.
    net.answer(FakeTransport::json(R"({"error":"not found"})", 404));
    clock.advance(3 * Session::pollIntervalMs);
    EXPECT_EQ(net.sent.size(), 2);
    EXPECT_FALSE(session->hasDocument());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// --- the difference save -------------------------------------------------------------

class Difference : public SessionTest {
protected:
    // Builds a reply with the header by which the service says it reads differences. The plain
    // replies of the other fixtures lack it, so sessions there save whole documents.
    static Reply announced(const char *body, int status = 200)
    {
        Reply r = FakeTransport::json(body, status);
        r.headers = {{"X-Kavri-Features", "diff"}};
        return r;
    }
    void signedInWithDiff()
    {
        secrets.secret = token;
        session->start();
        // The announcement comes with the load, so the very first save can already go as a
        // difference.
        net.answer(announced(R"({"students":[{"id":1,"name":"a"}],"version":5,"next_id":3})"));
        net.sent.clear();
    }
};

TEST_F(Difference, OnlyWhatChangedGoesWhenTheServiceReadsIt)
{
    signedInWithDiff();
    session->update(session->document().setRecordFields(RecordList::Students, 1,
                                                        {{QStringLiteral("name"), json::Value("b")}}));
    json::Value body = sentBody(0);
    EXPECT_FALSE(body.contains(u"data"));
    EXPECT_EQ(body[u"version"].toInt(), 5);
    // The path leads through "students" to entry 0 and its "name", which becomes "b". Neither the
    // id nor next_id is repeated.
    EXPECT_EQ(json::stringify(body[u"diff"]), R"({"m":{"students":{"a":[[0,{"m":{"name":{"=":"b"}}}]]}}})");
    net.answer(announced(R"({"version":6})"));

    // The next one is against what the service now holds.
    session->update(changed("next_id", 4));
    body = sentBody(1);
    EXPECT_EQ(body[u"version"].toInt(), 6);
    // Only next_id appears. The new name was accepted with version 6 and is now part of the base,
    // so sending it again would be wasted.
    EXPECT_EQ(json::stringify(body[u"diff"]), R"({"m":{"next_id":{"=":4}}})");
}

// Compares two replies to a difference. A 422 means it could not be applied, so the same change is
// sent whole on the same version. A 409 means the version is old, so the change is merged first.
TEST_F(Difference, ANotAppliedDifferenceIsSentWholeAndAConflictIsAConflict)
{
    signedInWithDiff();
    session->update(changed("next_id", 4));
    net.answer(announced(R"({"error":"не подходит"})", 422));
    ASSERT_EQ(net.sent.size(), 2);
    EXPECT_EQ(sentBody(1)[u"version"].toInt(), 5);
    EXPECT_EQ(sentBody(1)[u"data"][u"next_id"].toInt(), 4);
    net.answer(FakeTransport::json(R"({"version":6})"));
    EXPECT_EQ(version(), 6);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A conflict's text is not shown: the change is merged and goes as a difference again.
    session->update(changed("x_note", "b"));
    // The reply before this one announced nothing, yet the save is a difference again: neither
    // that reply nor the earlier 422 turns differences off.
    EXPECT_TRUE(sentBody(2).contains(u"diff"));
    net.answer(announced(R"({"version":9,"error":"Данные обновились с другого устройства"})", 409));
    // The session last agreed with the service on version 6, so it asks only for what changed
    // since then. The reply below is a whole document all the same, and that is accepted too.
    EXPECT_EQ(net.pending().url.query(), QStringLiteral("since=6"));
    net.answer(announced(R"({"version":9,"next_id":7})"));
    ASSERT_EQ(net.sent.size(), 5);
    EXPECT_EQ(sentBody(4)[u"version"].toInt(), 9);
    // The difference is now taken against the service's version 9, so it holds the note alone. The
    // next_id of 7 came from the service and is not sent back.
    EXPECT_EQ(json::stringify(sentBody(4)[u"diff"]), R"({"m":{"x_note":{"=":"b"}}})");
    net.answer(announced(R"({"version":10})"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(doc()[u"next_id"].toInt(), 7);
    EXPECT_EQ(doc()[u"x_note"].toString(), QStringLiteral("b"));
}

// --- undo and redo ---------------------------------------------------------------------

TEST_F(Difference, AnUndoIsSavedAsADifferenceAndARedoAgain)
{
    signedInWithDiff();
    QStringList toasts;
    QObject::connect(session.get(), &Session::announced, [&](const QString &t) { toasts << t; });
    EXPECT_FALSE(session->canUndo());
    // With no history the text is the bare command. Afterwards it names the action that would be
    // taken back.
    EXPECT_EQ(session->undoText(), QStringLiteral("Отменить"));

    session->update(session->document().removeRecord(RecordList::Students, 1));
    net.answer(announced(R"({"version":6})"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Удалено: a")});
    EXPECT_TRUE(session->canUndo());
    EXPECT_EQ(session->undoText(), QStringLiteral("Отменить: удаление ученика «a»"));

    // An undo is an ordinary update with an older state as its content. It takes the earned
    // version 6 and goes out through the same save.
    session->undo();
    ASSERT_EQ(net.pendingCount(), 1);
    json::Value body = sentBody(1);
    EXPECT_EQ(body[u"version"].toInt(), 6);
    EXPECT_FALSE(body.contains(u"data"));
    EXPECT_EQ(json::stringify(doc()[u"students"]), R"([{"id":1,"name":"a"}])");
    net.answer(announced(R"({"version":7})"));
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(session->redoText(), QStringLiteral("Повторить: удаление ученика «a»"));
    // The count stays at the one announcement of the deletion, so the undo did not add its own.
    EXPECT_EQ(toasts.size(), 1);   // taking back announces nothing

    session->redo();
    EXPECT_TRUE(sentBody(2).contains(u"diff"));
    net.answer(announced(R"({"version":8})"));
    EXPECT_EQ(json::stringify(doc()[u"students"]), "[]");
    EXPECT_TRUE(session->canUndo());
    // The redo used up the step it repeated, which is available to undo() again.
    EXPECT_FALSE(session->canRedo());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SessionTest, AnUndoAfterAChangeFromAnotherDeviceKeepsThatChange)
{
    signedIn(R"({"students":[{"id":1,"name":"Анна","note":""},{"id":2,"name":"Борис","note":""}],"version":5,"next_id":3})");
    session->update(session->document().setRecordFields(RecordList::Students, 1, {{QStringLiteral("note"), json::Value("мой")}}));
    net.answer(FakeTransport::json(R"({"version":6})"));
    // Another device writes the same note and Борис's.
    clock.advance(Session::pollIntervalMs);
    net.answer(FakeTransport::json(R"({"version":7})"));
    net.answer(FakeTransport::json(
        R"({"students":[{"id":1,"name":"Анна","note":"их"},{"id":2,"name":"Борис","note":"тоже"}],"version":7,"next_id":3})"));
    // Makes sure the other device's document is in place before the undo, otherwise the note would
    // still be the local one.
    ASSERT_EQ(version(), 7);

    // The undo would set Анна's note back to empty. The note is no longer "мой" but the other
    // device's "их", so that later value is kept and the user is told.
    session->undo();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral(
                                 "message: Ученик «Анна» изменён после этого действия — оставлены более поздние изменения")});
    // Nothing left to take back: nothing is sent, and the later document stays.
    EXPECT_EQ(net.pendingCount(), 0);
    EXPECT_EQ(json::stringify(doc()[u"students"]),
              R"([{"id":1,"name":"Анна","note":"их"},{"id":2,"name":"Борис","note":"тоже"}])");
    // The step is used up although it changed nothing, so it is not offered again.
    EXPECT_FALSE(session->canUndo());
}

TEST_F(SessionTest, AnUndoMeetingANewerVersionIsMergedLikeAnyChange)
{
    signedIn(R"({"students":[{"id":1,"name":"Анна","balance":5}],"lessons":[{"id":2,"student_id":1,"status":"scheduled"}],"version":5,"next_id":3})");
    // The balance going from 5 to 4 and the lesson becoming done are one update, so a single undo
    // takes back both.
    session->update(session->document()
                        .setRecordFields(RecordList::Students, 1, {{QStringLiteral("balance"), json::Value(4)}})
                        .setRecordFields(RecordList::Lessons, 2, {{QStringLiteral("status"), json::Value("done")}}));
    net.answer(FakeTransport::json(R"({"version":6})"));
    session->undo();
    // Another device debited Анна meanwhile: the undo gives the one lesson back on top of it.
    net.answer(FakeTransport::json(R"({"version":7})", 409));
    net.answer(FakeTransport::json(
        R"({"students":[{"id":1,"name":"Анна","balance":3}],"lessons":[{"id":2,"student_id":1,"status":"done"}],"version":7,"next_id":3})"));
    ASSERT_EQ(net.pendingCount(), 1);
    // The undo raises the balance from 4 to 5, which is one more. The service meanwhile has 3, so
    // the merge gives 3 + 1 = 4. Writing 5 would wipe out the other device's debit.
    EXPECT_EQ(json::stringify(sentBody(int(net.sent.size()) - 1)[u"data"][u"students"]),
              R"([{"id":1,"name":"Анна","balance":4}])");
    net.answer(FakeTransport::json(R"({"version":8})"));
    EXPECT_EQ(doc()[u"lessons"][0][u"status"].toString(), QStringLiteral("scheduled"));
}

// History belongs to one signed-in stretch. Signing in again, even with the same token, must not
// offer steps from before.
TEST_F(SessionTest, SignOutForgetsTheHistory)
{
    signedIn();
    session->update(changed("x_note", "a"));
    net.answer(FakeTransport::json(R"({"version":6})"));
    EXPECT_TRUE(session->canUndo());
    session->signOut();
    EXPECT_FALSE(session->canUndo());
    signedIn();
    EXPECT_FALSE(session->canUndo());
    // With nothing in the history, undo() has to do nothing at all rather than save the current
    // document again.
    session->undo();
    EXPECT_EQ(net.pendingCount(), 0);
}

} // namespace
