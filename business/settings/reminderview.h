#pragma once
// The Settings page's block on students' reminders by mail: the studio's choice of when
// they go, and the latest mails as rows, read from the service's /api/reminders answer.

#include "service/document/accountdocument.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <vector>

namespace reminderview {

// The choices, in the order shown, and their ids on the service.
QStringList modeLabels();   // "Накануне в 18:00", "За 24 часа", "За 3 часа"
QStringList modeIds();      // "evening", "24h", "3h"
// The choice's position; 0 for an unknown id.
int modeIndex(const QString &id);

struct Row {
    QString date;      // "dd.MM.yyyy HH:mm" in `zone`
    QString student;   // the name, "(родитель)" after it for the parent's mail
    QString status;
    bool bad = false;  // not delivered
};
// The answer's `recent`, newest first; names from the document (a student gone: "—").
std::vector<Row> rows(const AccountDocument &doc, const json::Value &reply, const QTimeZone &zone);
QString statusText(const QString &kind, const QString &status, const QString &recipient);

QString unavailableText();   // the reason the block does nothing here
QString emptyText();         // no mails yet

} // namespace reminderview
