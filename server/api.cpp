/*
 * Routes the service's requests and answers the account ones: registration, sign-in, sign-out and
 * password recovery. handle() wraps dispatch(), which checks the body's size, finds the row in the
 * route table, settles the caller's token and role where the row asks for them, and then calls the
 * handler through its member pointer. The handlers that take a form parse it, count the attempt
 * through allow(), and turn to hashing and storage after that, so a refused flood costs little.
 * The HTTP front reads the same table through lane() to choose a thread.
 */
#include "server/api.h"

#include "server/body.h"
#include "server/crypto.h"
#include "server/mail.h"
#include "server/pages.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kavri::server {

namespace {

// Fifteen minutes, 900,000 ms. resetPassword also sends it as the wait, 900 seconds, once a code's
// tries are used up.
constexpr qint64 kCodeLifetimeMs = 15 * 60 * 1000;
// Wrong guesses are limited per code, apart from the limit on the caller's address.
constexpr int kCodeTries = 5;
// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// counts as two. Two error texts below spell out the 8 and have to change with it.
constexpr int kMinOwnerPassword = 8;
// Registration refuses longer logins, and login() cuts its counter's key to the same length, so a
// huge login cannot make a huge key.
constexpr int kMaxLogin = 100;
// How often a token's last use is written: idle expiry counts in months, so an hour's
// precision costs polls no writes.
constexpr qint64 kTokenTouchMs = 60 * 60 * 1000;

// One text for an unknown login and for a wrong password, so the answer does not tell which logins
// exist.
const QString kBadCredentials = QStringLiteral("Неверный логин или пароль");
const QString kBadCode = QStringLiteral("Неверный или просроченный код");
// Worded as a condition because it is sent whether or not an account was found.
const QString kForgotMsg =
    QStringLiteral("Если этот email зарегистрирован, мы отправили на него код восстановления.");

// " Studio " and "STUDIO" both give "studio". Stored accounts are found by this key, so changing
// the folding would cut existing ones off from their logins.
QString loginKey(const QString &login) { return login.trimmed().toCaseFolded(); }
// Unlike a login, an address may belong to several accounts, so the lookups by this key return a
// list.
QString emailKey(const QString &email) { return email.trimmed().toCaseFolded(); }

// Verifying against a fixed hash when there is no account keeps an unknown login from
// answering measurably faster than a wrong password.
const QByteArray &decoyHash()
{
    // Made on the first call and reused, as hashing is slow on purpose. C++ makes the
    // initialisation of a local static thread-safe, which matters because handlers that hash may
    // run on several threads.
    static const QByteArray hash = crypto::hashPassword(QStringLiteral("kavri-decoy"));
    return hash;
}

} // namespace

// The routes: who may call which method of which path, and whether it hashes a
// password. One check in front of every Account and Owner route finds the caller.
struct Api::Route {
    const char *method;
    const char *path;
    Access access;
    Lane lane;
    // On Anyone routes the Call carries a null caller, so a handler that reads call.caller has to
    // stand in an Account or Owner row.
    ApiReply (Api::*handler)(const Call &);
};

// Adds the enum and class scopes so that a row can use bare names. The order of the values has to
// follow the fields of Route, since the rows are aggregate initialisers.
#define ROUTE(method, path, access, lane, handler) {method, path, Access::access, Lane::lane, &Api::handler}
const Api::Route Api::kRoutes[] = {
    ROUTE("GET", "/offer.html", Anyone, Front, page),
    ROUTE("HEAD", "/offer.html", Anyone, Front, page),
    ROUTE("GET", "/privacy.html", Anyone, Front, page),
    ROUTE("HEAD", "/privacy.html", Anyone, Front, page),
    ROUTE("POST", "/api/register", Anyone, Hashing, registerAccount),
    ROUTE("POST", "/api/login", Anyone, Hashing, login),
    ROUTE("POST", "/api/logout", Account, Front, logout),
    ROUTE("POST", "/api/forgot", Anyone, Hashing, forgot),
    ROUTE("POST", "/api/reset_password", Anyone, Hashing, resetPassword),
    ROUTE("GET", "/api/v2/data", Account, Documents, getData),
    ROUTE("POST", "/api/v2/data", Account, Documents, postData),
    ROUTE("GET", "/api/v2/version", Account, Polls, getVersion),
    ROUTE("POST", "/api/conflict_check", Account, Documents, conflictCheck),
    ROUTE("GET", "/api/teachers", Owner, Front, listTeachers),
    ROUTE("POST", "/api/teachers", Owner, Hashing, addTeacher),
    ROUTE("DELETE", "/api/teachers", Owner, Front, deleteTeacher),
    ROUTE("POST", "/api/student_link", Owner, Documents, makeStudentLink),
    ROUTE("DELETE", "/api/student_link", Owner, Documents, dropStudentLink),
    ROUTE("POST", "/api/calendar_link", Account, Documents, makeCalendarLink),
    ROUTE("DELETE", "/api/calendar_link", Account, Documents, dropCalendarLink),
    ROUTE("GET", "/api/reminders", Owner, Documents, reminderState),
    ROUTE("POST", "/api/reminders", Owner, Front, setReminderSettings),
    // A path ending in "*" takes everything under it: the token follows.
    ROUTE("GET", "/u/*", Anyone, Documents, unsubscribe),
    ROUTE("POST", "/u/*", Anyone, Documents, unsubscribe),
    ROUTE("GET", "/s/*", Anyone, Documents, secretLinkPage),
    ROUTE("HEAD", "/s/*", Anyone, Documents, secretLinkPage),
    ROUTE("GET", "/cal/*", Anyone, Documents, secretLinkPage),
    ROUTE("HEAD", "/cal/*", Anyone, Documents, secretLinkPage),
};
#undef ROUTE

