// kavri-server: the account service as a program of its own, for a studio whose devices
// share one service.
#include "server/server.h"
#include "service/freedmemory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QUrl>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The request log, one line per request, written in batches: Qt's own handler formats
// each line afresh and writes it to stderr with a system call of its own, which at
// thousands of requests a second is a measurable share of a poll. Lines wait at most
// 100 ms; a warning or worse, and the end of the program, write at once.
class BatchedLog {
public:
    // Built on the first call, which main makes before the handler is installed, and destroyed
    // after main's own locals, so lines logged while those are torn down still reach the buffer.
    static BatchedLog &instance()
    {
        static BatchedLog log;
        return log;
    }
    // Qt takes a plain function pointer, hence a static function that passes the line to the one
    // instance. Of the context only the category is kept.
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        instance().add(type, context.category, message);
    }
    // Starts the thread that empties the buffer. Call it once: assigning to m_flusher while it
    // holds a running thread ends the program.
    void start()
    {
        m_flusher = std::thread([this] {
            // The lock is held through the loop and let go only inside wait_for, so m_stopping is
            // tested and the buffer written under m_mutex, and writeOut must not take the mutex
            // again.
            std::unique_lock lock(m_mutex);
            while (!m_stopping) {
                // add() does not wake the thread, so a quiet line goes out at the next timeout. A
                // wake without cause only writes a little early.
                m_wake.wait_for(lock, std::chrono::milliseconds(100));
                writeOut();
            }
        });
    }
    // Shuts down in a fixed order: Qt's handler back in place, the flusher told to stop and
    // joined, then the rest written. Destroying m_flusher unjoined would end the program.
    ~BatchedLog()
    {
        qInstallMessageHandler(nullptr);   // whatever is logged from here on goes to Qt's own
        {
            // Set under the mutex, the flag is seen either by the loop's test or after the wait,
            // so the notify cannot fall between the two. The block closes before join, because the
            // flusher needs the mutex to get out of wait_for.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // Not joinable when start() was never called.
        if (m_flusher.joinable())
            m_flusher.join();
        // Picks up lines added since the flusher's last write.
        writeOut();
    }

private:
    // Threads that log take turns here: the mutex covers prefix, text and newline together, so two
    // lines do not mix.
    void add(QtMsgType type, const char *category, const QString &message)
    {
        std::lock_guard lock(m_mutex);
        // Qt gives a plain qDebug() or qWarning() the category "default", which tells the reader
        // nothing, so only other categories are written: category "net" with text "ready" makes
        // "net: ready".
        if (category && std::strcmp(category, "default") != 0) {
            m_buffer.append(category);
            m_buffer.append(": ");
        }
        // Encoded straight into the buffer: no string of its own per line.
        const qsizetype at = m_buffer.size();
        // requiredSpace gives the most bytes the text could take: the buffer grows by that, the
        // encoder writes from the old end on, and the second resize cuts back to where it stopped.
        // With 100 bytes held, room for 40 and 12 written, the size goes 100, 140, 112.
        m_buffer.resize(at + m_encoder.requiredSpace(message.size()));
        char *end = m_encoder.appendToBuffer(m_buffer.data() + at, message);
        m_buffer.resize(end - m_buffer.constData());
        m_buffer.append('\n');
        // A fatal message aborts the program once the handler returns, so it cannot wait for the
        // flusher. The size bound, 65536 bytes, keeps a burst from piling up for the full wait.
        if ((type != QtDebugMsg && type != QtInfoMsg) || m_buffer.size() > 64 * 1024)
            writeOut();
    }
    void writeOut()   // with m_mutex held
    {
        const char *p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            // write may take fewer bytes than offered: if 5000 of 8000 are taken, p moves on by
            // 5000 and the loop offers the other 3000.
            const ssize_t n = ::write(STDERR_FILENO, p, size_t(left));
            if (n <= 0)
                break;   // nowhere to write: the lines are dropped, the service goes on
            p += n;
            left -= n;
        }
        m_buffer.resize(0);   // keeps its capacity
    }

    // Guards m_buffer, m_encoder and m_stopping, which the logging threads and the flusher share.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_flusher;
    bool m_stopping = false;
    // UTF-8 lines not yet written, each closed by a newline.
    QByteArray m_buffer;
    // One encoder serves every line; it may carry state from call to call, so it is used under
    // m_mutex only.
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// SIGTERM (systemd's stop) and SIGINT end the event loop, so the service stops the way
// it does inside kavri-crm and the last lines of the log are written.
int g_signalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions. write is one, Qt's calls and the log
// are not, so it sends one byte and leaves the rest to the event loop. The result is ignored, as
// nothing could be done about a failure here.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Turns a signal into an event: the handler writes to one end of a socket pair, the notifier
// watches the other and quits the loop from the main thread. The application object must exist
// first, since the notifier needs its event dispatcher. Without a socket pair the signals keep
// their default action and end the process directly.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // The handlers go in last, when the descriptor they write to exists. SA_RESTART lets
    // interrupted calls such as read resume instead of failing with EINTR.
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Splits "host:port" into the two outputs, which mean nothing after a false. Names other than
// localhost are refused, since QHostAddress parses literal addresses and looks nothing up.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    // The last colon parts off the port, as an IPv6 address has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080", and the brackets then go. Position 0 means an empty host, -1 no
    // colon at all.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // An empty or non-numeric port leaves ok false. The upper bound keeps the cast to quint16 from
    // wrapping, where 65537 would turn into 1. Port 0 passes.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    *address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                  : QHostAddress(host);
    *port = quint16(p);
    return !address->isNull();
}

