// What a local intruder finds: the service's files owner-only whatever the umask, the link
// key outside the database, and an embedded service that answers only its own program.
#include "http_client.h"
#include "server/server.h"
#include "server/sqlstorage.h"

#include "service/client/transport.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using kavri::server::AccountService;
using kavri::server::ServiceOptions;

// A failed stat gives -1, which equals no real mode, so a file that is missing fails the
// comparison with 0600 or 0700 instead of slipping through.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type and the setuid, setgid and sticky bits: a regular file with
    // st_mode 0100600 comes back as 0600.
    return int(st.st_mode & 0777);
}

// The umask a service is usually started with, for as long as it lives.
struct UsualUmask {
    // umask sets the new mask and returns the old one in a single call, so the value to restore is
    // caught here. With 022, a file created with the common 0666 ends up 0644 and a folder created
    // with 0777 ends up 0755, so owner-only modes can't come from the mask. The mask belongs to
    // the whole process, hence the restore in the destructor.
    mode_t saved = ::umask(022);
    ~UsualUmask() { ::umask(saved); }
};

ServiceOptions optionsFor(const QString &databasePath)
{
    ServiceOptions options;
    options.databasePath = databasePath;
    options.hashThreads = 1;
    options.limits = kavri::server::AbuseLimits{{}, {}, {}, {}, {}, {}, {}};
    return options;
}

