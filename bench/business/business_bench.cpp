// The studio business pages on the large demo studio (5,000 students, 100,000 lessons,
// 2,000 leads, 5,000 transactions): each page's derived data, the monthly report with its
// file, and the backup text. bench/business/compare-node.sh times node's
// JSON.stringify(doc, null, 2) on the same document.
//
//   business_bench --write-document FILE   writes the studio as JSON and exits
//   business_bench --write-backup FILE     writes the studio's backup text and exits

#include "business/finance/finance.h"
#include "business/leads/leads.h"
#include "business/reports/reports.h"
#include "business/settings/export.h"
#include "business/teachers/teachers.h"
#include "service/freedmemory.h"
#include "business/today/reminders.h"
#include "business/today/today.h"
#include "server/demo.h"

#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

namespace {

// Times the calls that turn one shared document into page data, CSV text or backup text. The
// benchmarks read the document through studio(), and now() and kMonth agree with the fixed day it
// was generated for, so no figure depends on the date of the run. main either saves the document
// or its backup and leaves, or builds the document first and hands over to the benchmark library.
const QDate kToday(2024, 5, 15);

// The static is filled on the first call and lives until exit, so later calls cost only a
// reference to the same document.
const AccountDocument &studio()
{
    // Read from its text, as the program reads a document from the service.
    static const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(
        json::stringify(kavri::server::demo::generateStudio(kavri::server::demo::Size::Large, 1, kToday))));
    return doc;
}

QDateTime now()
{
    // The zone is a fixed offset of 10,800 seconds, so this is 07:00 UTC whatever the machine's
    // own time zone is.
    return QDateTime(kToday, QTime(10, 0), QTimeZone(3 * 3600));
}

// Has to stay the month of kToday; otherwise the report and finance pages would be derived for a
// month other than the studio's present one.
const QString kMonth = QStringLiteral("2024-05");

void BM_TodayPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(today::derive(studio(), now()));
}
BENCHMARK(BM_TodayPage)->Unit(benchmark::kMillisecond);

void BM_ReminderCandidates(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reminders::candidates(studio(), now()));
}
BENCHMARK(BM_ReminderCandidates)->Unit(benchmark::kMillisecond);

void BM_ReportsPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::derive(studio(), kMonth));
}
BENCHMARK(BM_ReportsPage)->Unit(benchmark::kMillisecond);

void BM_MonthlyReportFile(benchmark::State &state)
{
    // Deriving the report is inside the loop too, so the cost of the text alone is roughly this
    // figure less that of BM_ReportsPage.
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::reportCsv(reports::derive(studio(), kMonth)));
}
BENCHMARK(BM_MonthlyReportFile)->Unit(benchmark::kMillisecond);

void BM_LeadsPage(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(leads::counters(studio()));
        benchmark::DoNotOptimize(leads::board(studio()));
    }
}
BENCHMARK(BM_LeadsPage)->Unit(benchmark::kMillisecond);

void BM_FinancePage(benchmark::State &state)
{
    for (auto _ : state) {
        // The totals are computed only to feed the cards, and the rows are made separately; the
        // figure is the sum of all three calls.
        benchmark::DoNotOptimize(finance::cards(finance::totals(studio(), kMonth)));
        benchmark::DoNotOptimize(finance::rows(studio(), kMonth));
    }
}
BENCHMARK(BM_FinancePage)->Unit(benchmark::kMillisecond);

void BM_TeachersPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(teachers::rows(studio()));
}
BENCHMARK(BM_TeachersPage)->Unit(benchmark::kMillisecond);

void BM_StudentsCsv(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(exports::studentsCsv(studio()));
}
BENCHMARK(BM_StudentsCsv)->Unit(benchmark::kMillisecond);

void BM_BackupText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(exports::backupText(studio()));
}
BENCHMARK(BM_BackupText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    freedmemory::keepUntilGivenBack();
    // Both words are needed: "--write-backup" without a file name gives argc 2, falls through, and
    // is refused below as an unrecognized argument.
    if (argc == 3 && (std::strcmp(argv[1], "--write-document") == 0 || std::strcmp(argv[1], "--write-backup") == 0)) {
        const QByteArray text = std::strcmp(argv[1], "--write-backup") == 0 ? exports::backupText(studio())
                                                                             : json::stringify(studio().root());
        QFile out(QString::fromLocal8Bit(argv[2]));
        // A write that takes fewer bytes than the text has counts as a failure, like a file that
        // can't be opened.
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
        return 0;
    }
    // Without this call the first benchmark to run would pay for generating and parsing the studio
    // inside its timed loop.
    studio();   // generated before the clock runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
