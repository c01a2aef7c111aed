/*
 * Builds one running service with its accounts on the first call to world() and hands the same
 * World to later callers. The backend comes from an environment variable: by default a SQLite file
 * in the World's temporary folder, otherwise a new PostgreSQL database made over an administrator
 * connection. registerOwner, signIn and lastMailedCode read the global World directly, so world()
 * or http() has to run before them. After the last test a gtest environment stops the services and
 * then drops the database.
 */
#include "contract.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<World> g_world;

QString backend() { return qEnvironmentVariable("KAVRI_TEST_BACKEND", QStringLiteral("sqlite")); }

std::optional<kavri::server::DatabaseConfig> adminDatabase()
{
    const QString state = qEnvironmentVariable("KAVRI_TEST_PG_STATE");
    QFile url(state + QStringLiteral("/url"));
    // The emptiness test comes first, so an unset variable never leads to opening "/url" at the
    // root of the file system.
    if (state.isEmpty() || !url.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "PostgreSQL was asked for but no cluster runs (KAVRI_TEST_PG_STATE="
                      << state.toStdString() << ")";
        return std::nullopt;
    }
    QString error;
    auto config = kavri::server::parseDatabaseUrl(QString::fromUtf8(url.readAll()).trimmed(),
                                                  state + QStringLiteral("/password"), &error);
    if (!config)
        ADD_FAILURE() << error.toStdString();
    return config;
}

} // namespace

bool execAdmin(const QString &sql)
{
    const auto admin = adminDatabase();
    if (!admin)
        return false;
    // Declared outside the block because the connection and query handles must be destroyed before
    // removeDatabase, which otherwise finds the connection still in use.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("kavri-test-admin"));
        db.setHostName(admin->host);
        db.setPort(admin->port);
        db.setUserName(admin->user);
        db.setPassword(admin->password);
        // CREATE DATABASE and DROP DATABASE need a session in some other database, and a server
        // normally has this one.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                ADD_FAILURE() << q.lastError().text().toStdString();
        } else {
            ADD_FAILURE() << "cannot reach PostgreSQL: " << db.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kavri-test-admin"));
    return ok;
}

namespace {

// Returns void because the ASSERT macros leave a function with a plain return, so the result is
// filled in through the reference.
void build(World &w)
{
    ASSERT_TRUE(w.dir.isValid());
    kavri::server::ServiceOptions options;
    const auto db = testDatabase(w.dir, &w.databaseName);
    ASSERT_TRUE(db);
    options.database = db;
    options.mailOutboxPath = w.outboxPath();
    // The contract is about answers, not floods: the abuse tests run a service of their own.
    options.limits = kavri::server::AbuseLimits{{}, {}, {}, {}, {}, {}};
    // The journal is folded often, so that the document tests cross folds.
    options.journalPatches = 3;
    // The clock reads the offset on each call, so storing 3600000 in clockOffsetMs moves running
    // services an hour ahead. The lambda keeps the World's raw address, so the World must stay
    // where it is; the unique_ptr's heap object does.
    World *self = &w;
    options.clock = [self] { return QDateTime::currentMSecsSinceEpoch() + self->clockOffsetMs.load(); };
    QString error;
    w.service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(w.service) << error.toStdString();
    if (backend() == QLatin1String("two")) {
        // The same options give the second instance the same database, outbox and movable clock.
        w.second = kavri::server::AccountService::start(options, &error);
        ASSERT_TRUE(w.second) << error.toStdString();
    }
    // The client has to exist before the accounts, since registerOwner and signIn post through it.
    w.http = std::make_unique<HttpClient>(w.bases());

    w.annaToken = registerOwner(QStringLiteral("anna"), QStringLiteral("anna@example.ru"),
                                QStringLiteral("password-1"), true);
    w.borisToken = registerOwner(QStringLiteral("boris"), QStringLiteral("boris@example.ru"),
                                 QStringLiteral("password-1"), true);
    const HttpReply made = w.http->post(QStringLiteral("/api/teachers"),
                                        QJsonObject{{"name", "Ольга Петровна"},
                                                    {"login", "olga"},
                                                    {"password", "olga-pass"}},
                                        w.annaToken);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    w.olgaId = made.json.value("id").toInteger();
    w.olgaToken = signIn(QStringLiteral("olga"), QStringLiteral("olga-pass"));
    ASSERT_FALSE(w.annaToken.isEmpty());
    ASSERT_FALSE(w.borisToken.isEmpty());
    ASSERT_FALSE(w.olgaToken.isEmpty());
}

class WorldEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!g_world)
            return;
        // The name is copied because reset() destroys it with the World. The services go first,
        // since PostgreSQL refuses to drop a database that still has sessions.
        const QString name = g_world->databaseName;
        g_world.reset();
        if (!name.isEmpty())
            dropTestDatabase(name);
    }
};

