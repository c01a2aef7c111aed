// main() of the benchmarks that need an application object (timers, the network, the
// embedded service).

#include "service/freedmemory.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // As the programs do, so the figures are theirs.
    freedmemory::keepUntilGivenBack();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
