// Qt Quick tests of the Students page: the real page and its model in a window, over a
// session with a scripted transport (saves are sent and never answered) and fake
// platform services. `Studio` lets a test replace the document's students.

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "host/uitypes.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "shell/root/appcontext.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "tests/support/qmlguard.h"

#include <QtQuickTest>

#include <memory>

class Studio : public QObject {
    Q_OBJECT
public:
    Studio(service::Session *session, FakeDialogs *dialogs) : m_session(session), m_dialogs(dialogs) {}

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
    Q_INVOKABLE void closeMessage() { m_dialogs->closeNext(); }

    // Where a run asked for pictures of the page (KAVRI_GRAB_DIR), or "".
    Q_INVOKABLE QString grabDir() const { return qEnvironmentVariable("KAVRI_GRAB_DIR"); }

private:
    QTcpServer m_trap;
    QStringList m_paths;
    QTemporaryDir m_tmp;
    service::Session *m_session;
    FakeDialogs *m_dialogs;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerKavriTypes();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        session = std::make_unique<service::Session>(&client, &secrets, &dialogs);
        secrets.secret = QStringLiteral("tok");
        session->start();
        net.answer(service::FakeTransport::json(R"({"version":1,"next_id":1,"students":[]})"));
        AppContext::Deps deps;
        deps.session = session.get();
        deps.client = &client;
        deps.platform = {nullptr, &secrets, nullptr, &dialogs, &desktop};
        context = std::make_unique<AppContext>(deps);
        studio = std::make_unique<Studio>(session.get(), &dialogs);
        qmlRegisterSingletonInstance("Kavri.Core", 1, 0, "App", context.get());
        qmlRegisterSingletonInstance("KavriTest", 1, 0, "Studio", studio.get());
    }

    void cleanupTestCase()
    {
        // Replies to the saves never come; the session goes before the transport.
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

KAVRI_QUICK_TEST_MAIN(students_quick, Setup)

#include "students_quick_main.moc"
