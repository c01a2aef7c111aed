/*
 * Takes the program from its arguments to an exit code. The one-shot modes come first and return
 * without a window: sheet dump, export, page dump, the first one set winning. Otherwise the
 * QApplication, the private data folder, the log and then Program are set up in that order. A
 * screenshot, first-frame watch or self-test is arranged before the event loop starts, and the
 * screenshot and self-test end that loop with their own exit code.
 */
#include "host/app/application.h"

#include "host/app/fileexport.h"
#include "host/app/firstframe.h"
#include "host/app/options.h"
#include "host/app/pagedump.h"
#include "host/app/program.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "host/platform/privatedata.h"
#include "records/import/studentimport.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

void printErr(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// --dump-sheet needs neither a display nor a service.
int dumpSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printErr(QStringLiteral("Ошибка чтения файла: ") + file.errorString());
        return 1;
    }
    QString message;
    const auto json = studentimport::dumpSheet(file.readAll(), &message);
    if (!json) {
        printErr(message);
        return 1;
    }
    // Only the JSON and its newline go to stdout; messages go to stderr, so the output can be
    // piped.
    std::fwrite(json->constData(), 1, size_t(json->size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int runApplication(const AppConfig &config, int argc, char **argv)
{
    // Copied before a Qt application object exists, because its constructor removes the options Qt
    // handles itself from argc and argv.
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    const AppOptions options = parseOptions(rawArgs, pageIds());
    if (!options.error.isEmpty()) {
        // A request for help arrives as the error "help": it prints the usage alone and exits with
        // 0, while a real mistake prints its message first and exits with 2.
        if (options.error != QLatin1String("help"))
            printErr(QStringLiteral("kavri-crm: ") + options.error);
        printErr(usageText());
        return options.error == QLatin1String("help") ? 0 : 2;
    }
    if (!options.dumpSheet.isEmpty()) {
        QCoreApplication app(argc, argv);
        return dumpSheet(options.dumpSheet);
    }
    if (!options.exportKind.isEmpty()) {
        QCoreApplication app(argc, argv);
        return fileexport::run(options);
    }
    if (!options.dumpPage.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runPageDump(options);
    }

    // A QApplication, for Qt's widget file chooser where the desktop has none of its own.
    QApplication app(argc, argv);
    // QSettings and QStandardPaths build their default locations from these names, so they are set
    // before the data folder and Program are touched.
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    QGuiApplication::setApplicationDisplayName(config.productName);
    QGuiApplication::setApplicationVersion(config.version);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kavri/host/assets/kavri.png")));

    // Folders and files left readable by an older version are tightened at every start.
    privatedata::secureFolder(privatedata::dataFolder());
    diaglog::install(diaglog::defaultFilePath());

    // Declared after `app`, so it is destroyed first on each return below.
    Program program;
    QString error;
    int exitCode = 0;
    if (!program.start(config, options, rawArgs, &error, &exitCode)) {
        printErr(error);
        return exitCode;
    }
    QQuickWindow *window = program.window();
    Root &root = program.root();

    if (!options.screenshot.isEmpty() && window) {
        // Wait until the window shows what it will show (a demo waits for its document),
        // then let entry animations settle before grabbing.
        auto shoot = [&, window] {
            // QCoreApplication::exit() has no effect before exec(), so even a zero delay goes
            // through a timer.
            QTimer::singleShot(options.screenshotDelayMs, &app, [&, window] {
                const bool saved = window->grabWindow().save(options.screenshot);
                if (!saved)
                    printErr(QStringLiteral("could not save %1").arg(options.screenshot));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        };
        // With a demo or a given document only the desktop or compact view counts as ready;
        // without either, the first non-empty view will do.
        auto ready = [&root, &options] {
            const QString v = root.view();
            const bool signedIn = options.demo || !options.document.isEmpty();
            return signedIn ? (v == QLatin1String("desktop") || v == QLatin1String("compact")) : !v.isEmpty();
        };
        if (ready()) {
            shoot();
        } else {
            // On the heap because the slot needs its own connection to disconnect, after this
            // block has ended. It is freed at the first change that finds the view ready, so the
            // shot is taken once.
            auto *conn = new QMetaObject::Connection;
            *conn = QObject::connect(&root, &Root::viewChanged, &app, [=]() mutable {
                if (!ready())
                    return;
                QObject::disconnect(*conn);
                delete conn;
                shoot();
            });
        }
        // Ends the run with 1 when the view never becomes ready, so an unattended screenshot
        // cannot hang.
        QTimer::singleShot(60'000, &app, [] {
            printErr(QStringLiteral("screenshot: the window did not become ready"));
            QCoreApplication::exit(1);
        });
    }
    if (firstframe::requested() && window) {
        firstframe::watch(window, [&root] {
            const QString v = root.view();
            return v == QLatin1String("desktop") || v == QLatin1String("compact");
        });
    }
    if (options.selfTest) {
        // Queued so that the checks run inside the event loop, where exit() can stop it.
        QTimer::singleShot(0, &app, [&program] {
            const QStringList failures = selftest::run(program);
            for (const QString &f : failures)
                printErr(QStringLiteral("self-test: ") + f);
            QCoreApplication::exit(failures.isEmpty() ? 0 : 1);
        });
    }
    const int code = QApplication::exec();
    program.finish();
    return code;
}
