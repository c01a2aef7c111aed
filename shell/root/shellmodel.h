#pragma once
// What the navigation, the compact layout and the quick-start panel draw, derived from
// the root's role, position and current document. Views create one with `app: App`.

#include "shell/compact/compact.h"
#include "shell/kit/pagemodel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace service {
class Timer;
}

class ShellModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Desktop navigation.
    Q_PROPERTY(QVariantList navItems READ navItems NOTIFY roleChanged)
    Q_PROPERTY(QVariantList navPrimary READ navPrimary NOTIFY roleChanged)
    Q_PROPERTY(QVariantList navSecondary READ navSecondary NOTIFY roleChanged)
    Q_PROPERTY(QString navArrow READ navArrow NOTIFY positionChanged)
    Q_PROPERTY(bool navIsBar READ navIsBar NOTIFY positionChanged)
    // Compact layout.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY roleChanged)
    Q_PROPERTY(QStringList homePages READ homePages NOTIFY roleChanged)
    // Counted when read after a document change, and again on a minute tick while read:
    // they name today's date. Only the compact layout reads them, so the desktop window
    // never walks a studio's lessons for them.
    Q_PROPERTY(QVariantList notifications READ notifications NOTIFY countsChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY countsChanged)
    Q_PROPERTY(QVariantMap home READ home NOTIFY countsChanged)
    // Quick-start panel.
    Q_PROPERTY(QVariantList onboardSteps READ onboardSteps NOTIFY onboardChanged)
    Q_PROPERTY(int onboardDone READ onboardDone NOTIFY onboardChanged)
    Q_PROPERTY(bool onboardShown READ onboardShown NOTIFY onboardChanged)
public:
    explicit ShellModel(QObject *parent = nullptr);
    ~ShellModel() override;

    QVariantList navItems() const;
    QVariantList navPrimary() const;
    QVariantList navSecondary() const;
    QString navArrow() const;
    bool navIsBar() const;

    QVariantList tabs() const;
    QVariantList menuItems() const;
    QStringList homePages() const;
    QVariantList notifications() const;
    QString badge() const;
    QVariantMap home() const;
    Q_INVOKABLE QString searchPlaceholder(const QString &page) const;
    // Russian number form of a total (decimal comma, no-break-space groups).
    Q_INVOKABLE QString formatNumber(double value) const;

    QVariantList onboardSteps() const;
    int onboardDone() const;
    bool onboardShown() const;
    // Reads the two local values again, as a newly created panel does.
    Q_INVOKABLE void refreshOnboard();
    // "✕": stores "1" under `onboard_closed` and hides the panel.
    Q_INVOKABLE void dismissOnboard();
    // "Включить": starts the permission check, and 500 ms later reads the permission anew.
    Q_INVOKABLE void enableNotifications();

signals:
    void roleChanged();
    void positionChanged();
    void documentChanged();
    void countsChanged();
    void onboardChanged();

protected:
    void onDocumentChanged() override;

private:
    void attach();
    bool teacher() const;
    bool notificationsAllowedNow() const;
    // Counts again; emits countsChanged when a count differs.
    void recount();
    // Counts once after a change, when first read.
    void countIfStale() const;
    void count();

    QPointer<Root> m_root;   // followed for role and position
    bool m_notificationsAllowed = false;
    bool m_dismissed = false;
    QVariantList m_notifications;
    QString m_badge;
    QVariantMap m_home;
    compact::MovedLessons m_moved;
    bool m_stale = true;   // a change came since the counts were last made
    std::unique_ptr<service::Timer> m_recheck;
    std::unique_ptr<service::Timer> m_tick;
};
