// One change on the large demo studio, from the click to the accepted save, through the
// real Session and the real service on 127.0.0.1 (SQLite in a temporary folder): the
// whole document against the difference, side by side. Counters: bytes sent per change.
//
//   sync_bench [--benchmark_filter=...]
//
// With KAVRI_BENCH_PG_STATE set to the folder of a cluster that tests/server/pg-cluster
// started, the service keeps its data in that PostgreSQL database instead.

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "server/demo.h"
#include "server/server.h"
#include "service/client/serviceclient.h"
#include "service/client/transport.h"
#include "service/document/merge.h"
#include "service/json/diff.h"
#include "service/session/session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Counts what goes out, and can hide the service's announcement of differences so the
// whole-document path can be measured against the same service.
class CountingTransport final : public service::Transport {
public:
    void send(const QByteArray &method, const QUrl &url, const service::Headers &headers,
              const QByteArray &body, Done done) override
    {
        sentBytes += body.size();
        m_net.send(method, url, headers, body, [this, done = std::move(done)](service::Reply r) {
            // An empty list, not a missing header: the client keeps what it heard last
            // until a reply says otherwise.
            if (!announceDiff) {
                r.headers.removeIf([](const auto &h) { return h.first.compare("X-Kavri-Features", Qt::CaseInsensitive) == 0; });
                r.headers.append({QByteArray("X-Kavri-Features"), QByteArray()});
            }
            done(std::move(r));
        });
    }
    qint64 sentBytes = 0;
    bool announceDiff = true;

private:
    service::NetworkTransport m_net;
};

bool waitUntil(const std::function<bool()> &done, int ms = 120'000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Studio {
    Studio()
    {
        kavri::server::ServiceOptions options;
        options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
        const QString pgState = qEnvironmentVariable("KAVRI_BENCH_PG_STATE");
        if (!pgState.isEmpty()) {
            QFile url(pgState + QStringLiteral("/url"));
            QString error;
            if (!url.open(QIODevice::ReadOnly))
                qFatal("no cluster in %s", qPrintable(pgState));
            options.database = kavri::server::parseDatabaseUrl(QString::fromUtf8(url.readAll()).trimmed(),
                                                               pgState + QStringLiteral("/password"), &error);
            if (!options.database)
                qFatal("%s", qPrintable(error));
        }
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        QString error;
        service = kavri::server::AccountService::start(options, &error);
        if (!service || !service->createDemoAccount(QStringLiteral("demo"), QStringLiteral("demo-pass-1"),
                                                    kavri::server::demo::Size::Large, 1, &error))
            qFatal("the service could not start: %s", qPrintable(error));
        client = std::make_unique<service::ServiceClient>(&transport, service->baseUrl());
        session = std::make_unique<service::Session>(client.get(), &secrets, &dialogs);
        std::optional<service::AuthResult> login;
        client->login(QStringLiteral("demo"), QStringLiteral("demo-pass-1"),
                      [&](service::AuthResult r) { login = r; });
        waitUntil([&] { return login.has_value(); });
        session->signIn(login->reply[u"token"].toString());
        waitUntil([&] { return session->hasDocument(); });
    }

    // Marks the next scheduled lesson held, as the schedule does, and waits for the
    // service's answer.
    void markOneLessonHeld()
    {
        const AccountDocument &doc = session->document();
        const json::Array &lessons = doc.list(RecordList::Lessons);
        while (m_next < lessons.size() && lessons[m_next][u"status"].toString() != QLatin1String("scheduled"))
            ++m_next;
        const qint64 id = lessons[m_next++ % lessons.size()][u"id"].toInt();
        bool done = false;
        session->update(doc.setRecordFields(RecordList::Lessons, id,
                                            {{QStringLiteral("status"), json::Value("done")},
                                             {QStringLiteral("paid"), json::Value(true)}}),
                        [&] { done = true; });
        waitUntil([&] { return done; });
    }

    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> service;
    CountingTransport transport;
    std::unique_ptr<service::ServiceClient> client;
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    std::unique_ptr<service::Session> session;
    std::size_t m_next = 0;
};

Studio &studio()
{
    static Studio s;
    return s;
}

