// Cost of the file lookup: the exact path, the case-insensitive fallback and a
// texture-style search over alternative extensions, in a folder of 2000 files.
#include "core/utilities.h"

#include <benchmark/benchmark.h>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// The working folder while the benchmarks run.
struct data_tree
{
    data_tree()
    {
        fs::create_directories("Textures/PKP");
        for (int i = 0; i < 2000; ++i)
        {
            write_file("Textures/PKP/Tex" + std::to_string(i) + ".dds", "x");
        }
    }
    scratch_folder folder{"kq29_lookup_bench_"};
};

data_tree& tree()
{
    static data_tree instance;
    return instance;
}

void exact_path(benchmark::State& state)
{
    tree();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(resolve_existing_path("Textures/PKP/Tex1234.dds"));
    }
}
BENCHMARK(exact_path);

void case_fallback(benchmark::State& state)
{
    tree();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(resolve_existing_path("textures\\pkp\\tex1234.DDS"));
    }
}
BENCHMARK(case_fallback);

void alternatives_with_misses(benchmark::State& state)
{
    tree();
    const std::vector<std::string> names{"textures/pkp/tex1234"};
    const std::vector<std::string> extensions{".mat", ".ktx", ".tga", ".png", ".bmp", ".dds"};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(find_existing_file(names, extensions));
    }
}
BENCHMARK(alternatives_with_misses);

} // namespace
