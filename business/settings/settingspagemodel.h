#pragma once
// The Settings page: the two exports through the save flow, the questions, and the
// support links (the mail address is the `support_email` setting).

#include "shell/kit/pagemodel.h"

#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SettingsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Each a map of question and answer.
    Q_PROPERTY(QVariantList questions READ questions CONSTANT)
    Q_PROPERTY(QString mailText READ mailText NOTIFY appChanged)
public:
    explicit SettingsPageModel(QObject *parent = nullptr);

    QVariantList questions() const;
    QString mailText() const;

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

private:
    void save(const QString &name, const QString &fileType, const QByteArray &bytes);
    void open(QUrl url) const;
};
