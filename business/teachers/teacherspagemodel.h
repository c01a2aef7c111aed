#pragma once
// The Teachers page: the invite form, its message, and the studio's teacher accounts as
// the current document lists them. Accounts are created and deleted on the service; the
// list the service then returns is written back into the document.

#include "business/teachers/teachers.h"
#include "business/teachers/teacherstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class TeachersPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // The form; the password is sent as typed.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    // The `pay-msg` banner; hidden while empty.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(RowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(teachers::Texts texts READ texts CONSTANT)
public:
    explicit TeachersPageModel(QObject *parent = nullptr);
    teachers::Texts texts() const { return teachers::texts; }

    QString name() const { return m_form.name; }
    void setName(const QString &name);
    QString login() const { return m_form.login; }
    void setLogin(const QString &login);
    QString password() const { return m_form.password; }
    void setPassword(const QString &password);
    QString message() const { return m_message; }
    RowsModel *rows() const { return m_rows; }
    bool empty() const { return m_rows->count() == 0; }

    // "Пригласить": validates, creates the account, and on success empties the form and
    // writes the service's list into the document.
    Q_INVOKABLE void invite();
    // "Удалить": at once; the teacher leaves the list only when the service agrees.
    Q_INVOKABLE void remove(qint64 teacherId);

signals:
    void formChanged();
    void messageChanged();
    void emptyChanged();

protected:
    void onDocumentChanged() override;

private:
    void setMessage(const QString &message);

    teachers::InviteForm m_form;
    QString m_message;
    RowsModel *m_rows;
};
