/*
 * Takes over Qt's message handler and sends each message, with UTC time, level and category, to
 * stderr, to the log file if one is open and to the sink if one is set. All threads share one
 * State, whose mutex guards the file and the sink, while the fault counter is atomic. install()
 * opens the file before it sets the handler.
 */
#include "host/platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>

#include <cstdio>

Q_LOGGING_CATEGORY(lcSync, "kavri.sync")
Q_LOGGING_CATEGORY(lcAuth, "kavri.auth")
Q_LOGGING_CATEGORY(lcNotify, "kavri.notify")
Q_LOGGING_CATEGORY(lcDialog, "kavri.dialog")
Q_LOGGING_CATEGORY(lcHost, "kavri.host")
Q_LOGGING_CATEGORY(lcServer, "kavri.server")

namespace diaglog {
namespace {

struct State {
    QMutex mutex;               // the service may log from worker threads
    QString path;
    qint64 maxBytes = 0;
    QFile file;
    Sink sink = nullptr;
    QtMessageHandler previous = nullptr;
    std::atomic<int> qmlFaults{0};
};

State &state()
{
    // Created on first use, which the language makes thread-safe, so a message logged during
    // static initialisation finds it ready.
    static State s;
    return s;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// The caller must hold the mutex. The check follows the write, so a file can pass the limit by its
// last message: with a limit of 1000, a file of 990 bytes takes a 50-byte line, is moved to ".1"
// at 1040, and a new one is started. A limit of 0 or less turns this off.
void rotateIfNeeded(State &s)
{
    if (s.maxBytes <= 0 || !s.file.isOpen() || s.file.size() < s.maxBytes)
        return;
    s.file.close();
    const QString old = s.path + QStringLiteral(".1");
    // QFile::rename() does not overwrite, so the previous ".1" has to go first.
    QFile::remove(old);
    QFile::rename(s.path, old);
    s.file.open(QIODevice::Append | QIODevice::Text);
}

void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // One arg() call fills all four places together, so a "%1" inside the message stays as
    // written.
    const QString line = QStringLiteral("%1 %2 %3: %4")
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                  QLatin1String(levelName(type)),
                                  QLatin1String(ctx.category ? ctx.category : "default"), msg);
    const QByteArray bytes = line.toUtf8() + '\n';
    State &s = state();
    if (type != QtDebugMsg && isQmlFault(msg))
        ++s.qmlFaults;
    // Held until the handler returns, the sink call included. The mutex is not recursive, so a
    // sink must not log or call setSink().
    QMutexLocker lock(&s.mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    if (s.file.isOpen()) {
        s.file.write(bytes);
        s.file.flush();
        rotateIfNeeded(s);
    }
    if (s.sink)
        s.sink(line);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void install(const QString &filePath, qint64 maxBytes)
{
    State &s = state();
    {
        // Another thread may be writing to the file while it is being swapped.
        QMutexLocker lock(&s.mutex);
        s.path = filePath;
        s.maxBytes = maxBytes;
        if (s.file.isOpen())
            s.file.close();
        // An empty path means no file; stderr and the sink still get the messages.
        if (!filePath.isEmpty()) {
            QDir().mkpath(QFileInfo(filePath).absolutePath());
            s.file.setFileName(filePath);
            s.file.open(QIODevice::Append | QIODevice::Text);
        }
    }
    s.previous = qInstallMessageHandler(handler);
}

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
           + QStringLiteral("/kavri.log");
}

bool isQmlFault(const QString &message)
{
    static const char *const kFaults[] = {
        "TypeError", "ReferenceError", "Binding loop", "Cannot call method",
        "Failed to load non-native", "is not a type", "Cannot assign",
    };
    // Matches case-sensitively anywhere in the text, whatever category the message came from.
    for (const char *f : kFaults) {
        if (message.contains(QLatin1String(f)))
            return true;
    }
    return false;
}

int qmlFaultCount()
{
    return state().qmlFaults;
}

void setSink(Sink sink)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.sink = sink;
    // No previous handler means ours is not installed yet, so a sink works without install().
    if (!s.previous)
        s.previous = qInstallMessageHandler(handler);
}

} // namespace diaglog
