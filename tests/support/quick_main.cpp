// The one Qt Quick test runner: CTest runs it once per folder or file of QML tests
// (`-input`). Each run gets the program's QML module over a session whose service is
// scripted, with fake platform services:
//   Kavri.Test `Bench`: the root and the scripted service (sign in, answers, settings);
//   KavriTest `Studio`: documents made to order and the fakes' dialogs, for page tests.
// At the start the session is signed in to an empty studio, so a page can be created at
// once; `Bench.reset()` goes back to the sign-in screen.

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/notifier.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "host/uitypes.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/time.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "tests/support/qmlguard.h"

#include <QtQuickTest/quicktest.h>

// What the QML tests use to drive the scripted service and look at the fakes.
class TestBench : public QObject {
    Q_OBJECT
public:
    TestBench()
        : client(&net, QUrl(QStringLiteral("http://127.0.0.1:9"))),
          session(&client, &secrets, &dialogs, nullptr),
          root(rootDeps(&session, &settings)),
          context(contextDeps(this))
    {
    }

    Q_INVOKABLE void reset(int width = 1200)
    {
        // Straight out, whatever the last test left unsent: a reset asks nobody.
        session.signOut();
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
        root.signIn(QStringLiteral("tok"));
        net.answer(service::FakeTransport::json(documentJson.toUtf8()));
    }
    Q_INVOKABLE int pending() const { return net.pendingCount(); }
    Q_INVOKABLE QString lastPath() const { return net.sent.isEmpty() ? QString() : net.sent.constLast().path(); }
    Q_INVOKABLE int sentCount() const { return int(net.sent.size()); }
    // The latest request as "METHOD URL BODY".
    Q_INVOKABLE QString lastRequest() const
    {
        if (net.sent.isEmpty())
            return {};
        const service::SentRequest &r = net.sent.constLast();
        return QString::fromUtf8(r.method + ' ' + r.url.toEncoded() + ' ' + r.body);
    }
    // The service's address as the program knows it (the bench starts on loopback).
    Q_INVOKABLE void setServiceUrl(const QString &url) { client.setBaseUrl(QUrl(url)); }
    Q_INVOKABLE void answer(const QString &json, int status = 200)
    {
        net.answer(service::FakeTransport::json(json.toUtf8(), status));
    }
    Q_INVOKABLE QString setting(const QString &key) const { return settings.value(key).value_or(QString()); }
    Q_INVOKABLE void setPermission(const QString &state) { notifier.state = state; }
    Q_INVOKABLE QStringList opened() const { return desktop.opened; }
    // What went to the Downloads folder, by suggested name.
    Q_INVOKABLE QStringList downloads() const { return desktop.downloads; }
    // The notifications shown so far, each "title|body".
    Q_INVOKABLE QStringList notifications() const { return notifier.shown; }
    Q_INVOKABLE QString clipboard() const { return desktop.clipboard; }
    Q_INVOKABLE void setClipboardRefused(bool refused) { desktop.clipboardRefuses = refused; }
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

class Studio : public QObject {
    Q_OBJECT
public:
    Studio(service::Session *session, service::FakeTransport *net, FakeDialogs *dialogs)
        : m_session(session), m_net(net), m_dialogs(dialogs) {}

    // Replaces the members `json` names (an object's text) in the current document, and
    // answers the save that follows.
    Q_INVOKABLE bool setDocument(const QString &json)
    {
        const std::optional<json::Value> parsed = json::parse(json.toUtf8());
        if (!parsed || !parsed->isObject())
            return false;
        AccountDocument doc = m_session->document();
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
        while (m_net->pendingCount() > 0 && m_net->pending().method == "POST") {
            m_net->answer(service::FakeTransport::json(
                QByteArray("{\"version\":") + QByteArray::number(m_session->document().version() + 1) + "}"));
            ++n;
        }
        return n;
    }
    Q_INVOKABLE int pendingSaves() const
    {
        int n = 0;
        for (int i = 0; i < m_net->pendingCount(); ++i)
            n += m_net->pending(i).method == "POST";
        return n;
    }
    // Fixes the program's clock at an ISO 8601 instant (without a zone: a local time);
    // "" returns to the system clock.
    Q_INVOKABLE void setNow(const QString &iso) { dates::setNow(QDateTime::fromString(iso, Qt::ISODateWithMs)); }

    // The current document's text.
    Q_INVOKABLE QString document() const { return QString::fromUtf8(json::stringify(m_session->document().root())); }

