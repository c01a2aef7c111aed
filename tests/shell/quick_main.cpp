// Qt Quick tests of the shell's screens: each test file loads a screen over a session
// whose service is scripted, and presses the real buttons.

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/notifier.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "host/uitypes.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include "tests/support/qmlguard.h"

#include <QtQuickTest/quicktest.h>

// What the QML tests use to drive the scripted service and look at the fakes.
class TestBench : public QObject {
    Q_OBJECT
public:
    // The initialiser list follows the order in which the members are declared, and that order
    // matters: each object is handed pointers to ones built before it.
    TestBench()
        : client(&net, QUrl(QStringLiteral("http://127.0.0.1:9"))),
          session(&client, &secrets, &dialogs, nullptr),
          root(rootDeps(&session, &settings)),
          context(contextDeps(this))
    {
    }

    // Brings the one shared bench back to a known start between tests. Sign-out comes first and
    // drops the stored token, so start() at the end finds none and shows the sign-in screen.
    // Settings are emptied before start(), which reads the stored theme and position from them.
    // The page is set by hand because signing out keeps it.
    Q_INVOKABLE void reset(int width = 1200)
    {
        root.signOut();
        // The count is read again after each answer, so a request sent in reaction to a failure is
        // failed too and no old reply can reach the next test.
        while (net.pendingCount() > 0)
            net.answer(service::FakeTransport::failure(QStringLiteral("reset")));
        net.sent.clear();
        settings.values.clear();
        root.goToPage(QStringLiteral("dash"));
        root.setWindowWidth(width);
        notifier.state = QStringLiteral("default");
        root.start();
    }
    // Signs in with a document as the service would return it.
    Q_INVOKABLE void signInWith(const QString &documentJson)
    {
        // Signing in queues the load of the document, which the next line answers; the queue
        // should be empty beforehand, as reset() leaves it.
        root.signIn(QStringLiteral("tok"));
        net.answer(service::FakeTransport::json(documentJson.toUtf8()));
    }
    Q_INVOKABLE int pending() const { return net.pendingCount(); }
    // constLast() must not be called on an empty list, so "" stands for no request yet.
    Q_INVOKABLE QString lastPath() const { return net.sent.isEmpty() ? QString() : net.sent.constLast().path(); }
    Q_INVOKABLE int sentCount() const { return int(net.sent.size()); }
    Q_INVOKABLE void answer(const QString &json, int status = 200)
    {
        net.answer(service::FakeTransport::json(json.toUtf8(), status));
    }
    // A key that was never stored and one stored as "" both read as "".
    Q_INVOKABLE QString setting(const QString &key) const { return settings.value(key).value_or(QString()); }
    Q_INVOKABLE void setPermission(const QString &state) { notifier.state = state; }
    Q_INVOKABLE QStringList opened() const { return desktop.opened; }
    Q_INVOKABLE QString galleryFolder() const { return qEnvironmentVariable("KAVRI_GALLERY"); }

    service::FakeTransport net;
    service::ServiceClient client;
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeSettingsStore settings;
    FakeNotifier notifier;
    FakeDesktop desktop;
    service::Session session;
    Root root;
    AppContext context;

private:
    static Root::Deps rootDeps(service::Session *s, SettingsStore *settings)
    {
        Root::Deps d;
        d.session = s;
        d.settings = settings;
        return d;
    }
    // Runs as the last initialiser, when every other member is already built. The platform list is
    // filled by position, so its order must match the struct's fields.
    static AppContext::Deps contextDeps(TestBench *b)
    {
        AppContext::Deps d;
        d.root = &b->root;
        d.session = &b->session;
        d.client = &b->client;
        d.platform = {&b->settings, &b->secrets, &b->notifier, &b->dialogs, &b->desktop};
        return d;
    }
};

// Qt Quick Test finds these slots by name and calls them itself. The style has to be set before
// any Controls are loaded, hence in the earlier slot.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        registerKavriTypes();
        // Made on the first call and never deleted, so the registered singletons stay valid for as
        // long as an engine may use them.
        static TestBench *bench = new TestBench;
        qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", &bench->context);
        qmlRegisterSingletonInstance("Kavri.Test", 1, 0, "Bench", bench);
    }
};

// Expands to main(), which turns a passing result into exit code 1 if a QML fault was counted.
KAVRI_QUICK_TEST_MAIN(shell_quick, Setup)

#include "quick_main.moc"
