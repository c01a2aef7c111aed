// Teacher accounts of a studio; the dispatcher lets only the studio's owner in here.
#include "server/api.h"

#include "server/body.h"
#include "server/crypto.h"
#include "server/mail.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kavri::server {

namespace {
constexpr int kMinTeacherPassword = 4;
constexpr int kMaxField = 100;
}

ApiReply Api::addTeacher(const Call &call)
{
    const Account &caller = *call.caller;
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto name = body->text("name", &fail);
    const auto login = name ? body->text("login", &fail) : std::nullopt;
    const auto password = login ? body->text("password", &fail) : std::nullopt;
    if (!password)
        return fail;

    NewAccount account;
    account.role = Role::Teacher;
    account.name = name->trimmed();
    account.login = login->trimmed();
    account.loginKey = account.login.toCaseFolded();
    if (hasControl(account.name) || hasControl(account.login))
        return errorReply(400, QStringLiteral("Имя и логин не могут содержать переводы строк и служебные символы"));
    if (account.name.isEmpty() || account.login.isEmpty())
        return errorReply(400, QStringLiteral("Укажите имя и логин преподавателя"));
    if (account.name.size() > kMaxField || account.login.size() > kMaxField)
        return errorReply(400, QStringLiteral("Имя или логин слишком длинные"));
    if (password->size() < kMinTeacherPassword)
        return errorReply(400, QStringLiteral("Пароль должен быть не короче 4 символов"));
    if (m_storage.accountByLoginKey(account.loginKey))
        return errorReply(409, QStringLiteral("Этот логин уже занят"));
    account.passwordHash = crypto::hashPassword(*password);
    if (account.passwordHash.isEmpty())
        return internalError();

    const Created made = m_storage.createTeacher(caller.studioId, account);
    if (made.outcome == Outcome::LoginTaken)
        return errorReply(409, QStringLiteral("Этот логин уже занят"));
    if (made.outcome != Outcome::Done)
        return internalError();
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("id"), made.id}});
}

ApiReply Api::listTeachers(const Call &call)
{
    const Account &caller = *call.caller;
    QJsonArray list;
    for (const Account &t : m_storage.teachersOf(caller.studioId))
        list.append(QJsonObject{{QStringLiteral("id"), t.id},
                                {QStringLiteral("name"), t.name},
                                {QStringLiteral("login"), t.login}});
    return jsonReply(QJsonObject{{QStringLiteral("teachers"), list}});
}

ApiReply Api::deleteTeacher(const Call &call)
{
    const Account &caller = *call.caller;
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto id = body->integer("id", &fail);
    if (!id)
        return fail;
    // Scoped to the caller's studio: another studio's teacher is "not found" here, so the
    // answer tells nothing about accounts elsewhere.
    const Outcome removed = m_storage.deleteTeacher(caller.studioId, *id);
    if (removed == Outcome::Failed)
        return internalError();
    if (removed != Outcome::Done)
        return jsonReply(QJsonObject{{QStringLiteral("ok"), false},
                                     {QStringLiteral("error"),
                                      QStringLiteral("Преподаватель не найден")}},
                         404);
    return jsonReply(QJsonObject{{QStringLiteral("ok"), true}});
}

} // namespace kavri::server
