#pragma once
// Teachers page logic: the invite form's validation and messages, the list as shown, the
// document with the service's list, and the create / list / delete requests.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace service {
class ServiceClient;
}

namespace teachers {

struct InviteForm {
    QString name;
    QString login;
    QString password;   // sent as typed, never trimmed
};

// The validation message, or nullopt when the form may be sent: a name and a login that
// are not blank and a password of at least 4 characters.
std::optional<QString> validationMessage(const InviteForm &form);
QString successMessage(const QString &login);          // "Преподаватель создан! Логин: {login}"
QString errorMessage(const json::Value &reply);         // "Ошибка: {error}" / "Ошибка: неизвестная"

struct Row {
    qint64 id = 0;
    QString name;    // "👩‍🏫 {name}"
    QString login;   // "логин: {login}"
};
std::vector<Row> rows(const AccountDocument &doc);

// The document with `teachers` replaced by the service's list, or without the teacher.
AccountDocument withTeachers(const AccountDocument &doc, json::Array list);
AccountDocument withoutTeacher(const AccountDocument &doc, qint64 id);

// What an invitation leads to, in order: a message (and, on success, the fields cleared),
// then, once the list has been read, the service's list.
struct InviteHandlers {
    std::function<void(const QString &message, bool clearFields)> message;
    std::function<void(json::Array teachers)> listed;
};
// Validates, creates the account, and on success reads the list. A request that fails
// ends the action there without a message of its own.
void invite(service::ServiceClient &client, const QString &token, const InviteForm &form,
            const InviteHandlers &handlers);
// Deletes the account; `removed` runs only when the service answers `ok`.
void remove(service::ServiceClient &client, const QString &token, qint64 id, std::function<void()> removed);

QString heading();       // "Преподаватели"
QString explanation();   // "преподаватель входит со своим логином и видит только своих учеников"
QString emptyList();     // "Пока нет преподавателей — пригласите первого!"

// The page as data, with the invite form empty.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace teachers
