// Saves that send only what changed ({"version", "diff"}), their journal, and reads of
// what changed since a version: on every backend, two instances included.
#include "contract.h"

#include "service/json/diff.h"
#include "service/json/value.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kDataPath = QStringLiteral("/api/v2/data");

// Leaves the data a client edits, without the members a reply carries beside it. Comparisons need
// this: after a save the document read back has version v + 1, while the one that was sent still
// says v.
json::Value own(const json::Value &doc)
{
    return doc.without(u"version").without(u"role").without(u"teachers").without(u"student_names");
}

// A failed request is recorded without stopping the test; a body that does not parse gives a null
// value and version -1.
json::Value read(const QByteArray &token, qint64 *version = nullptr)
{
    const HttpReply r = http().get(kDataPath, token);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const auto doc = json::parse(r.body);
    EXPECT_TRUE(doc && doc->isObject());
    if (version)
        *version = doc ? (*doc)[u"version"].toInt() : -1;
    return doc.value_or(json::Value());
}

// `version` is the version the data was built on, not the one it will become. The data goes out as
// it was read, with members such as teachers still in it.
HttpReply saveWhole(const json::Value &data, qint64 version, const QByteArray &token)
{
    const json::Value body = json::Value::object({{QStringLiteral("data"), data},
                                                  {QStringLiteral("version"), json::Value(version)}});
    return http().post(kDataPath, json::stringify(body), token);
}

// Both sides are stripped by own() first, so the patch never touches the version, the role or the
// teachers list.
HttpReply saveDiff(const json::Value &from, const json::Value &to, qint64 version, const QByteArray &token)
{
    const json::Value body = json::Value::object({{QStringLiteral("version"), json::Value(version)},
                                                  {QStringLiteral("diff"), json::diff(own(from), own(to))}});
    return http().post(kDataPath, json::stringify(body), token);
}

json::Value lesson(qint64 id, const char *status)
{
    // The remainder plus one stays between 1 and 9, so one digit after the "0" always makes a
    // valid day: id 101 gives 101 % 9 + 1 = 3, that is 2025-03-03. The note's Cyrillic text and
    // quotation marks take non-ASCII characters through each save.
    return json::Value::object({{QStringLiteral("id"), json::Value(id)},
                                {QStringLiteral("date"), json::Value("2025-03-0" + QString::number(id % 9 + 1))},
                                {QStringLiteral("status"), json::Value(status)},
                                {QStringLiteral("x_note"), json::Value("Урок «" + QString::number(id) + "»")}});
}

// Parsed during static initialisation and dereferenced at once, so the literal must stay valid
// JSON. The members are deliberately varied: out of alphabetical order, nested, empty, and one
// with a fraction.
const json::Value kStart = *json::parse(QByteArray(
    R"({"students":[{"id":1,"name":"Аня"},{"id":2,"name":"Борис"}],"zeta":{"q":[1,2,3]},)"
    R"("lessons":[{"id":3,"status":"scheduled"},{"id":4,"status":"scheduled"},{"id":5,"status":"scheduled"}],)"
    R"("version":0,"rooms":[],"marks":{},"next_id":6,"alpha":1.5})"));

// A few kinds of change a client makes: a field of a record, a record added, a record
// removed, members added and removed at the top and deeper.
json::Value changed(const json::Value &doc, int step)
{
    // Cases 0 and 2 need at least one lesson. Starting from three, each removal in a run of
    // consecutive steps follows an append, so the list never falls below three.
    const json::Array &lessons = doc[u"lessons"].toArray();
    switch (step % 5) {
    case 0:
        // Marks the first lesson done. In consecutive steps case 2 later removes that lesson, so
        // step 5 finds another one still scheduled and again makes a real change.
        return doc.with(QStringLiteral("lessons"),
                        doc[u"lessons"].withAt(0, lessons[0].with(QStringLiteral("status"), json::Value("done"))));
    case 1:
        // Step 1 adds lesson 101 and sets next_id to 201, so next_id stays above the ids in use.
        return doc.with(QStringLiteral("lessons"), doc[u"lessons"].appended(lesson(100 + step, "scheduled")))
                  .with(QStringLiteral("next_id"), json::Value(200 + step));
    case 2: {
        json::Array fewer(lessons.begin() + 1, lessons.end());
        return doc.with(QStringLiteral("lessons"), json::Value::array(std::move(fewer)));
    }
    case 3:
        // Only the first pass finds alpha to remove; at step 8 the added member is the whole
        // change.
        return doc.with(QStringLiteral("x_new_") + QString::number(step), json::Value(step)).without(u"alpha");
    default:
        // Replaces an array one level down, so the patch has to reach inside zeta: step 4 leaves q
        // as [4].
        return doc.with(QStringLiteral("zeta"), doc[u"zeta"].with(QStringLiteral("q"), json::Value::array({json::Value(step)})));
    }
}

