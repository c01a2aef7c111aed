// Saves that carry the client's id (X-Kavri-Save-Id): a retry of an applied save is
// answered as the save was, whatever happened since, and never applied twice; on every
// backend, across two instances, and through the storage's memory of ids.
#include "contract.h"

#include "server/sqlstorage.h"
#include "service/json/diff.h"
#include "service/json/value.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kavri::server;

namespace {

const QString kDataPath = QStringLiteral("/api/v2/data");

QByteArray newSaveId()
{
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return raw.toHex();
}

// A save through `client`, with the id when one is given.
HttpReply post(HttpClient &client, const QByteArray &body, const QByteArray &token, const QByteArray &saveId)
{
    HttpClient::Headers headers;
    if (!saveId.isNull())
        headers.append({"X-Kavri-Save-Id", saveId});
    return client.sendAuthorized("POST", kDataPath, body, "Bearer " + token, headers);
}

json::Value read(const QByteArray &token)
{
    const HttpReply r = http().get(kDataPath, token);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return json::parse(r.body).value_or(json::Value());
}

qint64 versionOf(const QByteArray &token)
{
    return http().get(QStringLiteral("/api/v2/version"), token).json.value("version").toInteger(-1);
}

json::Value withNote(const json::Value &doc, const char *note)
{
    return doc.with(QStringLiteral("x_note"), json::Value(QString::fromUtf8(note)));
}

// The body of a save turning `from` (as read, with its version) into `to`.
using SaveBody = std::function<QByteArray(const json::Value &from, const json::Value &to)>;

QByteArray wholeBody(const json::Value &from, const json::Value &to)
{
    return json::stringify(json::Value::object({{QStringLiteral("data"), to}, {QStringLiteral("version"), from[u"version"]}}));
}

QByteArray diffBody(const json::Value &from, const json::Value &to)
{
    const auto own = [](const json::Value &d) {
        return d.without(u"version").without(u"role").without(u"teachers").without(u"student_names");
    };
    return json::stringify(json::Value::object(
        {{QStringLiteral("version"), from[u"version"]}, {QStringLiteral("diff"), json::diff(own(from), own(to))}}));
}

struct Kind {
    const char *name;
    SaveBody body;
};
void PrintTo(const Kind &kind, std::ostream *os) { *os << kind.name; }

class SaveId : public ::testing::TestWithParam<Kind> {};

// The first attempt on one instance, its retries on the other (the same one when there
// is one): a lost reply, then the device trying again.
TEST_P(SaveId, RetryIsAnsweredWithItsOwnVersionAndAppliedOnce)
{
    const SaveBody &body = GetParam().body;
    HttpClient first(world().base(0)), other(world().base(1));
    const QByteArray token = registerOwner(QStringLiteral("save-id"));
    const json::Value v0 = read(token);
    const QByteArray idA = newSaveId(), bodyA = body(v0, withNote(v0, "A"));

    const HttpReply applied = post(first, bodyA, token, idA);
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    EXPECT_EQ(applied.body, QByteArray(R"({"version":1})"));
    EXPECT_TRUE(applied.header("X-Kavri-Features").split(',').contains(" save-id"));
    for (HttpClient *client : {&other, &first}) {
        const HttpReply retry = post(*client, bodyA, token, idA);
        EXPECT_EQ(retry.status, 200) << retry.body.toStdString();
        EXPECT_EQ(retry.body, applied.body);
    }
    EXPECT_EQ(versionOf(token), 1) << "a retry was applied again";

    // Another save in between: the retry still gets its own version, and changes nothing.
    const json::Value v1 = read(token);
    const QByteArray idB = newSaveId(), bodyB = body(v1, withNote(v1, "B"));
    const HttpReply next = post(other, bodyB, token, idB);
    ASSERT_EQ(next.status, 200) << next.body.toStdString();
    EXPECT_EQ(next.json.value("version").toInteger(), 2);
    EXPECT_EQ(post(first, bodyA, token, idA).body, QByteArray(R"({"version":1})"));
    EXPECT_EQ(post(first, bodyB, token, idB).body, QByteArray(R"({"version":2})"));
    json::Value stored = read(token);
    EXPECT_EQ(stored[u"version"].toInt(), 2);
    EXPECT_EQ(stored[u"x_note"].toString(), QStringLiteral("B"));

    // Without an id the same retry is the conflict it always was.
    const HttpReply unnamed = post(first, bodyA, token, {});
    EXPECT_EQ(unnamed.status, 409);
    EXPECT_EQ(unnamed.json.value("version").toInteger(), 2);

    // A save refused as stale is not remembered: sent again on the current version under
    // the same id it is applied.
    const QByteArray idC = newSaveId();
    EXPECT_EQ(post(first, body(v1, withNote(v1, "C")), token, idC).status, 409);
    const HttpReply mended = post(other, body(stored, withNote(stored, "C")), token, idC);
    ASSERT_EQ(mended.status, 200) << mended.body.toStdString();
    EXPECT_EQ(mended.json.value("version").toInteger(), 3);
    EXPECT_EQ(read(token)[u"x_note"].toString(), QStringLiteral("C"));

    // Ids are remembered per studio: the same id in another studio is a save of its own.
    const QByteArray stranger = registerOwner(QStringLiteral("save-id-other"));
    const json::Value theirs = read(stranger);
    const HttpReply own = post(first, body(theirs, withNote(theirs, "D")), stranger, idA);
    ASSERT_EQ(own.status, 200) << own.body.toStdString();
    EXPECT_EQ(read(stranger)[u"x_note"].toString(), QStringLiteral("D"));
    EXPECT_EQ(read(token)[u"x_note"].toString(), QStringLiteral("C"));
}

// A teacher's save is merged into the studio inside the transaction: its retry too is
// answered from memory, not merged again.
TEST_P(SaveId, TeachersRetryIsAnsweredLikewise)
{
    const SaveBody &body = GetParam().body;
    HttpClient first(world().base(0)), other(world().base(1));
    const QByteArray owner = registerOwner(QStringLiteral("save-id-studio"));
    static int counter = 0;
    const QString login = QStringLiteral("save-id-teacher-%1").arg(++counter);
    ASSERT_EQ(http().post(QStringLiteral("/api/teachers"),
                          QJsonObject{{"name", "Вера"}, {"login", login}, {"password", "pass-1"}}, owner)
                  .status,
              200);
    const QByteArray teacher = signIn(login, QStringLiteral("pass-1"));
    ASSERT_FALSE(teacher.isEmpty());

    const json::Value view = read(teacher);
    const QByteArray id = newSaveId(), saved = body(view, view);
    const HttpReply applied = post(first, saved, teacher, id);
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    const HttpReply retry = post(other, saved, teacher, id);
    EXPECT_EQ(retry.status, 200) << retry.body.toStdString();
    EXPECT_EQ(retry.body, applied.body);
    EXPECT_EQ(versionOf(owner), applied.json.value("version").toInteger());
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveId, ::testing::Values(Kind{"whole", wholeBody}, Kind{"difference", diffBody}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveIdHeader, MalformedIsRefusedAndNothingApplied)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("save-id-bad"));
    const json::Value v0 = read(token);
    const QByteArray good = newSaveId();
    for (const QByteArray &bad : {QByteArray(""), good.left(31), good + "0", good.toUpper(),
                                  QByteArray(32, 'g'), good.left(30) + "-1", good + ", " + good,
                                  QByteArray("{" + good.mid(2) + "}")}) {
        const HttpReply r = post(http(), wholeBody(v0, withNote(v0, "A")), token, bad);
        EXPECT_EQ(r.status, 400) << "«" << bad.toStdString() << "»: " << r.body.toStdString();
        EXPECT_FALSE(r.error().isEmpty());
    }
    EXPECT_EQ(versionOf(token), 0);
    EXPECT_EQ(post(http(), wholeBody(v0, withNote(v0, "A")), token, good).status, 200);
}

