// Qt Quick tests of the teaching-records pages (rooms, groups, journal, calendar,
// schedule): each real page and its model in a window, over a session with a scripted
// transport and fake platform services. `Studio` sets the document and answers saves.

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "host/uitypes.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "shell/root/appcontext.h"
#include "tests/support/qmlguard.h"

#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

#include <memory>

// Hosts the QML page tests over one signed-in session whose network is scripted. Setup builds the
// session, answers its first load and registers App and Studio as QML singletons; the QML tests
// then change the document through Studio, whose updates go through the session as the pages' own
// do. Saves wait as pending POST requests until answerSaves() replies to them. Studio only borrows
// the session, transport and dialogs, which Setup owns.
class Studio : public QObject {
    Q_OBJECT
public:
    Studio(service::Session *session, service::FakeTransport *net, FakeDialogs *dialogs)
        : m_session(session), m_net(net), m_dialogs(dialogs) {}

    // Replaces the members `json` names (an object's text) in the current document.
    Q_INVOKABLE bool setDocument(const QString &json)
    {
        const std::optional<json::Value> parsed = json::parse(json.toUtf8());
        if (!parsed || !parsed->isObject())
            return false;
        AccountDocument doc = m_session->document();
        // Members the text does not name keep their values. setMember() returns a new document,
        // hence the assignment.
        for (const auto &[key, value] : parsed->toObject())
            doc = doc.setMember(key, value);
        m_session->update(doc);
        answerSaves();
        return true;
    }
    // Answers every save under way; the number answered.
    Q_INVOKABLE int answerSaves()
    {
        int n = 0;
        // Goes on until nothing waits or the oldest request is not a save; that request stays
        // unanswered.
        while (m_net->pendingCount() > 0 && m_net->pending().method == "POST") {
            // The version is read anew each round and raised by one: a document at version 1 is
            // answered with {"version":2}.
            m_net->answer(service::FakeTransport::json(
                QByteArray("{\"version\":") + QByteArray::number(m_session->document().version() + 1) + "}"));
            ++n;
        }
        return n;
    }
    Q_INVOKABLE int pendingSaves() const
    {
        int n = 0;
        // Counts saves waiting behind another request too, where answerSaves() would stop.
        for (int i = 0; i < m_net->pendingCount(); ++i)
            n += m_net->pending(i).method == "POST";
        return n;
    }
    // The current document's text.
    Q_INVOKABLE QString document() const { return QString::fromUtf8(json::stringify(m_session->document().root())); }
    Q_INVOKABLE QString lastDialog() const { return m_dialogs->shown.value(m_dialogs->shown.size() - 1); }

private:
    service::Session *m_session;
    service::FakeTransport *m_net;
    FakeDialogs *m_dialogs;
};

// Qt Quick Test finds these slots by name, so renaming one silently drops its step.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // Test mode points the standard paths away from the user's real data.
        QStandardPaths::setTestModeEnabled(true);
        registerKavriTypes();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        session = std::make_unique<service::Session>(&client, &secrets, &dialogs);
        // The token has to be stored before start(), whose load request is answered on the line
        // after it.
        secrets.secret = QStringLiteral("tok");
        session->start();
        net.answer(service::FakeTransport::json(R"({"version":1,"next_id":1,"students":[]})"));
        AppContext::Deps deps;
        deps.session = session.get();
        deps.client = &client;
        deps.platform = {nullptr, &secrets, nullptr, &dialogs, &desktop};
        context = std::make_unique<AppContext>(deps);
        studio = std::make_unique<Studio>(session.get(), &net, &dialogs);
        qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", context.get());
        qmlRegisterSingletonInstance("KavriTest", 1, 0, "Studio", studio.get());
    }

    void cleanupTestCase()
    {
        // Studio holds a raw pointer to the session, so it goes first.
        studio.reset();
        session.reset();
    }

private:
    service::FakeTransport net;
    service::ServiceClient client{&net, QUrl(QStringLiteral("https://s.example"))};
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeDesktop desktop;
    std::unique_ptr<service::Session> session;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Studio> studio;
};

KAVRI_QUICK_TEST_MAIN(records_pages_quick, Setup)

#include "pages_quick_main.moc"