TEST(Difference, IsAnnouncedAndStoresExactlyWhatTheWholeSaveStores)
{
    // registerOwner uses the shared World without creating it, so it must be built first.
    world();
    const QByteArray byDiff = registerOwner(QStringLiteral("diff-a"));
    const QByteArray byWhole = registerOwner(QStringLiteral("diff-b"));
    // Both studios start from the same document at version 1 and then take the same changes, one
    // as patches and the other whole.
    for (const QByteArray &token : {byDiff, byWhole})
        ASSERT_EQ(saveWhole(kStart, 0, token).status, 200);

    const HttpReply version = http().get(QStringLiteral("/api/v2/version"), byDiff);
    EXPECT_EQ(version.header("X-Kavri-Features"), QByteArray("diff, gzip, save-id"));
    qint64 v = 0;
    json::Value view = read(byDiff, &v);   // what the client holds: the reader's view
    ASSERT_EQ(v, 1);

    // Every kind of change, each checked against the same document saved whole.
    for (int step = 0; step < 10; ++step) {
        // Steps 0 to 9 go through the five kinds of change twice, the second time on a document
        // the first pass has already altered.
        const json::Value next = changed(view, step);
        const HttpReply diff = saveDiff(view, next, v, byDiff);
        ASSERT_EQ(diff.status, 200) << step << ": " << diff.body.toStdString();
        EXPECT_EQ(diff.header("X-Kavri-Features"), QByteArray("diff, gzip, save-id"));
        EXPECT_EQ(diff.json.value("version").toInteger(), v + 1);
        // The two studios have had equally many saves, so v is the right base version for this one
        // as well.
        ASSERT_EQ(saveWhole(next, v, byWhole).status, 200);

        const HttpReply a = http().get(kDataPath, byDiff);
        const HttpReply b = http().get(kDataPath, byWhole);
        EXPECT_EQ(a.header("X-Kavri-Features"), QByteArray("diff, gzip, save-id"));
        // Compares the raw bytes, so the order of members and the way numbers are written must
        // agree too, not only the values.
        ASSERT_EQ(a.body, b.body) << "step " << step;
        // The next patch starts from what the server returned, as a client's would, and not from
        // the document that was sent.
        view = read(byDiff, &v);
    }
}

TEST(Difference, StaleBaseGets409AndAMisfitGets422AfterWhichTheWholeSaveWorks)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("diff-misfit"));
    ASSERT_EQ(saveWhole(kStart, 0, token).status, 200);
    qint64 v = 0;
    const json::Value view = read(token, &v);

    // Built on version 0, which is gone: the same answer as for a whole save.
    const HttpReply staleDiff = saveDiff(view, changed(view, 0), 0, token);
    // The first save made version 1, so a base of 0 is stale for this whole save just as for the
    // patch before it.
    const HttpReply staleWhole = saveWhole(changed(view, 0), 0, token);
    EXPECT_EQ(staleDiff.status, 409);
    EXPECT_EQ(staleDiff.body, staleWhole.body);
    // The refusal names the current version, which tells the client what it has to catch up with.
    EXPECT_EQ(staleDiff.json.value("version").toInteger(), v);

    // Patches that do not fit what is stored: nothing is stored, and the text says why.
    for (const char *patch : {R"({"a":[[99,{"=":1}]]})", R"({"m":{"lessons":{"a":[[7,1,[]]]}}})",
                              R"({"x":["no_such_member"]})", R"({"m":{"students":{"m":{"a":{"=":1}}}}})"}) {
        // Each patch is sent with the current version, so the refusal can only come from its
        // content and not from a stale base.
        const HttpReply r = http().post(kDataPath, "{\"version\":" + QByteArray::number(v) + ",\"diff\":"
                                                      + QByteArray(patch) + "}", token);
        EXPECT_EQ(r.status, 422) << patch << ": " << r.body.toStdString();
        EXPECT_FALSE(r.error().isEmpty()) << patch;
    }
    // An array is not a patch at all and gets 400, while a well-formed patch that does not fit the
    // stored document gets 422.
    const HttpReply wrongType = http().post(kDataPath, "{\"version\":" + QByteArray::number(v) + ",\"diff\":[1]}", token);
    EXPECT_EQ(wrongType.status, 400);
    // An unchanged version shows that none of the refused saves was stored, which also keeps v
    // valid as the base of the fallback.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).json.value("version").toInteger(), v);

    // The client's fallback: the same change, whole.
    const HttpReply whole = saveWhole(changed(view, 0), v, token);
    ASSERT_EQ(whole.status, 200) << whole.body.toStdString();
    EXPECT_EQ(whole.json.value("version").toInteger(), v + 1);
    EXPECT_EQ(own(read(token)), own(changed(view, 0)));
}

