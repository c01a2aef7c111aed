#include "server/api.h"

#include "server/body.h"
#include "server/crypto.h"
#include "server/outbox.h"
#include "server/pages.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavri::server {

namespace {

constexpr qint64 kCodeLifetimeMs = 15 * 60 * 1000;
constexpr int kCodeTries = 5;
constexpr int kMinOwnerPassword = 8;
constexpr int kMaxLogin = 100;

const QString kBadCredentials = QStringLiteral("Неверный логин или пароль");
const QString kBadCode = QStringLiteral("Неверный или просроченный код");
const QString kForgotMsg =
    QStringLiteral("Если этот email зарегистрирован, мы отправили на него код восстановления.");

QString loginKey(const QString &login) { return login.trimmed().toCaseFolded(); }
QString emailKey(const QString &email) { return email.trimmed().toCaseFolded(); }

bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == email.size() - 1 || email.size() > 254)
        return false;
    for (const QChar c : email)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Verifying against a fixed hash when there is no account keeps an unknown login from
// answering measurably faster than a wrong password.
const QByteArray &decoyHash()
{
    static const QByteArray hash = crypto::hashPassword(QStringLiteral("kavri-decoy"));
    return hash;
}

} // namespace

ApiReply jsonReply(const QJsonObject &object, int status)
{
    return ApiReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json"};
}

ApiReply errorReply(int status, const QString &text)
{
    return jsonReply(QJsonObject{{QStringLiteral("error"), text}}, status);
}

Api::Api(Storage &storage, MailOutbox &outbox, ApiSettings settings)
    : m_storage(storage), m_outbox(outbox), m_settings(std::move(settings))
{
    if (!m_settings.nowMs)
        m_settings.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

qint64 Api::now() const { return m_settings.nowMs(); }

ApiReply Api::handle(const ApiRequest &r)
{
    if (r.body.size() > m_settings.bodyLimit)
        return errorReply(413, QStringLiteral("Слишком большой запрос"));

    const QByteArray &m = r.method;
    const QString &p = r.path;
    const auto methodNotAllowed = [] {
        return errorReply(405, QStringLiteral("Метод не поддерживается"));
    };

    if (p == QLatin1String("/offer.html") || p == QLatin1String("/privacy.html")) {
        if (m != "GET" && m != "HEAD")
            return methodNotAllowed();
        return ApiReply{200, pages::page(p), "text/html; charset=utf-8"};
    }

    // Routes open to anyone.
    if (p == QLatin1String("/api/register") || p == QLatin1String("/api/login")
        || p == QLatin1String("/api/forgot") || p == QLatin1String("/api/reset_password")) {
        if (m != "POST")
            return methodNotAllowed();
        if (p == QLatin1String("/api/register"))
            return registerAccount(r.body);
        if (p == QLatin1String("/api/login"))
            return login(r.body);
        if (p == QLatin1String("/api/forgot"))
            return forgot(r.body);
        return resetPassword(r.body);
    }

    // Routes of a signed-in account: one check in front of all of them.
    const bool data = p == QLatin1String("/api/v2/data");
    const bool version = p == QLatin1String("/api/v2/version");
    const bool conflict = p == QLatin1String("/api/conflict_check");
    const bool teachers = p == QLatin1String("/api/teachers");
    if (!data && !version && !conflict && !teachers)
        return errorReply(404, QStringLiteral("Не найдено"));

    const bool allowed = (data && (m == "GET" || m == "POST")) || (version && m == "GET")
                         || (conflict && m == "POST")
                         || (teachers && (m == "GET" || m == "POST" || m == "DELETE"));
    if (!allowed)
        return methodNotAllowed();

    const std::optional<Account> who = caller(r.authorization);
    if (!who)
        return errorReply(401, QStringLiteral("Требуется вход: войдите в аккаунт заново"));

    if (data)
        return m == "GET" ? getData(*who) : postData(*who, r.body);
    if (version)
        return getVersion(*who);
    if (conflict)
        return conflictCheck(*who, r.body);

    if (who->role != Role::Owner)
        return errorReply(403, QStringLiteral("Доступно только владельцу студии"));
    if (m == "GET")
        return listTeachers(*who);
    if (m == "POST")
        return addTeacher(*who, r.body);
    return deleteTeacher(*who, r.body);
}

std::optional<Account> Api::caller(const QByteArray &authorization)
{
    const QByteArray header = authorization.trimmed();
    if (header.size() < 7 || header.left(7).toLower() != "bearer ")
        return std::nullopt;
    const QByteArray token = header.mid(7).trimmed();
    if (token.size() != 64)
        return std::nullopt;
    const auto id = m_storage.accountIdByToken(crypto::tokenHash(token));
    if (!id)
        return std::nullopt;
    return m_storage.accountById(*id);
}

ApiReply Api::issueToken(const Account &account)
{
    const QByteArray token = crypto::newToken();
    if (!m_storage.addToken(account.id, crypto::tokenHash(token), now()))
        return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
    QJsonObject out{{QStringLiteral("token"), QString::fromLatin1(token)}};
    if (account.role == Role::Teacher)
        out.insert(QStringLiteral("teacher"), true);
    return jsonReply(out);
}

ApiReply Api::registerAccount(const QByteArray &bytes)
{
    ApiReply fail;
    const auto body = Body::parse(bytes, &fail);
    if (!body)
        return fail;
    const auto login = body->text("login", &fail);
    const auto email = login ? body->text("email", &fail) : std::nullopt;
    const auto password = email ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;

    const QString name = login->trimmed();
    if (name.isEmpty())
        return errorReply(400, QStringLiteral("Укажите логин"));
    if (name.size() > kMaxLogin)
        return errorReply(400, QStringLiteral("Логин слишком длинный"));
    const QString mail = email->trimmed();
    if (mail.isEmpty())
        return errorReply(400, QStringLiteral("Укажите email для восстановления пароля"));
    if (!plausibleEmail(mail))
        return errorReply(400, QStringLiteral("Проверьте email"));
    if (password->size() < kMinOwnerPassword)
        return errorReply(400, QStringLiteral("Пароль должен быть не короче 8 символов"));

    NewAccount account;
    account.role = Role::Owner;
    account.login = name;
    account.loginKey = loginKey(name);
    account.email = mail;
    account.emailKey = emailKey(mail);
    if (m_storage.accountByLoginKey(account.loginKey))
        return errorReply(409, QStringLiteral("Этот логин уже занят"));
    account.passwordHash = crypto::hashPassword(*password);
    if (account.passwordHash.isEmpty())
        return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));

    QString error;
    const auto id = m_storage.createOwner(account, initialDocument(), &error);
    if (!id) {
        if (error.isEmpty())   // lost a race for the same login
            return errorReply(409, QStringLiteral("Этот логин уже занят"));
        return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
    }
    const auto created = m_storage.accountById(*id);
    if (!created)
        return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
    return issueToken(*created);
}

