// The SQLite file cannot take a write for a while (the disk is full, the file read-only or
// locked by another program): saves are answered 503 with Retry-After, never 500, nothing
// is half stored, and the same save sent once the file is writable again is applied.
#include "contract.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace kavri::server;

namespace {

const QString kDataPath = QStringLiteral("/api/v2/data");

std::unique_ptr<AccountService> startOn(const QTemporaryDir &dir, const QStringList &pragmas)
{
    ServiceOptions options;
    DatabaseConfig db;
    db.path = dir.filePath(QStringLiteral("kavri.sqlite"));
    db.sqlitePragmas = pragmas;
    options.database = db;
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    options.hashThreads = 1;
    QString error;
    auto service = AccountService::start(options, &error);
    EXPECT_TRUE(service) << error.toStdString();
    return service;
}

// A connection of the test's own to the service's file.
class File {
public:
    explicit File(const QTemporaryDir &dir)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(dir.filePath(QStringLiteral("kavri.sqlite")));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~File()
    {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    QVariant exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(kName, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

private:
    static inline const QString kName = QStringLiteral("kavri-test-file");
};

struct Fault {
    const char *name;
    // The pragmas the service's connections run; gets the file's size in pages.
    std::function<QStringList(qint64 pages)> pragmas;
    bool lockedByAnother = false;   // the test holds the file's write lock meanwhile
};

void PrintTo(const Fault &fault, std::ostream *os) { *os << fault.name; }

class StorageFault : public ::testing::TestWithParam<Fault> {};

TEST_P(StorageFault, SavesAre503AndTheSameSaveIsAppliedOnceTheFileTakesWritesAgain)
{
    if (usesPostgres())
        GTEST_SKIP() << "an SQLite file's faults; a lost PostgreSQL connection is the outage test's";
    const Fault &fault = GetParam();
    QTemporaryDir dir;
    QByteArray token;
    {
        auto service = startOn(dir, {});
        ASSERT_TRUE(service);
        HttpClient client(service->baseUrl());
        const HttpReply made = client.post(QStringLiteral("/api/register"),
                                           QJsonObject{{"login", "full"}, {"email", "full@example.ru"},
                                                       {"password", "password-1"}});
        ASSERT_EQ(made.status, 200) << made.body.toStdString();
        token = made.json.value("token").toString().toLatin1();
        ASSERT_EQ(client.post(kDataPath, QByteArray(R"({"version":0,"data":{"x_note":"до"}})"), token).status, 200);
    }
    qint64 pages = 0;
    {
        File file(dir);
        pages = file.exec(QStringLiteral("PRAGMA page_count")).toLongLong();
    }
    ASSERT_GT(pages, 0);

    // Far more than the free pages of the file: a full disk cannot take it.
    const QByteArray note(400 * 1024, 'x');
    const QByteArray whole = R"({"version":1,"data":{"x_note":")" + note + R"("}})";
    const QByteArray difference = R"({"version":1,"diff":{"m":{"x_note":{"=":")" + note + R"("}}}})";
    const HttpClient::Headers id{{"X-Kavri-Save-Id", "0123456789abcdef0123456789abcdef"}};
    {
        auto service = startOn(dir, fault.pragmas(pages));
        ASSERT_TRUE(service);
        std::optional<File> holder;   // once started: the schema check writes
        if (fault.lockedByAnother) {
            holder.emplace(dir);
            holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        HttpClient client(service->baseUrl());
        for (const QByteArray &body : {whole, difference}) {
            const HttpReply r = client.sendAuthorized("POST", kDataPath, body, "Bearer " + token, id);
            EXPECT_EQ(r.status, 503) << r.body.left(300).toStdString();
            EXPECT_FALSE(r.error().isEmpty());
            EXPECT_FALSE(r.header("Retry-After").isEmpty());
        }
        // Whatever else meets the fault says to try again too; reading goes on.
        const HttpReply signIn = client.post(QStringLiteral("/api/login"),
                                             QJsonObject{{"login", "full"}, {"password", "password-1"}});
        EXPECT_TRUE(signIn.status == 200 || signIn.status == 503) << signIn.status;
        const HttpReply stored = client.get(kDataPath, token);
        ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
        EXPECT_EQ(stored.json.value("version").toInteger(), 1);
        EXPECT_EQ(stored.json.value("x_note").toString(), QStringLiteral("до"));
        if (holder)
            holder->exec(QStringLiteral("ROLLBACK"));
    }
    {
        auto service = startOn(dir, {});
        ASSERT_TRUE(service);
        HttpClient client(service->baseUrl());
        for (int attempt = 0; attempt < 2; ++attempt) {
            const HttpReply r = client.sendAuthorized("POST", kDataPath, whole, "Bearer " + token, id);
            EXPECT_EQ(r.status, 200) << r.body.left(300).toStdString();
            EXPECT_EQ(r.json.value("version").toInteger(), 2) << "attempt " << attempt;
        }
        const HttpReply stored = client.get(kDataPath, token);
        EXPECT_EQ(stored.json.value("x_note").toString().size(), note.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, StorageFault,
    ::testing::Values(
        Fault{"full_disk", [](qint64 pages) { return QStringList{QStringLiteral("max_page_count = %1").arg(pages)}; }},
        // What SQLite does with a file it may not write: every change is SQLITE_READONLY.
        Fault{"read_only_file", [](qint64) { return QStringList{QStringLiteral("query_only = 1")}; }},
        Fault{"locked_by_another_program", [](qint64) { return QStringList{QStringLiteral("busy_timeout = 50")}; },
              true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