// Writes to stderr itself, past the log, and returns the exit status, so that main can leave with
// one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "kavri-server: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Settings of the whole process come first, because files, connections and log lines made later
// depend on them; then the options are checked one by one, the service is started and the event
// loop runs. The status is 2 for a refused value or a failed start, else the loop's own.
int main(int argc, char **argv)
{
    freedmemory::keepUntilGivenBack();
    // Everything this program makes (the database and its journals, the key file, bodies
    // while they arrive) is the service account's alone, whatever umask it was started with.
    ::umask(077);
    // Every connection is a descriptor: the soft limit (often 1024) goes up to the hard one.
    rlimit files{};
    // Raising the soft limit to the hard one takes no privilege, and if either call fails the
    // limit stays as it was. It has to happen before the service starts, as the default for
    // --max-connections depends on it.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // A pattern of the user's own keeps Qt's handler, which is what reads it.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN")) {
        // Both steps come before QCoreApplication is made, so what Qt logs during its construction
        // is batched too.
        BatchedLog::instance().start();
        qInstallMessageHandler(BatchedLog::handler);
    }
    QCoreApplication app(argc, argv);
    // The default database folder below is named after this, so it must be set before that path is
    // worked out. Another name would lead to another folder and so to another database.
    QCoreApplication::setApplicationName(QStringLiteral("kavri-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kavri CRM account service"));
    parser.addHelpOption();
    // The one option whose default the parser supplies, so its value can be read without isSet().
    // The defaults in the other help texts are words only: an absent option leaves its field
    // untouched, and text and field must be kept in step by hand.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port (default 127.0.0.1:8080)."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database: sqlite:PATH (default: the data folder) or "
                                               "postgresql://USER@HOST[:PORT]/DB."),
                                QStringLiteral("url"));
    const QCommandLineOption dbPassword(
        QStringLiteral("db-password-file"),
        QStringLiteral("File whose first line is the PostgreSQL password (else PGPASSWORD)."),
        QStringLiteral("file"));
    const QCommandLineOption outbox(QStringLiteral("mail-outbox"),
                                    QStringLiteral("File that outgoing mail is appended to."),
                                    QStringLiteral("file"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"),
                                  QStringLiteral("TLS certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("TLS private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption limit(QStringLiteral("body-limit"),
                                   QStringLiteral("Largest request body in bytes (default 256 MiB)."),
                                   QStringLiteral("bytes"));
    const QCommandLineOption tempDir(QStringLiteral("temp-dir"),
                                     QStringLiteral("Folder for large request bodies while they arrive "
                                                    "(default: the system's temporary folder)."),
                                     QStringLiteral("folder"));
    const QCommandLineOption smtp(QStringLiteral("smtp"),
                                  QStringLiteral("Mail reset codes and students' lesson reminders through "
                                                 "smtp[s]://[USER@]HOST[:PORT] (STARTTLS for smtp://)."),
                                  QStringLiteral("url"));
    const QCommandLineOption smtpFrom(QStringLiteral("smtp-from"), QStringLiteral("Sender address of the mail."),
                                      QStringLiteral("address"));
    const QCommandLineOption smtpPassword(
        QStringLiteral("smtp-password-file"),
        QStringLiteral("File whose first line is the SMTP password (else KAVRI_SMTP_PASSWORD)."),
        QStringLiteral("file"));
    const QCommandLineOption smtpCa(QStringLiteral("smtp-ca"),
                                    QStringLiteral("Certificate authority for the mail server (PEM)."),
                                    QStringLiteral("file"));
    const QCommandLineOption smtpTimeout(QStringLiteral("smtp-timeout"),
                                         QStringLiteral("Seconds a delivery may take (default 20)."),
                                         QStringLiteral("seconds"));
    // Without a value name this is a plain switch, read with isSet().
    const QCommandLineOption smtpPlain(QStringLiteral("smtp-plain"),
                                       QStringLiteral("No STARTTLS (only for a mail server on this machine)."));
    const QCommandLineOption hashThreads(QStringLiteral("hash-threads"),
                                         QStringLiteral("Threads that hash passwords (default: one fewer than the cores, at least 1)."),
                                         QStringLiteral("n"));
    const QCommandLineOption idleDays(QStringLiteral("token-idle-days"),
                                      QStringLiteral("A sign-in unused this many days ends (default 180)."),
                                      QStringLiteral("days"));
    const QCommandLineOption proxy(QStringLiteral("trusted-proxy"),
                                   QStringLiteral("A proxy whose X-Forwarded-For names the client (repeatable)."),
                                   QStringLiteral("address"));
    const QCommandLineOption linkKey(
        QStringLiteral("link-key-file"),
        QStringLiteral("File whose first line (32 characters or more) is the key that students' links "
                       "and calendar feeds are made under; made owner-only when missing (default: "
                       "link.key beside the SQLite database; required with PostgreSQL)."),
        QStringLiteral("file"));
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        QStringLiteral("The service's address as students reach it, for the links in reminder mails "
                       "(default: the listening address)."),
        QStringLiteral("url"));
    const QCommandLineOption maxDays(QStringLiteral("token-max-days"),
                                     QStringLiteral("A sign-in ends this many days after it was made, however "
                                                    "often it is used (default 365)."),
                                     QStringLiteral("days"));
    const QCommandLineOption headTimeout(QStringLiteral("head-timeout"),
                                         QStringLiteral("Seconds a request's head may take to arrive (default 30)."),
                                         QStringLiteral("seconds"));
    const QCommandLineOption idleTimeout(QStringLiteral("idle-timeout"),
                                         QStringLiteral("Seconds a connection may wait idle between requests (default 60)."),
                                         QStringLiteral("seconds"));
    const QCommandLineOption bodyRate(QStringLiteral("min-body-rate"),
                                      QStringLiteral("Bytes per second a request body must arrive at, after the head's "
                                                     "time (default 16384)."),
                                      QStringLiteral("bytes"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Open connections at most (default: what the descriptor limit leaves)."),
                                            QStringLiteral("n"));
    const QCommandLineOption perAddress(QStringLiteral("max-connections-per-address"),
                                        QStringLiteral("Open connections from one address at most (default 512; 0: no cap)."),
                                        QStringLiteral("n"));
    const QCommandLineOption noLimits(QStringLiteral("no-abuse-limits"),
                                      QStringLiteral("No attempt limits (for load tests on loopback only)."));
    parser.addOptions({smtp, smtpFrom, noLimits, smtpPassword, smtpCa, smtpTimeout, smtpPlain, hashThreads, idleDays, maxDays, proxy, linkKey});
    parser.addOptions({listen, db, dbPassword, outbox, cert, key, limit, tempDir});
    const QCommandLineOption backupDir(
        QStringLiteral("backup-dir"),
        QStringLiteral("Folder for each studio's daily copy of its document (studio-ID/kavri-backup-DATE.json, "
                       "at most every 10 minutes while it changes, the last 30 days kept)."),
        QStringLiteral("folder"));
    parser.addOptions({headTimeout, idleTimeout, bodyRate, maxConnections, perAddress, publicUrl, backupDir});
    // Prints and exits by itself on --help, an unknown option or a missing value, so an option
    // must be added above before it can be given, and the code below checks values only.
    parser.process(app);

    kavri::server::ServiceOptions options;
    options.backupDir = parser.value(backupDir);
    if (!parseListen(parser.value(listen), &options.address, &options.port))
        return fail(QStringLiteral("--listen wants host:port, e.g. 127.0.0.1:8080"));

    const QString dbUrl = parser.value(db);
    if (dbUrl.isEmpty()) {
        // The program's own data folder: nobody else's to look into.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // mkpath leaves the mode of an existing folder alone, and the umask acts only on what is
        // newly made, so the mode is set again on every start.
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        options.databasePath = QDir(folder).filePath(QStringLiteral("kavri.sqlite"));
    } else {
        QString error;
        const auto config = kavri::server::parseDatabaseUrl(dbUrl, parser.value(dbPassword), &error);
        if (!config)
            return fail(error);
        // An SQLite URL ends up in databasePath just as the default does. That leaves
        // options.database set for PostgreSQL alone, which the link key rule and the printed lines
        // further down rely on.
        if (config->kind == kavri::server::DatabaseConfig::Kind::Sqlite)
            options.databasePath = config->path;
        else
            options.database = config;
    }
    options.mailOutboxPath = parser.value(outbox);
    options.tlsCertificatePath = parser.value(cert);
    options.tlsKeyPath = parser.value(key);
    if (parser.isSet(limit)) {
        bool ok = false;
        // Plain bytes only: 1 MiB is 1048576, while "1M" leaves ok false.
        options.bodyLimit = parser.value(limit).toLongLong(&ok);
        if (!ok || options.bodyLimit <= 0)
            return fail(QStringLiteral("--body-limit wants a positive number of bytes"));
    }

    if (parser.isSet(tempDir)) {
        options.tempFolder = parser.value(tempDir);
        // Checked now, so that a wrong folder stops the start and does not surface with the first
        // large body.
        if (!QFileInfo(options.tempFolder).isDir() || !QFileInfo(options.tempFolder).isWritable())
            return fail(QStringLiteral("--temp-dir wants a folder this program may write to"));
    }

    if (parser.isSet(smtp)) {
        // The other smtp options are read inside this block only; given without --smtp they have
        // no effect.
        kavri::server::SmtpSettings mail;
        QString error;
        if (!kavri::server::parseSmtpUrl(parser.value(smtp), &mail, &error))
            return fail(error);
        mail.from = parser.value(smtpFrom);
        mail.caFile = parser.value(smtpCa);
        mail.plain = parser.isSet(smtpPlain);
        if (parser.isSet(smtpPassword)) {
            QFile file(parser.value(smtpPassword));
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read the SMTP password file"));
            // Only the first line counts, and trimming takes its newline along with blanks at both
            // ends: "pass\n" gives "pass". An empty file gives an empty password.
            mail.password = QString::fromUtf8(file.readLine()).trimmed();
        } else {
            mail.password = qEnvironmentVariable("KAVRI_SMTP_PASSWORD");
        }
        if (parser.isSet(smtpTimeout)) {
            bool ok = false;
            mail.timeoutSeconds = parser.value(smtpTimeout).toInt(&ok);
            if (!ok || mail.timeoutSeconds <= 0)
                return fail(QStringLiteral("--smtp-timeout wants a positive number of seconds"));
        }
        options.smtp = mail;
    }
    if (parser.isSet(publicUrl)) {
        const QUrl url(parser.value(publicUrl), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // A query or fragment would swallow a path appended to the address, and a user name would
        // go out with the links.
        if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()
            || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
            return fail(QStringLiteral("--public-url wants http[s]://HOST[:PORT][/PATH]"));
        // A path of "/app/" becomes "/app", so a further path with its own leading slash does not
        // double it.
        options.publicUrl = url.toString(QUrl::StripTrailingSlash);
    }
    if (parser.isSet(hashThreads)) {
        bool ok = false;
        options.hashThreads = parser.value(hashThreads).toInt(&ok);
        if (!ok || options.hashThreads <= 0)
            return fail(QStringLiteral("--hash-threads wants a positive number"));
    }
    if (parser.isSet(idleDays)) {
        bool ok = false;
        const int days = parser.value(idleDays).toInt(&ok);
        if (!ok || days <= 0)
            return fail(QStringLiteral("--token-idle-days wants a positive number of days"));
        // The cast comes first because the product outgrows int: 180 days are 15552000000 ms, and
        // 25 days already pass 2147483647.
        options.tokenIdleMs = qint64(days) * 24 * 60 * 60 * 1000;
    }
    if (parser.isSet(maxDays)) {
        bool ok = false;
        const int days = parser.value(maxDays).toInt(&ok);
        // 365 is the ceiling as well as the default, so this option can only shorten the life of a
        // sign-in.
        if (!ok || days <= 0 || days > 365)
            return fail(QStringLiteral("--token-max-days wants a number of days from 1 to 365"));
        options.tokenMaxAgeMs = qint64(days) * 24 * 60 * 60 * 1000;
    }
    // One unusable entry stops the start; it is not skipped. Host names count as unusable, since
    // nothing is looked up.
    for (const QString &address : parser.values(proxy)) {
        const QHostAddress a(address);
        if (a.isNull())
            return fail(QStringLiteral("--trusted-proxy wants an IP address"));
        options.trustedProxies.append(a);
    }

    // Fractions count: "0.5" gives 500 ms. The test !(s > 0) also refuses NaN, for which s <= 0
    // would be false. The ceiling is one day, and *ms is written only on success.
    const auto seconds = [&](const QCommandLineOption &o, qint64 *ms) {
        bool ok = false;
        const double s = parser.value(o).toDouble(&ok);
        if (!ok || !(s > 0) || s > 86400)
            return false;
        *ms = qint64(s * 1000);
        return true;
    };
    // Unlike the helper above, this writes *n even when it refuses; its callers then leave main,
    // so the value is not used.
    const auto count = [&](const QCommandLineOption &o, int *n, int least) {
        bool ok = false;
        *n = parser.value(o).toInt(&ok);
        return ok && *n >= least;
    };
    // The left side of && keeps the default in place when the option is absent; the conversion
    // runs only when it was given.
    if (parser.isSet(headTimeout) && !seconds(headTimeout, &options.headTimeoutMs))
        return fail(QStringLiteral("--head-timeout wants a positive number of seconds"));
    if (parser.isSet(idleTimeout) && !seconds(idleTimeout, &options.idleTimeoutMs))
        return fail(QStringLiteral("--idle-timeout wants a positive number of seconds"));
    if (parser.isSet(bodyRate)) {
        int rate = 0;
        if (!count(bodyRate, &rate, 1))
            return fail(QStringLiteral("--min-body-rate wants a positive number of bytes per second"));
        options.minBodyBytesPerSecond = rate;
    }
    if (parser.isSet(maxConnections) && !count(maxConnections, &options.maxConnections, 1))
        return fail(QStringLiteral("--max-connections wants a positive number"));
    if (parser.isSet(perAddress) && !count(perAddress, &options.maxConnectionsPerAddress, 0))
        return fail(QStringLiteral("--max-connections-per-address wants a number, 0 for no cap"));

    if (parser.isSet(noLimits)) {
        if (!options.address.isLoopback())
            return fail(QStringLiteral("--no-abuse-limits is for loopback addresses only"));
        options.limits = kavri::server::AbuseLimits{{}, {}, {}, {}, {}, {}, {}};
        // A cap given on the command line stands even here.
        if (!parser.isSet(perAddress))
            options.maxConnectionsPerAddress = 0;   // a load test opens thousands from one address
    }

    if (parser.isSet(linkKey))
        options.linkKeyFile = parser.value(linkKey);
    else if (options.database)
        // Every instance must derive the same links, and the database alone must not.
        return fail(QStringLiteral("PostgreSQL needs --link-key-file: one file, the same for every instance, "
                                   "outside the database (made when missing, with the link key the "
                                   "database held until then)"));

    QString error;
    // An empty result means the start failed, with the reason in error. Until here the options
    // were only gathered.
    const auto service = kavri::server::AccountService::start(options, &error);
    if (!service)
        return fail(error);
    std::printf("kavri-server: listening on %s\n", qPrintable(service->baseUrl().toString()));
    std::printf("kavri-server: database %s\n",
                qPrintable(options.database ? options.database->describe() : options.databasePath));
    if (options.smtp)
        std::printf("kavri-server: mail through %s\n", qPrintable(options.smtp->url));
    else
        std::printf("kavri-server: mail outbox %s\n", qPrintable(service->mailOutboxPath()));
    // Into a file or pipe stdout is fully buffered, and exec() returns only when the service
    // stops, so without this the lines would show up only then.
    std::fflush(stdout);
    quitOnSignals(app);
    // After quit() the status is 0. The locals of main go next and the log last.
    return app.exec();
}
