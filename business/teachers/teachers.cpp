/*
 * Shapes the teachers list of the account document for display and runs the requests that change
 * the accounts behind it. An invitation is a chain: the form is checked locally, the account is
 * created, and only a confirmed creation leads to reading the list again. Results reach the caller
 * through its handlers, which are called without a check and so must be set. The document helpers
 * leave their argument alone and return the document to use next.
 */
#include "business/teachers/teachers.h"
#include "business/teachers/teacherstexts.h"

#include "service/client/serviceclient.h"

namespace teachers {

std::optional<QString> validationMessage(const InviteForm &form)
{
    // Only the name and login are trimmed for the test: a name of four spaces fails, while the
    // password "abc " counts as 4 characters and passes.
    if (form.name.trimmed().isEmpty() || form.login.trimmed().isEmpty() || form.password.size() < 4)
        return QStringLiteral("Заполни имя, логин и пароль (минимум 4 символа)");
    return std::nullopt;
}

QString successMessage(const QString &login)
{
    return QStringLiteral("Преподаватель создан! Логин: ") + login;
}

QString errorMessage(const json::Value &reply)
{
    const json::Value &error = reply[u"error"];
    // A null error and an empty string both count as absent and give the "неизвестная" text; other
    // values are shown through record::text.
    const bool present = !error.isNull() && !(error.isString() && error.toString().isEmpty());
    return QStringLiteral("Ошибка: ") + (present ? record::text(error) : QStringLiteral("неизвестная"));
}

std::vector<Row> rows(const AccountDocument &doc)
{
    std::vector<Row> out;
    for (const Teacher &t : doc.teachers())
        out.push_back({t.id, QStringLiteral("👩\u200D🏫 ") + t.name, QStringLiteral("логин: ") + t.login});
    return out;
}

AccountDocument withTeachers(const AccountDocument &doc, json::Array list)
{
    return doc.setMember(QStringLiteral("teachers"), json::Value(std::move(list)));
}

AccountDocument withoutTeacher(const AccountDocument &doc, qint64 id)
{
    const json::Value &list = doc.member(u"teachers");
    json::Array kept;
    // The loop runs to the end, so every entry with this id is dropped. When none matches, the
    // given document is returned instead of one with a rebuilt list.
    bool removed = false;
    for (const json::Value &t : list.toArray()) {
        if (record::id(t) == id)
            removed = true;
        else
            kept.push_back(t);
    }
    return removed ? withTeachers(doc, std::move(kept)) : doc;
}

void invite(service::ServiceClient &client, const QString &token, const InviteForm &form,
            const InviteHandlers &handlers)
{
    if (const auto problem = validationMessage(form)) {
        handlers.message(*problem, false);
        return;
    }
    const QString login = form.login.trimmed();
    // The reply may come after this function has returned, so token, login and handlers are
    // captured by value. The client is captured by reference and must outlive the reply.
    client.addTeacher(token, form.name.trimmed(), login, form.password,
                      [&client, token, login, handlers](const service::JsonReply &created) {
                          if (!created.ok)
                              return;
                          if (created.body[u"ok"].toBool() != true) {
                              handlers.message(errorMessage(created.body), false);
                              return;
                          }
                          // Reported before the list is requested, so the fields are cleared even
                          // if that second request fails.
                          handlers.message(successMessage(login), true);
                          client.listTeachers(token, [handlers](const service::JsonReply &list) {
                              if (!list.ok)
                                  return;
                              handlers.listed(list.body[u"teachers"].toArray());
                          });
                      });
}

void remove(service::ServiceClient &client, const QString &token, qint64 id, std::function<void()> removed)
{
    client.removeTeacher(token, id, [removed = std::move(removed)](const service::JsonReply &reply) {
        if (reply.ok && reply.body[u"ok"].toBool())
            removed();
    });
}

QString heading() { return texts.title; }
QString explanation() { return texts.intro; }
QString emptyList() { return texts.empty; }

} // namespace teachers
