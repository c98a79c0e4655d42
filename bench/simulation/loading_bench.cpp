// Loading a synthetic scenery of the project's own through the scenario loader's steps, with the null renderer: a
// 100 km line of 50,000 tracks under 2,000 wire pieces fed by one power source, 20,000 scenery models of four
// generated models, 10,000 events, 5,000 memory cells, 200 vehicles in trainsets of two types, and terrain shapes in a
// "_ter.scm" include. Cold: no region cache (the load writes it); warm: the cache present and the files in the page
// cache. Counters: the slices, the longest slice but the last, and the end-of-load steps (the last slice).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "core/parser.h"
#include "bench/simulation/generated_scenery.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "track/track.h"
#include "track/traction.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

bench_scenery::counts const scenery{};

void write_tree()
{
    bench_scenery::write_tree(scenery);
}

// Every table holds what the text made.
bool loaded_whole()
{
    // (the tracks may gain pieces the network makes at open ends)
    return simulation::path_table.size() >= static_cast<std::size_t>(scenery.tracks) &&
           simulation::Traction.size() == static_cast<std::size_t>(scenery.wires) &&
           simulation::Instances.size() == static_cast<std::size_t>(scenery.models) &&
           simulation::Events.find_event("e9999") != nullptr &&
           simulation::Memory.size() == static_cast<std::size_t>(scenery.memcells) + 3u &&
           simulation::Vehicles.size() == static_cast<std::size_t>(scenery.vehicles());
}

// The scenery text a load reads: its bytes (the scenery file and the terrain include) and its tokens, as the
// tokenizer reads them following the includes.
struct text_size
{
    std::int64_t bytes = 0;
    std::int64_t tokens = 0;
};

text_size scenery_text()
{
    text_size size;
    for (char const* name : {"scenery/bench.scn", "scenery/line_ter.scm"})
    {
        size.bytes += static_cast<std::int64_t>(fs::file_size(name));
    }
    cParser parser("bench.scn", cParser::buffer_FILE, "scenery/");
    while (!parser.readString().empty())
    {
        ++size.tokens;
    }
    return size;
}

// The rates of the text read: bytes and tokens per second of the loads timed.
void count_text(benchmark::State& State)
{
    auto const size = scenery_text();
    State.SetBytesProcessed(State.iterations() * size.bytes);
    State.counters["tokens_per_s"] = benchmark::Counter(static_cast<double>(State.iterations() * size.tokens),
                                                        benchmark::Counter::kIsRate);
}

// One load to its end; the counters of its slices.
void load(benchmark::State& State)
{
    auto loaded = simulation::deserialize_begin("bench.scn");
    int slices = 0;
    double longest = 0.0;
    double last = 0.0;
    for (bool more = true; more;)
    {
        auto const start = std::chrono::steady_clock::now();
        more = simulation::deserialize_continue(loaded);
        double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++slices;
        if (more)
        {
            longest = std::max(longest, seconds);
        }
        else
        {
            last = seconds;
        }
    }
    State.counters["slices"] = slices;
    State.counters["longest_slice_s"] = longest;
    State.counters["last_slice_s"] = last;
}

class loading_bench
{
public:
    loading_bench() : m_renderer(std::move(current_renderer))
    {
        simulation::install();
        current_renderer = std::make_unique<null_renderer>();
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = true;
        Global.debuglog = 0;
        write_tree();
    }
    ~loading_bench()
    {
        simulation::release_scenario();
        current_renderer = std::move(m_renderer);
    }

private:
    std::unique_ptr<gfx_renderer> m_renderer;
    scratch_folder m_folder{"kq29-loading-bench-"};
};

void BM_load_cold(benchmark::State& State)
{
    loading_bench bench;
    for (auto _ : State)
    {
        fs::remove("scenery/bench.sbt");
        load(State);
    }
    count_text(State);
    // the work was done: every table holds what the text made, and the cache was written
    if (!loaded_whole() || !fs::exists("scenery/bench.sbt"))
    {
        State.SkipWithError("the scenery did not load whole");
    }
}

void BM_load_warm(benchmark::State& State)
{
    loading_bench bench;
    load(State); // writes the cache and reads every file once
    for (auto _ : State)
    {
        load(State);
    }
    count_text(State);
    if (!loaded_whole())
    {
        State.SkipWithError("the scenery did not load whole");
    }
}

} // namespace

BENCHMARK(BM_load_cold)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_load_warm)->Unit(benchmark::kSecond)->Iterations(2);