    // Makes the document hold `count` students: names, tags, notes and balances that
    // exercise every part of a card.
    Q_INVOKABLE void setStudents(int count)
    {
        static const char16_t *names[] = {u"Анна Смирнова", u"Борис Петров", u"", u"Дарья Волкова",
                                          u"Егор Соколов", u"Жанна Орлова"};
        auto nameOf = [](int i) {
            const QString base = QString::fromUtf16(names[i % 6]);
            return base.isEmpty() || i < 6 ? base : base + QStringLiteral(" %1").arg(i);
        };
        json::Array students, lessons;
        qint64 lessonId = 1000;
        for (int i = 0; i < count; ++i) {
            const qint64 id = i + 1;
            json::Array tags;
            if (i % 3 == 0)
                tags.push_back(json::Value(QStringLiteral("ЕГЭ")));
            if (i % 4 == 1)
                tags.push_back(json::Value(QStringLiteral("vip")));
            const QString note = i % 5 == 0 ? QStringLiteral("Готовится к олимпиаде, занимается по вторникам и четвергам")
                                : i % 5 == 2 ? QStringLiteral("Онлайн") : QString();
            const double balance = (i % 7) - 2 + (i % 6 == 5 ? 0.5 : 0);
            students.push_back(json::Value(json::Members{
                {QStringLiteral("id"), json::Value(id)},
                {QStringLiteral("name"), json::Value(nameOf(i))},
                {QStringLiteral("tags"), json::Value(std::move(tags))},
                {QStringLiteral("note"), json::Value(note)},
                {QStringLiteral("balance"), json::Value(i == 4 ? 1234.5 : balance)},
            }));
            for (int k = 0; k < i % 4; ++k)
                lessons.push_back(json::Value(json::Members{{QStringLiteral("id"), json::Value(lessonId++)},
                                                            {QStringLiteral("student_id"), json::Value(id)}}));
        }
        m_session->update(m_session->document()
                              .setList(RecordList::Students, std::move(students))
                              .setList(RecordList::Lessons, std::move(lessons))
                              .setMember(QStringLiteral("next_id"), json::Value(count + 2000)));
    }

    // One student whose name, note and tag are `text`.
    Q_INVOKABLE void setStudent(const QString &text)
    {
        json::Array students{json::Value(json::Members{
            {QStringLiteral("id"), json::Value(1)},
            {QStringLiteral("name"), json::Value(text)},
            {QStringLiteral("tags"), json::Value(json::Array{json::Value(text)})},
            {QStringLiteral("note"), json::Value(text)},
            {QStringLiteral("balance"), json::Value(1)},
        })};
        m_session->update(m_session->document().setList(RecordList::Students, std::move(students)));
    }

    // A web address on this machine that records the paths asked of it: a text that
    // fetched an image from it would show up in trapPaths().
    Q_INVOKABLE QString trapUrl()
    {
        if (!m_trap.isListening()) {
            m_trap.listen(QHostAddress::LocalHost, 0);
            connect(&m_trap, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *s = m_trap.nextPendingConnection()) {
                    connect(s, &QTcpSocket::readyRead, this, [this, s] {
                        const QList<QByteArray> line = s->readLine().split(' ');
                        m_paths << QString::fromUtf8(line.value(1));
                    });
                }
            });
        }
        return QStringLiteral("http://127.0.0.1:%1").arg(m_trap.serverPort());
    }
    Q_INVOKABLE QStringList trapPaths() const { return m_paths; }

    // A .csv with a header and one cell holding `headerText` and `cellText`; its path.
    Q_INVOKABLE QString writeSheet(const QString &headerText, const QString &cellText)
    {
        const QString path = m_tmp.filePath(QStringLiteral("markup.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write((QStringLiteral("Имя;") + headerText + QStringLiteral("\n") + cellText + QStringLiteral(";x\n")).toUtf8());
        return path;
    }
    // A path in a folder of the run's own, and a file's text as UTF-8, a byte order mark
    // kept as U+FEFF ("" when unreadable).
    Q_INVOKABLE QString tempPath(const QString &name) const { return m_tmp.filePath(name); }
    Q_INVOKABLE QString readFile(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(f.readAll());
    }
    // Answers the file chooser with a path.
    Q_INVOKABLE void choosePath(const QString &path) { m_dialogs->chooseNext(path); }

    // Answers the file chooser the page opened with a file of tests/fixtures.
    Q_INVOKABLE bool chooseFixture(const QString &name)
    {
        if (!m_dialogs->pending())
            return false;
        m_dialogs->chooseNext(QStringLiteral(KAVRI_FIXTURES "/") + name);
        return true;
    }
    // What the dialogs were asked, last first.
    Q_INVOKABLE QString lastDialog() const { return m_dialogs->shown.value(m_dialogs->shown.size() - 1); }
    // The file type the last save chooser offered ("JSON", "CSV").
    Q_INVOKABLE QString lastSaveType() const { return m_dialogs->saveTypes.value(m_dialogs->saveTypes.size() - 1); }
    Q_INVOKABLE void closeMessage() { m_dialogs->closeNext(); }
    // Answers the oldest question asked.
    Q_INVOKABLE void answerQuestion(bool yes) { m_dialogs->answerNext(yes); }
    // Where a run asked for pictures of the page (KAVRI_GRAB_DIR), or "".
    Q_INVOKABLE QString grabDir() const { return qEnvironmentVariable("KAVRI_GRAB_DIR"); }

private:
    QTcpServer m_trap;
    QStringList m_paths;
    QTemporaryDir m_tmp;
    service::Session *m_session;
    service::FakeTransport *m_net;
    FakeDialogs *m_dialogs;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlguard::watch(engine);
        registerKavriTypes();
        // One bench for every test file of the run; it lives until the process ends, so
        // saves never answered are not torn down under the session.
        static TestBench *bench = [] {
            auto *b = new TestBench;
            b->reset();
            b->signInWith(QStringLiteral(R"({"version":1,"next_id":1,"students":[]})"));
            return b;
        }();
        static Studio *studio = new Studio(&bench->session, &bench->net, &bench->dialogs);
        qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", &bench->context);
        qmlRegisterSingletonInstance("Kavri.Test", 1, 0, "Bench", bench);
        qmlRegisterSingletonInstance("KavriTest", 1, 0, "Studio", studio);
    }
};

KAVRI_QUICK_TEST_MAIN(kavri_quick, Setup)

#include "quick_main.moc"