ApiReply jsonReply(const QJsonObject &object, int status)
{
    return ApiReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json", {}};
}

// Errors share one shape, a JSON object with the text for the user under "error".
ApiReply errorReply(int status, const QString &text)
{
    return jsonReply(QJsonObject{{QStringLiteral("error"), text}}, status);
}

// The 500 matters to handle(), which turns it into unavailable() when the store was at fault.
ApiReply internalError()
{
    return errorReply(500, QStringLiteral("Внутренняя ошибка сервера, попробуйте позже"));
}

ApiReply unavailable()
{
    ApiReply reply = errorReply(503, QStringLiteral("Сервис временно недоступен, попробуйте через минуту"));
    reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
    return reply;
}

ApiReply tooManyAttempts(int retryAfterSeconds)
{
    ApiReply reply = errorReply(429, QStringLiteral("Слишком много попыток. Попробуйте позже."));
    // At least 1, because a Retry-After of 0 would invite the client to repeat at once.
    reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(std::max(1, retryAfterSeconds))));
    return reply;
}

// Storage and mailer are kept by reference, so both have to outlive the Api.
Api::Api(Storage &storage, Mailer &mailer, ApiSettings settings)
    : m_storage(storage), m_mailer(mailer), m_settings(std::move(settings)), m_cache(storage)
{
    // Calling an empty std::function throws, so the system clock fills in when the settings bring
    // none.
    if (!m_settings.nowMs)
        m_settings.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

qint64 Api::now() const { return m_settings.nowMs(); }

// A null result has two meanings, told apart by *pathKnown: false is a path nobody serves (404),
// true a known path without this method (405).
const Api::Route *Api::findRoute(const QByteArray &method, const QString &path, bool *pathKnown)
{
    *pathKnown = false;
    // A row whose path fits but whose method differs does not end the search, since the next row
    // may hold the same path with the right method.
    for (const Route &r : kRoutes) {
        const QLatin1String pattern(r.path);
        if (pattern.endsWith(QLatin1Char('*'))
                ? !path.startsWith(pattern.chopped(1)) || path.size() < pattern.size()
                : path != pattern)
            continue;
        *pathKnown = true;
        if (method == r.method)
            return &r;
    }
    return nullptr;
}

Api::Lane Api::lane(const QByteArray &method, const QString &path)
{
    bool known = false;
    const Route *route = findRoute(method, path, &known);
    // Requests without a route stay on the front's thread, as their 404 or 405 takes no work.
    return route ? route->lane : Lane::Front;
}

bool Api::isHeavy(const QByteArray &method, const QString &path)
{
    // Polls count as heavy here too: whatever is not Front is handed on.
    return lane(method, path) != Lane::Front;
}

ApiReply Api::handle(const ApiRequest &r)
{
    // The count of store faults is compared before and after dispatch, so a fault during the
    // request is noticed even if the connection has recovered by the end. Answers below 500 pass
    // through unchanged.
    const quint64 faults = m_storage.storeFaults();
    ApiReply reply = dispatch(r);
    // A failure because the database is gone, full, read-only or locked is said as such:
    // the client keeps its changes and tries again, and the next request here connects
    // again.
    if (reply.status >= 500 && (m_storage.connectionLost() || m_storage.storeFaults() != faults))
        return unavailable();
    return reply;
}

ApiReply Api::dispatch(const ApiRequest &r)
{
    // Checked before routing and parsing. A body of exactly bodyLimit bytes still passes.
    if (r.body.size() > m_settings.bodyLimit)
        return errorReply(413, QStringLiteral("Слишком большой запрос"));
    bool known = false;
    const Route *route = findRoute(r.method, r.path, &known);
    if (!known)
        return errorReply(404, QStringLiteral("Не найдено"));
    if (!route)
        return errorReply(405, QStringLiteral("Метод не поддерживается"));
    // Open routes leave before the Authorization header is looked at, so a stale token does not
    // stop anyone from signing in.
    if (route->access == Access::Anyone)
        return (this->*route->handler)(Call{r, nullptr, {}});

    Call call{r, nullptr, {}};
    bool failed = false;
    const std::optional<Account> who = caller(r.authorization, &call.tokenHash, &call.studioVersion, &failed);
    // A store that cannot look the token up says nothing about the token: a 401 here
    // would sign a device out because the database restarted.
    if (failed)
        return internalError();
    if (!who)
        return errorReply(401, QStringLiteral("Требуется вход: войдите в аккаунт заново"));
    // 403 rather than 401: the token is good, and a teacher's device should not be told to sign in
    // again.
    if (route->access == Access::Owner && who->role != Role::Owner)
        return errorReply(403, QStringLiteral("Доступно только владельцу студии"));
    // Points into the local who, so a handler must not keep the pointer after it returns.
    call.caller = &*who;
    ApiReply reply = (this->*route->handler)(call);
    // The document routes say what this service reads beyond whole documents (gzip: request
    // bodies sent with Content-Encoding: gzip, which the HTTP front inflates; save-id: a
    // save retried with its X-Kavri-Save-Id is answered as it was the first time;
    // reminders: students' reminders go out by mail from here).
    if (r.path.startsWith(QLatin1String("/api/v2/")))
        reply.headers.append(qMakePair(QByteArray("X-Kavri-Features"),
                                       m_settings.reminders ? QByteArray("diff, gzip, save-id, reminders")
                                                            : QByteArray("diff, gzip, save-id")));
    return reply;
}

std::optional<Account> Api::caller(const QByteArray &authorization, QByteArray *tokenHash, qint64 *studioVersion,
                                   bool *failed)
{
    const QByteArray header = authorization.trimmed();
    // Seven is the length of "bearer ", matched in any letter case. A header of just "Bearer " is
    // trimmed to six characters and refused here.
    if (header.size() < 7 || header.left(7).toLower() != "bearer ")
        return std::nullopt;
    const QByteArray token = header.mid(7).trimmed();
    // A token of another length is turned away before it costs a hash and a database lookup.
    if (token.size() != 64)
        return std::nullopt;
    *tokenHash = crypto::tokenHash(token);
    const TokenUse use = m_storage.useToken(*tokenHash, now(), m_settings.tokenIdleMs, m_settings.tokenMaxAgeMs,
                                               kTokenTouchMs);
    // Failed is reported apart from the other refusals: dispatch() answers it with 500, and a
    // token that is unknown or too old with 401.
    if (use.outcome == Outcome::Failed)
        *failed = true;
    if (use.outcome != Outcome::Done)
        return std::nullopt;
    *studioVersion = use.studioVersion;
    return use.account;
}

// With a limit of 20 the 20th attempt in a window passes and the 21st is refused. Attempts are
// counted whatever their result, so successful sign-ins use up the limit too.
bool Api::allow(const char *action, const QString &subject, const Limit &limit)
{
    // A zero count or window switches the limit off, and also keeps the remainder below from
    // dividing by zero.
    if (limit.count <= 0 || limit.windowMs <= 0)
        return true;
    const qint64 t = now();
    // Rounds down to the start of the window: at t = 1,250,000 with windows of 600,000 ms the
    // remainder is 50,000 and the window starts at 1,200,000. Instances with the same clock thus
    // agree on it without talking to each other.
    const qint64 window = t - t % limit.windowMs;
    const int count = m_storage.countAttempt(QLatin1String(action) + QLatin1Char('/') + subject, window);
    // A store that cannot count lets the request through: the limits guard against
    // floods, they are not what keeps accounts apart.
    return count == 0 || count <= limit.count;
}

int Api::retryAfter(const Limit &limit) const
{
    if (limit.windowMs <= 0)
        return 1;
    const qint64 left = limit.windowMs - now() % limit.windowMs;
    // Rounded up, so the client does not come back just before the window ends: 550,000 ms left
    // gives 550 seconds, and 1 ms left gives 1.
    return int((left + 999) / 1000);
}

// The store gets just the token's hash. The token itself leaves in this reply and cannot be shown
// again later.
ApiReply Api::issueToken(const Account &account)
{
    const QByteArray token = crypto::newToken();
    if (m_storage.addToken(account.id, crypto::tokenHash(token), now()) != Outcome::Done)
        return internalError();
    QJsonObject out{{QStringLiteral("token"), QString::fromLatin1(token)}};
    // The key is left out for owners, so a client has to read its absence as "not a teacher".
    if (account.role == Role::Teacher)
        out.insert(QStringLiteral("teacher"), true);
    return jsonReply(out);
}

ApiReply Api::page(const Call &call)
{
    return ApiReply{200, pages::page(call.request.path), "text/html; charset=utf-8", {}};
}

ApiReply Api::registerAccount(const Call &call)
{
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    // Each field is read after the one before it succeeded, so fail keeps the first error, and
    // testing the last field covers all three.
    const auto login = body->text("login", &fail);
    const auto email = login ? body->text("email", &fail) : std::nullopt;
    const auto password = email ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;
    // Counted before the fields are judged, so a form refused for a bad email uses up an attempt
    // as well.
    if (!allow("register", call.request.peer, m_settings.limits.registerPerAddress))
        return tooManyAttempts(retryAfter(m_settings.limits.registerPerAddress));

    const QString name = login->trimmed();
    if (name.isEmpty())
        return errorReply(400, QStringLiteral("Укажите логин"));
    if (name.size() > kMaxLogin)
        return errorReply(400, QStringLiteral("Логин слишком длинный"));
    // The login is later written into the recovery mail, where line breaks do not belong.
    if (hasControl(name))
        return errorReply(400, QStringLiteral("Логин не может содержать переводы строк и служебные символы"));
    const QString mail = email->trimmed();
    if (mail.isEmpty())
        return errorReply(400, QStringLiteral("Укажите email для восстановления пароля"));
    if (!plausibleEmail(mail))
        return errorReply(400, QStringLiteral("Проверьте email"));
    // Unlike the login and the email, the password is not trimmed: spaces at its ends are part of
    // it.
    if (password->size() < kMinOwnerPassword)
        return errorReply(400, QStringLiteral("Пароль должен быть не короче 8 символов"));

    NewAccount account;
    account.role = Role::Owner;
    account.login = name;
    account.loginKey = loginKey(name);
    account.email = mail;
    account.emailKey = emailKey(mail);
    // Spares the slow hash when the login is plainly taken. It does not settle the matter, since
    // another request may take the login before createOwner runs.
    if (m_storage.accountByLoginKey(account.loginKey))
        return errorReply(409, QStringLiteral("Этот логин уже занят"));
    account.passwordHash = crypto::hashPassword(*password);
    // An empty hash means hashing failed, and the account must not be stored with it.
    if (account.passwordHash.isEmpty())
        return internalError();

    const Created made = m_storage.createOwner(account, initialDocument());
    if (made.outcome == Outcome::LoginTaken)   // lost a race for the same login
        return errorReply(409, QStringLiteral("Этот логин уже занят"));
    if (made.outcome != Outcome::Done)
        return internalError();
    const auto created = m_storage.accountById(made.id);
    if (!created)
        return internalError();
    return issueToken(*created);
}

ApiReply Api::login(const Call &call)
{
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto login = body->text("login", &fail);
    const auto password = login ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;
    // The address is checked first, so a caller already refused by address does not go on using up
    // the tries of someone else's login.
    if (!allow("login-address", call.request.peer, m_settings.limits.signInPerAddress))
        return tooManyAttempts(retryAfter(m_settings.limits.signInPerAddress));
    if (!allow("login", loginKey(*login).left(kMaxLogin), m_settings.limits.signInPerLogin))
        return tooManyAttempts(retryAfter(m_settings.limits.signInPerLogin));

    const auto account = m_storage.accountByLoginKey(loginKey(*login));
    if (!account) {
        // The result is dropped on purpose; just the time it takes matters.
        crypto::verifyPassword(decoyHash(), *password);
        return errorReply(401, kBadCredentials);
    }
    if (!crypto::verifyPassword(account->passwordHash, *password))
        return errorReply(401, kBadCredentials);
    return issueToken(*account);
}

ApiReply Api::logout(const Call &call)
{
    // Outcomes other than Failed count as success: a token that is already gone is what the caller
    // wanted. The caller's other tokens are not touched.
    if (m_storage.dropToken(call.tokenHash) == Outcome::Failed)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply Api::forgot(const Call &call)
{
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto email = body->text("email", &fail);
    if (!email)
        return fail;
    if (email->trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Укажите email"));
    if (!allow("forgot-address", call.request.peer, m_settings.limits.forgotPerAddress))
        return tooManyAttempts(retryAfter(m_settings.limits.forgotPerAddress));
    // The cut bounds the size of the counter's key; the lookup below uses the whole address.
    if (!allow("forgot", emailKey(*email).left(254), m_settings.limits.forgotPerEmail))
        return tooManyAttempts(retryAfter(m_settings.limits.forgotPerEmail));

    const QList<Account> accounts = m_storage.accountsByEmailKey(emailKey(*email));
    if (accounts.isEmpty())
        crypto::hashPassword(crypto::newResetCode());   // same work either way
    // Accounts sharing the address get a code and a message of their own, and the message is given
    // the login to tell them apart.
    for (const Account &a : accounts) {
        if (!plausibleEmail(a.email))
            continue;   // stored before addresses were checked: nothing safe to send to
        const QString code = crypto::newResetCode();
        const QByteArray hash = crypto::hashPassword(code);
        // The code is stored before it is mailed, so nobody receives one that cannot be redeemed.
        // A failure is passed over, because reporting it would reveal that the address is
        // registered.
        if (hash.isEmpty()
            || m_storage.putResetCode(a.id, hash, now(), now() + kCodeLifetimeMs) != Outcome::Done)
            continue;
        m_mailer.send(resetCodeMessage(a.email, a.login, code));
        if (m_settings.onResetCode)
            m_settings.onResetCode(a.login, a.email, code);
    }
    return jsonReply(QJsonObject{{QStringLiteral("msg"), kForgotMsg}});
}

ApiReply Api::resetPassword(const Call &call)
{
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto email = body->text("email", &fail);
    const auto code = email ? body->text("code", &fail) : std::nullopt;
    const auto password = code ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;
    // Judged before a try is taken, so a password that is too short does not cost one of the
    // code's five tries.
    if (password->size() < kMinOwnerPassword)
        return errorReply(400, QStringLiteral("Пароль должен быть не короче 8 символов"));
    if (!allow("reset-address", call.request.peer, m_settings.limits.resetPerAddress))
        return tooManyAttempts(retryAfter(m_settings.limits.resetPerAddress));

    // A code pasted with spaces around it still fits.
    const QString typed = code->trimmed();
    bool exhausted = false;
    bool compared = false;
    // The typed code belongs to one of the accounts at this address, and nothing says which, so
    // they are tried in turn. Each one compared on the way spends a try, and the first match ends
    // the loop.
    for (const Account &a : m_storage.accountsByEmailKey(emailKey(*email))) {
        QByteArray stored;
        // The try is taken before the code is compared, so guesses sent at the same time are each
        // charged.
        const ResetTry attempt = m_storage.takeResetTry(a.id, now(), kCodeTries, &stored);
        if (attempt == ResetTry::Exhausted)
            exhausted = true;
        if (attempt != ResetTry::Granted)
            continue;
        compared = true;
        if (!crypto::verifyPassword(stored, typed))
            continue;
        const QByteArray hash = crypto::hashPassword(*password);
        if (hash.isEmpty() || m_storage.setPassword(a.id, hash) != Outcome::Done)
            return internalError();
        return jsonReply(QJsonObject{{QStringLiteral("ok"), true},
                                     {QStringLiteral("msg"), QStringLiteral("Пароль изменён")}});
    }
    // Without a code to compare, the same hash is checked anyway: a wrong code takes as
    // long whether or not the address has one pending, which would tell it is registered.
    if (!compared)
        crypto::verifyPassword(decoyHash(), typed);
    if (exhausted)   // the tries come back with a new code, once this one has expired
        return tooManyAttempts(int(kCodeLifetimeMs / 1000));
    // An unknown address, an account without a pending code and a wrong code end in the same
    // answer.
    return errorReply(400, kBadCode);
}

} // namespace kavri::server
