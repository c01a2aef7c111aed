/*
 * Ties the invite form and teacher list shown in QML to the account document and the service. The
 * setters only store what is typed; invite() sends the stored form, and both invite() and remove()
 * write their outcome into the document through update(). The visible rows are rebuilt from the
 * document in onDocumentChanged().
 */
#include "business/teachers/teacherspagemodel.h"

#include "service/session/session.h"

#include <QPointer>

#include <algorithm>

namespace {

// names() and rows() both draw on this table, so a new column for QML needs just one more entry
// here.
const RoleTable<teachers::Row> kRoles{&teachers::Row::id, {
    {"teacherId", [](const teachers::Row &r) { return r.id; }},
    {"name", [](const teachers::Row &r) { return r.name; }},
    {"login", [](const teachers::Row &r) { return r.login; }},
}};

} // namespace

TeachersPageModel::TeachersPageModel(QObject *parent)
    : PageModel(parent), m_rows(new RowsModel(kRoles.names(), this))
{
}

void TeachersPageModel::setName(const QString &name)
{
    // Equal text stops here, so a QML binding that writes back the value it has just read causes
    // no further signal.
    if (name == m_form.name)
        return;
    m_form.name = name;
    emit formChanged();
}

void TeachersPageModel::setLogin(const QString &login)
{
    if (login == m_form.login)
        return;
    m_form.login = login;
    emit formChanged();
}

void TeachersPageModel::setPassword(const QString &password)
{
    if (password == m_form.password)
        return;
    m_form.password = password;
    emit formChanged();
}

void TeachersPageModel::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void TeachersPageModel::onDocumentChanged()
{
    // empty() counts the rows in the model, so the old answer has to be taken before setRows()
    // replaces them.
    const bool wasEmpty = empty();
    m_rows->setRows(kRoles.rows(teachers::rows(document())));
    if (wasEmpty != empty())
        emit emptyChanged();
}

void TeachersPageModel::invite()
{
    if (!app() || !app()->client() || !app()->session())
        return;
    // Replies may come after the page has closed: then they change nothing here.
    QPointer<TeachersPageModel> self(this);
    teachers::InviteHandlers handlers;
    handlers.message = [self](const QString &message, bool clearFields) {
        if (!self)
            return;
        self->setMessage(message);
        if (clearFields) {
            // The whole form is replaced first and one formChanged follows, since name, login and
            // password share that signal.
            self->m_form = {};
            emit self->formChanged();
        }
    };
    // The document is read when the reply arrives, not when the invite was sent, so changes made
    // in between are kept.
    handlers.listed = [self](json::Array list) {
        if (self)
            self->update(teachers::withTeachers(self->document(), std::move(list)));
    };
    teachers::invite(*app()->client(), app()->session()->token(), m_form, handlers);
}

void TeachersPageModel::remove(qint64 teacherId)
{
    if (!app() || !app()->client() || !app()->session())
        return;
    QPointer<TeachersPageModel> self(this);
    teachers::remove(*app()->client(), app()->session()->token(), teacherId, [self, teacherId] {
        if (!self)
            return;
        // A second press answered after the first: the teacher is already gone.
        const std::vector<teachers::Row> rows = teachers::rows(self->document());
        if (std::any_of(rows.begin(), rows.end(), [teacherId](const teachers::Row &r) { return r.id == teacherId; }))
            self->update(teachers::withoutTeacher(self->document(), teacherId));
    });
}