// Registered during static initialisation, before the tests start; gtest takes ownership and
// deletes the object.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

} // namespace

bool usesPostgres() { return backend() != QLatin1String("sqlite"); }

// On SQLite `name` is left untouched, so an empty name later means there is nothing to drop.
std::optional<kavri::server::DatabaseConfig> testDatabase(const QTemporaryDir &dir, QString *name)
{
    if (!usesPostgres()) {
        kavri::server::DatabaseConfig config;
        config.path = dir.filePath(QStringLiteral("kavri-%1.sqlite").arg(QRandomGenerator::global()->generate()));
        return config;
    }
    auto config = adminDatabase();
    if (!config)
        return std::nullopt;
    *name = QStringLiteral("kavri_test_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate());
    // An identifier cannot be a bound value, so it is joined in; lowercase letters, digits and
    // underscores need no quoting.
    if (!execAdmin(QStringLiteral("CREATE DATABASE ") + *name))
        return std::nullopt;
    config->name = *name;
    return config;
}

void dropTestDatabase(const QString &name)
{
    execAdmin(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
}

QUrl World::base(int i) const
{
    const QList<QUrl> all = bases();
    return all[i % all.size()];
}

QList<QUrl> World::bases() const
{
    QList<QUrl> out{service->baseUrl()};
    if (second)
        out.append(second->baseUrl());
    return out;
}

World &world()
{
    if (!g_world) {
        // Assigned before build() runs, because the helpers build() calls go through g_world.
        g_world = std::make_unique<World>();
        build(*g_world);
    }
    return *g_world;
}

HttpClient &http() { return *world().http; }

QByteArray registerOwner(const QString &prefix, const QString &email, const QString &password,
                         bool exact)
{
    static int counter = 0;
    // The counter is shared by all prefixes: "diff-a" may become "diff-a-1" and the next "diff-b"
    // then "diff-b-2". The default e-mail follows the login, so it is unique too.
    const QString login = exact ? prefix : QStringLiteral("%1-%2").arg(prefix).arg(++counter);
    const HttpReply r = g_world->http->post(
        QStringLiteral("/api/register"),
        QJsonObject{{"login", login},
                    {"email", email.isEmpty() ? login + QStringLiteral("@example.ru") : email},
                    {"password", password}});
    if (r.status != 200)
        ADD_FAILURE() << "register " << login.toStdString() << ": " << r.status << " "
                      << r.body.toStdString();
    return r.json.value("token").toString().toLatin1();
}

QByteArray signIn(const QString &login, const QString &password)
{
    const HttpReply r = g_world->http->post(QStringLiteral("/api/login"),
                                            QJsonObject{{"login", login}, {"password", password}});
    return r.status == 200 ? r.json.value("token").toString().toLatin1() : QByteArray();
}

QString lastMailedCode(const QString &email)
{
    QFile file(g_world->outboxPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The newline put in front lets the first message split like the rest, and each piece then
    // starts with the bare address.
    const QString text = QString::fromUtf8(file.readAll());
    // Messages are "To: <address>" headers followed by a body holding the six digits.
    const QStringList messages = QStringLiteral("\n").append(text).split(QStringLiteral("\nTo: "), Qt::SkipEmptyParts);
    // Walks from the end, so the newest message to the address decides, even if it holds no code.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (!it->startsWith(email + QLatin1Char('\n')))
            continue;
        const auto match = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(*it);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    return {};
}
