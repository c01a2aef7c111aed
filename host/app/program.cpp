#include "host/app/program.h"

#include "business/today/reminderdriver.h"
#include "host/app/backupkeeper.h"
#include "host/app/keptahead.h"
#include "service/time.h"
#include "host/app/documentfile.h"
#include "host/app/widgetchooser.h"
#include "host/hostcommands.h"
#include "host/platform/desktop.h"
#include "host/platform/device.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/notifier.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "host/uitypes.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/serviceurl.h"
#include "service/client/transport.h"
#include "service/json/sharedtrees.h"
#include "service/session/pendingstore.h"
#include "service/session/session.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <optional>

namespace {

// Texts of Qt's own file chooser that Qt's Russian catalogues leave in English.
class ChooserTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No catalogue is loaded into this translator, so the base class would call it empty although
    // translate() does have a text to give.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that there is no translation here, and the search goes on to the
        // next translator or ends with the source text.
        if (qstrcmp(context, "FileDialog") == 0 && qstrcmp(source, "Filter") == 0)
            return QStringLiteral("Фильтр");
        return {};
    }
};

// Qt's own texts (the file chooser's buttons and labels) in the program's language.
void installQtTranslations()
{
    // Qt asks the translator installed last first. This one is installed before the catalogues and
    // so is asked after them: it fills a gap and would give way to a catalogue that has the text.
    QCoreApplication::installTranslator(new ChooserTexts(QCoreApplication::instance()));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const char *name : {"qtbase", "qtdeclarative"}) {
        auto *t = new QTranslator(QCoreApplication::instance());
        // A catalogue that is not installed on the machine is no error: the translator is dropped
        // and Qt's source texts remain. Those that load are owned by the application object.
        if (t->load(russian, QLatin1String(name), QStringLiteral("_"), dir))
            QCoreApplication::installTranslator(t);
        else
            delete t;
    }
}

QString randomSecret()
{
    // The alphabet has exactly 32 characters, leaving out l, o, 0 and 1, and the bound of 32 has
    // to change with it. Each character adds 5 bits, so 24 of them give 120. The system generator
    // is used because the result serves as a password.
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QLatin1Char("abcdefghijkmnpqrstuvwxyz23456789"[QRandomGenerator::system()->bounded(32)]);
    return s;
}

} // namespace

// Members are declared in the order they are needed; they go in reverse, the window first.
struct Program::Parts {
    std::unique_ptr<QTemporaryDir> demoDir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SecretStore> secrets;
    SystemNotifier notifier;
    WidgetFileChooser chooser;
    DialogHost dialogs;
    SystemDesktop desktop;
    std::optional<HostCommands> hostCommands;
    std::unique_ptr<kavri::server::AccountService> embedded;
    service::NetworkTransport transport;
    std::optional<DocumentFileTransport> fileTransport;   // --document: no service at all
    std::optional<service::ServiceClient> client;
    std::optional<service::PendingStore> unsent;
    std::optional<service::Session> session;
    std::optional<NotificationReminders> reminders;
    std::optional<BackupFolder> backupFolder;
    std::optional<BackupKeeper> backups;
    std::optional<KeptAhead> ahead;
    std::optional<Root> root;
    std::optional<AppContext> context;
    std::optional<QQmlApplicationEngine> engine;
    int qmlWarnings = 0;
};

Program::Program() : d(std::make_unique<Parts>()) {}

void Program::boundRendererThreads()
{
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", QByteArray::number(std::clamp(QThread::idealThreadCount(), 1, 4)));
}
Program::~Program() = default;

