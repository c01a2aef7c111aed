// Load on kavri-server over loopback: many devices polling the version in a tight loop,
// some of them saving a large document with the last version they know, for a fixed
// time. Prints throughput, latencies and the service's peak memory, and checks the
// invariants (exit 1 when one breaks): accepted versions strictly increase, the stored
// document is the last accepted save, every refused save was a 409, nothing got a 5xx.
//
//   server_load --server build/kavri-server [--db URL] [--devices 1000] [--savers 20]
//               [--studios 50] [--seconds 20] [--doc-kb 200] [--save-every-ms 100] [--active N]
//               [--flood N]
// --flood adds N connections that sign in with a wrong password in a tight loop (the
// attempt limits are off, so every attempt costs a password hash): the saves and polls of
// the other studios must keep their latencies meanwhile.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Status 0 means no answer was received and -1 that the connection closed during a request. The
// time runs from sending to the last byte of the body.
struct Reply {
    int status = 0;
    QByteArray body;
    qint64 nanoseconds = 0;
};

// One keep-alive HTTP/1.1 connection, one request at a time.
class Conn {
public:
    // Connecting only starts here; connected() waits for it. The handlers capture this, so a Conn
    // has to stay at one address, which is why the fleet holds them by unique_ptr.
    Conn(quint16 port, std::function<void(const Reply &)> onReply) : m_onReply(std::move(onReply))
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        // A close while a request is open counts as its answer, so the caller's count of open
        // requests still comes back to zero. A close while idle is ignored.
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] {
            if (m_busy) {
                m_busy = false;
                m_onReply(Reply{-1, {}, m_timer.nsecsElapsed()});
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Blocks for up to 10 seconds, so it belongs to set-up, before anything is measured.
    bool connected() { return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.waitForConnected(10000); }
    // Call only when the previous reply has arrived: the buffer and the timer are shared and start
    // afresh here.
    void send(const QByteArray &method, const QByteArray &path, const QByteArray &token, const QByteArray &body = {})
    {
        QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.isEmpty())
            out += "Authorization: Bearer " + token + "\r\n";
        // A POST states its length even when the body is empty, so the server knows where the
        // request ends.
        if (!body.isEmpty() || method == "POST")
            out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n" + body;
        m_busy = true;
        m_buffer.clear();
        m_timer.start();
        m_socket.write(out);
    }

private:
    // Runs for each piece that arrives and returns until the reply is complete. With headers
    // ending at byte 120 and a content length of 30, it waits for 120 + 4 + 30 = 154 bytes.
    void read()
    {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Header names ignore case in HTTP, hence (?i). Without the header the body is taken as
        // empty.
        const auto length = QRegularExpression(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"))
                                .match(QString::fromLatin1(m_buffer.left(end)));
        const qsizetype size = length.hasMatch() ? length.captured(1).toLongLong() : 0;
        if (m_buffer.size() < end + 4 + size)
            return;
        // "HTTP/1.1 " is nine characters long, so the three digits of the status start at offset
        // 9.
        Reply r{m_buffer.mid(9, 3).toInt(), m_buffer.mid(end + 4, size), m_timer.nsecsElapsed()};
        m_buffer.remove(0, end + 4 + size);
        // The state is settled before the callback runs, because the callback usually sends the
        // next request on this same connection.
        m_busy = false;
        m_onReply(r);
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    bool m_busy = false;
    std::function<void(const Reply &)> m_onReply;
};

// A request waited for in a local event loop (set-up and the final check).
Reply blocking(quint16 port, const QByteArray &method, const QByteArray &path, const QByteArray &token,
               const QByteArray &body = {})
{
    // Stays at status 0 when the connection fails or 60 seconds pass, which callers see as
    // anything but 200.
    Reply out;
    bool done = false;
    Conn conn(port, [&](const Reply &r) {
        out = r;
        done = true;
    });
    if (!conn.connected())
        return out;
    conn.send(method, path, token, body);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return out;
}

// Takes a copy, so sorting leaves the caller's samples in order. Of 10 values, 0.5 picks index 5
// and 0.99 picks index 9; the limit keeps a p of 1 inside the vector.
qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// Reads the highest resident memory that Linux keeps for a process, in KiB, or -1 when it cannot
// be read. The process must still be running.
qint64 peakKib(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Shared by all devices of one studio. The map is sorted by version, so its last entry is the
// newest accepted save and a walk through it shows gaps.
struct Studio {
    QByteArray token;
    std::map<qint64, QByteArray> accepted;   // version -> marker of the accepted save
    qint64 lastAnswered = 0;                 // the highest version a save was accepted at
};

// A device has at most one request open, so a single pending marker is enough to match a reply to
// what was sent.
struct Device {
    std::unique_ptr<Conn> conn;
    int studio = 0;
    bool saver = false;
    bool active = true;      // polls in a tight loop; otherwise every 30 s
    qint64 version = 0;      // the newest version this device knows
    qint64 lastSaveMs = 0;
    int saves = 0;
    // Empty while a poll is open; otherwise the marker of the save being answered. The reply
    // handler tells the two apart by this alone.
    QByteArray pendingMarker;
};

} // namespace

// Starts the service, registers the studios, opens every connection, runs the load, lets open
// requests finish and then compares the stored documents. Returns 2 when set-up fails, 1 when an
// invariant breaks and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption server("server", "kavri-server program.", "path");
    const QCommandLineOption db("db", "Database URL (default: SQLite in a temporary folder).", "url");
    const QCommandLineOption dbPassword("db-password-file", "PostgreSQL password file.", "file");
    const QCommandLineOption devices("devices", "Open connections (default 1000).", "n", "1000");
    const QCommandLineOption savers("savers", "Devices that also save (default 20).", "n", "20");
    const QCommandLineOption studios("studios", "Studios the devices belong to (default 50).", "n", "50");
    const QCommandLineOption seconds("seconds", "Duration (default 20).", "s", "20");
    const QCommandLineOption docKb("doc-kb", "Size of a saved document (default 200).", "kib", "200");
    const QCommandLineOption active("active", "Devices polling in a tight loop; the others poll every "
                                              "30 s, as the program does (default: all).", "n");
    const QCommandLineOption saveEvery("save-every-ms", "Pause of a saver between saves (default 100).", "ms", "100");
    const QCommandLineOption flood("flood", "Connections signing in with a wrong password in a tight "
                                            "loop (default 0).", "n", "0");
    p.addOptions({server, db, dbPassword, devices, savers, studios, seconds, docKb, saveEvery, active, flood});
    p.process(app);
    const int nDevices = p.value(devices).toInt(), nSavers = p.value(savers).toInt();
    // At least one studio, because devices are spread with a remainder by this number.
    const int nStudios = std::max(1, p.value(studios).toInt()), duration = p.value(seconds).toInt();
    const qint64 saveEveryMs = p.value(saveEvery).toLongLong();
    const int nActive = p.isSet(active) ? p.value(active).toInt() : nDevices;
    const int nFlood = std::max(0, p.value(flood).toInt());

    // Room for a thousand sockets on both sides (the service inherits it).
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privileges. It has to happen before
    // the service starts, since a child takes its limits at that moment.
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    // Declared before the service process and so destroyed after it: the folder with the database
    // outlives the program using it.
    QTemporaryDir dir;
    // Port 0 lets the system choose a free port; the real number is read from the service's first
    // output below.
    QStringList args{"--listen", "127.0.0.1:0", "--no-abuse-limits", "--mail-outbox", dir.filePath("outbox.txt"),
                     "--db", p.isSet(db) ? p.value(db) : "sqlite:" + dir.filePath("load.sqlite")};
    if (p.isSet(dbPassword))
        args << "--db-password-file" << p.value(dbPassword);
    QProcess service;
    service.setProcessChannelMode(QProcess::SeparateChannels);
    // Sent to the null device, since otherwise this program would have to collect every line of it
    // during the run.
    service.setStandardErrorFile(QProcess::nullDevice());   // the request log
    service.start(p.value(server), args);
    QByteArray banner;
    // Output can arrive in pieces, so it is gathered until the phrase appears. The wait also ends
    // when the service exits or says nothing for 30 seconds, and the match below then fails.
    while (!banner.contains("listening on") && service.waitForReadyRead(30000))
        banner += service.readAllStandardOutput();
    const auto portMatch = QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"))
                               .match(QString::fromLatin1(banner));
    if (!portMatch.hasMatch()) {
        std::fprintf(stderr, "server_load: the service did not start: %s\n", banner.constData());
        return 2;
    }
    const quint16 port = quint16(portMatch.captured(1).toUInt());

    std::vector<Studio> all(static_cast<size_t>(nStudios));
    // Studios are registered one at a time, and each token is kept for all the devices of that
    // studio.
    for (int s = 0; s < nStudios; ++s) {
        const QByteArray login = "load-" + QByteArray::number(s);
        const Reply r = blocking(port, "POST", "/api/register", {},
                                 QJsonDocument(QJsonObject{{"login", QString::fromLatin1(login)},
                                                           {"email", QString::fromLatin1(login) + "@example.ru"},
                                                           {"password", "password-1"}})
                                     .toJson(QJsonDocument::Compact));
        if (r.status != 200) {
            std::fprintf(stderr, "server_load: registration failed: %d %s\n", r.status, r.body.constData());
            return 2;
        }
        all[size_t(s)].token = QJsonDocument::fromJson(r.body).object().value("token").toString().toLatin1();
    }

    // Built once and reused by every save. The body is a little larger than the requested size,
    // because the other fields come on top.
    const QByteArray padding(qMax(1, p.value(docKb).toInt()) * 1024, 'x');
    // The version sent is the one the save is based on, not the one it hopes to get. Markers hold
    // only letters, digits and dashes, so they need no JSON escaping.
    const auto documentBody = [&](const QByteArray &marker, qint64 version) {
        return "{\"version\":" + QByteArray::number(version) + ",\"data\":{\"marker\":\"" + marker
               + "\",\"students\":[],\"pad\":\"" + padding + "\"}}";
    };

    std::vector<qint64> pollNs, saveNs;
    // Reserved in advance so that growing the vector does not stall the event loop while latencies
    // are being taken.
    pollNs.reserve(4'000'000);
    qint64 polls = 0, saves = 0, conflicts = 0;
    QStringList violations;
    bool running = true;
    // Requests sent and not yet answered, from devices and flooders together; the run ends only
    // when it is back to zero.
    int inFlight = 0;
    QElapsedTimer clock;
    clock.start();

    std::vector<Device> fleet(static_cast<size_t>(nDevices));
    // Sends one request for a device. Each reply calls it again, so every device keeps its own
    // chain going without threads. The reply handlers hold it by reference, so it must outlive the
    // connections.
    std::function<void(Device &)> next = [&](Device &d) {
        // Once time is up nothing new is sent, and the chains end as their last replies come in.
        if (!running)
            return;
        Studio &st = all[size_t(d.studio)];
        ++inFlight;
        // A saver polls between saves too: with a pause of 100 ms, a save sent at 250 is followed
        // by polls until the clock reaches 350.
        if (d.saver && clock.elapsed() - d.lastSaveMs >= saveEveryMs) {
            d.lastSaveMs = clock.elapsed();
            // The device's position in the fleet and its own save count make the marker unique in
            // the run: the second save of device 3 is "d3-2". The position comes from the address,
            // so the fleet must not be resized.
            d.pendingMarker = "d" + QByteArray::number(&d - fleet.data()) + "-" + QByteArray::number(++d.saves);
            d.conn->send("POST", "/api/v2/data", st.token, documentBody(d.pendingMarker, d.version));
        } else {
            d.pendingMarker.clear();
            d.conn->send("GET", "/api/v2/version", st.token);
        }
    };
    for (int i = 0; i < nDevices; ++i) {
        Device &d = fleet[size_t(i)];
        // Devices are dealt out in turn: of 50 studios, device 52 gets number 2. By default the 20
        // savers fall into 20 different studios, so savers compete only when there are more of
        // them than studios, as with --savers 100, two to a studio.
        d.studio = i % nStudios;
        d.saver = i < nSavers;
        // Savers are always active, since a device polling every 30 seconds could not keep its
        // save interval: --active 5 with 20 savers gives 20 active devices.
        d.active = i < std::max(nActive, nSavers);
        d.conn = std::make_unique<Conn>(port, [&, i](const Reply &r) {
            Device &d = fleet[size_t(i)];
            Studio &st = all[size_t(d.studio)];
            // Taken off before the next request is counted, so each request adds and removes
            // exactly one.
            --inFlight;
            // Zero or less covers a lost connection and a status that is not a number.
            if (r.status >= 500 || r.status <= 0)
                violations << QStringLiteral("status %1 on device %2").arg(r.status).arg(i);
            // A reply without a version becomes -1, which is below any known version and so shows
            // up as a violation in each branch that expects one.
            const qint64 version = QJsonDocument::fromJson(r.body).object().value("version").toInteger(-1);
            if (d.pendingMarker.isEmpty()) {
                ++polls;
                pollNs.push_back(r.nanoseconds);
                if (r.status == 200) {
                    // Seeing the same version again is normal; going back would mean that a stale
                    // answer was served.
                    if (version < d.version)
                        violations << QStringLiteral("device %1 saw version %2 after %3").arg(i).arg(version).arg(d.version);
                    d.version = std::max(d.version, version);
                }
            } else {
                saveNs.push_back(r.nanoseconds);
                if (r.status == 200) {
                    ++saves;
                    // The save was based on the version this device knew, so accepting it must
                    // give exactly the next one: from 7, only 8. Anything else means that another
                    // save slipped in between unnoticed.
                    if (version != d.version + 1)
                        violations << QStringLiteral("save from version %1 got %2").arg(d.version).arg(version);
                    // Two devices saving from the same version must not both succeed, or one
                    // document would be lost silently.
                    if (st.accepted.count(version))
                        violations << QStringLiteral("two saves accepted at version %1").arg(version);
                    st.accepted[version] = d.pendingMarker;
                    st.lastAnswered = std::max(st.lastAnswered, version);
                    d.version = version;
                } else if (r.status == 409) {
                    ++conflicts;
                    // A refusal is justified only if someone else has moved on, so the version in
                    // the reply must be higher than the one sent.
                    if (version <= d.version)
                        violations << QStringLiteral("409 with version %1 for a save from %2").arg(version).arg(d.version);
                    // The device takes over the newer version and bases its next save on it;
                    // otherwise it would be refused again until a poll caught up.
                    d.version = std::max(d.version, version);
                } else {
                    violations << QStringLiteral("refused save with %1: %2").arg(r.status).arg(QString::fromUtf8(r.body.left(200)));
                }
            }
            // Active devices send again straight from the reply. The others wait on a timer that
            // is not counted as open, so the end of the run does not wait for it.
            if (d.active)
                next(d);
            else
                QTimer::singleShot(30000, [&, i] { next(fleet[size_t(i)]); });
        });
    }
    // The sign-in flood: wrong passwords for the first studio's login.
    const QByteArray wrongSignIn = QJsonDocument(QJsonObject{{"login", "load-0"}, {"password", "wrong-password"}})
                                       .toJson(QJsonDocument::Compact);
    std::vector<std::unique_ptr<Conn>> flooders;
    std::vector<qint64> floodNs;
    qint64 floodAttempts = 0;
    // The counterpart of next() for sign-ins. It uses the same counter, so the final wait covers
    // these requests as well.
    std::function<void(Conn &)> floodNext = [&](Conn &c) {
        if (!running)
            return;
        ++inFlight;
        c.send("POST", "/api/login", {}, wrongSignIn);
    };
    for (int i = 0; i < nFlood; ++i) {
        flooders.push_back(std::make_unique<Conn>(port, [&, i](const Reply &r) {
            --inFlight;
            ++floodAttempts;
            floodNs.push_back(r.nanoseconds);
            // Success is a violation here, because the password is wrong; any other answer below
            // 500 is accepted.
            if (r.status >= 500 || r.status <= 0 || r.status == 200)
                violations << QStringLiteral("wrong sign-in answered %1").arg(r.status);
            // Looked up by index, because the pointer to this connection does not exist yet when
            // the callback is created.
            floodNext(*flooders[size_t(i)]);
        }));
    }
    // All connections are opened before the clock starts, so connecting is not part of the
    // latencies or the rates.
    for (auto &c : flooders)
        if (!c->connected()) {
            std::fprintf(stderr, "server_load: cannot open %d flood connections\n", nFlood);
            return 2;
        }
    for (Device &d : fleet)
        if (!d.conn->connected()) {
            std::fprintf(stderr, "server_load: cannot open %d connections\n", nDevices);
            return 2;
        }
    // Restarted so that set-up does not lower the rates. Devices begin with a last save at 0, so
    // the first saves go out one full pause after this point.
    clock.restart();
    for (Device &d : fleet)
        next(d);
    for (auto &c : flooders)
        floodNext(*c);
    QTimer::singleShot(duration * 1000, [&] { running = false; });
    // Waits for open requests after time is up. A save accepted by the service but not yet
    // answered would otherwise leave the stored document newer than the last one recorded here.
    while (running || inFlight > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Includes the final wait, because replies that arrive during it are counted too.
    const double elapsed = double(clock.elapsed()) / 1000.0;

    // The stored document is the last accepted save of each studio.
    for (int s = 0; s < nStudios; ++s) {
        const Studio &st = all[size_t(s)];
        // Without an accepted save there is no marker to compare.
        if (st.accepted.empty())
            continue;
        const Reply r = blocking(port, "GET", "/api/v2/data", st.token);
        const QJsonObject doc = QJsonDocument::fromJson(r.body).object();
        const auto last = st.accepted.rbegin();
        // Both version and marker must agree: the right number with another save's contents is
        // just as wrong. The reply is read with the marker beside the version, although the save
        // sent it inside "data".
        if (doc.value("version").toInteger() != last->first
            || doc.value("marker").toString().toLatin1() != last->second)
            violations << QStringLiteral("studio %1 holds version %2 (%3), the last accepted save was %4 (%5)")
                              .arg(s)
                              .arg(doc.value("version").toInteger())
                              .arg(doc.value("marker").toString())
                              .arg(last->first)
                              .arg(QString::fromLatin1(last->second));
        // A newly registered studio changes only through these saves, so its versions must run 1,
        // 2, 3 without a gap. After a gap, as in 1, 2, 4, 5, every later version is reported too,
        // here 4 and 5.
        qint64 expected = 1;
        for (const auto &[version, marker] : st.accepted)
            if (version != expected++)
                violations << QStringLiteral("studio %1: accepted versions skip to %2").arg(s).arg(version);
    }
    // Read before the service is stopped, because its entry under /proc disappears with it.
    const qint64 peak = peakKib(service.processId());
    // The connections are idle by now, so closing them does not trigger the callbacks for a lost
    // request.
    fleet.clear();
    flooders.clear();
    service.terminate();
    service.waitForFinished(10000);

    // Only the part of the database URL after the last "@" is printed, which keeps a user name and
    // password out of the output.
    std::printf("devices %d (%d in a tight loop, savers %d) on %d studios, %.1f s, %s\n", nDevices,
                std::max(nActive, nSavers), nSavers, nStudios, elapsed,
                qPrintable(p.isSet(db) ? p.value(db).section('@', -1) : QStringLiteral("sqlite")));
    // Times are kept in nanoseconds, so dividing by a million gives milliseconds.
    std::printf("polls  %9.0f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld)\n", double(polls) / elapsed,
                double(percentile(pollNs, 0.5)) / 1e6, double(percentile(pollNs, 0.99)) / 1e6, polls);
    std::printf("saves  %9.1f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld accepted, %lld conflicts, %d KiB each)\n",
                double(saves) / elapsed, double(percentile(saveNs, 0.5)) / 1e6,
                double(percentile(saveNs, 0.99)) / 1e6, saves, conflicts, p.value(docKb).toInt());
    if (nFlood > 0)
        std::printf("flood  %9.1f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld wrong sign-ins on %d connections)\n",
                    double(floodAttempts) / elapsed, double(percentile(floodNs, 0.5)) / 1e6,
                    double(percentile(floodNs, 0.99)) / 1e6, floodAttempts, nFlood);
    std::printf("service peak memory %.1f MiB\n", double(peak) / 1024.0);
    if (!violations.isEmpty()) {
        std::printf("INVARIANTS BROKEN (%lld):\n", qint64(violations.size()));
        // The heading gives the full count, but only the first 20 are listed, since one fault can
        // repeat thousands of times.
        for (const QString &v : violations.mid(0, 20))
            std::printf("  %s\n", qPrintable(v));
        return 1;
    }
    std::printf("invariants hold\n");
    return 0;
}
