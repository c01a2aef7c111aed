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

} // namespace
