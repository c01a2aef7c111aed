// Registration, sign-in and password reset over HTTP.
#include "contract.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>

#include <limits>

#include <gtest/gtest.h>

namespace {

const QString kBadCredentials = QStringLiteral("Неверный логин или пароль");

TEST(Accounts, RegistrationAndEverySignInGiveWorkingTokens)
{
    world();
    const QByteArray registered = registerOwner(QStringLiteral("Marina"), {}, QStringLiteral("password-1"), true);
    ASSERT_EQ(registered.size(), 64);
    const QByteArray signedIn = signIn(QStringLiteral("mARINA"), QStringLiteral("password-1"));
    ASSERT_EQ(signedIn.size(), 64);
    EXPECT_NE(signedIn, registered);
    // Both stay valid: the client never renews a token.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), registered).status, 200);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), signedIn).status, 200);
    // An owner's sign-in carries no `teacher`; a teacher's does.
    const HttpReply owner = http().post(QStringLiteral("/api/login"), QJsonObject{{"login", "marina"}, {"password", "password-1"}});
    EXPECT_FALSE(owner.json.contains("teacher"));
    const HttpReply teacher = http().post(QStringLiteral("/api/login"), QJsonObject{{"login", "OLGA"}, {"password", "olga-pass"}});
    ASSERT_EQ(teacher.status, 200);
    EXPECT_EQ(teacher.json.value("teacher"), QJsonValue(true));
}

TEST(Accounts, LoginIsUniqueIgnoringCaseAndTheSecondRegistrationGetsNoToken)
{
    world();
    const HttpReply first = http().post(QStringLiteral("/api/register"),
                                        QJsonObject{{"login", "Pavel"}, {"email", "p@example.ru"},
                                                    {"password", "password-1"}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const HttpReply second = http().post(QStringLiteral("/api/register"),
                                         QJsonObject{{"login", "PAVEL"}, {"email", "q@example.ru"},
                                                     {"password", "password-2"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_FALSE(second.error().isEmpty());
    EXPECT_FALSE(second.json.contains("token"));
    // Sign-in is case-insensitive too, and only the first password works.
    EXPECT_FALSE(signIn(QStringLiteral("pavel"), QStringLiteral("password-1")).isEmpty());
    EXPECT_TRUE(signIn(QStringLiteral("pavel"), QStringLiteral("password-2")).isEmpty());
}

struct Refusal {
    const char *name;
    const char *login;
    const char *password;
};

class SignInRefusal : public ::testing::TestWithParam<Refusal> {};

// Wrong password, unknown login and SQL written into the login all get the same answer.
TEST_P(SignInRefusal, SameAnswerForEveryWrongCredential)
{
    world();
    const HttpReply r = http().post(QStringLiteral("/api/login"),
                                    QJsonObject{{"login", GetParam().login},
                                                {"password", GetParam().password}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.error(), kBadCredentials);
    EXPECT_FALSE(r.json.contains("token"));
}

INSTANTIATE_TEST_SUITE_P(
    Login, SignInRefusal,
    ::testing::Values(Refusal{"wrong_password", "anna", "password-2"},
                      Refusal{"unknown_login", "nobody-here", "password-1"},
                      Refusal{"empty", "", ""},
                      Refusal{"sql_or", "anna' OR '1'='1", "x' OR '1'='1"},
                      Refusal{"sql_comment", "anna'--", "anything"},
                      Refusal{"sql_drop", "x'); DROP TABLE accounts; --", "password-1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Accounts, SqlMetacharactersAreJustCharactersOfALogin)
{
    world();
    const QString login = QStringLiteral("o'brien\"; DROP TABLE tokens; -- %_\\");
    const QByteArray token = registerOwner(login, QStringLiteral("ob@example.ru"),
                                           QStringLiteral("password-1"), true);
    ASSERT_EQ(token.size(), 64);
    EXPECT_EQ(signIn(login, QStringLiteral("password-1")).size(), 64);
    // LIKE wildcards match nothing else: "o'brien..." with % or _ replaced is unknown.
    EXPECT_TRUE(signIn(QStringLiteral("o'brien%"), QStringLiteral("password-1")).isEmpty());
    // And everyone else is still there.
    EXPECT_EQ(signIn(QStringLiteral("anna"), QStringLiteral("password-1")).size(), 64);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), world().annaToken).status, 200);
}

struct BadRegistration {
    const char *name;
    QByteArray body;
};

class RegisterRefusal : public ::testing::TestWithParam<BadRegistration> {};

TEST_P(RegisterRefusal, RefusedWithATextAndNoAccount)
{
    world();
    const HttpReply r = http().post(QStringLiteral("/api/register"), GetParam().body);
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    EXPECT_FALSE(r.error().isEmpty());
    EXPECT_TRUE(signIn(QStringLiteral("refused-login"), QStringLiteral("password-1")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Register, RegisterRefusal,
    ::testing::Values(
        BadRegistration{"empty_login", R"({"login":"  ","email":"a@b.ru","password":"password-1"})"},
        BadRegistration{"short_password", R"({"login":"refused-login","email":"a@b.ru","password":"1234567"})"},
        BadRegistration{"empty_email", R"({"login":"refused-login","email":"","password":"password-1"})"},
        BadRegistration{"email_without_at", R"({"login":"refused-login","email":"ab.ru","password":"password-1"})"},
        BadRegistration{"email_with_newline", "{\"login\":\"refused-login\",\"email\":\"a@b.ru\\nTo: x@y.ru\",\"password\":\"password-1\"}"},
        BadRegistration{"login_with_newline", "{\"login\":\"refused-login\\nTo: x@y.ru\",\"email\":\"a@b.ru\",\"password\":\"password-1\"}"},
        BadRegistration{"login_with_carriage_return", "{\"login\":\"refused-login\\r\\nBcc: x@y.ru\",\"email\":\"a@b.ru\",\"password\":\"password-1\"}"},
        BadRegistration{"email_with_angle", R"({"login":"refused-login","email":"a@b.ru>, <x@y.ru","password":"password-1"})"},
        BadRegistration{"login_not_text", R"({"login":42,"email":"a@b.ru","password":"password-1"})"},
        BadRegistration{"password_missing", R"({"login":"refused-login","email":"a@b.ru"})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Reset, SameAnswerWhetherOrNotTheEmailIsKnown)
{
    world();
    const HttpReply known = http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "boris@example.ru"}});
    const HttpReply unknown = http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "nobody@example.ru"}});
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(known.status, unknown.status);
    EXPECT_EQ(known.body, unknown.body);
    EXPECT_FALSE(known.json.value("msg").toString().isEmpty());
    EXPECT_FALSE(lastMailedCode(QStringLiteral("boris@example.ru")).isEmpty());
    EXPECT_TRUE(lastMailedCode(QStringLiteral("nobody@example.ru")).isEmpty());
}

// A wrong code must not answer faster for an address without a pending code: the
// difference would tell which addresses are registered. Hashing a code takes tens of
// milliseconds; skipping it, one.
TEST(Reset, AWrongCodeTakesAsLongWhetherOrNotACodeIsPending)
{
    world();
    const QString pending = QStringLiteral("timing-pending@example.ru");
    ASSERT_FALSE(registerOwner(QStringLiteral("timing"), pending).isEmpty());
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", pending}}).status, 200);
    const auto fastest = [](const QString &email) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            const HttpReply r = http().post(QStringLiteral("/api/reset_password"),
                                            QJsonObject{{"email", email}, {"code", "000000x"}, {"password", "password-9"}});
            best = std::min(best, t.nsecsElapsed());
            EXPECT_EQ(r.status, 400) << r.body.toStdString();
        }
        return best;
    };
    const qint64 withCode = fastest(pending);
    const qint64 without = fastest(QStringLiteral("timing-nobody@example.ru"));
    EXPECT_GT(without * 3, withCode) << "pending " << withCode / 1000 << " us, none " << without / 1000 << " us";
}

TEST(Reset, CodeFromTheMailSetsANewPasswordAndEndsOldSessions)
{
    world();
    const QByteArray oldToken = registerOwner(QStringLiteral("resetme"), QStringLiteral("Reset.Me@example.ru"));
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "reset.me@EXAMPLE.ru"}}).status, 200);
    const QString code = lastMailedCode(QStringLiteral("Reset.Me@example.ru"));
    ASSERT_EQ(code.size(), 6);