// The same save sent at once to both instances (or twice to one): one is applied, both
// are answered with its version.
TEST(SaveIdRace, TheSameSaveAtOnceIsAppliedOnce)
{
    World &w = world();
    const QByteArray token = registerOwner(QStringLiteral("save-id-race"));
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        const json::Value doc = read(token);
        const QByteArray id = newSaveId();
        const QByteArray body = wholeBody(doc, withNote(doc, "round"));
        QMutex mutex;
        QList<HttpReply> replies;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                HttpClient client(w.base(t));
                const HttpReply r = post(client, body, token, id);
                QMutexLocker lock(&mutex);
                replies.append(r);
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            thread->wait();
        ASSERT_EQ(replies.size(), 2);
        for (const HttpReply &r : replies) {
            EXPECT_EQ(r.status, 200) << "round " << round << ": " << r.body.toStdString();
            EXPECT_EQ(r.json.value("version").toInteger(), round + 1) << "round " << round;
        }
    }
    EXPECT_EQ(versionOf(token), kRounds);
}

// The storage keeps the ids of the last versions and of the last day: an id is forgotten
// only once it is both older than a day and more than that many versions back.
TEST(SaveIdMemory, KeepsTheLastVersionsAndTheLastDay)
{
    QTemporaryDir dir;
    QString name;
    const auto config = testDatabase(dir, &name);
    ASSERT_TRUE(config);
    {
        SqlStorage store(*config);
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        NewAccount owner{Role::Owner, QStringLiteral("kept"), QStringLiteral("kept"), {},
                         QStringLiteral("k@example.ru"), QStringLiteral("k@example.ru"), "hash"};
        const Created made = store.createOwner(owner, "{}");
        ASSERT_EQ(made.outcome, Outcome::Done);
        const qint64 studio = store.accountById(made.id)->studioId;
        const auto id = [](qint64 n) { return QByteArray::number(n).rightJustified(16, '0'); };
        const auto save = [&](qint64 base, qint64 n, qint64 nowMs) {
            return store.saveDocument(studio, base, "{\"n\":" + QByteArray::number(n) + '}', SaveTag{id(n), nowMs});
        };
        constexpr qint64 kDay = SaveTag::kSaveKeptMs, kKept = SaveTag::kSavesKept, kStart = 1'700'000'000'000;

        // Save n makes version n; more saves than are kept, all within a day.
        for (qint64 n = 1; n <= kKept + 5; ++n)
            ASSERT_EQ(save(n - 1, n, kStart).outcome, Outcome::Done) << n;
        SaveResult again = save(0, 1, kStart + kDay - 1);
        EXPECT_EQ(again.outcome, Outcome::Repeated) << "an id of the last day was forgotten";
        EXPECT_EQ(again.version, 1);

        // A day later the next save lets go of what is both old and far back.
        const qint64 last = kKept + 6;
        ASSERT_EQ(save(last - 1, last, kStart + kDay + 1).outcome, Outcome::Done);
        struct Expect {
            qint64 n;
            Outcome outcome;
        };
        for (const Expect &e : {Expect{1, Outcome::Stale}, Expect{last - kKept, Outcome::Stale},
                                Expect{last - kKept + 1, Outcome::Repeated}, Expect{last, Outcome::Repeated}}) {
            const SaveResult r = save(e.n - 1, e.n, kStart + kDay + 2);
            EXPECT_EQ(r.outcome, e.outcome) << "save " << e.n;
            if (e.outcome == Outcome::Repeated) {
                EXPECT_EQ(r.version, e.n);
            }
        }
        EXPECT_EQ(store.documentVersion(studio), last);
    }
    if (!name.isEmpty())
        dropTestDatabase(name);
}

} // namespace
