#include "host/app/application.h"

#include "host/app/options.h"
#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/notifier.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "host/uitypes.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

void printErr(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int runApplication(const AppConfig &config, int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    QGuiApplication::setApplicationDisplayName(config.productName);
    QGuiApplication::setApplicationVersion(config.version);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kavri/host/assets/kavri.png")));

    const AppOptions options = parseOptions(QGuiApplication::arguments());
    if (!options.error.isEmpty()) {
        if (options.error != QLatin1String("help"))
            printErr(QStringLiteral("kavri-crm: ") + options.error);
        printErr(usageText());
        return options.error == QLatin1String("help") ? 0 : 2;
    }

    diaglog::install(diaglog::defaultFilePath());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QtSettingsStore settings;
    KeychainSecretStore secrets;
    SystemNotifier notifier;
    DialogHost dialogs;
    SystemDesktop desktop;

    registerKavriTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    int qmlErrors = 0;
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app,
                     [&qmlErrors](const QList<QQmlError> &warnings) {
                         for (const QQmlError &w : warnings) {
                             ++qmlErrors;
                             qCWarning(lcHost).noquote() << w.toString();
                         }
                     });

    engine.setInitialProperties({
        {QStringLiteral("title"), config.windowTitle},
        {QStringLiteral("width"), options.width > 0 ? options.width : config.initialSize.width()},
        {QStringLiteral("height"), options.height > 0 ? options.height : config.initialSize.height()},
        {QStringLiteral("minimumWidth"), config.minimumSize.width()},
        {QStringLiteral("minimumHeight"), config.minimumSize.height()},
        {QStringLiteral("dialogs"), QVariant::fromValue(&dialogs)},
    });
    engine.load(QUrl(QStringLiteral("qrc:/Kavri/host/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        printErr(QStringLiteral("error while running the application: the interface could not be loaded"));
        return kFatalExitCode;
    }

    if (!options.screenshot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        // Wait for the first frame, then let entry animations settle before grabbing.
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&, window] {
            static bool scheduled = false;
            if (scheduled)
                return;
            scheduled = true;
            QTimer::singleShot(options.screenshotDelayMs, &app, [&, window] {
                const bool saved = window->grabWindow().save(options.screenshot);
                if (!saved)
                    printErr(QStringLiteral("could not save %1").arg(options.screenshot));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        });
    }
    if (options.selfTest) {
        QTimer::singleShot(1500, &app, [&] { QCoreApplication::exit(qmlErrors == 0 ? 0 : 1); });
    }
    return QGuiApplication::exec();
}