    // A short new password is refused without spending the code.
    HttpReply r = http().post(QStringLiteral("/api/reset_password"),
                              QJsonObject{{"email", "Reset.Me@example.ru"}, {"code", code}, {"password", "short"}});
    EXPECT_EQ(r.status, 400);

    r = http().post(QStringLiteral("/api/reset_password"),
                    QJsonObject{{"email", "Reset.Me@example.ru"}, {"code", code}, {"password", "new-password"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();

    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), oldToken).status, 401);
    // The code is used up.
    r = http().post(QStringLiteral("/api/reset_password"),
                    QJsonObject{{"email", "Reset.Me@example.ru"}, {"code", code}, {"password", "other-password"}});
    EXPECT_EQ(r.status, 400);
}

TEST(Reset, FiveWrongTriesUseUpTheBudgetAndANewCodeBringsNoMore)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("tries"), QStringLiteral("tries@example.ru"));
    ASSERT_FALSE(token.isEmpty());
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "tries@example.ru"}}).status, 200);
    const QString code = lastMailedCode(QStringLiteral("tries@example.ru"));
    ASSERT_EQ(code.size(), 6);
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    for (int i = 0; i < 5; ++i) {
        const HttpReply r = http().post(QStringLiteral("/api/reset_password"),
                                        QJsonObject{{"email", "tries@example.ru"}, {"code", wrong}, {"password", "new-password"}});
        ASSERT_EQ(r.status, 400);
        EXPECT_FALSE(r.error().isEmpty());
    }
    const HttpReply right = http().post(QStringLiteral("/api/reset_password"),
                                        QJsonObject{{"email", "tries@example.ru"}, {"code", code}, {"password", "new-password"}});
    EXPECT_EQ(right.status, 429);
    EXPECT_EQ(right.error(), QStringLiteral("Слишком много попыток. Попробуйте позже."));
    // A new code does not bring new tries while the old one would still be valid.
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "tries@example.ru"}}).status, 200);
    const QString fresh = lastMailedCode(QStringLiteral("tries@example.ru"));
    EXPECT_EQ(http().post(QStringLiteral("/api/reset_password"),
                          QJsonObject{{"email", "tries@example.ru"}, {"code", fresh}, {"password", "new-password"}})
                  .status,
              429);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).status, 200);
}

