// What a posted document costs the service in memory per byte of body: the large demo
// studio (which must fit the limits with room to spare), and the shapes that cost the
// most per byte: empty arrays, empty objects, one-character strings, one-element arrays
// and deep nesting. Each is parsed under the service's document limits; the counters
// give the peak resident memory added per MB of body and whether the limits refused it.
//
//   amplification_bench --benchmark_counters_tabular=true

#include "server/api.h"
#include "server/demo.h"
#include "service/freedmemory.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kMB = 1024.0 * 1024.0;

// Resident and peak resident memory of this process, in bytes.
qint64 statusField(const char *name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
        if (line.startsWith(name))
            return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// The peak since this call starts from the present resident size.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// A body of about `bytes`: `open` once, `item` repeated with commas, `close`.
QByteArray repeated(const char *open, const char *item, const char *close, qint64 bytes)
{
    QByteArray out(open);
    const qsizetype itemSize = qsizetype(std::strlen(item)) + 1;
    out.reserve(qsizetype(bytes) + 64);
    while (out.size() + itemSize < bytes) {
        out += item;
        out += ',';
    }
    out.chop(1);
    out += close;
    return out;
}

QByteArray nested(qint64 bytes)
{
    // Nesting as deep as the reader takes, over and over: [[[...]]],[[[...]]],...
    std::string one(500, '[');
    one += std::string(500, ']');
    return repeated("{\"data\":[", one.c_str(), "]}", bytes);
}

const QByteArray &largeDemo()
{
    static const QByteArray text = "{\"version\":0,\"data\":"
                                   + json::stringify(kavri::server::demo::generateStudio(
                                       kavri::server::demo::Size::Large, 1, QDate(2025, 3, 12)))
                                   + "}";
    return text;
}

void measure(benchmark::State &state, const QByteArray &body)
{
    const json::ParseLimits limits = kavri::server::documentParseLimits();
    qint64 worst = 0;
    bool refused = false;
    for (auto _ : state) {
        freedmemory::giveBack();
        const qint64 before = statusField("VmRSS:");
        resetPeak();
        json::ParseError error;
        {
            const auto doc = json::parse(body, limits, &error);
            benchmark::DoNotOptimize(doc);
            refused = !doc.has_value();
        }
        worst = std::max(worst, statusField("VmHWM:") - before);
    }
    freedmemory::giveBack();
    state.counters["body_MB"] = double(body.size()) / kMB;
    state.counters["peak_MB"] = double(worst) / kMB;
    state.counters["peak_per_body_MB"] = double(worst) / double(body.size());
    state.counters["refused"] = refused ? 1 : 0;
}

// The least bound that still takes the large demo, found by halving.
std::size_t leastBound(std::size_t json::ParseLimits::*bound)
{
    std::size_t low = 1, high = std::size_t(1) << 34;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        json::ParseLimits limits;
        limits.*bound = mid;
        json::ParseError error;
        if (json::parse(largeDemo(), limits, &error))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void BM_LargeDemoStudio(benchmark::State &state)
{
    measure(state, largeDemo());
    // How far below the service's limits the studio stays.
    const json::ParseLimits limits = kavri::server::documentParseLimits();
    const std::size_t values = leastBound(&json::ParseLimits::maxValues);
    const std::size_t longest = leastBound(&json::ParseLimits::maxArray);
    const std::size_t bytes = leastBound(&json::ParseLimits::maxBytes);
    state.counters["values_M"] = double(values) / 1e6;
    state.counters["longest_list"] = double(longest);
    state.counters["tree_MB_estimated"] = double(bytes) / kMB;
    state.counters["headroom_values"] = double(limits.maxValues) / double(values);
    state.counters["headroom_list"] = double(limits.maxArray) / double(longest);
    state.counters["headroom_bytes"] = double(limits.maxBytes) / double(bytes);
    state.counters["headroom_body"] = double(kavri::server::kDefaultBodyLimit) / double(largeDemo().size());
}

// The worst shapes at the default body limit's size and at a tenth of it.
void BM_EmptyArrays(benchmark::State &state)
{
    measure(state, repeated("{\"data\":[", "[]", "]}", state.range(0) << 20));
}
void BM_EmptyObjects(benchmark::State &state)
{
    measure(state, repeated("{\"data\":[", "{}", "]}", state.range(0) << 20));
}
void BM_OneCharacterStrings(benchmark::State &state)
{
    measure(state, repeated("{\"data\":[", "\"a\"", "]}", state.range(0) << 20));
}
void BM_OneElementArrays(benchmark::State &state)
{
    measure(state, repeated("{\"data\":[", "[0]", "]}", state.range(0) << 20));
}
void BM_DeepNesting(benchmark::State &state) { measure(state, nested(state.range(0) << 20)); }

constexpr int kDefaultMB = int(kavri::server::kDefaultBodyLimit >> 20);

BENCHMARK(BM_LargeDemoStudio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyArrays)->Arg(kDefaultMB / 10)->Arg(kDefaultMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyObjects)->Arg(kDefaultMB / 10)->Arg(kDefaultMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneCharacterStrings)->Arg(kDefaultMB / 10)->Arg(kDefaultMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneElementArrays)->Arg(kDefaultMB / 10)->Arg(kDefaultMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeepNesting)->Arg(kDefaultMB / 10)->Arg(kDefaultMB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // As kavri-server does, so the figures are its own.
    freedmemory::keepUntilGivenBack();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
