// The sign-in screen's model against a scripted service: modes keep every value, the four
// requests, every message text, and the registration diagnostics.

#include "host/platform/log.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/signin/signinmodel.h"
#include "tests/support/printers.h"

#include <QVariant>

#include <gtest/gtest.h>

using namespace service;

namespace {

// Kept at namespace scope so that the plain function capture() can reach it. SetUp() empties it,
// or one test's lines would count in the next.
QStringList g_log;
void capture(const QString &line) { g_log << line; }

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        diaglog::setSink(&capture);
    }
    // Unhooks the sink so that code running after the test no longer writes to g_log.
    void TearDown() override { diaglog::setSink(nullptr); }

    // A negative index means the latest request, so at least one must have been sent. A body that
    // is not valid JSON gives a default value, and the caller's comparison then fails instead of
    // the test crashing.
    json::Value sentBody(int i = -1) const
    {
        const auto &r = i < 0 ? net.sent.constLast() : net.sent.at(i);
        return json::parse(std::string_view(r.body.constData(), size_t(r.body.size()))).value_or(json::Value());
    }
    // Sets the fields through their property names, as the screen's bindings do. A misspelt name
    // would not stop the test: Qt would quietly add a dynamic property and the model would keep
    // its old value. Consent and the code are left alone.
    void fill(const char *login, const char *email, const char *password, const char *repeat)
    {
        model.setProperty("login", login);
        model.setProperty("email", email);
        model.setProperty("password", password);
        model.setProperty("repeatPassword", repeat);
    }

    FakeTransport net;
    ServiceClient client{&net, QUrl(QStringLiteral("http://127.0.0.1:9"))};
    QStringList tokens;
    // Declared after the client and the token list, since it holds a pointer to the one and its
    // callback writes to the other.
    SignInModel model{&client, [this](const QString &t) { tokens << t; }};
};

} // namespace

TEST_F(SignInTest, ModesKeepValuesAndMessageLines)
{
    // The two passwords differ on purpose: signing in ignores the repeated one, and each value can
    // be told apart later.
    fill("anna", "a@b.ru", "secret1", "secret2");
    model.signIn();
    net.answer(FakeTransport::json(R"({"error":"Неверный логин или пароль"})", 401));
    ASSERT_EQ(model.errorLine(), "Неверный логин или пароль");

    model.setMode("register");
    model.setMode("login");
    EXPECT_EQ(model.errorLine(), "Неверный логин или пароль") << "switching modes keeps the lines";
    EXPECT_EQ(model.property("login").toString(), "anna");
    EXPECT_EQ(model.property("repeatPassword").toString(), "secret2");

    model.forgotPassword();
    EXPECT_EQ(model.mode(), "forgot");
    EXPECT_EQ(model.errorLine(), "") << "«Забыли пароль?» empties both lines";
    EXPECT_EQ(model.property("password").toString(), "secret1") << "one password value in every mode";
}

TEST_F(SignInTest, SignInSendsExactlyWhatWasTyped)
{
    // Spaces at the ends and inside must reach the service untouched, as trimming could change a
    // valid password.
    fill(" anna ", "", "p w", "");
    model.signIn();
    ASSERT_EQ(net.sent.size(), 1);
    EXPECT_EQ(net.sent[0].path(), "/api/login");
    EXPECT_FALSE(net.sent[0].header("Authorization").has_value()) << "no bearer on sign-in requests";
    EXPECT_EQ(sentBody()[u"login"].toString(), " anna ");
    EXPECT_EQ(sentBody()[u"password"].toString(), "p w");

    // A successful status alone does not sign anyone in; the callback waits for a token.
    // Registration differs here, as it reports a missing token as an error.
    net.answer(FakeTransport::json(R"({"teacher":true})"));
    EXPECT_TRUE(tokens.isEmpty()) << "a reply without token changes nothing";
    EXPECT_EQ(model.errorLine(), "");

    model.signIn();
    net.answer(FakeTransport::json(R"({"token":"T1"})"));
    EXPECT_EQ(tokens, QStringList{"T1"});
}

TEST_F(SignInTest, OutcomeTexts)
{
    struct Case { Reply reply; const char *shown; };
    // In order: the service's own error text is shown as it is, an error status without a text
    // falls back to a general word, and a failed connection shows the transport's message.
    const std::vector<Case> cases = {
        {FakeTransport::json(R"({"error":"Логин занят"})", 400), "Логин занят"},
        {FakeTransport::json(R"({})", 500), "Ошибка"},
        {FakeTransport::failure("Connection refused"), "Connection refused"},
    };
    // One model serves all cases, so each outcome also has to replace the line left by the one
    // before. The form is empty, and the request is sent all the same.
    for (const Case &c : cases) {
        model.signIn();
        net.answer(c.reply);
        EXPECT_EQ(model.errorLine(), QString::fromUtf8(c.shown));
    }
}