bool Program::start(const AppConfig &config, const AppOptions &options, const QStringList &rawArgs,
                    QString *error, int *exitCode)
{
    auto fail = [&](const QString &message, int code) {
        *error = message;
        *exitCode = code;
        return false;
    };

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    installQtTranslations();

    // --document shows a file: no service, nothing of the user's read or written.
    const bool fromFile = !options.document.isEmpty();
    if (fromFile) {
        QString readError;
        const std::optional<json::Value> file = documentfile::read(options.document, &readError);
        if (!file)
            return fail(QStringLiteral("kavri-crm: ") + readError, 1);
        d->fileTransport.emplace(*file);
    }

    // A demo runs on a fresh temporary folder and never touches the user's token.
    if (options.demo || fromFile) {
        d->demoDir = std::make_unique<QTemporaryDir>();
        d->settings = std::make_unique<QtSettingsStore>(d->demoDir->filePath(QStringLiteral("settings.ini")));
        d->secrets = std::make_unique<FakeSecretStore>();
    } else {
        d->settings = std::make_unique<QtSettingsStore>();
        d->secrets = std::make_unique<KeychainSecretStore>();
    }
    d->dialogs.setSettings(d->settings.get());
    d->dialogs.setFileChooser(&d->chooser);
    d->hostCommands.emplace(&d->dialogs, &d->notifier);

    // The service: the configured one, or our own on 127.0.0.1.
    auto lookupEnv = [](const QString &name) -> std::optional<QString> {
        const QByteArray v = qgetenv(name.toLocal8Bit().constData());
        return v.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(v));
    };
    SettingsStore *settings = d->settings.get();
    auto lookupSettings = [settings](const QString &name) { return settings->value(name); };
    const service::ServiceUrl configured = options.demo || fromFile ? service::ServiceUrl{}
                                                        : service::resolveServiceUrl(rawArgs, lookupEnv, lookupSettings);
    if (!configured.error.isEmpty())
        return fail(QStringLiteral("kavri-crm: ") + configured.error, 2);
    QUrl baseUrl = configured.url;
    QString demoLogin, demoPassword;
    const QString dataDir = d->demoDir ? d->demoDir->path()
                                       : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // A stored token names the service that issued it; the embedded one is known by its
    // database, since its port changes at every start.
    QString serviceKey = configured.url.toString(QUrl::StripTrailingSlash);
    if (fromFile) {
        baseUrl = QUrl(QStringLiteral("file:///document"));
        serviceKey = QStringLiteral("document:") + options.document;
    } else if (!configured.configured()) {
        // The service's tree of the document and the program's are one.
        json::sharedtrees::enable(true);
        kavri::server::ServiceOptions so;
        QDir().mkpath(dataDir);
        so.databasePath = dataDir + QStringLiteral("/kavri.sqlite");
        // On one machine the person at the computer owns the data anyway: a forgotten
        // password is reset with the code shown on this desktop (the service may call from
        // any of its threads; the notifier lives on this one).
        Notifier *notifier = &d->notifier;
        so.onResetCode = [notifier](const QString &login, const QString &, const QString &code) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [notifier, login, code] {
                notifier->show(QStringLiteral("Код для смены пароля"),
                               QStringLiteral("Логин %1: код %2").arg(login, code));
            }, Qt::QueuedConnection);
        };
        // Sign-ins here come from the one person at this desktop: a single hashing thread
        // (and its database connection) instead of one per core, made at every start.
        so.hashThreads = 1;
        // The file is in the system's cache already, and a studio's text is read whole
        // once: SQLite's own copy of its pages would only stay resident.
        so.sqliteCacheKiB = 256;
        // Any user's process on this machine can reach 127.0.0.1: the service answers only
        // requests that carry this run's secret, which only this program holds.
        const QByteArray secret = randomSecret().toLatin1();
        so.requestSecret = secret;
        d->transport.setServiceSecret(secret);
        serviceKey = QStringLiteral("embedded:") + so.databasePath;
        QString serviceError;
        d->embedded = kavri::server::AccountService::start(so, &serviceError);
        if (!d->embedded)
            return fail(QStringLiteral("error while running the application: the account service could not start: ")
                            + serviceError,
                        kFatalExitCode);
        baseUrl = d->embedded->baseUrl();
        if (options.demo) {
            demoLogin = QStringLiteral("demo");
            demoPassword = randomSecret();
            const auto size = *options.demo == QLatin1String("large") ? kavri::server::demo::Size::Large
                                                                      : kavri::server::demo::Size::Small;
            if (!d->embedded->createDemoAccount(demoLogin, demoPassword, size, 1, &serviceError))
                return fail(QStringLiteral("kavri-crm: the demo studio could not be created: ") + serviceError, 1);
        }
    }

    d->client.emplace(fromFile ? static_cast<service::Transport *>(&*d->fileTransport) : &d->transport, baseUrl);
    d->session.emplace(&*d->client, d->secrets.get(), &d->dialogs);
    d->session->setServiceKey(serviceKey);
    if (!fromFile) {
        d->unsent.emplace(dataDir + QStringLiteral("/unsent.json"));
        d->session->setPendingStore(&*d->unsent);
        d->session->setRevokeAtSignOut(true);
        // Someone else's document, looked at, raises no reminders on this desktop.
        d->reminders.emplace(&d->notifier, &*d->hostCommands, d->settings.get());
        d->backupFolder.emplace(dataDir + QStringLiteral("/backups"));
        d->backups.emplace(&*d->session, &*d->backupFolder, [] { return QDateTime::currentDateTimeUtc(); });
    }
    d->ahead.emplace(&*d->session, [] { return dates::currentMonth(); });

    Root::Deps rootDeps;
    rootDeps.session = &*d->session;
    rootDeps.settings = d->settings.get();
    rootDeps.reminders = d->reminders ? &*d->reminders : nullptr;
    rootDeps.phoneOrTablet = device::isPhoneOrTabletIdentity(device::platformIdentity());
    rootDeps.systemPrefersDark = device::systemPrefersDark();
    rootDeps.initialWidth = options.width > 0 ? options.width : config.initialSize.width();
    d->root.emplace(rootDeps);
    Root &root = *d->root;

    AppContext::Deps ctxDeps;
    ctxDeps.root = &root;
    ctxDeps.session = &*d->session;
    ctxDeps.client = &*d->client;
    ctxDeps.platform = {d->settings.get(), d->secrets.get(), &d->notifier, &d->dialogs, &d->desktop,
                        d->backupFolder ? &*d->backupFolder : nullptr};
    ctxDeps.dialogHost = &d->dialogs;
    ctxDeps.hostCommands = &*d->hostCommands;
    d->context.emplace(ctxDeps);

    registerKavriTypes();
    qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", &*d->context);

    // Qt's own widgets and tooltips in the window's theme.
    QObject::connect(&root, &Root::themeChanged, &root, [&root] { themepalette::follow(root.theme() == QLatin1String("dark")); });
    root.start();
    if (!options.theme.isEmpty())
        root.setTheme(options.theme);
    if (!options.page.isEmpty())
        root.goToPage(options.page);
    if (!options.nav.isEmpty())
        root.setNavPos(options.nav);
    if (fromFile)
        root.signIn(QStringLiteral("document"));
    if (options.demo) {
        d->client->login(demoLogin, demoPassword, [&root](service::AuthResult r) {
            if (r.ok && r.reply[u"token"].isString())
                root.signIn(r.reply[u"token"].toString());
            else
                qCWarning(lcHost) << "demo sign-in failed:" << r.error;
        });
    }

    QQmlApplicationEngine &engine = d->engine.emplace();
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &engine,
                     [this](const QList<QQmlError> &warnings) { d->qmlWarnings += int(warnings.size()); });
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
    if (engine.rootObjects().isEmpty())
        return fail(QStringLiteral("error while running the application: the interface could not be loaded"),
                    kFatalExitCode);
    if (options.overlay)
        engine.rootObjects().constFirst()->setProperty("overlayOpen", true);
    d->chooser.setWindow(window());
    return true;
}

// Null before the engine exists, after a failed load, or when the root object is not a window.
QQuickWindow *Program::window() const
{
    if (!d->engine || d->engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(d->engine->rootObjects().constFirst());
}

// The engine and the root exist only once start() has built them, so these two accessors may be
// called only after it has succeeded. The dialogs exist from construction.
QQmlApplicationEngine &Program::engine() { return *d->engine; }
DialogHost &Program::dialogs() { return d->dialogs; }
Root &Program::root() { return *d->root; }
int Program::qmlWarnings() const { return d->qmlWarnings; }

void Program::finish()
{
    if (!d->session)
        return;
    service::Session &session = *d->session;
    // A save still on its way gets a few seconds to arrive; whatever the service has not
    // accepted by then waits on disk for the next start.
    if (session.saving()) {
        QEventLoop wait;
        QObject::connect(&session, &service::Session::syncStateChanged, &wait, [&] {
            if (!session.saving())
                wait.quit();
        });
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (d->backups)
        d->backups->flush();
    if (session.keepUnsent())
        qCWarning(lcHost) << "changes the service has not accepted are kept for the next start";
}
