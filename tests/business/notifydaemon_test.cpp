// Reminders reach a real notification daemon: a private D-Bus session bus, an Xvfb display
// and dunst, all started and stopped here.

#include "host/platform/notify.h"
#include "business/today/reminders.h"
#include "host/hostcommands.h"
#include "host/platform/notifier.h"
#include "host/platform/settingsstore.h"
#include "service/document/accountdocument.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// The processes are members because they have to live from initTestCase, through the test, to
// cleanupTestCase. They start in order of dependence: the bus, the display, then dunst, which
// needs both.
class NotifyDaemonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reminderShownByTheDaemon();
    void cleanupTestCase();

private:
    // Starts `program` and returns the first line it prints.
    QString startAndReadLine(QProcess &p, const QString &program, const QStringList &args);
    QString dunstctl(const QStringList &args);

    QProcess m_bus, m_display, m_dunst;
    QTemporaryDir m_dir;
};

// Gives an empty string when the program is not found, does not start or prints no line in time,
// so callers only have to test for empty.
QString NotifyDaemonTest::startAndReadLine(QProcess &p, const QString &program, const QStringList &args)
{
    p.setProgram(QStandardPaths::findExecutable(program));
    if (p.program().isEmpty())
        return {};
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(10'000))
        return {};
    // Output can arrive in pieces, so this waits until a whole line is there. The 10 seconds apply
    // to each wait for more data, and the loop also ends when the process exits.
    while (!p.canReadLine() && p.waitForReadyRead(10'000)) {
    }
    return QString::fromUtf8(p.readLine()).trimmed();
}

QString NotifyDaemonTest::dunstctl(const QStringList &args)
{
    // The child inherits this process's environment, so it reaches the private bus only once
    // initTestCase has set the address. A failed call prints nothing and simply does not match the
    // expected text.
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("dunstctl")), args);
    p.waitForFinished(10'000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void NotifyDaemonTest::initTestCase()
{
    for (const char *tool : {"dbus-daemon", "Xvfb", "dunst", "dunstctl"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: run scripts/bootstrap").arg(QLatin1String(tool))));

    // With --nofork the daemon stays our direct child, which lets cleanup terminate it;
    // --print-address=1 writes the address to standard output, where the helper reads it.
    const QString address = startAndReadLine(m_bus, QStringLiteral("dbus-daemon"),
                                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    QVERIFY2(!address.isEmpty(), "the private session bus did not start");
    // Before anything in this process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
    // so parallel runs do not collide. It prints the bare number, and the colon is added further
    // down.
    const QString display = startAndReadLine(m_display, QStringLiteral("Xvfb"),
                                             {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("640x480x24")});
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");

    const QString config = m_dir.filePath(QStringLiteral("dunstrc"));
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[global]\n    timeout = 0\n");   // notifications stay until closed
    // Gets the buffered text onto disk before dunst opens the file.
    f.close();

    // The watcher is set up before dunst starts, so that the registration cannot slip by unseen.
    QDBusServiceWatcher watcher(QStringLiteral("org.freedesktop.Notifications"), QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    // This copy already contains the private bus address set above, so dunst registers on that bus
    // and not on the desktop's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    // Otherwise dunst could choose the developer's Wayland session over the Xvfb display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_dunst.setProcessEnvironment(env);
    m_dunst.start(QStandardPaths::findExecutable(QStringLiteral("dunst")), {QStringLiteral("-config"), config});
    QVERIFY(m_dunst.waitForStarted(10'000));
    // Covers a name taken before the wait below begins, for which waiting on a further signal
    // could time out.
    const bool already = QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications"));
    QVERIFY2(already || registered.wait(20'000), "dunst did not take the notification service");
}

void NotifyDaemonTest::reminderShownByTheDaemon()
{
    SystemNotifier notifier;
    QCOMPARE(notifier.permission(), QStringLiteral("granted"));
    HostCommands host(nullptr, &notifier);

    const auto parsed = json::parse(QByteArray(R"({"students": [{"id": 1, "name": "Аня", "balance": 0}]})"));
    QVERIFY(parsed.has_value());
    const AccountDocument doc(*parsed);
    FakeSettingsStore markers;
    // 10:00 at UTC+3 is 07:00 UTC on 2 May, so the second check a minute later falls on the same
    // UTC date.
    const QDateTime now(QDate(2024, 5, 2), QTime(10, 0), QTimeZone(3 * 3600));
    // The check decides what is due and keeps its markers in the store; the callback does the
    // sending, which is why the later check can pass an empty one.
    const QStringList fired = reminders::check(doc, now, markers, [&](const QString &title, const QString &body) {
        notify::send(&notifier, &host, title, body);
    });
    QCOMPARE(fired, QStringList{QStringLiteral("debt")});

    // Polls because the daemon is a separate process and shows the message in its own time. The
    // zero timeout in its configuration keeps the message displayed until it is counted.
    QTRY_COMPARE_WITH_TIMEOUT(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"),
                              20'000);
    // Closing moves the notification into dunst's history, where its title and body can be read
    // back.
    dunstctl({QStringLiteral("close-all")});
    QTRY_VERIFY_WITH_TIMEOUT(dunstctl({QStringLiteral("history")}).contains(QStringLiteral("Должники: 1")), 20'000);
    QVERIFY(dunstctl({QStringLiteral("history")}).contains(QStringLiteral("Аня")));

    // The same UTC date: the marker holds, nothing more reaches the daemon.
    QVERIFY(reminders::check(doc, now.addSecs(60), markers, [](const QString &, const QString &) {}).isEmpty());
}

void NotifyDaemonTest::cleanupTestCase()
{
    // Runs against the start order, so dunst goes before the display and the bus it uses. A
    // process that never started or has already exited is skipped.
    for (QProcess *p : {&m_dunst, &m_display, &m_bus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // Asks politely first and kills after 5 seconds; the last wait lets QProcess see the exit
        // before the members are destroyed.
        p->terminate();
        if (!p->waitForFinished(5'000))
            p->kill();
        p->waitForFinished(5'000);
    }
}

// The test itself needs no GUI application; the virtual display is there for dunst.
QTEST_GUILESS_MAIN(NotifyDaemonTest)
#include "notifydaemon_test.moc"
