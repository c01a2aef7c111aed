#include "contract.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<World> g_world;

void build(World &w)
{
    ASSERT_TRUE(w.dir.isValid());
    kavri::server::ServiceOptions options;
    options.databasePath = w.dir.filePath(QStringLiteral("kavri.sqlite"));
    options.mailOutboxPath = w.outboxPath();
    World *self = &w;
    options.clock = [self] { return QDateTime::currentMSecsSinceEpoch() + self->clockOffsetMs.load(); };
    QString error;
    w.service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(w.service) << error.toStdString();
    w.http = std::make_unique<HttpClient>(w.service->baseUrl());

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
    void TearDown() override { g_world.reset(); }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

} // namespace

World &world()
{
    if (!g_world) {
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
    const QString text = QString::fromUtf8(file.readAll());
    // Messages are "To: <address>" headers followed by a body holding the six digits.
    const QStringList messages = text.split(QStringLiteral("To: "), Qt::SkipEmptyParts);
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (!it->startsWith(email + QLatin1Char('\n')))
            continue;
        const auto match = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(*it);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    return {};
}
