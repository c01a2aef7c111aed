#pragma once
// The program's own window for a test, wired and started as `kavri-crm` runs it, and the
// main() of such a test (paths in test mode, a QApplication named as the program: its file
// dialogs are widgets).

#include "host/app/program.h"
#include "host/platform/log.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

namespace programwindow {

// Starts `program` with the options after "kavri-crm" and waits for its signed-in window
// (`view`: "desktop" for a studio, or what the options open on). Call with QVERIFY.
inline bool start(Program &program, const QStringList &options, const QString &view = QStringLiteral("desktop"))
{
    diaglog::install(QString());
    QString error;
    const std::optional<AppConfig> config = buildAppConfig(&error);
    if (!config) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    const QStringList args = QStringList{QStringLiteral("kavri-crm")} + options;
    int exitCode = 0;
    if (!program.start(*config, parseOptions(args, pageIds()), args, &error, &exitCode)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!program.window())
        return false;
    program.window()->requestActivate();
    return QTest::qWaitFor([&] { return program.root().view() == view; }, 20000);
}

template <class Test>
int run(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace programwindow
