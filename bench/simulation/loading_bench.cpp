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

constexpr int track_count = 50'000;
constexpr double track_length = 2.0; // m: the line is 100 km long
constexpr int wire_count = 2'000;
constexpr int model_count = 20'000;
constexpr int event_count = 10'000;
constexpr int memcell_count = 5'000;
constexpr int trainset_count = 100; // of two vehicles each
constexpr int terrain_count = 5'000;
constexpr double line_start = -50'000.0;

std::string number(double Value)
{
    return std::to_string(Value) + ' ';
}

std::string point(double X, double Y, double Z)
{
    return number(X) + number(Y) + number(Z);
}

std::string triangle_model(int Seed)
{
    std::string const vertex = "0 0 0 0 0  ";
    return "parent: none type: mesh name: body anim: false\n"
           "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
           "maxdistance: 0 mindistance: 0 transform:\n"
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
           "numverts: 3\n"
           "1  " +
           point(0, Seed, 0) + "0 0 0 0 0  1  " + point(1, Seed, 0) + "0 0 0 1 0  1  " + point(0, Seed + 1, 0) +
           "0 0 0 0 1\n";
}

// Writes the data tree below the working folder.
void write_tree()
{
    fs::create_directories("scenery");
    fs::create_directories("models");
    fs::create_directories("dynamic/bench");
    for (int kind = 0; kind < 4; ++kind)
    {
        write_file("models/house" + std::to_string(kind) + ".t3d", triangle_model(kind));
    }
    for (auto const* type : {"wagon", "coach"})
    {
        write_file(std::string("dynamic/bench/") + type + ".fiz",
                   "Param. Category=train M=20000 Vmax=100\nDimensions: L=20 H=4 W=3\n"
                   "Wheels: D=1 Axle=2 Ad=12 Bd=2\n");
        write_file(std::string("dynamic/bench/") + type + ".mmd", std::string("models: ") + type + " endmodels\n");
        write_file(std::string("dynamic/bench/") + type + ".t3d", triangle_model(0));
    }

    std::string text;
    text.reserve(64u << 20);
    text += "include line_ter.scm end\n";
    std::string const head =
        " track normal " + number(track_length) + "1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 ";
    for (int index = 0; index < track_count; ++index)
    {
        double const z = line_start + index * track_length;
        text += "node -1 0 t" + std::to_string(index) + head + point(0, 0, z) + "0 0 0 0 0 0 0 " +
                point(0, 0, z + track_length) + "0 0 endtrack\n";
    }
    text += "node -1 0 ps1 tractionpowersource 0 0 0 3000 0 0.2 1000 1 3 60 end\n";
    double const wire_length = track_count * track_length / wire_count;
    for (int index = 0; index < wire_count; ++index)
    {
        double const z = line_start + index * wire_length;
        text += "node -1 0 w" + std::to_string(index) + " traction ps1 3000 1000 0.1 cu 1 0 " + point(0, 5, z) +
                point(0, 5, z + wire_length) + point(0, 6.5, z) + point(0, 6.5, z + wire_length) +
                "1.2 25 2 0 vis endtraction\n";
    }
    for (int index = 0; index < model_count; ++index)
    {
        double const z = line_start + index * 5.0;
        text += "node 1000 0 m" + std::to_string(index) + " model " + point(15, 0, z) + "0 house" +
                std::to_string(index % 4) + ".t3d none endmodel\n";
    }
    for (int index = 0; index < event_count; ++index)
    {
        text += "event e" + std::to_string(index) + " multiple 0 none e" + std::to_string((index + 1) % event_count) +
                " endevent\n";
    }
    for (int index = 0; index < memcell_count; ++index)
    {
        text += "node -1 0 c" + std::to_string(index) + " memcell " + point(-10, 0, line_start + index * 20.0) +
                "none 0 0 none endmemcell\n";
    }
    for (int index = 0; index < trainset_count; ++index)
    {
        int const track = 100 + index * (track_count / trainset_count);
        text += "trainset ts" + std::to_string(index) + " t" + std::to_string(track) + " 0 0\n";
        for (auto const* type : {"wagon", "coach"})
        {
            text += "node -1 0 v" + std::to_string(index) + type + " dynamic bench none " + type +
                    " -1 nobody 3 0 enddynamic\n";
        }
        text += "endtrainset\n";
    }
    write_file("scenery/bench.scn", text);

    std::string terrain;
    for (int index = 0; index < terrain_count; ++index)
    {
        double const x = 30.0 + (index % 50) * 10.0;
        double const z = line_start + (index / 50) * 10.0;
        terrain += "node -1 0 none triangles grass\n" + point(x, 0, z) + "0 1 0 0 0 end\n" + point(x + 10, 0, z) +
                   "0 1 0 1 0 end\n" + point(x, 0, z + 10) + "0 1 0 0 1 endtri\n";
    }
    write_file("scenery/line_ter.scm", terrain);
}

// Every table holds what the text made.
bool loaded_whole()
{
    // (the tracks may gain pieces the network makes at open ends)
    return simulation::path_table.size() >= track_count && simulation::Traction.size() == wire_count &&
           simulation::Instances.size() == model_count && simulation::Events.find_event("e9999") != nullptr &&
           simulation::Memory.size() == memcell_count + 3u && simulation::Vehicles.size() == 2u * trainset_count;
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
