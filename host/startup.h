#pragma once
// The application configuration, built once at start-up on a dedicated thread with an
// 8 MiB stack (the interface's deepest recursion — parsing a large account document —
// must not depend on the platform's default thread stack).

#include <QSize>
#include <QString>

#include <optional>

struct AppConfig {
    QString productName;
    QString version;
    QString identifier;
    QString windowLabel;
    QString windowTitle;
    QSize initialSize;
    QSize minimumSize;
    bool resizable = true;
    bool centred = false;
    qint64 builderStackSize = 0;   // what the start-up thread really had, for the record
};

inline constexpr qint64 kStartupStackSize = 8 * 1024 * 1024;

// Runs the builder on the start-up thread and waits for it. On failure returns nothing
// and sets `error` to the message the host prints before exiting with status 101.
std::optional<AppConfig> buildAppConfig(QString *error);

// The stack size of the calling thread, as the threads library reports it (0 if unknown).
qint64 currentThreadStackSize();

inline constexpr int kFatalExitCode = 101;
