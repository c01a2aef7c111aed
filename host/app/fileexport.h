#pragma once
// `kavri-crm --document FILE --export backup|students|report:YYYY-MM --out PATH`: the
// file the Settings or Reports page would save for that document, written without a
// window or a service, so that a scheduled backup is one line in a crontab.

#include "host/app/options.h"

#include <QByteArray>
#include <QString>

class AccountDocument;

namespace fileexport {

struct File {
    QString name;      // the name the page suggests
    QByteArray bytes;
};
// The file of `kind` (as --export takes it) for the document; `today` names backups and
// student lists.
File make(const AccountDocument &doc, const QString &kind, const QString &today);

// Reads the document, writes the file, and returns the exit code: 0 when written, 1 when
// the document cannot be read or the file cannot be written (a message on stderr).
int run(const AppOptions &options);

} // namespace fileexport