// Patches, folds of the journal (every 3 patches here) and whole saves in between: every
// read gives the document as the last save made it, and a reader at an earlier version
// gets what changed since then, or the whole document when that version is gone.
TEST(Difference, JournalAndFoldsReadBackExactlyAndChangesSinceAVersionReachTheSameDocument)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("diff-journal"));
    ASSERT_EQ(saveWhole(kStart, 0, token).status, 200);
    qint64 v = 0;
    json::Value view = read(token, &v);
    // Keeps each version beside the document read at it, so that differences can be applied later
    // to exactly what a reader then held. It ends with 15 entries, versions 1 to 15.
    std::vector<std::pair<qint64, json::Value>> seen{{v, view}};
    int patched = 0;
    for (int step = 0; step < 14; ++step) {
        const json::Value next = changed(view, step);
        // Steps 5 and 11 save whole and the other twelve send patches, so patches are journalled
        // both before and after a whole save.
        const HttpReply r = step % 6 == 5 ? saveWhole(next, v, token) : saveDiff(view, next, v, token);
        ASSERT_EQ(r.status, 200) << step << ": " << r.body.toStdString();
        patched += step % 6 != 5;
        qint64 now = 0;
        view = read(token, &now);
        ASSERT_EQ(now, v + 1);
        EXPECT_EQ(own(view), own(next)) << "step " << step;
        v = now;
        seen.emplace_back(v, view);
    }
    // More than six patches with a fold every three means the reads above crossed several folds.
    ASSERT_GT(patched, 6);

    int differences = 0;
    for (const auto &[version, doc] : seen) {
        const HttpReply r = http().get(kDataPath + QStringLiteral("?since=") + QString::number(version), token);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("X-Kavri-Features"), QByteArray("diff, gzip, save-id"));
        const auto reply = json::parse(r.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[u"version"].toInt(), v);
        // A whole document is a correct answer here, since folds and whole saves can put an old
        // version out of reach; its content must still be the latest.
        if (!reply->contains(u"diff")) {
            EXPECT_EQ(own(*reply), own(view)) << "since " << version;
            continue;
        }
        ++differences;
        // The list of teachers is not part of the patch, so the reply to an owner carries it in
        // full beside the diff.
        EXPECT_TRUE((*reply)[u"teachers"].isArray());
        const auto applied = json::applyDiff(doc, (*reply)[u"diff"]);
        ASSERT_TRUE(applied) << "since " << version;
        EXPECT_EQ(own(*applied), own(view)) << "since " << version;
        // At the current version, 15, nothing has changed and the diff is null. For 13 and 14 the
        // size limit shows that only the changes were sent.
        if (version == v) {
            EXPECT_TRUE((*reply)[u"diff"].isNull());
        } else if (version >= v - 2) {
            EXPECT_LT(r.body.size(), 1000) << "since " << version;
        }
    }
    // One instance holds the recent versions; of two, each holds what it has seen.
    if (!world().second) {
        EXPECT_GE(differences, 6);
    }
    // A version never stored is answered whole, never patched.
    const HttpReply future = http().get(kDataPath + QStringLiteral("?since=") + QString::number(v + 5), token);
    // Five past the current version, so no document with that number exists to compute a
    // difference from.
    EXPECT_FALSE(json::parse(future.body)->contains(u"diff"));
}

TEST(Difference, ATeachersDifferenceKeepsTheOwnersViewAndTheTeacherGetsItsRole)
{
    World &w = world();
    qint64 v = 0;
    // This works on the shared studio, so the version and the new id are taken from what is read
    // now and earlier changes to the studio do no harm.
    const json::Value view = read(w.olgaToken, &v);
    EXPECT_EQ(view[u"role"].toString(), QStringLiteral("teacher"));
    const qint64 id = view[u"next_id"].toInt();
    const json::Value room = json::Value::object({{QStringLiteral("id"), json::Value(id)},
                                                  {QStringLiteral("name"), json::Value("Ольгин")}});
    const json::Value next = view.with(QStringLiteral("rooms"), view[u"rooms"].appended(room))
                                 .with(QStringLiteral("next_id"), json::Value(id + 1));
    // The teacher's view contains a role, but saveDiff strips it from both sides; the owner's read
    // below confirms that it did not reach the stored document.
    const HttpReply r = saveDiff(view, next, v, w.olgaToken);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const json::Value owner = read(w.annaToken);
    EXPECT_EQ(owner[u"rooms"].toArray().back(), room);
    EXPECT_FALSE(owner.contains(u"role"));
    EXPECT_EQ(owner[u"teachers"].size(), 1u);

    const HttpReply since = http().get(kDataPath + QStringLiteral("?since=") + QString::number(v), w.olgaToken);
    const auto reply = json::parse(since.body);
    ASSERT_TRUE(reply);
    // A whole document is also accepted, so the form of a teacher's difference is checked only
    // when one was sent.
    if (reply->contains(u"diff")) {
        EXPECT_EQ((*reply)[u"role"].toString(), QStringLiteral("teacher"));
        // The teachers list goes to the owner only, in a difference as in a whole read.
        EXPECT_FALSE(reply->contains(u"teachers"));
    }
}