// Returns the token from the reply for later authorized calls. EXPECT doesn't stop the test, so
// after a failed registration the token is empty and HttpClient sends no Authorization header with
// it.
QByteArray registerOwner(HttpClient &client, const QString &login)
{
    const HttpReply r = client.post(QStringLiteral("/api/register"),
                                    QJsonObject{{"login", login}, {"email", login + "@example.ru"}, {"password", "password-1"}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json.value("token").toString().toUtf8();
}

// Rows of service_secrets named `name`, read straight from the file as a thief would.
int storedSecrets(const QString &databasePath, const QString &name)
{
    // Stays -1 when the file can't be opened or the query fails, so a test that expects 0 rows
    // can't pass merely because the table could not be read.
    int count = -1;
    {
        // The connection and the query live in this inner block because
        // QSqlDatabase::removeDatabase needs every object using the connection to be gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("thief"));
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM service_secrets WHERE name = '%1'").arg(name)) && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("thief"));
    return count;
}

TEST(LocalFiles, TheDataFolderAndEveryDatabaseFileAreOwnerOnlyUnderUmask022)
{
    // Set before the service starts, since a umask acts only when a file is created, and declared
    // first so that it is restored last.
    const UsualUmask umask;
    QTemporaryDir dir;
    // QTemporaryDir makes only its own folder. The data folder below it doesn't exist yet, so its
    // mode is the one the service gives it.
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/kavri.sqlite");
    QString error;
    auto service = AccountService::start(optionsFor(path), &error);
    ASSERT_TRUE(service) << error.toStdString();
    HttpClient client(service->baseUrl());
    registerOwner(client, QStringLiteral("files"));   // the journal files exist by now

    EXPECT_EQ(modeOf(folder), 0700);
    // SQLite keeps recent writes in the -wal file and its index in -shm, so the log can hold the
    // same rows as the database and needs the same mode. A file missing from this list fails with
    // -1, apart from the outbox.
    for (const QString &file : {path, path + "-wal", path + "-shm", folder + "/link.key", folder + "/mail-outbox.txt"}) {
        if (file.endsWith(QLatin1String("outbox.txt")) && !QFileInfo::exists(file))
            continue;   // made with the first reset code
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    }
}

TEST(LocalFiles, FilesAnOlderVersionLeftReadableAreMadeOwnerOnly)
{
    const UsualUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kavri.sqlite"));
    {
        // The first run only creates the database. Its service is destroyed at the end of the
        // block, before the modes are changed.
        QString error;
        auto service = AccountService::start(optionsFor(path), &error);
        ASSERT_TRUE(service) << error.toStdString();
    }
    // SQLite may remove -wal and -shm when the last connection closes, so only files still there
    // are loosened. chmod sets 0644 directly, whatever the umask.
    for (const QString &file : {path, path + "-wal", path + "-shm"})
        if (QFileInfo::exists(file))
            ::chmod(QFile::encodeName(file).constData(), 0644);
    QString error;
    auto service = AccountService::start(optionsFor(path), &error);
    ASSERT_TRUE(service) << error.toStdString();
    EXPECT_EQ(modeOf(path), 0600);
    for (const QString &file : {path + "-wal", path + "-shm"}) {
        if (QFileInfo::exists(file)) {
            EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
        }
    }
}

// A database that kept the key hands it to the key file and forgets it: links already
// handed out keep working, and a copy of the database alone no longer makes them.
TEST(LinkKey, MovesFromTheDatabaseToAnOwnerOnlyFileAndLinksStayValid)
{
    const UsualUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kavri.sqlite"));
    const QByteArray oldKey(32, '\x5a');
    {
        // Opening the storage without the service leaves a database that holds the key in its
        // table. The block closes it again before the service opens the same file.
        kavri::server::DatabaseConfig db;
        db.path = path;
        kavri::server::SqlStorage storage(db);
        QString error;
        ASSERT_TRUE(storage.open(&error)) << error.toStdString();
        // Getting oldKey back shows that the storage took the key offered here and had no other
        // under that name.
        ASSERT_EQ(storage.serviceSecret(QStringLiteral("link-key"), oldKey), oldKey);
    }
    // The starting point for the later count: without one row here, finding 0 after the start
    // would prove nothing.
    ASSERT_EQ(storedSecrets(path, QStringLiteral("link-key")), 1);

    QString error;
    auto service = AccountService::start(optionsFor(path), &error);
    ASSERT_TRUE(service) << error.toStdString();
    const QString keyFile = dir.filePath(QStringLiteral("link.key"));
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line is the text hex: followed by 64 digits, two for each of the 32 key bytes;
    // trimmed() removes the line end.
    EXPECT_EQ(file.readLine().trimmed(), "hex:" + oldKey.toHex());
    EXPECT_EQ(modeOf(keyFile), 0600);
    EXPECT_EQ(storedSecrets(path, QStringLiteral("link-key")), 0);

    // The key the service links with is that one: a link made now is the same after a
    // restart that reads it back from the file.
    HttpClient client(service->baseUrl());
    const QByteArray owner = registerOwner(client, QStringLiteral("linker"));
    // The link is asked for by student_id 1, so the student with that id is saved first.
    const QByteArray save = R"({"version":0,"data":{"students":[{"id":1,"name":"Аня"}],"next_id":2}})";
    ASSERT_EQ(client.post(QStringLiteral("/api/v2/data"), save, owner).status, 200);
    const HttpReply made = client.post(QStringLiteral("/api/student_link"), QByteArray(R"({"student_id":1})"), owner);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    // Reset before the next start: in a plain assignment the new service would be started while
    // the old one still had the database open.
    service.reset();
    service = AccountService::start(optionsFor(path), &error);
    ASSERT_TRUE(service) << error.toStdString();
    HttpClient again(service->baseUrl());
    const HttpReply remade = again.post(QStringLiteral("/api/student_link"), QByteArray(R"({"student_id":1})"), owner);
    // The first body came with status 200, so an error reply after the restart would differ too.
    // The token from before the restart is used again, so the session has to survive as well.
    EXPECT_EQ(remade.body, made.body);
    EXPECT_EQ(storedSecrets(path, QStringLiteral("link-key")), 0) << "the key came back into the database";
}

// Another local process that finds the embedded service's port cannot register, sign in or
// read anything; the program, which holds the run's secret, can.
TEST(EmbeddedService, AnswersOnlyRequestsCarryingTheRunsSecret)
{
    QTemporaryDir dir;
    ServiceOptions options = optionsFor(dir.filePath(QStringLiteral("kavri.sqlite")));
    options.requestSecret = "per-run-secret-of-the-program";
    QString error;
    auto service = AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    QNetworkAccessManager manager;
    // A null secret sends no header at all, while QByteArray("") is empty but not null and sends
    // the header with an empty value. Testing isEmpty() here would merge those two cases.
    const auto send = [&](const QString &path, const QByteArray &body, const QByteArray &secret) {
        QNetworkRequest request(QUrl(service->baseUrl().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        if (!secret.isNull())
            request.setRawHeader("X-Kavri-Secret", secret);
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    const QByteArray registration = R"({"login":"intruder","email":"i@example.ru","password":"password-1"})";
    const QByteArray signIn = R"({"login":"owner","password":"password-1"})";
    struct Try {
        const char *who;
        QByteArray secret;
    };
    // The wrong secret has the right length and differs only in its last letter, so comparing
    // lengths or a prefix would not be enough to refuse it.
    for (const Try &t : {Try{"no secret", QByteArray()}, Try{"a wrong secret", "per-run-secret-of-the-progran"},
                         Try{"an empty secret", QByteArray("")}}) {
        EXPECT_EQ(send(QStringLiteral("/api/register"), registration, t.secret), 403) << t.who;
        EXPECT_EQ(send(QStringLiteral("/api/login"), signIn, t.secret), 403) << t.who;
        EXPECT_EQ(send(QStringLiteral("/api/forgot"), R"({"email":"o@example.ru"})", t.secret), 403) << t.who;
    }
    // The program itself, through the transport it uses.
    service::NetworkTransport transport;
    transport.setServiceSecret(options.requestSecret);
    int status = 0;
    QEventLoop loop;
    // Only Content-Type is passed here, so the secret has to be added by the transport. The
    // callback must run from the event loop: a quit() before exec() has no effect, and the wait
    // would not end.
    transport.send("POST", QUrl(service->baseUrl().toString() + "/api/register"),
                   {{"Content-Type", "application/json"}},
                   R"({"login":"owner","email":"o@example.ru","password":"password-1"})", [&](service::Reply r) {
                       status = r.status;
                       loop.quit();
                   });
    loop.exec();
    EXPECT_EQ(status, 200);
    // The same sign-in body that was refused above now succeeds, so the secret alone decides
    // between 200 and 403.
    EXPECT_EQ(send(QStringLiteral("/api/login"), signIn, options.requestSecret), 200);
    EXPECT_EQ(send(QStringLiteral("/api/login"), signIn, QByteArray()), 403) << "an account now exists; still closed";
}

} // namespace
