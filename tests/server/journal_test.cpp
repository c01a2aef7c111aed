// The stored document as a base text and a journal of patches, through the storage and
// the document cache: two connections stand for two instances sharing one database.
#include "contract.h"

#include "server/documentcache.h"
#include "server/sqlstorage.h"
#include "service/json/diff.h"

#include <gtest/gtest.h>

using namespace kavri::server;

namespace {

json::Value parsed(const QByteArray &text) { return json::parse(text).value_or(json::Value()); }

TEST(Journal, PatchesFoldAndWholeSavesStayExactAcrossTwoConnections)
{
    QTemporaryDir dir;
    QString name;
    const auto config = testDatabase(dir, &name);
    ASSERT_TRUE(config);
    {
        SqlStorage a(*config), b(*config);
        QString error;
        ASSERT_TRUE(a.open(&error)) << error.toStdString();
        ASSERT_TRUE(b.open(&error)) << error.toStdString();
        NewAccount owner{Role::Owner, QStringLiteral("journal"), QStringLiteral("journal"), {},
                         QStringLiteral("j@example.ru"), QStringLiteral("j@example.ru"), "hash"};
        json::Value doc = parsed(R"({"lessons":[],"next_id":1,"version":0})");
        const Created made = a.createOwner(owner, json::stringify(doc));
        ASSERT_EQ(made.outcome, Outcome::Done);
        const qint64 studio = a.accountById(made.id)->studioId;
        DocumentCache cacheA(a), cacheB(b);
        ASSERT_TRUE(cacheB.at(studio, 0));

        for (qint64 v = 1; v <= 5; ++v) {
            const json::Value next =
                doc.with(QStringLiteral("lessons"),
                         doc[u"lessons"].appended(json::Value::object({{QStringLiteral("id"), json::Value(v)}})))
                    .with(QStringLiteral("version"), json::Value(v));
            const QByteArray patch = json::stringify(json::diff(doc, next));
            const SaveResult saved =
                a.appendPatch(studio, v - 1, [&](qint64) { return DocumentChange{patch, 0, {}}; });
            ASSERT_EQ(saved.outcome, Outcome::Done);
            EXPECT_EQ(saved.version, v);
            if (v == 3) {
                EXPECT_EQ(a.compactDocument(studio, 3, json::stringify(next)), Outcome::Done);
            }
            doc = next;
            // The other connection's cache catches up from the journal, or reads the
            // folded base afresh; the plain read applies the journal itself.
            const auto seen = cacheB.at(studio, v);
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->version, v);
            EXPECT_EQ(seen->doc, doc) << "version " << v;
            EXPECT_EQ(parsed(b.document(studio)->json), doc);
        }
        EXPECT_EQ(a.appendPatch(studio, 2, [](qint64) { return DocumentChange{"{}", 0, {}}; }).outcome,
                  Outcome::Stale);
        EXPECT_EQ(b.documentBase(studio)->baseVersion, 3);
        EXPECT_EQ(b.journal(studio, 3)->size(), 2);
        // A fold that comes late (the base already passed it) changes nothing.
        EXPECT_EQ(a.compactDocument(studio, 2, "{}"), Outcome::NotFound);
        EXPECT_EQ(parsed(b.document(studio)->json), doc);

        // A whole save starts the journal again; a cache that held version 5 notices.
        const json::Value whole = parsed(R"({"lessons":[{"id":9}],"version":6})");
        ASSERT_EQ(b.saveDocument(studio, 5, json::stringify(whole)).outcome, Outcome::Done);
        EXPECT_TRUE(a.journal(studio, 0)->isEmpty());
        EXPECT_EQ(cacheB.at(studio, 6)->doc, whole);
        EXPECT_EQ(cacheA.at(studio, 6)->doc, whole);
        EXPECT_NE(cacheB.held(studio, 5), nullptr);   // still answers "since 5"
    }
    if (usesPostgres())
        dropTestDatabase(name);
}


// A version that fell out of the trees held comes back from the base text and the
// journal, while the journal still starts at or before it; a fold keeps the patches
// since the previous base, so a cache a little behind catches up from them.
TEST(Journal, AnEarlierVersionIsBuiltAgainWhileTheJournalReachesIt)
{
    QTemporaryDir dir;
    QString name;
    const auto config = testDatabase(dir, &name);
    ASSERT_TRUE(config);
    {
        SqlStorage a(*config), b(*config);
        QString error;
        ASSERT_TRUE(a.open(&error)) << error.toStdString();
        ASSERT_TRUE(b.open(&error)) << error.toStdString();
        NewAccount owner{Role::Owner, QStringLiteral("recall"), QStringLiteral("recall"), {},
                         QStringLiteral("r@example.ru"), QStringLiteral("r@example.ru"), "hash"};
        std::vector<json::Value> docs{parsed(R"({"lessons":[],"next_id":1,"version":0})")};
        const Created made = a.createOwner(owner, json::stringify(docs[0]));
        ASSERT_EQ(made.outcome, Outcome::Done);
        const qint64 studio = a.accountById(made.id)->studioId;
        const auto append = [&](qint64 v) {
            const json::Value &doc = docs.back();
            const json::Value next =
                doc.with(QStringLiteral("lessons"),
                         doc[u"lessons"].appended(json::Value::object({{QStringLiteral("id"), json::Value(v)}})))
                    .with(QStringLiteral("version"), json::Value(v));
            const QByteArray patch = json::stringify(json::diff(doc, next));
            ASSERT_EQ(a.appendPatch(studio, v - 1, [&](qint64) { return DocumentChange{patch, 0, {}}; }).outcome,
                      Outcome::Done);
            docs.push_back(next);
        };
        DocumentCache older(b, 96LL * 1024 * 1024, 2);   // holds two versions
        for (qint64 v = 1; v <= 3; ++v) {
            append(v);
            ASSERT_TRUE(older.at(studio, v));
        }
        for (qint64 v = 4; v <= 12; ++v)
            append(v);
        // Folded at 6 by the other instance: the patches after the old base stay, so
        // this cache catches up without reading the base again, and a reader at 7 (no
        // longer held here) gets it built from the new base.
        ASSERT_EQ(a.compactDocument(studio, 6, json::stringify(docs[6])), Outcome::Done);
        EXPECT_EQ(b.journal(studio, 3)->size(), 9);
        ASSERT_EQ(older.at(studio, 12)->doc, docs[12]);
        EXPECT_EQ(older.held(studio, 7), nullptr);
        EXPECT_EQ(older.recall(studio, 7), docs[7]);
        EXPECT_EQ(older.recall(studio, 5), std::nullopt) << "before the base";
        // The next fold drops what came before the previous base.
        ASSERT_EQ(a.compactDocument(studio, 9, json::stringify(docs[9])), Outcome::Done);
        EXPECT_EQ(b.journal(studio, 0)->first().version, 7);

        DocumentCache fresh(b, 96LL * 1024 * 1024, 2);
        ASSERT_EQ(fresh.at(studio, 12)->doc, docs[12]);
        EXPECT_EQ(fresh.held(studio, 9), nullptr);
        EXPECT_EQ(fresh.recall(studio, 9), docs[9]) << "from the base";
        EXPECT_EQ(fresh.recall(studio, 10), docs[10]);
        EXPECT_EQ(fresh.recall(studio, 8), std::nullopt) << "before the base";
        EXPECT_EQ(fresh.at(studio, 12)->doc, docs[12]);
        EXPECT_EQ(parsed(b.document(studio)->json), docs[12]);
    }
    if (usesPostgres())
        dropTestDatabase(name);
}

} // namespace
