// The database server goes away under a running service (its connections are ended, as
// when PostgreSQL restarts): the request that meets the broken connection is told the
// service is unavailable, not that the token is wrong, and the next ones are served again.
#include "contract.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(Outage, EndedDatabaseConnectionsAre503OnceThenServedAgain)
{
    if (!usesPostgres())
        GTEST_SKIP() << "SQLite has no connection to lose";
    // Services of the test's own, on a database of its own: every connection to it ends.
    QTemporaryDir dir;
    QString name;
    const auto db = testDatabase(dir, &name);
    ASSERT_TRUE(db);
    {
        kavri::server::ServiceOptions options;
        options.database = db;
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QList<QUrl> bases;
        std::vector<std::unique_ptr<kavri::server::AccountService>> services;
        for (int i = 0; i < (world().second ? 2 : 1); ++i) {
            QString error;
            services.push_back(kavri::server::AccountService::start(options, &error));
            ASSERT_TRUE(services.back()) << error.toStdString();
            bases.append(services.back()->baseUrl());
        }
        HttpClient first(bases.first());
        const HttpReply made = first.post(QStringLiteral("/api/register"),
                                          QJsonObject{{"login", "outage"}, {"email", "outage@example.ru"},
                                                      {"password", "password-1"}});
        ASSERT_EQ(made.status, 200) << made.body.toStdString();
        const QByteArray token = made.json.value("token").toString().toLatin1();
        const QByteArray save = R"({"version":0,"data":{"students":[],"x_note":"до обрыва"}})";
        ASSERT_EQ(first.post(QStringLiteral("/api/v2/data"), save, token).status, 200);
        for (const QUrl &base : bases) {
            HttpClient instance(base);
            ASSERT_EQ(instance.get(QStringLiteral("/api/v2/version"), token).status, 200);
            ASSERT_EQ(instance.get(QStringLiteral("/api/v2/data"), token).status, 200);
        }
        ASSERT_TRUE(execAdmin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                             " WHERE datname = '%1'")
                                  .arg(name)));

        qint64 version = 1;
        for (const QUrl &base : bases) {
            HttpClient instance(base);
            // Each connection (polls and documents have their own) meets the outage once
            // and answers 503; then it is connected again.
            for (const char *path : {"/api/v2/version", "/api/v2/data"}) {
                const HttpReply during = instance.get(QString::fromLatin1(path), token);
                EXPECT_EQ(during.status, 503) << path << ": " << during.body.toStdString();
                EXPECT_FALSE(during.error().isEmpty()) << path;
                HttpReply after = instance.get(QString::fromLatin1(path), token);
                for (int more = 0; after.status == 503 && more < 4; ++more)
                    after = instance.get(QString::fromLatin1(path), token);
                EXPECT_EQ(after.status, 200) << path << ": " << after.body.toStdString();
                EXPECT_EQ(after.json.value("version").toInteger(), version) << path;
            }
            const QByteArray next = "{\"version\":" + QByteArray::number(version)
                                    + R"(,"data":{"students":[],"x_note":"после обрыва"}})";
            const HttpReply saved = instance.post(QStringLiteral("/api/v2/data"), next, token);
            ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
            version = saved.json.value("version").toInteger();
        }
        EXPECT_EQ(first.get(QStringLiteral("/api/v2/data"), token).json.value("x_note").toString(),
                  QStringLiteral("после обрыва"));
    }
    dropTestDatabase(name);
}

} // namespace
