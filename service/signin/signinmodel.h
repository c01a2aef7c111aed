#pragma once
// The sign-in screen's state and its four requests: sign in, register, request a reset
// code and change the password. A fresh model is made each time the screen is shown.

#include "service/context/services.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace service {
class ServiceClient;
}

class SignInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Services *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString login MEMBER m_login NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QString repeatPassword MEMBER m_repeat NOTIFY changed)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY changed)
    Q_PROPERTY(bool consent MEMBER m_consent NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(QString successLine READ successLine NOTIFY changed)
public:
    using Completion = std::function<void(const QString &token)>;

    explicit SignInModel(QObject *parent = nullptr);
    // Tests: a client and what a successful sign-in calls.
    SignInModel(service::ServiceClient *client, Completion completion, QObject *parent = nullptr);

    Services *app() const { return m_app; }
    // Takes the service client from the context; success goes to the root's sign-in.
    void setApp(Services *app);

    QString mode() const { return m_mode; }
    // "login", "register" or "forgot"; the message lines stay as they are.
    void setMode(const QString &mode);
    QString errorLine() const { return m_error; }
    QString successLine() const { return m_success; }

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void registerAccount();
    Q_INVOKABLE void requestCode();
    Q_INVOKABLE void changePassword();
    // "Забыли пароль?": forgot mode with both message lines emptied.
    Q_INVOKABLE void forgotPassword();
    // The service's public pages, opened outside the window.
    Q_INVOKABLE QUrl offerUrl() const;
    Q_INVOKABLE QUrl privacyUrl() const;

signals:
    void changed();
    void appChanged();

private:
    void setLines(const QString &error, const QString &success);

    Services *m_app = nullptr;
    service::ServiceClient *m_client = nullptr;
    Completion m_completion;
    QString m_mode = QStringLiteral("login");
    QString m_login, m_email, m_password, m_repeat, m_code;
    bool m_consent = false;
    QString m_error, m_success;
};
