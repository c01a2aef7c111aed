// The account document of the large demo studio (5,000 students, 100,000 lessons): load
// (parse + defaults merge), one typical change (copy + replace one lesson), stringify and
// the pretty form of a backup. bench/compare-node.sh runs the same steps in node on the
// same text.
//
//   document_bench --write-document FILE   writes the generated document and exits

#include "server/demo.h"
#include "service/document/accountdocument.h"
#include "service/freedmemory.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

namespace {

const QByteArray &documentText()
{
    static const QByteArray text = json::stringify(
        kavri::server::demo::generateStudio(kavri::server::demo::Size::Large, 1, QDate(2025, 3, 12)));
    return text;
}

const AccountDocument &document()
{
    static const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(documentText()));
    return doc;
}

// A lesson in the middle of the list, so the search for it is a typical one.
qint64 middleLessonId()
{
    const json::Array &lessons = document().list(RecordList::Lessons);
    return record::id(lessons[lessons.size() / 2]);
}

void BM_Load(benchmark::State &state)
{
    const QByteArray &text = documentText();
    for (auto _ : state) {
        auto value = json::parse(text);
        AccountDocument doc = AccountDocument::fromServiceReply(*value);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_ChangeOneLesson(benchmark::State &state)
{
    const AccountDocument &doc = document();
    const qint64 id = middleLessonId();
    const json::Members fields = {{QStringLiteral("status"), json::Value("done")},
                                  {QStringLiteral("paid"), json::Value(true)}};
    for (auto _ : state) {
        AccountDocument next = doc.setRecordFields(RecordList::Lessons, id, fields);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_ChangeOneLesson)->Unit(benchmark::kMillisecond);

// Replacing one record of a list by its position, for lists of several lengths: the
// copy costs one chunk and the path to it whatever the length.
void BM_ReplaceOneRecord(benchmark::State &state)
{
    const std::size_t length = std::size_t(state.range(0));
    json::Array records;
    const json::Array &lessons = document().list(RecordList::Lessons);
    for (std::size_t i = 0; i < length; ++i)
        records.push_back(lessons[i % lessons.size()]);
    const json::Value list(std::move(records));
    const json::Value changed = list[length / 2].with(QStringLiteral("status"), json::Value("done"));
    for (auto _ : state) {
        json::Value next = list.withAt(length / 2, changed);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_ReplaceOneRecord)->Unit(benchmark::kMicrosecond)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

void BM_Stringify(benchmark::State &state)
{
    const AccountDocument &doc = document();
    for (auto _ : state) {
        QByteArray text = doc.toJson();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * documentText().size());
}
BENCHMARK(BM_Stringify)->Unit(benchmark::kMillisecond);

void BM_StringifyPretty(benchmark::State &state)
{
    const AccountDocument &doc = document();
    for (auto _ : state) {
        QByteArray text = json::stringifyPretty(doc.root());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_StringifyPretty)->Unit(benchmark::kMillisecond);

void BM_ReadAllLessons(benchmark::State &state)
{
    const AccountDocument &doc = document();
    for (auto _ : state) {
        auto lessons = doc.lessons();
        benchmark::DoNotOptimize(lessons);
    }
}
BENCHMARK(BM_ReadAllLessons)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    freedmemory::keepUntilGivenBack();
    if (argc == 3 && std::strcmp(argv[1], "--write-document") == 0) {
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly) || out.write(documentText()) != documentText().size()) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
        std::cout << "lesson id changed by the change benchmark: " << middleLessonId() << "\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