ApiReply Api::login(const QByteArray &bytes)
{
    ApiReply fail;
    const auto body = Body::parse(bytes, &fail);
    if (!body)
        return fail;
    const auto login = body->text("login", &fail);
    const auto password = login ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;

    const auto account = m_storage.accountByLoginKey(loginKey(*login));
    if (!account) {
        crypto::verifyPassword(decoyHash(), *password);
        return errorReply(401, kBadCredentials);
    }
    if (!crypto::verifyPassword(account->passwordHash, *password))
        return errorReply(401, kBadCredentials);
    return issueToken(*account);
}

ApiReply Api::forgot(const QByteArray &bytes)
{
    ApiReply fail;
    const auto body = Body::parse(bytes, &fail);
    if (!body)
        return fail;
    const auto email = body->text("email", &fail);
    if (!email)
        return fail;
    if (email->trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Укажите email"));

    const QList<Account> accounts = m_storage.accountsByEmailKey(emailKey(*email));
    if (accounts.isEmpty())
        crypto::hashPassword(crypto::newResetCode());   // same work either way
    for (const Account &a : accounts) {
        const QString code = crypto::newResetCode();
        const ResetCode stored{crypto::hashPassword(code), now() + kCodeLifetimeMs, 0};
        if (stored.codeHash.isEmpty() || !m_storage.putResetCode(a.id, stored))
            continue;
        m_outbox.send(a.email, QStringLiteral("Kavri CRM: код восстановления пароля"),
                      QStringLiteral("Здравствуйте!\n\nКод восстановления пароля для логина «%1»: "
                                     "%2\nКод действует 15 минут. Если вы не запрашивали "
                                     "восстановление, просто удалите это письмо.")
                          .arg(a.login, code));
    }
    return jsonReply(QJsonObject{{QStringLiteral("msg"), kForgotMsg}});
}

ApiReply Api::resetPassword(const QByteArray &bytes)
{
    ApiReply fail;
    const auto body = Body::parse(bytes, &fail);
    if (!body)
        return fail;
    const auto email = body->text("email", &fail);
    const auto code = email ? body->text("code", &fail) : std::nullopt;
    const auto password = code ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;
    if (password->size() < kMinOwnerPassword)
        return errorReply(400, QStringLiteral("Пароль должен быть не короче 8 символов"));

    const QString typed = code->trimmed();
    for (const Account &a : m_storage.accountsByEmailKey(emailKey(*email))) {
        const auto stored = m_storage.resetCode(a.id);
        if (!stored)
            continue;
        if (stored->expiresAtMs <= now() || stored->tries >= kCodeTries) {
            m_storage.dropResetCode(a.id);
            continue;
        }
        if (!crypto::verifyPassword(stored->codeHash, typed)) {
            m_storage.countResetTry(a.id);
            continue;
        }
        const QByteArray hash = crypto::hashPassword(*password);
        if (hash.isEmpty() || !m_storage.setPassword(a.id, hash))
            return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
        return jsonReply(QJsonObject{{QStringLiteral("ok"), true},
                                     {QStringLiteral("msg"), QStringLiteral("Пароль изменён")}});
    }
    return errorReply(400, kBadCode);
}

} // namespace kavri::server
