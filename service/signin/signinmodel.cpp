/*
 * Holds what the user enters on the sign-in screen and turns it into calls on the service client.
 * Each of the four requests empties both message lines, stops when there is no client, then sends
 * the fields and handles the reply in a callback. A refused request puts its text in the error
 * line. Signing in and registering end by handing the received token to m_completion, while the
 * two password-reset steps end in "login" mode with a success line.
 */
#include "service/signin/signinmodel.h"

#include "host/platform/log.h"
#include "service/client/serviceclient.h"
#include "service/context/services.h"
#include "service/session/session.h"

#include <QPointer>

SignInModel::SignInModel(service::ServiceClient *client, Completion completion, QObject *parent)
    : QObject(parent), m_client(client), m_completion(std::move(completion))
{
}

SignInModel::SignInModel(QObject *parent) : QObject(parent) {}

void SignInModel::setApp(Services *app)
{
    if (app == m_app)
        return;
    m_app = app;
    m_client = app ? app->client() : nullptr;
    // The session is looked up when a token arrives, not here, so the session in place at that
    // moment gets it. With a null app the callback still exists and does nothing.
    m_completion = [app](const QString &token) {
        if (app && app->session())
            app->session()->signIn(token);
    };
    emit appChanged();
}

void SignInModel::setMode(const QString &mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

void SignInModel::setLines(const QString &error, const QString &success)
{
    m_error = error;
    m_success = success;
    // Sent even when both texts are unchanged: callers that write m_mode, m_code or m_password
    // directly rely on this signal to announce those too, so they must write them before calling
    // setLines().
    emit changed();
}

void SignInModel::forgotPassword()
{
    m_mode = QStringLiteral("forgot");
    setLines({}, {});
}

void SignInModel::signIn()
{
    setLines({}, {});
    if (!m_client)
        return;
    // The reply may come after the model has been destroyed. The QPointer then reads null and the
    // callback leaves without touching any member.
    QPointer<SignInModel> self(this);
    m_client->login(m_login, m_password, [self](service::AuthResult r) {
        if (!self)
            return;
        if (!r.ok) {
            self->setLines(r.error, {});
            return;
        }
        const json::Value &token = r.reply[u"token"];
        if (token.isString() && !token.toString().isEmpty())
            self->m_completion(token.toString());
    });
}

void SignInModel::registerAccount()
{
    setLines({}, {});
    if (!m_client)
        return;
    // Both checks run before anything is logged or sent, and the first failure wins: without
    // consent and with differing passwords, only the consent message shows.
    if (!m_consent) {
        setLines(QStringLiteral("Подтвердите согласие с офертой"), {});
        return;
    }
    if (m_password != m_repeat) {
        setLines(QStringLiteral("Пароли не совпадают"), {});
        return;
    }
    // The password's length only, never the password.
    qCInfo(lcAuth).noquote() << "doRegister: starting" << "login=" + m_login << "email=" + m_email
                             << "passwordLength=" + QString::number(m_password.size());
    QPointer<SignInModel> self(this);
    m_client->registerAccount(m_login, m_email, m_password, [self](service::AuthResult r) {
        if (!self)
            return;
        if (!r.ok) {
            qCCritical(lcAuth).noquote() << "doRegister: error" << r.error;
            // A failure without a text of its own gets a general one, so the error line is never
            // left blank here.
            self->setLines(r.error.isEmpty() ? QStringLiteral("Ошибка регистрации. Проверьте интернет.") : r.error, {});
            return;
        }
        QStringList members;
        // The token is left out because it is what signs the user in. A reply of
        // {"id":7,"token":"x"} is logged as "id=7".
        for (const auto &[key, value] : r.reply.toObject()) {
            if (key != QLatin1String("token"))
                members << key + QLatin1Char('=') + QString::fromUtf8(json::stringify(value));
        }
        qCInfo(lcAuth).noquote() << "doRegister: response" << members.join(QLatin1Char(' '));
        const json::Value &token = r.reply[u"token"];
        if (!token.isString() || token.toString().isEmpty()) {
            self->setLines(QStringLiteral("Сервер не вернул token. Попробуйте ещё раз."), {});
            return;
        }
        self->m_completion(token.toString());
    });
}

void SignInModel::requestCode()
{
    setLines({}, {});
    if (!m_client)
        return;
    QPointer<SignInModel> self(this);
    m_client->forgot(m_email, [self](service::AuthResult r) {
        if (!self)
            return;
        if (!r.ok) {
            self->setLines(r.error, {});
            return;
        }
        self->m_mode = QStringLiteral("login");
        // The fixed hint starts with a space because it is appended directly to the server's own
        // message.
        self->setLines({}, r.reply[u"msg"].toString() + QStringLiteral(" Проверьте почту (и папку Спам)"));
    });
}

void SignInModel::changePassword()
{
    setLines({}, {});
    if (!m_client)
        return;
    QPointer<SignInModel> self(this);
    m_client->resetPassword(m_email, m_code, m_password, [self](service::AuthResult r) {
        if (!self)
            return;
        if (!r.ok) {
            self->setLines(r.error, {});
            return;
        }
        self->m_mode = QStringLiteral("login");
        // The code and password are emptied so that the login form asks for the new password
        // afresh; login and email stay filled in.
        self->m_code.clear();
        self->m_password.clear();
        self->setLines({}, QStringLiteral("Пароль изменён! Войдите с новым паролем"));
    });
}

QUrl SignInModel::offerUrl() const
{
    // The leading slash replaces the whole path of the base URL and keeps its scheme, host and
    // port.
    return m_client->baseUrl().resolved(QUrl(QStringLiteral("/offer.html")));
}

QUrl SignInModel::privacyUrl() const
{
    return m_client->baseUrl().resolved(QUrl(QStringLiteral("/privacy.html")));
}