TEST(Reset, CodeExpiresAfterFifteenMinutes)
{
    World &w = world();
    const QByteArray token = registerOwner(QStringLiteral("late"), QStringLiteral("late@example.ru"));
    ASSERT_FALSE(token.isEmpty());
    ASSERT_EQ(http().post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "late@example.ru"}}).status, 200);
    const QString code = lastMailedCode(QStringLiteral("late@example.ru"));
    ASSERT_EQ(code.size(), 6);
    w.clockOffsetMs += 15 * 60 * 1000 + 1000;
    const HttpReply r = http().post(QStringLiteral("/api/reset_password"),
                                    QJsonObject{{"email", "late@example.ru"}, {"code", code}, {"password", "new-password"}});
    w.clockOffsetMs -= 15 * 60 * 1000 + 1000;
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).status, 200);
}

// The request log: one line per request, and never a password, a token or a body.
QMutex g_logMutex;
QStringList g_log;
void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) != "kavri.server")
        return;
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

TEST(RequestLog, OneLinePerRequestWithoutSecrets)
{
    world();
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString password = QStringLiteral("very-secret-password");
    const HttpReply reg = http().post(QStringLiteral("/api/register"),
                                      QJsonObject{{"login", "logcheck"}, {"email", "log@example.ru"},
                                                  {"password", password}});
    const QByteArray token = reg.json.value("token").toString().toLatin1();
    http().post(QStringLiteral("/api/v2/data"), QByteArray(R"({"data":{"marker":"body-text"},"version":0})"), token);
    qInstallMessageHandler(previous);

    QMutexLocker lock(&g_logMutex);
    ASSERT_EQ(g_log.size(), 2) << g_log.join('\n').toStdString();
    EXPECT_TRUE(g_log[0].startsWith(QStringLiteral("POST /api/register 200 "))) << g_log[0].toStdString();
    EXPECT_TRUE(g_log[0].endsWith(QStringLiteral(" ms")));
    EXPECT_TRUE(g_log[1].startsWith(QStringLiteral("POST /api/v2/data 200 ")));
    const QString all = g_log.join('\n');
    EXPECT_FALSE(all.contains(password));
    EXPECT_FALSE(all.contains(QString::fromLatin1(token)));
    EXPECT_FALSE(all.contains(QStringLiteral("body-text")));
}

} // namespace
