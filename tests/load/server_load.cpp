// Load on kavri-server over loopback: many devices polling the version in a tight loop,
// some of them saving a large document with the last version they know, for a fixed
// time. Prints throughput, latencies and the service's peak memory, and checks the
// invariants (exit 1 when one breaks): accepted versions strictly increase, the stored
// document is the last accepted save, every refused save was a 409, nothing got a 5xx.
//
//   server_load --server build/kavri-server [--db URL] [--devices 1000] [--savers 20]
//               [--studios 50] [--seconds 20] [--doc-kb 200] [--save-every-ms 100] [--active N]
//               [--flood N] [--rate N] [--instances N] [--service-cpus LIST] [--threads N]
//               [--hash-threads N]
// --rate N is an open load: N polls a second in all, each polling device on a fixed
// schedule (its share of N, phases spread evenly) and each saver saving every
// save-every-ms; a latency counts from the scheduled time, so a request that waits
// behind a slow one counts its wait (a tight loop would hide it).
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

#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <vector>

namespace {

// A status of 0 means no reply came at all (`blocking` could not connect, or gave up after 60 s),
// and -1 means the connection dropped while a request was waiting. `nanoseconds` counts from the
// moment kept in `m_startNs`, which in an open load is the due time.
struct Reply {
    int status = 0;
    QByteArray body;
    qint64 nanoseconds = 0;
};

// One keep-alive HTTP/1.1 connection, one request at a time.
class Conn {
public:
    // Connecting is only started here; `connected` waits for it. The slots capture `this`, so a
    // Conn must stay at its address, which is why the fleets hold it by pointer. The socket
    // belongs to the thread that builds it, so the polling threads build their own.
    Conn(quint16 port, std::function<void(const Reply &)> onReply) : m_onReply(std::move(onReply))
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        // A drop while a request is out is reported as a reply with status -1, so that the
        // caller's count of requests in flight still comes down. An idle connection that closes
        // reports nothing.
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] {
            if (m_busy) {
                m_busy = false;
                m_onReply(Reply{-1, {}, clock().nsecsElapsed() - m_startNs});
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() { return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.waitForConnected(10000); }
    // `scheduledNs` (on `clock`): when the request was due; latency counts from then.
    void send(const QByteArray &method, const QByteArray &path, const QByteArray &token, const QByteArray &body = {},
              qint64 scheduledNs = -1)
    {
        QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.isEmpty())
            out += "Authorization: Bearer " + token + "\r\n";
        // A POST states its length even when the body is empty; a GET without a body sends neither
        // header.
        if (!body.isEmpty() || method == "POST")
            out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n" + body;
        m_busy = true;
        m_buffer.clear();
        // With a due time given, the delay before sending is part of the latency: due at 5 ms,
        // sent at 8 ms and answered at 9 ms gives 4 ms, not 1 ms.
        m_startNs = scheduledNs >= 0 ? scheduledNs : clock().nsecsElapsed();
        m_socket.write(out);
    }

private:
    void read()
    {
        // One reply may arrive in several pieces, so the bytes gather here and the method returns
        // until the whole header, and then the whole body, is in. `m_onReply` is called once per
        // request.
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The header's length, found without a regular expression per reply: at 15,000
        // replies a second the load tool must not be what is measured.
        qsizetype size = 0;
        // Header names may come in any case, hence the lower-case copy. `m_buffer` itself stays as
        // received, since the body is cut from it.
        const QByteArray head = m_buffer.left(end).toLower();
        // The search text is 17 characters long, so the number begins at `at + 17`; looking from
        // `at + 2` skips the line break before the name. When this is the last header no further
        // line break is found, the length turns negative and `mid` takes all that is left. Without
        // the header the body counts as empty.
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at >= 0)
            size = head.mid(at + 17, head.indexOf('\r', at + 2) - at - 17).trimmed().toLongLong();
        if (m_buffer.size() < end + 4 + size)
            return;
        // In "HTTP/1.1 200 OK" the status stands at characters 9 to 11. The body starts 4 bytes
        // after `end`, past the blank line.
        Reply r{m_buffer.mid(9, 3).toInt(), m_buffer.mid(end + 4, size), clock().nsecsElapsed() - m_startNs};
        m_buffer.remove(0, end + 4 + size);
        // Cleared before the callback, because the callback may call `send` on this same
        // connection, which sets the flag again and empties the buffer. `r` holds its own copy of
        // the body, so it outlives that.
        m_busy = false;
        m_onReply(r);
    }

