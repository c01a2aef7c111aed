#pragma once
// Settings page logic: the JSON backup, the students CSV, the file names, the questions
// and the support links.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <vector>

namespace exports {

// The whole document as JSON.stringify(doc, null, 2) writes it once a script has held it:
// two-space indent, members in the document's order (array-index keys first), no final
// line break. UTF-8.
QByteArray backupText(const AccountDocument &doc);
QString backupFileName(const QString &today);     // "kavri-backup-{today}.json"

// BOM, the header, one line per student; every field quoted, ";" between fields, "\n"
// between lines, no final line break.
QByteArray studentsCsv(const AccountDocument &doc);
QString studentsFileName(const QString &today);   // "students-{today}.csv"

QString jsonMediaType();   // "application/json"
QString csvMediaType();    // "text/csv;charset=utf-8"

struct Question {
    QString question;
    QString answer;
};
const std::vector<Question> &questions();

struct SupportLinks {
    QString mailText;   // "✉️ {address}"
    QUrl mail;          // mailto:{address}
    QUrl offer;         // {base}/offer.html
    QUrl privacy;       // {base}/privacy.html
};
SupportLinks supportLinks(const QUrl &serviceBase, const QString &supportEmail);
// The address the mail button uses unless the settings name another (`support_email`).
QString defaultSupportEmail();

// The page as data, with the questions closed and the default support address.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace exports
