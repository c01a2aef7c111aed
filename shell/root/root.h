#pragma once
// The top of the interface: what the window shows (nothing, the sign-in screen, the
// desktop or the compact layout), the current page, the theme, the navigation position
// and the reminder drive. The session (token, document, saves) is the Session's.

#include "service/json/value.h"
#include "service/session/session.h"
#include "service/session/timer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class SettingsStore;

// What the root drives on every document change: the notification permission check
// (answer ignored) and the reminder check.
class ReminderDriver {
public:
    virtual ~ReminderDriver() = default;
    virtual void checkPermission() = 0;
    virtual void checkReminders(const json::Value &document) = 0;
};

class Root : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program creates the root")
    Q_PROPERTY(bool initialised READ initialised NOTIFY viewChanged)
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString navPos READ navPos NOTIFY navPosChanged)
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    Q_PROPERTY(bool teacher READ teacher NOTIFY roleChanged)
    Q_PROPERTY(int windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY pageUrlChanged)
    Q_PROPERTY(service::Session *session READ session CONSTANT)
public:
    struct Deps {
        service::Session *session = nullptr;
        SettingsStore *settings = nullptr;
        ReminderDriver *reminders = nullptr;
        service::TimerFactory timers;
        bool phoneOrTablet = false;   // the platform's identity
        bool systemPrefersDark = false;
        int initialWidth = 1200;
    };
    static constexpr int reminderIntervalMs = 60'000;
    static constexpr int compactBelow = 768;

    explicit Root(Deps deps, QObject *parent = nullptr);
    ~Root() override;

    // The start-up steps: theme, position and layout, then the stored token and its document.
    void start();

    bool initialised() const;
    // "" (nothing yet), "signin", "desktop" or "compact".
    QString view() const;
    bool compact() const { return m_compact; }
    QString page() const { return m_page; }
    QString pageUrl() const;
    QString theme() const { return m_theme; }
    QString navPos() const { return m_navPos; }
    QString role() const;
    bool teacher() const;
    int windowWidth() const { return m_width; }
    service::Session *session() const { return m_deps.session; }

    Q_INVOKABLE void goToPage(const QString &page);
    Q_INVOKABLE void setNavPos(const QString &position);
    Q_INVOKABLE void nextNavPos();
    Q_INVOKABLE void toggleTheme();
    // Development: start with this theme (stored like a toggle).
    void setTheme(const QString &theme);
    Q_INVOKABLE void signIn(const QString &token);
    Q_INVOKABLE void signOut();
    void setWindowWidth(int width);

signals:
    void viewChanged();
    void compactChanged();
    void pageChanged();
    void pageUrlChanged();
    void themeChanged();
    void navPosChanged();
    void roleChanged();
    void windowWidthChanged();

private:
    void onDocumentChanged();
    void updateCompact();

    Deps m_deps;
    bool m_compact = false;
    QString m_page = QStringLiteral("dash");
    QString m_theme = QStringLiteral("light");
    QString m_navPos = QStringLiteral("left");
    QString m_role;
    int m_width = 0;
    std::unique_ptr<service::Timer> m_reminderTimer;
};
