// Cold start of kavri-crm with the large demo studio in its data folder (signed in, the
// embedded service on SQLite), against a bare Qt Quick window: time from launch to the
// first drawn frame and to the frame that shows the students page, and resident memory
// (peak and current) at that frame. Each program is started afresh, alternately, and
// the medians are printed side by side.
//
//   startup_bench --kavri build/kavri-crm --bare build/bench/startup/bare_window [--runs 5]
//   startup_bench --prepare DIR    only lays the studio and its sign-in in DIR, a HOME to
//                                  start kavri-crm in by hand (to look at its threads, maps)
//
// The programs run on the platform in QT_QPA_PLATFORM (offscreen when unset), each with a
// private HOME.

#include "server/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

// Lays a signed-in studio in a temporary home once, then launches the two programs in turn and
// reads the figures each prints on its standard output. The launch time is taken here and the
// frame times in the child, so the subtraction in runOnce needs both to come from the same clock;
// CLOCK_MONOTONIC is shared by the processes of a machine and doesn't jump when the date is set.
// main collects one Run per launch and program, and compares the medians field by field.
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// Starts from the caller's environment, so display and library settings carry over, and redirects
// the home and XDG folders below `home` to keep the runs off the user's own data.
QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    // No credential store: the sign-in comes from the owner-only token file.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home);
    // prepareHome writes the database and token below this same .local/share, so the two paths
    // have to change together.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Asks the program to report its frames; runOnce counts a run without that report as failed.
    env.insert(QStringLiteral("KAVRI_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

// The large demo studio in kavri-crm's data folder under `home`, with a stored sign-in.
bool prepareHome(const QString &home, QString *error)
{
    const QString data = home + QStringLiteral("/.local/share/Kavri/kavri-crm");
    QDir().mkpath(data);
    QDir().mkpath(home + QStringLiteral("/run"));
    // A runtime folder is expected to be open to its owner alone, and Qt checks this.
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    kavri::server::ServiceOptions options;
    options.databasePath = data + QStringLiteral("/kavri.sqlite");
    auto service = kavri::server::AccountService::start(options, error);
    if (!service)
        return false;
    const QString password = QStringLiteral("bench-password-1");
    if (!service->createDemoAccount(QStringLiteral("studio"), password, kavri::server::demo::Size::Large, 1, error))
        return false;
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(service->baseUrl().toString() + QStringLiteral("/api/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = net.post(request, QJsonDocument(QJsonObject{{QStringLiteral("login"), QStringLiteral("studio")},
                                                                       {QStringLiteral("password"), password}})
                                                 .toJson());
    // The reply comes in only while events are processed, so a local loop turns until it finishes.
    // This is why main creates the application object before calling prepareHome.
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    const QString token = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("token")).toString();
    reply->deleteLater();
    // One test covers every way to fail: a network error, a refusal or a body that isn't JSON all
    // leave the token empty.
    if (token.isEmpty()) {
        *error = QStringLiteral("the demo account could not sign in");
        return false;
    }
    QFile file(data + QStringLiteral("/kavri_token"));
    // Permissions are narrowed while the file is still empty, so the token is never in it under
    // the default mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot write the token file");
        return false;
    }
    // The first line names the embedded service by its database path and the second holds the
    // token; the path must be that of the database the account was created in.
    file.write((QStringLiteral("embedded:") + options.databasePath + QLatin1Char('\n') + token).toUtf8());
    return true;
}

// Times are milliseconds since just before the launch; memory is in units of 1024 KB.
struct Run {
    double firstMs = 0, readyMs = 0, hwmMb = 0, rssMb = 0;
};

