// The main of every benchmark program of a folder: the installs of the folders the program links
// (tests/<folder>/installs.cpp), then the benchmarks.
#include <benchmark/benchmark.h>

#include "tests/support/installs.h"

int main(int argc, char** argv)
{
    install_linked_folders();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
