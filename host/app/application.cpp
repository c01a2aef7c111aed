#include "host/app/application.h"

#include "business/today/notifications.h"
#include "host/app/options.h"
#include "host/app/pagedump.h"
#include "host/hostcommands.h"
#include "host/platform/desktop.h"
#include "host/platform/device.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/notifier.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "host/uitypes.h"
#include "records/import/studentimport.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/serviceurl.h"
#include "service/client/transport.h"
#include "service/session/session.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    std::fwrite(json->constData(), 1, size_t(json->size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

// The reminder drive until the Today page brings the reminder rules: the permission
// check runs, its answer is not needed.
class PermissionOnlyReminders final : public ReminderDriver {
public:
    PermissionOnlyReminders(Notifier *n, const HostCommands *h) : m_notifier(n), m_host(h) {}
    void checkPermission() override { notify::checkPermission(m_notifier, m_host, [](bool) {}, [](const QString &) {}); }
    void checkReminders(const json::Value &) override {}

private:
    Notifier *m_notifier;
    const HostCommands *m_host;
};

QString randomSecret()
{
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QLatin1Char("abcdefghijkmnpqrstuvwxyz23456789"[QRandomGenerator::system()->bounded(32)]);
    return s;
}

} // namespace

int runApplication(const AppConfig &config, int argc, char **argv)
{
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    const AppOptions options = parseOptions(rawArgs);
    if (!options.error.isEmpty()) {
        if (options.error != QLatin1String("help"))
            printErr(QStringLiteral("kavri-crm: ") + options.error);
        printErr(usageText());
        return options.error == QLatin1String("help") ? 0 : 2;
    }
    if (!options.dumpSheet.isEmpty()) {
        QCoreApplication app(argc, argv);
        return dumpSheet(options.dumpSheet);
    }
    if (!options.dumpPage.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runPageDump(options);
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    QGuiApplication::setApplicationDisplayName(config.productName);
    QGuiApplication::setApplicationVersion(config.version);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kavri/host/assets/kavri.png")));

    diaglog::install(diaglog::defaultFilePath());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // A demo runs on a fresh temporary folder and never touches the user's token.
    std::unique_ptr<QTemporaryDir> demoDir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SecretStore> secrets;
    if (options.demo) {
        demoDir = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<QtSettingsStore>(demoDir->filePath(QStringLiteral("settings.ini")));
        secrets = std::make_unique<FakeSecretStore>();
    } else {
        settings = std::make_unique<QtSettingsStore>();
        secrets = std::make_unique<KeychainSecretStore>();
    }
    SystemNotifier notifier;
    DialogHost dialogs;
    SystemDesktop desktop;
    const HostCommands hostCommands(&dialogs, &notifier);

    // The service: the configured one, or our own on 127.0.0.1.
    auto lookupEnv = [](const QString &name) -> std::optional<QString> {
        const QByteArray v = qgetenv(name.toLocal8Bit().constData());
        return v.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(v));
    };
    auto lookupSettings = [&settings](const QString &name) { return settings->value(name); };
    service::ServiceUrl configured = options.demo ? service::ServiceUrl{}
                                                  : service::resolveServiceUrl(rawArgs, lookupEnv, lookupSettings);
    if (!configured.error.isEmpty()) {
        printErr(QStringLiteral("kavri-crm: ") + configured.error);
        return 2;
    }
    std::unique_ptr<kavri::server::AccountService> embedded;
    QUrl baseUrl = configured.url;
    QString demoLogin, demoPassword;
    if (!configured.configured()) {
        kavri::server::ServiceOptions so;
        const QString dataDir = demoDir ? demoDir->path()
                                        : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(dataDir);
        so.databasePath = dataDir + QStringLiteral("/kavri.sqlite");
        QString error;
        embedded = kavri::server::AccountService::start(so, &error);
        if (!embedded) {
            printErr(QStringLiteral("error while running the application: the account service could not start: ") + error);
            return kFatalExitCode;
        }
        baseUrl = embedded->baseUrl();
        if (options.demo) {
            demoLogin = QStringLiteral("demo");
            demoPassword = randomSecret();
            const auto size = *options.demo == QLatin1String("large") ? kavri::server::demo::Size::Large
                                                                      : kavri::server::demo::Size::Small;
            if (!embedded->createDemoAccount(demoLogin, demoPassword, size, 1, &error)) {
                printErr(QStringLiteral("kavri-crm: the demo studio could not be created: ") + error);
                return 1;
            }
        }
    }

    service::NetworkTransport transport;
    service::ServiceClient client(&transport, baseUrl);
    service::Session session(&client, secrets.get(), &dialogs);
    PermissionOnlyReminders reminders(&notifier, &hostCommands);

    Root::Deps rootDeps;
    rootDeps.session = &session;
    rootDeps.settings = settings.get();
    rootDeps.reminders = &reminders;
    rootDeps.phoneOrTablet = device::isPhoneOrTabletIdentity(device::platformIdentity());
    rootDeps.systemPrefersDark = device::systemPrefersDark();
    rootDeps.initialWidth = options.width > 0 ? options.width : config.initialSize.width();
    Root root(rootDeps);

    AppContext::Deps ctxDeps;
    ctxDeps.root = &root;
    ctxDeps.session = &session;
    ctxDeps.client = &client;
    ctxDeps.platform = {settings.get(), secrets.get(), &notifier, &dialogs, &desktop};
    ctxDeps.dialogHost = &dialogs;
    ctxDeps.hostCommands = &hostCommands;
    AppContext context(ctxDeps);

    registerKavriTypes();
    qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", &context);

    root.start();
    if (!options.theme.isEmpty())
        root.setTheme(options.theme);
    if (!options.page.isEmpty())
        root.goToPage(options.page);
    if (!options.nav.isEmpty())
        root.setNavPos(options.nav);
    if (options.demo) {
        client.login(demoLogin, demoPassword, [&root](service::AuthResult r) {
            if (r.ok && r.reply[u"token"].isString())
                root.signIn(r.reply[u"token"].toString());
            else
                qCWarning(lcHost) << "demo sign-in failed:" << r.error;
        });
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    int qmlErrors = 0;
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app,
                     [&qmlErrors](const QList<QQmlError> &warnings) { qmlErrors += int(warnings.size()); });
    engine.setInitialProperties({
        {QStringLiteral("title"), config.windowTitle},
        {QStringLiteral("width"), options.width > 0 ? options.width : config.initialSize.width()},
        {QStringLiteral("height"), options.height > 0 ? options.height : config.initialSize.height()},
        // --width/--height may go below the minimum, to look at the compact layout.
        {QStringLiteral("minimumWidth"), options.width > 0 ? std::min(options.width, config.minimumSize.width())
                                                           : config.minimumSize.width()},
        {QStringLiteral("minimumHeight"), options.height > 0 ? std::min(options.height, config.minimumSize.height())
                                                             : config.minimumSize.height()},
    });
    engine.load(QUrl(QStringLiteral("qrc:/Kavri/host/qml/Main.qml")));
    if (options.overlay && !engine.rootObjects().isEmpty())
        engine.rootObjects().constFirst()->setProperty("overlayOpen", true);
    if (engine.rootObjects().isEmpty()) {
        printErr(QStringLiteral("error while running the application: the interface could not be loaded"));
        return kFatalExitCode;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    if (!options.screenshot.isEmpty() && window) {
        // Wait until the window shows what it will show (a demo waits for its document),
        // then let entry animations settle before grabbing.
        auto shoot = [&, window] {
            QTimer::singleShot(options.screenshotDelayMs, &app, [&, window] {
                const bool saved = window->grabWindow().save(options.screenshot);
                if (!saved)
                    printErr(QStringLiteral("could not save %1").arg(options.screenshot));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        };
        auto ready = [&root, &options] {
            const QString v = root.view();
            return options.demo ? (v == QLatin1String("desktop") || v == QLatin1String("compact")) : !v.isEmpty();
        };
        if (ready()) {
            shoot();
        } else {
            auto *conn = new QMetaObject::Connection;
            *conn = QObject::connect(&root, &Root::viewChanged, &app, [=]() mutable {
                if (!ready())
                    return;
                QObject::disconnect(*conn);
                delete conn;
                shoot();
            });
        }
        QTimer::singleShot(60'000, &app, [] {
            printErr(QStringLiteral("screenshot: the window did not become ready"));
            QCoreApplication::exit(1);
        });
    }
    if (options.selfTest)
        QTimer::singleShot(1500, &app, [&] { QCoreApplication::exit(qmlErrors == 0 ? 0 : 1); });
    return QGuiApplication::exec();
}
