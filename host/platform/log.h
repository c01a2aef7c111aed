#pragma once
// The diagnostic log: Qt logging categories written to stderr and to a size-capped file
// in the data folder. Passwords and session tokens never go through it.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSync)     // "kavri.sync": save, reload, version poll
Q_DECLARE_LOGGING_CATEGORY(lcAuth)     // "kavri.auth": sign-in screen, token storage
Q_DECLARE_LOGGING_CATEGORY(lcNotify)   // "kavri.notify": desktop notifications
Q_DECLARE_LOGGING_CATEGORY(lcDialog)   // "kavri.dialog": save dialogs and downloads
Q_DECLARE_LOGGING_CATEGORY(lcHost)     // "kavri.host": start-up, window, platform
Q_DECLARE_LOGGING_CATEGORY(lcServer)   // "kavri.server": the account service

namespace diaglog {

// Sends every message to stderr and appends it to `filePath`; when the file grows past
// `maxBytes` it is moved to "<file>.1" (one generation kept) and started afresh.
void install(const QString &filePath, qint64 maxBytes = 2 * 1024 * 1024);

// The file in the user's data folder that install() is given by the program.
QString defaultFilePath();

// Whether a message reports a fault of the interface itself: a script error, a binding
// loop, a dialog implementation that failed to load. Tests and --self-test fail on them.
bool isQmlFault(const QString &message);
// How many such messages went through the log since the program started.
int qmlFaultCount();

// Test hook: every formatted line also goes to this sink (nullptr to stop).
using Sink = void (*)(const QString &line);
void setSink(Sink sink);

} // namespace diaglog