TEST_F(SignInTest, RegisterChecksConsentThenPasswords)
{
    // Both faults are present at once, which makes the order of the checks visible. Each is then
    // put right in turn, and a request leaves only when neither remains.
    fill("anna", "a@b.ru", "one", "two");
    model.registerAccount();
    EXPECT_EQ(model.errorLine(), "Подтвердите согласие с офертой") << "consent first, even when passwords differ";
    EXPECT_TRUE(net.sent.isEmpty());

    model.setProperty("consent", true);
    model.registerAccount();
    EXPECT_EQ(model.errorLine(), "Пароли не совпадают");
    EXPECT_TRUE(net.sent.isEmpty());

    model.setProperty("repeatPassword", "one");
    model.registerAccount();
    ASSERT_EQ(net.sent.size(), 1);
    EXPECT_EQ(net.sent[0].path(), "/api/register");
    EXPECT_EQ(sentBody()[u"email"].toString(), "a@b.ru");
    // "ok" without a token still counts as a failure, because there is nothing to sign in with.
    net.answer(FakeTransport::json(R"({"ok":true})"));
    EXPECT_EQ(model.errorLine(), "Сервер не вернул token. Попробуйте ещё раз.");

    model.registerAccount();
    net.answer(FakeTransport::json(R"({"token":"SECRET-TOKEN-42","ok":true})"));
    EXPECT_EQ(tokens, QStringList{"SECRET-TOKEN-42"});

    model.registerAccount();
    net.answer(FakeTransport::failure("Connection refused"));
    EXPECT_EQ(model.errorLine(), "Connection refused");

    // The diagnostics: the password's length, never the password or the token.
    const QString log = g_log.join('\n');
    EXPECT_TRUE(log.contains("doRegister: starting"));
    // The 3 is the length of "one", the password filled in above.
    EXPECT_TRUE(log.contains("passwordLength=3"));
    EXPECT_TRUE(log.contains("doRegister: response"));
    EXPECT_TRUE(log.contains("doRegister: error"));
    // This token did arrive in a reply during the test, so its absence means the response was
    // logged without it.
    EXPECT_FALSE(log.contains("SECRET-TOKEN-42"));
    EXPECT_FALSE(log.contains("password=one")) << qPrintable(log);
}

TEST_F(SignInTest, ResetCodeAndNewPassword)
{
    fill("anna", "a@b.ru", "newpass12", "");
    model.forgotPassword();
    // The code is typed before one is even requested, to show that neither the request nor the
    // change of mode loses it: it is sent with the new password below.
    model.setProperty("code", "123456");
    model.requestCode();
    EXPECT_EQ(net.sent.constLast().path(), "/api/forgot");
    net.answer(FakeTransport::json(R"({"msg":"Код отправлен."})"));
    EXPECT_EQ(model.mode(), "login");
    // The reply held only the first sentence; the advice to check the mail and spam folder is
    // added on this side.
    EXPECT_EQ(model.successLine(), "Код отправлен. Проверьте почту (и папку Спам)");

    // Asking for a code went back to the login mode, so the forgot mode has to be opened again,
    // which also clears the success line.
    model.forgotPassword();
    EXPECT_EQ(model.successLine(), "");
    EXPECT_EQ(model.property("email").toString(), "a@b.ru");
    model.changePassword();
    EXPECT_EQ(net.sent.constLast().path(), "/api/reset_password");
    EXPECT_EQ(sentBody()[u"code"].toString(), "123456");
    net.answer(FakeTransport::json(R"({"ok":true})"));
    EXPECT_EQ(model.successLine(), "Пароль изменён! Войдите с новым паролем");
    EXPECT_EQ(model.mode(), "login");
    // The used code and the password are emptied after the change, while the login stays for the
    // sign-in that follows.
    EXPECT_EQ(model.property("code").toString(), "");
    EXPECT_EQ(model.property("password").toString(), "");
    EXPECT_EQ(model.property("login").toString(), "anna");
}

TEST_F(SignInTest, PublicPagesUnderTheServiceAddress)
{
    // Both addresses are built from the client's base address, so they move with it when the
    // program is pointed at another service.
    EXPECT_EQ(model.offerUrl().toString(), "http://127.0.0.1:9/offer.html");
    EXPECT_EQ(model.privacyUrl().toString(), "http://127.0.0.1:9/privacy.html");
}