    // One clock for all threads, started at the first use. The start and end times that `main`
    // publishes can therefore be compared directly with what a polling thread reads.
    static const QElapsedTimer &clock()
    {
        static const QElapsedTimer c = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return c;
    }
    friend qint64 nowNs();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qint64 m_startNs = 0;
    bool m_busy = false;
    std::function<void(const Reply &)> m_onReply;
};

qint64 nowNs() { return Conn::clock().nsecsElapsed(); }

// A request waited for in a local event loop (set-up and the final check).
Reply blocking(quint16 port, const QByteArray &method, const QByteArray &path, const QByteArray &token,
               const QByteArray &body = {})
{
    // Stays at status 0 if the connection fails or nothing comes within 60 s, so callers that
    // compare with 200 treat both as a failure. Events of other objects on this thread are handled
    // meanwhile too.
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

// Takes the samples by value, as sorting must not reorder the caller's. The index is n times p
// rounded down: of 10 samples, p 0.5 takes index 5 and p 0.99 index 9. The cap keeps p = 1 inside
// the vector, and no samples give 0.
qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// The kernel keeps the highest resident size in VmHWM, in KiB, so one reading at the end is
// enough. The process must still be running; otherwise the result is -1.
qint64 peakKib(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// CPU seconds the process has used (user and system).
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // splitting starts after the last one. The list then begins at field 3 of the line, which puts
    // user time (field 14) at index 11 and system time (field 15) at index 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // The kernel counts in clock ticks: at 100 ticks a second, 250 user and 50 system ticks are
    // 3.0 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Studio {
    QByteArray token;
    // Filled from the replies of all the studio's savers, ordered by version, so the last entry is
    // what the service must hold at the end.
    std::map<qint64, QByteArray> accepted;   // version -> marker of the accepted save
    qint64 lastAnswered = 0;                 // the highest version a save was accepted at
};

struct Device {
    std::unique_ptr<Conn> conn;
    int studio = 0;
    bool saver = false;
    bool active = true;      // polls in a tight loop; otherwise every 30 s
    // Sent as the base of the next save; raised by polls, accepted saves and conflicts alike. 0
    // stands for a studio nobody has saved yet.
    qint64 version = 0;      // the newest version this device knows
    qint64 lastSaveMs = 0;
    qint64 dueNs = 0;        // --rate: when the next request is due
    qint64 everyNs = 0;      // --rate: the device's interval
    // Counts attempts, refused ones included, so that no two saves of a device share a marker.
    int saves = 0;
    // Also tells what is in flight: empty for a poll, set for a save. The reply handler picks its
    // checks by it.
    QByteArray pendingMarker;
};

// A device that only polls, on a polling thread.
struct PollSpec {
    int id = 0;
    quint16 port = 0;
    QByteArray token;
    // Looked at in tight loops only; in an open load the schedule decides.
    bool active = true;
    qint64 phaseNs = 0;   // open load: first due this long after the start
    qint64 everyNs = 0;   // open load: then every this long
};

// Each thread writes to its own outcome without a lock, and `main` reads them after the threads
// have ended.
struct PollOutcome {
    std::vector<qint64> ns;
    QStringList violations;
};

// Shared by `main` and the polling threads. Each thread adds itself to `ready` once its
// connections are tried, then waits for `startNs` to leave -1 or for `failed`, so that opening
// sockets is not part of the measurement.
struct StartLine {
    std::atomic<int> ready{0};
    std::atomic<bool> failed{false};
    std::atomic<qint64> startNs{-1};
    std::atomic<qint64> endNs{-1};
};

using DueQueue = std::priority_queue<std::pair<qint64, int>, std::vector<std::pair<qint64, int>>, std::greater<>>;

// One thread's share of the polling devices, on an event loop of its own: a single
// thread could not send and read 15,000 requests a second over a thousand sockets and
// still time them truthfully.
void pollOnThisThread(const std::vector<PollSpec> &specs, bool open, StartLine &line, PollOutcome &out)
{
    struct Poller {
        std::unique_ptr<Conn> conn;
        qint64 version = 0;
        qint64 dueNs = 0;
    };
    // Sized once and never resized, as the callbacks refer to its elements by index for the whole
    // run.
    std::vector<Poller> fleet(specs.size());
    // Room taken beforehand, so that growing the vector does not disturb the timing.
    out.ns.reserve(2'000'000);
    int inFlight = 0;
    bool running = true;
    DueQueue due;
    const auto send = [&](size_t i, qint64 scheduledNs) {
        // Each poll passes through here, so clearing `running` ends the chains: the replies still
        // out arrive, and none starts a new request.
        if (!running)
            return;
        ++inFlight;
        fleet[i].conn->send("GET", "/api/v2/version", specs[i].token, {}, scheduledNs);
    };
    const auto schedule = [&](size_t i) {
        Poller &d = fleet[i];
        // The next time is counted from the last due time, not from now, so a slow reply does not
        // thin out the load. With 50 ms between polls, one due at 100 and answered at 170 makes
        // the next due at 150: it goes at once, and if answered at 180 it counts 30 ms.
        d.dueNs += specs[i].everyNs;
        if (d.dueNs <= nowNs())
            send(i, d.dueNs);
        else
            due.emplace(d.dueNs, int(i));
    };
    for (size_t i = 0; i < specs.size(); ++i) {
        // Runs on this thread's event loop. It captures the index because the pointer is not yet
        // stored while the Conn is being built.
        fleet[i].conn = std::make_unique<Conn>(specs[i].port, [&, i](const Reply &r) {
            Poller &d = fleet[i];
            --inFlight;
            out.ns.push_back(r.nanoseconds);
            if (r.status != 200) {
                out.violations << QStringLiteral("status %1 on device %2").arg(r.status).arg(specs[i].id);
            } else {
                const qint64 version = QJsonDocument::fromJson(r.body).object().value("version").toInteger(-1);
                // A device must not see the version go back. A 200 without a version reads as -1
                // and is reported here as well.
                if (version < d.version)
                    out.violations << QStringLiteral("device %1 saw version %2 after %3")
                                          .arg(specs[i].id).arg(version).arg(d.version);
                d.version = std::max(d.version, version);
            }
            if (open)
                schedule(i);
            else if (specs[i].active)
                send(i, -1);
            else
                QTimer::singleShot(30000, [&, i] { send(i, -1); });
        });
    }
    for (Poller &d : fleet)
        if (!d.conn->connected())
            line.failed = true;
    // Counted even after a failure, and after `failed` is set, so that `main` does not wait
    // forever and sees the failure once all have reported.
    ++line.ready;
    while (line.startNs < 0 && !line.failed)
        QThread::usleep(200);
    if (line.failed)
        return;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // Sends whatever has come due since the last tick. A device has either one entry in the queue
    // or one request out, as the next is scheduled by the reply; so `fleet[i].dueNs` is still the
    // time that was queued.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 t = nowNs();
        while (!due.empty() && due.top().first <= t) {
            const size_t i = size_t(due.top().second);
            due.pop();
            send(i, fleet[i].dueNs);
        }
    });
    for (size_t i = 0; i < specs.size(); ++i) {
        if (open) {
            fleet[i].dueNs = line.startNs + specs[i].phaseNs;
            due.emplace(fleet[i].dueNs, int(i));
        } else {
            // In tight loops all devices poll once at the start, the inactive ones too; those then
            // wait 30 s after each reply.
            send(i, -1);
        }
    }
    if (open)
        ticker.start(1);
    // Replies still out at the end get another 60 s. What is missing after that is reported as a
    // violation, so a service that hangs does not pass unnoticed.
    const qint64 giveUpNs = line.endNs + 60'000'000'000LL;
    while ((running || inFlight > 0) && nowNs() < giveUpNs) {
        if (nowNs() >= line.endNs)
            running = false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    if (inFlight > 0)
        out.violations << QStringLiteral("%1 polls never answered").arg(inFlight);
}

} // namespace