// The program has to quit by itself after reporting. Gives nullopt if it doesn't end within two
// minutes, exits with a nonzero code or never prints its ready frame.
std::optional<Run> runOnce(const QString &program, const QStringList &args, const QString &home)
{
    QProcess p;
    p.setProcessEnvironment(environmentFor(home));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    // Read before start(), so creating the process and loading its libraries count as start-up
    // time.
    const long long start = monotonicNs();
    p.start(program, args);
    if (!p.waitForFinished(120'000) || p.exitCode() != 0) {
        // After a timeout the child is still running; it is ended and waited for before `p` is
        // destroyed.
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    std::map<QByteArray, long long> values;
    // Only lines of exactly two words count, such as "vmrss-kb 204800", so other output is passed
    // over; a repeated name keeps its last value.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2)
            values[words[0]] = words[1].toLongLong();
    }
    if (!values.count("ready-frame-ns"))
        return std::nullopt;
    // With a start of 2,000,000,000 and a first frame at 2,350,000,000 the result is 350 ms;
    // 204,800 KB becomes 200 MB.
    return Run{double(values["first-frame-ns"] - start) / 1e6, double(values["ready-frame-ns"] - start) / 1e6,
               double(values["vmhwm-kb"]) / 1024, double(values["vmrss-kb"]) / 1024};
}

// Sorts its own copy. An even count gives the upper of the two middle values: of 4 runs the third
// smallest, of 5 also the third.
double median(std::vector<double> xs)
{
    std::sort(xs.begin(), xs.end());
    return xs.empty() ? 0 : xs[xs.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavri.*.info=false"));   // the preparing service's requests
    QString kavri, bare, prepare;
    int runs = 5;
    const QStringList args = app.arguments();
    // Options are read in pairs, and unknown ones are skipped with their value. A last option
    // without a value is ignored, so a bare "--runs" at the end leaves 5.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--kavri"))
            kavri = args[i + 1];
        else if (args[i] == QLatin1String("--bare"))
            bare = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--prepare"))
            prepare = args[i + 1];
    }
    // Handled before the check for the two program paths, since preparing needs neither.
    if (!prepare.isEmpty()) {
        QString error;
        if (!prepareHome(prepare, &error)) {
            std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (kavri.isEmpty() || bare.isEmpty()) {
        std::fprintf(stderr, "usage: startup_bench --kavri PATH --bare PATH [--runs N]\n");
        return 2;
    }
    // Shared by all the kavri-crm runs and removed when main returns, so the studio is generated
    // only once.
    QTemporaryDir home;
    QString error;
    if (!prepareHome(home.path(), &error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir bareHome;
    QDir().mkpath(bareHome.path() + QStringLiteral("/run"));
    std::vector<Run> ours, theirs;
    // Alternating the programs spreads a slow spell of the machine over both columns. One failed
    // run ends the benchmark, so no median is printed from fewer runs than asked for.
    for (int i = 0; i < runs; ++i) {
        const auto b = runOnce(bare, {}, bareHome.path());
        const auto k = runOnce(kavri, {QStringLiteral("--page"), QStringLiteral("students")}, home.path());
        if (!b || !k) {
            std::fprintf(stderr, "startup_bench: %s did not report its frames\n", qPrintable(b ? kavri : bare));
            return 1;
        }
        theirs.push_back(*b);
        ours.push_back(*k);
    }
    // Each field gets its own median, so the figures in a column may come from different runs.
    auto column = [](const std::vector<Run> &rs, double Run::*field) {
        std::vector<double> xs;
        for (const Run &r : rs)
            xs.push_back(r.*field);
        return median(xs);
    };
    std::printf("start-up, median of %d (%s)          kavri-crm  bare window      ratio\n", runs,
                qPrintable(environmentFor(home.path()).value(QStringLiteral("QT_QPA_PLATFORM"))));
    // bareField is already a median, while `field` is still to be looked up in our runs. They
    // differ in the second row: the bare window has no students page, so its first frame stands in
    // there.
    const struct {
        const char *name;
        double Run::*field;
        double bareField;
    } rows[] = {
        {"first frame, ms", &Run::firstMs, column(theirs, &Run::firstMs)},
        {"students page drawn, ms", &Run::readyMs, column(theirs, &Run::firstMs)},
        {"peak resident (VmHWM), MB", &Run::hwmMb, column(theirs, &Run::hwmMb)},
        {"resident (VmRSS), MB", &Run::rssMb, column(theirs, &Run::rssMb)},
    };
    for (const auto &row : rows) {
        const double o = column(ours, row.field);
        std::printf("%-40s %10.1f %12.1f %10.2f\n", row.name, o, row.bareField, o / row.bareField);
    }
    // These are differences between medians, not medians of the differences within each pair of
    // runs.
    std::printf("resident over the bare window: %.1f MB (peak %.1f MB)\n",
                column(ours, &Run::rssMb) - column(theirs, &Run::rssMb),
                column(ours, &Run::hwmMb) - column(theirs, &Run::hwmMb));
    return 0;
}
