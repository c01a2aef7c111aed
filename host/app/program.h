#pragma once
// Everything the desktop program is made of, wired as `kavri-crm` runs it: platform
// services, the service (configured or embedded), session, root and the main window.
// The program's main() and the tests that drive the real window both build one.

#include "host/app/options.h"
#include "host/startup.h"

#include <QString>
#include <QStringList>

#include <memory>

class DialogHost;
class QQmlApplicationEngine;
class QQuickWindow;
class Root;

class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;

    // Before the application object: without a graphics card the window is drawn by
    // Mesa's software renderer, which starts two threads per core; a few draw this window
    // as fast, and the program's memory stays the same on a machine with many cores. A
    // value the user set is kept.
    static void boundRendererThreads();
    Program &operator=(const Program &) = delete;

    // Builds the services and loads the window. A QGuiApplication must exist. On failure
    // returns false, with `error` the message to print and `exitCode` the status to end with.
    bool start(const AppConfig &config, const AppOptions &options, const QStringList &rawArgs,
               QString *error, int *exitCode);

    // After the window closed: waits briefly for a save on its way and keeps what the
    // service has not accepted for the next start.
    void finish();

    QQuickWindow *window() const;
    QQmlApplicationEngine &engine();
    DialogHost &dialogs();
    Root &root();
    // QML warnings reported by the engine since start.
    int qmlWarnings() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};