// Two instances on one database, the journal never folded: a reader at any version since
// the base gets a difference from either instance, also from the one that never held
// that version (it builds it from the journal), and from further back than the versions
// either keeps in memory.
TEST(Difference, EitherInstanceAnswersADifferenceWhileTheJournalReachesTheReadersVersion)
{
    // Uses services and a database of its own, because the shared ones fold the journal every
    // three patches. Here journalPatches keeps its default.
    QTemporaryDir dir;
    QString name;
    const auto db = testDatabase(dir, &name);
    ASSERT_TRUE(db);
    {
        kavri::server::ServiceOptions options;
        options.database = db;
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        const auto a = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(a) << error.toStdString();
        const auto b = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(b) << error.toStdString();
        // Each client is tied to one instance, so the test and not the alternation decides which
        // one answers.
        HttpClient onA(a->baseUrl()), onB(b->baseUrl());
        const HttpReply made = onA.post(QStringLiteral("/api/register"),
                                        QJsonObject{{"login", "far-behind"}, {"email", "far@example.ru"},
                                                    {"password", "password-1"}});
        ASSERT_EQ(made.status, 200);
        const QByteArray token = made.json.value("token").toString().toLatin1();
        const auto post = [&](HttpClient &to, const json::Value &body) {
            return to.post(kDataPath, json::stringify(body), token);
        };
        ASSERT_EQ(post(onA, json::Value::object({{QStringLiteral("data"), kStart},
                                                 {QStringLiteral("version"), json::Value(0)}}))
                      .status,
                  200);
        std::vector<json::Value> seen;   // by version, from 1
        json::Value view = *json::parse(onA.get(kDataPath, token).body);
        seen.push_back(view);
        for (int step = 0; step < 12; ++step) {
            // The step that would remove a lesson is replaced by the status change. The first
            // lesson is then never removed and is already done after step 0, so steps 2, 5, 7 and
            // 10 send a patch that changes nothing.
            const json::Value next = changed(view, step % 5 == 2 ? 0 : step);
            const qint64 v = view[u"version"].toInt();
            const HttpReply r = post(onA, json::Value::object({{QStringLiteral("version"), json::Value(v)},
                                                               {QStringLiteral("diff"), json::diff(own(view), own(next))}}));
            ASSERT_EQ(r.status, 200) << step << ": " << r.body.toStdString();
            view = *json::parse(onA.get(kDataPath, token).body);
            seen.push_back(view);
        }
        const qint64 current = view[u"version"].toInt();
        // One whole save and twelve patches make 13, so a save that changes nothing must still
        // raise the version.
        ASSERT_EQ(current, 13);
        // Instance b has had no request until now, so it is asked first: what it knows of the
        // older versions has to come from the database.
        for (HttpClient *instance : {&onB, &onA}) {
            for (const json::Value &old : seen) {
                const qint64 version = old[u"version"].toInt();
                const HttpReply r = instance->get(kDataPath + QStringLiteral("?since=") + QString::number(version), token);
                ASSERT_EQ(r.status, 200);
                const auto reply = json::parse(r.body);
                // Unlike in the journal test, a whole document is a failure here, even for version
                // 1, twelve saves back.
                ASSERT_TRUE(reply && reply->contains(u"diff")) << "since " << version << ": whole document";
                EXPECT_EQ((*reply)[u"version"].toInt(), current);
                const auto applied = json::applyDiff(old, (*reply)[u"diff"]);
                ASSERT_TRUE(applied) << "since " << version;
                EXPECT_EQ(own(*applied), own(view)) << "since " << version;
            }
        }
    }
    // The block above has ended, so both services are destroyed and their connections closed
    // before the database is dropped. The SQLite file goes with its temporary folder.
    if (usesPostgres())
        dropTestDatabase(name);
}

} // namespace