void runSaves(benchmark::State &state, bool difference)
{
    Studio &s = studio();
    s.transport.announceDiff = difference;
    s.markOneLessonHeld();   // the first one learns what the service announces
    if (difference && !s.client->features().diff) {
        state.SkipWithError("this service does not read differences");
        return;
    }
    const qint64 before = s.transport.sentBytes;
    for (auto _ : state)
        s.markOneLessonHeld();
    state.counters["bytes_per_change"] =
        benchmark::Counter(double(s.transport.sentBytes - before) / double(state.iterations()));
    if (!s.dialogs.shown.isEmpty())
        state.SkipWithError("a save was not accepted");
}

void BM_SaveWholeDocument(benchmark::State &state) { runSaves(state, false); }
BENCHMARK(BM_SaveWholeDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_SaveDifference(benchmark::State &state) { runSaves(state, true); }
BENCHMARK(BM_SaveDifference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The client's own part of a difference save: finding the patch and writing it.
void BM_DifferenceOfOneLesson(benchmark::State &state)
{
    const AccountDocument &doc = studio().session->document();
    const json::Array &lessons = doc.list(RecordList::Lessons);
    const AccountDocument next = doc.setRecordFields(RecordList::Lessons, lessons[lessons.size() / 2][u"id"].toInt(),
                                                     {{QStringLiteral("status"), json::Value("done")}});
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = json::stringify(json::diff(doc.root(), next.root())).size();
    state.counters["bytes_per_change"] = benchmark::Counter(double(bytes));
}
BENCHMARK(BM_DifferenceOfOneLesson)->Unit(benchmark::kMicrosecond);

// The merge after a conflict on the large studio: this device marked one lesson held while
// another device marked a different one; the service's document came as a difference
// applied to the confirmed one, so both share every untouched chunk. Must stay under 16 ms.
void BM_MergeOneChange(benchmark::State &state)
{
    const AccountDocument &base = studio().session->document();
    const json::Array &lessons = base.list(RecordList::Lessons);
    const auto held = [&](std::size_t at) {
        const json::Value &lesson = lessons[at];
        AccountDocument next = base.setRecordFields(RecordList::Lessons, lesson[u"id"].toInt(),
                                                    {{QStringLiteral("status"), json::Value("done")},
                                                     {QStringLiteral("paid"), json::Value(true)}});
        const qint64 student = lesson[u"student_id"].toInt();
        if (const json::Value *s = base.record(RecordList::Students, student))
            next = next.setRecordFields(RecordList::Students, student,
                                        {{QStringLiteral("balance"), json::Value((*s)[u"balance"].toDouble() - 1)}});
        return next;
    };
    const AccountDocument mine = held(lessons.size() / 3);
    const AccountDocument theirs = held(2 * lessons.size() / 3).withVersion(base.version() + 1);
    std::size_t notices = 0;
    for (auto _ : state) {
        const merge::Result r = merge::threeWay(base, mine, theirs);
        notices += std::size_t(r.notices.size());
        benchmark::DoNotOptimize(r.document);
    }
    if (notices)
        state.SkipWithError("the merge named records");
}
BENCHMARK(BM_MergeOneChange)->Unit(benchmark::kMillisecond);

// The same merge when the service's document came whole and shares nothing with this
// device's (a service that sends no differences): every record is compared by value.
void BM_MergeOneChangeIntoAWholeReload(benchmark::State &state)
{
    const AccountDocument &base = studio().session->document();
    const json::Array &lessons = base.list(RecordList::Lessons);
    const auto held = [&](std::size_t at) {
        return base.setRecordFields(RecordList::Lessons, lessons[at][u"id"].toInt(),
                                    {{QStringLiteral("status"), json::Value("done")}});
    };
    const AccountDocument mine = held(lessons.size() / 3);
    const AccountDocument theirs(*json::parse(json::stringify(held(2 * lessons.size() / 3).withVersion(base.version() + 1).root())));
    for (auto _ : state)
        benchmark::DoNotOptimize(merge::threeWay(base, mine, theirs).document);
}
BENCHMARK(BM_MergeOneChangeIntoAWholeReload)->Unit(benchmark::kMillisecond);

} // namespace
