#pragma once
// The Settings page: the two exports through the save flow, the questions, and the
// support links (the mail address is the `support_email` setting).

#include "business/settings/settingstexts.h"
#include "shell/kit/pagemodel.h"
#include "service/json/value.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SettingsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Each a map of question and answer.
    Q_PROPERTY(QVariantList questions READ questions CONSTANT)
    Q_PROPERTY(QString mailText READ mailText NOTIFY appChanged)
    // Students' reminders by mail (the owner's): when they go, and the latest mails, each
    // a map of date, student, status and bad. Where the service does not mail them the
    // choice is disabled with the reason.
    Q_PROPERTY(bool remindersShown READ remindersShown NOTIFY remindersChanged)
    Q_PROPERTY(bool remindersAvailable READ remindersAvailable NOTIFY remindersChanged)
    Q_PROPERTY(QString remindersNote READ remindersNote NOTIFY remindersChanged)
    Q_PROPERTY(QStringList reminderModes READ reminderModes CONSTANT)
    Q_PROPERTY(int reminderModeIndex READ reminderModeIndex NOTIFY remindersChanged)
    Q_PROPERTY(QVariantList recentReminders READ recentReminders NOTIFY remindersChanged)
    Q_PROPERTY(exports::Texts texts READ texts CONSTANT)
public:
    explicit SettingsPageModel(QObject *parent = nullptr);
    exports::Texts texts() const { return exports::texts; }

    QVariantList questions() const;
    QString mailText() const;

    bool remindersShown() const;
    bool remindersAvailable() const { return m_remindersAvailable; }
    QString remindersNote() const;
    QStringList reminderModes() const;
    int reminderModeIndex() const { return m_reminderMode; }
    QVariantList recentReminders() const { return m_recent; }
    // The studio's choice, with this device's time zone as the studio's.
    Q_INVOKABLE void setReminderMode(int index);
    // Asks the service again (the page does when it opens).
    Q_INVOKABLE void loadReminders();

    // "📦 Скачать всё (JSON)" and "📄 Ученики в Excel (CSV)": the current document's file,
    // named by today's UTC date, offered through the save dialog.
    Q_INVOKABLE void saveBackup();
    Q_INVOKABLE void saveStudents();
    // "📅 Календарь в телефоне": the caller's feed (the owner's: the whole studio; a
    // teacher's: their own lessons) copied, or revoked after the user's consent.
    Q_INVOKABLE void copyCalendarLink();
    Q_INVOKABLE void revokeCalendarLink();
    // The support row: a new mail, the offer page, the privacy page.
    Q_INVOKABLE void openMail() const;
    Q_INVOKABLE void openOffer() const;
    Q_INVOKABLE void openPrivacy() const;

signals:
    void remindersChanged();

private:
    json::Value m_reminderReply;
    bool m_remindersAvailable = false;
    int m_reminderMode = 0;
    QVariantList m_recent;
    void deriveReminders();
    void save(const QString &name, const QString &fileType, const QByteArray &bytes);
    void open(QUrl url) const;
};