// Starts the service, registers the studios, runs the load and checks the outcome. Exits with 2
// when the set-up fails, 1 when an invariant breaks and 0 otherwise.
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
    const QCommandLineOption rate("rate", "Open load: polls a second in all, on fixed schedules; latencies "
                                          "count from the scheduled time (default: tight loops).", "n");
    const QCommandLineOption instances("instances", "Service instances on the one database (default 1).", "n", "1");
    const QCommandLineOption serviceCpus("service-cpus", "Runs the service under taskset -c LIST.", "list");
    const QCommandLineOption threads("threads", "Threads of the load tool that poll (default 4).", "n", "4");
    const QCommandLineOption hashThreads("hash-threads", "Passed to the service (default: its own).", "n");
    p.addOptions({server, db, dbPassword, devices, savers, studios, seconds, docKb, saveEvery, active, flood, rate,
                  instances, serviceCpus, threads, hashThreads});
    p.process(app);
    const double pollRate = p.isSet(rate) ? p.value(rate).toDouble() : 0;
    const bool open = pollRate > 0;
    const int nInstances = std::max(1, p.value(instances).toInt());
    const int nDevices = p.value(devices).toInt(), nSavers = p.value(savers).toInt();
    const int nStudios = std::max(1, p.value(studios).toInt()), duration = p.value(seconds).toInt();
    const qint64 saveEveryMs = p.value(saveEvery).toLongLong();
    const int nActive = p.isSet(active) ? p.value(active).toInt() : nDevices;
    const int nFlood = std::max(0, p.value(flood).toInt());

    // Room for a thousand sockets on both sides (the service inherits it).
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    QElapsedTimer totalTimer;
    totalTimer.start();
    // Declared before `services`, so on an early return too the processes are gone before the
    // folder with their database is removed.
    QTemporaryDir dir;
    // Port 0 lets the system pick a free one; the real number is read from the line the service
    // prints.
    QStringList args{"--listen", "127.0.0.1:0", "--no-abuse-limits", "--mail-outbox", dir.filePath("outbox.txt"),
                     "--db", p.isSet(db) ? p.value(db) : "sqlite:" + dir.filePath("load.sqlite")};
    if (p.isSet(dbPassword))
        args << "--db-password-file" << p.value(dbPassword);
    if (p.isSet(hashThreads))
        args << "--hash-threads" << p.value(hashThreads);
    // Instances one after the other: the first brings the schema up to date.
    std::vector<std::unique_ptr<QProcess>> services;
    std::vector<quint16> ports;
    for (int n = 0; n < nInstances; ++n) {
        auto service = std::make_unique<QProcess>();
        service->setProcessChannelMode(QProcess::SeparateChannels);
        service->setStandardErrorFile(QProcess::nullDevice());   // the request log
        // taskset replaces itself with the program it starts, so `processId` is still the
        // service's and the memory and CPU figures read by it are right.
        if (p.isSet(serviceCpus))
            service->start("taskset", QStringList{"-c", p.value(serviceCpus), p.value(server)} + args);
        else
            service->start(p.value(server), args);
        QByteArray banner;
        // The line may come in pieces. The wait ends without it when the program cannot start,
        // exits, or stays silent for 30 s; the missing port then stops the run.
        while (!banner.contains("listening on") && service->waitForReadyRead(30000))
            banner += service->readAllStandardOutput();
        const auto portMatch = QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"))
                                   .match(QString::fromLatin1(banner));
        if (!portMatch.hasMatch()) {
            std::fprintf(stderr, "server_load: the service did not start: %s\n", banner.constData());
            return 2;
        }
        ports.push_back(quint16(portMatch.captured(1).toUInt()));
        services.push_back(std::move(service));
    }
    // Registration, the flood and the final check use the first instance; the devices are spread
    // over all of them.
    const quint16 port = ports.front();

    std::vector<Studio> all(static_cast<size_t>(nStudios));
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

    // At least 1 KiB. The marker and the JSON around it come on top, so a body is slightly larger
    // than asked for. Neither the padding nor markers such as "d3-7" need escaping, so the body is
    // put together as plain text.
    const QByteArray padding(qMax(1, p.value(docKb).toInt()) * 1024, 'x');
    const auto documentBody = [&](const QByteArray &marker, qint64 version) {
        return "{\"version\":" + QByteArray::number(version) + ",\"data\":{\"marker\":\"" + marker
               + "\",\"students\":[],\"pad\":\"" + padding + "\"}}";
    };

    std::vector<qint64> pollNs, saveNs;
    pollNs.reserve(4'000'000);
    qint64 polls = 0, saves = 0, conflicts = 0;
    QStringList violations;
    bool running = true;
    int inFlight = 0;
    QElapsedTimer clock;
    clock.start();

    // The savers (and the flood) on this thread, the devices that only poll on threads
    // of their own.
    std::vector<Device> fleet(static_cast<size_t>(std::min(nSavers, nDevices)));
    // Tight loops: a saver saves when its pause is over and polls meanwhile. Open load:
    // a saver only saves, on its schedule, and the others only poll.
    std::function<void(Device &, qint64)> send = [&](Device &d, qint64 scheduledNs) {
        if (!running)
            return;
        Studio &st = all[size_t(d.studio)];
        ++inFlight;
        // The pause runs from the sending of the last save, not from its reply. With a pause of
        // 100 ms and a save sent at 250, a turn at 340 polls and one at 352 saves.
        if (d.saver && (open || clock.elapsed() - d.lastSaveMs >= saveEveryMs)) {
            d.lastSaveMs = clock.elapsed();
            // Device index and attempt: the seventh save of device 3 is "d3-7". This is unique
            // over the run, so the final check can tell whose save was stored. The index comes
            // from the address, so `fleet` must not be resized.
            d.pendingMarker = "d" + QByteArray::number(&d - fleet.data()) + "-" + QByteArray::number(++d.saves);
            d.conn->send("POST", "/api/v2/data", st.token, documentBody(d.pendingMarker, d.version), scheduledNs);
        } else {
            d.pendingMarker.clear();
            d.conn->send("GET", "/api/v2/version", st.token, {}, scheduledNs);
        }
    };
    const auto next = [&](Device &d) { send(d, -1); };
    // Open load: requests wait here for their time; a device whose reply comes after its
    // next time sends at once, and that request's latency includes the wait.
    using Due = std::pair<qint64, Device *>;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
    const auto schedule = [&](Device &d) {
        d.dueNs += d.everyNs;
        if (d.dueNs <= nowNs())
            send(d, d.dueNs);
        else
            due.emplace(d.dueNs, &d);
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 t = nowNs();
        while (!due.empty() && due.top().first <= t) {
            Device *d = due.top().second;
            due.pop();
            send(*d, d->dueNs);
        }
    });
    for (int i = 0; i < int(fleet.size()); ++i) {
        Device &d = fleet[size_t(i)];
        d.studio = i % nStudios;
        d.saver = true;
        // Savers poll in a tight loop even when --active is smaller: with --active 5 and --savers
        // 20, devices 0 to 19 are active.
        d.active = i < std::max(nActive, nSavers);
        // Devices of one studio may land on different instances, so the version rules below are
        // also checked across instances that share the database.
        d.conn = std::make_unique<Conn>(ports[size_t(i) % ports.size()], [&, i](const Reply &r) {
            Device &d = fleet[size_t(i)];
            Studio &st = all[size_t(d.studio)];
            --inFlight;
            if (r.status >= 500 || r.status <= 0)
                violations << QStringLiteral("status %1 on device %2").arg(r.status).arg(i);
            const qint64 version = QJsonDocument::fromJson(r.body).object().value("version").toInteger(-1);
            if (d.pendingMarker.isEmpty()) {
                ++polls;
                pollNs.push_back(r.nanoseconds);
                if (r.status == 200) {
                    if (version < d.version)
                        violations << QStringLiteral("device %1 saw version %2 after %3").arg(i).arg(version).arg(d.version);
                    d.version = std::max(d.version, version);
                }
            } else {
                saveNs.push_back(r.nanoseconds);
                if (r.status == 200) {
                    ++saves;
                    // A save is accepted only on top of the version it was based on: from 7 it
                    // must become 8. Anything else means another save slipped in between
                    // unnoticed.
                    if (version != d.version + 1)
                        violations << QStringLiteral("save from version %1 got %2").arg(d.version).arg(version);
                    // Of several savers starting from the same version, one may win. A second
                    // acceptance at that number would mean a lost document.
                    if (st.accepted.count(version))
                        violations << QStringLiteral("two saves accepted at version %1").arg(version);
                    st.accepted[version] = d.pendingMarker;
                    st.lastAnswered = std::max(st.lastAnswered, version);
                    d.version = version;
                } else if (r.status == 409) {
                    ++conflicts;
                    // A conflict must name a version newer than the one the save was based on, or
                    // there was no reason to refuse it. The device goes on from that version;
                    // staying on the old one would make its next save conflict again.
                    if (version <= d.version)
                        violations << QStringLiteral("409 with version %1 for a save from %2").arg(version).arg(d.version);
                    d.version = std::max(d.version, version);
                } else {
                    violations << QStringLiteral("refused save with %1: %2").arg(r.status).arg(QString::fromUtf8(r.body.left(200)));
                }
            }
            if (open)
                schedule(d);
            else if (d.active)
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
            // A 200 would mean the wrong password was accepted, so it breaks the run like a server
            // error or a dropped connection.
            if (r.status >= 500 || r.status <= 0 || r.status == 200)
                violations << QStringLiteral("wrong sign-in answered %1").arg(r.status);
            floodNext(*flooders[size_t(i)]);
        }));
    }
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

    const int nThreads = std::max(1, p.value(threads).toInt());
    const int pollers = std::max(0, nDevices - int(fleet.size()));
    // The rate is shared by the devices that only poll; savers are not part of it. 980 pollers at
    // 4900 polls a second each poll every 0.2 s, and their phases lie about 0.204 ms apart.
    const double pollEveryNs = open ? double(std::max(1, pollers)) / pollRate * 1e9 : 0;
    std::vector<std::vector<PollSpec>> shares(static_cast<size_t>(nThreads));
    for (int i = int(fleet.size()); i < nDevices; ++i) {
        PollSpec poller;
        poller.id = i;
        poller.port = ports[size_t(i) % ports.size()];
        poller.token = all[size_t(i % nStudios)].token;
        poller.active = i < std::max(nActive, nSavers);
        poller.everyNs = qint64(pollEveryNs);
        poller.phaseNs = qint64(pollEveryNs * double(i - int(fleet.size())) / std::max(1, pollers));
        shares[size_t(i) % shares.size()].push_back(poller);
    }
    StartLine line;
    // Sized before the threads start, since each keeps a reference to its element.
    std::vector<PollOutcome> outcomes(shares.size());
    std::vector<std::unique_ptr<QThread>> pollThreads;
    for (size_t t = 0; t < shares.size(); ++t) {
        pollThreads.emplace_back(QThread::create(
            [&, t] { pollOnThisThread(shares[t], open, line, outcomes[t]); }));
        pollThreads.back()->start();
    }
    while (line.ready < int(pollThreads.size()))
        QThread::usleep(500);
    if (line.failed) {
        for (auto &t : pollThreads)
            t->wait();
        std::fprintf(stderr, "server_load: cannot open %d connections\n", nDevices);
        return 2;
    }
    // From here the run is timed. A saver's `lastSaveMs` is still 0, so in tight loops its first
    // save comes one pause after the start.
    clock.restart();
    // The CPU time used so far, taken off at the end so that start-up and registration do not
    // count.
    std::vector<double> cpuAtStart;
    for (const auto &service : services)
        cpuAtStart.push_back(cpuSeconds(service->processId()));
    const qint64 start = nowNs() + 10'000'000;
    // Stored before `startNs`: a thread goes on as soon as it sees the start and then reads the
    // end, which must be there by then. The start lies 10 ms ahead to give the threads, which look
    // every 0.2 ms, time to wake.
    line.endNs = start + qint64(duration) * 1'000'000'000LL;
    line.startNs = start;
    if (open) {
        for (int i = 0; i < int(fleet.size()); ++i) {
            Device &d = fleet[size_t(i)];
            d.everyNs = std::max<qint64>(1, saveEveryMs) * 1'000'000;
            // Spreads the first saves over one interval: 20 savers at 100 ms begin 5 ms apart
            // instead of all at once.
            d.dueNs = start + d.everyNs * i / std::max(1, int(fleet.size()));
            due.emplace(d.dueNs, &d);
        }
        ticker.start(1);
    } else {
        for (Device &d : fleet)
            next(d);
    }
    for (auto &c : flooders)
        floodNext(*c);
    QTimer::singleShot(duration * 1000, [&] { running = false; });
    // Goes on until the last replies are in, so that the outcome of each save is known before the
    // stored documents are compared.
    while (running || inFlight > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    for (auto &t : pollThreads)
        t->wait();
    // Taken after the last replies, so the rates are divided by the time the requests really took,
    // not by --seconds.
    const double elapsed = double(clock.elapsed()) / 1000.0;
    for (PollOutcome &o : outcomes) {
        polls += qint64(o.ns.size());
        pollNs.insert(pollNs.end(), o.ns.begin(), o.ns.end());
        violations += o.violations;
    }

    // The stored document is the last accepted save of each studio.
    for (int s = 0; s < nStudios; ++s) {
        const Studio &st = all[size_t(s)];
        // With no accepted save there is nothing to compare the stored document with.
        if (st.accepted.empty())
            continue;
        const Reply r = blocking(port, "GET", "/api/v2/data", st.token);
        const QJsonObject doc = QJsonDocument::fromJson(r.body).object();
        const auto last = st.accepted.rbegin();
        if (doc.value("version").toInteger() != last->first
            || doc.value("marker").toString().toLatin1() != last->second)
            violations << QStringLiteral("studio %1 holds version %2 (%3), the last accepted save was %4 (%5)")
                              .arg(s)
                              .arg(doc.value("version").toInteger())
                              .arg(doc.value("marker").toString())
                              .arg(last->first)
                              .arg(QString::fromLatin1(last->second));
        // Nobody else saves to these studios, so the accepted versions must run 1, 2, 3 without a
        // gap. After a gap the later ones are reported as well: 1, 2, 4, 5 gives a line for 4 and
        // one for 5.
        qint64 expected = 1;
        for (const auto &[version, marker] : st.accepted)
            if (version != expected++)
                violations << QStringLiteral("studio %1: accepted versions skip to %2").arg(s).arg(version);
    }
    ticker.stop();
    std::vector<qint64> peaks;
    std::vector<double> cpuUsed;
    // Read while the services still run, as their figures under /proc go away with them.
    // `cpuUsed.size()` is the index of the current service, since its own entry is not added yet.
    for (const auto &service : services) {
        peaks.push_back(peakKib(service->processId()));
        cpuUsed.push_back(cpuSeconds(service->processId()) - cpuAtStart[cpuUsed.size()]);
    }
    // No request is out any more, so closing the connections reports no drops.
    fleet.clear();
    flooders.clear();
    for (const auto &service : services) {
        service->terminate();
        service->waitForFinished(10000);
    }

    // Keeps what follows the last "@", so that a user name and password in the database URL are
    // not printed: "u:p@host/db" becomes "host/db".
    const QString store = p.isSet(db) ? p.value(db).section('@', -1) : QStringLiteral("sqlite");
    if (open)
        std::printf("devices %d (savers %d, every %lld ms) on %d studios, %d instance(s), open load of %.0f polls/s, "
                    "%.1f s, %s\n",
                    nDevices, nSavers, saveEveryMs, nStudios, nInstances, pollRate, elapsed, qPrintable(store));
    else
        std::printf("devices %d (%d in a tight loop, savers %d) on %d studios, %d instance(s), %.1f s, %s\n",
                    nDevices, std::max(nActive, nSavers), nSavers, nStudios, nInstances, elapsed, qPrintable(store));
    std::printf("polls  %9.0f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld)\n", double(polls) / elapsed,
                double(percentile(pollNs, 0.5)) / 1e6, double(percentile(pollNs, 0.99)) / 1e6, polls);
    // The rate counts accepted saves, while the latencies include the refused ones.
    std::printf("saves  %9.1f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld accepted, %lld conflicts, %d KiB each)\n",
                double(saves) / elapsed, double(percentile(saveNs, 0.5)) / 1e6,
                double(percentile(saveNs, 0.99)) / 1e6, saves, conflicts, p.value(docKb).toInt());
    if (nFlood > 0)
        std::printf("flood  %9.1f/s  p50 %6.2f ms  p99 %6.2f ms  (%lld wrong sign-ins on %d connections)\n",
                    double(floodAttempts) / elapsed, double(percentile(floodNs, 0.5)) / 1e6,
                    double(percentile(floodNs, 0.99)) / 1e6, floodAttempts, nFlood);
    // The load tool's own share: near (threads + 1) x 100% means it set the pace, not the service.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    // Covers all threads of this tool since it started, but not the services, and is therefore
    // divided by `totalTimer`, which includes the set-up, rather than by `elapsed`.
    const double toolCpu = double(self.ru_utime.tv_sec + self.ru_stime.tv_sec)
                           + double(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    std::printf("load tool CPU %.0f%% of one core (%d polling threads)\n", 100.0 * toolCpu / std::max(0.001, double(totalTimer.elapsed()) / 1000.0), nThreads);
    for (size_t n = 0; n < peaks.size(); ++n)
        std::printf("service %zu peak memory %.1f MiB, CPU %.0f%% of one core\n", n + 1, double(peaks[n]) / 1024.0,
                    100.0 * cpuUsed[n] / std::max(0.001, elapsed));
    // The count is the full number; the list stops at 20, as one fault can repeat with each
    // request.
    if (!violations.isEmpty()) {
        std::printf("INVARIANTS BROKEN (%lld):\n", qint64(violations.size()));
        for (const QString &v : violations.mid(0, 20))
            std::printf("  %s\n", qPrintable(v));
        return 1;
    }
    std::printf("invariants hold\n");
    return 0;
}
