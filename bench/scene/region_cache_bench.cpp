// The region cache of a large scenery: 50,000 shapes of 102 vertices each (5.1 million vertices) of 500 materials
// spread over 40 km x 40 km, most in cells, some translucent, a fifth seen from far off in their sections, a tenth with
// userdata. The cache is written to a file and read back into a new region, beside a plain read of the same file's
// bytes into memory, each with its rate in bytes of the file a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/globals.h"
#include "scene/region.h"
#include "scene/scratch_data.h"
#include "tests/scene/material_renderer.h"
#include "tests/support/scratch_folder.h"

namespace
{

constexpr int shape_count = 50'000;
constexpr int triangles_per_shape = 34;
constexpr double half_side = 20'000.0;
// few enough shapes of one material lie close enough together to merge
constexpr int material_count = 500;
char const* const scenery = "$bench.scn";

struct setting
{
    setting() : renderer(std::make_unique<material_renderer_installed>()), folder("kq29-bench-")
    {
        Global.scenery_path = "scenery/";
        std::filesystem::create_directory("scenery");
        region = make_region();
        region->serialize(scenery);
        // on the disk before the reading starts, so that no write-back runs beside it
        int const written = ::open("scenery/bench.sbt", O_RDONLY);
        ::fsync(written);
        ::close(written);
        file_size = static_cast<std::int64_t>(std::filesystem::file_size("scenery/bench.sbt"));
        for (auto const& [slot, section] : region->made_sections())
        {
            shapes += section->shapes.size();
            for (auto const& cell : section->cells)
            {
                shapes += cell.shapes_opaque.size() + cell.shapes_translucent.size();
            }
        }
    }

    static std::unique_ptr<scene::region> make_region()
    {
        auto made = std::make_unique<scene::region>();
        std::mt19937 random(2034u);
        std::uniform_real_distribution<double> coordinate(-half_side, half_side);
        std::uniform_real_distribution<double> offset(-10.0, 10.0);
        std::uniform_real_distribution<float> unit(0.f, 1.f);
        scene::scratch_data const context;
        for (int n = 0; n < shape_count; ++n)
        {
            scene::shape_node shape;
            shape.name = "shape_" + std::to_string(n);
            shape.material = current_renderer->fetch_material("textures/ground_" + std::to_string(n % material_count));
            shape.translucent = n % 10 == 3;
            shape.range_squared_max = n % 5 == 0 ? std::numeric_limits<double>::max() : 90'000.0;
            glm::dvec3 const centre{coordinate(random), 0.0, coordinate(random)};
            for (int k = 0; k < 3 * triangles_per_shape; ++k)
            {
                world_vertex vertex;
                vertex.position = centre + glm::dvec3(offset(random), offset(random) * 0.1, offset(random));
                vertex.normal = glm::vec3(unit(random), 1.f, unit(random));
                vertex.texture = glm::vec2(unit(random), unit(random));
                shape.vertices.push_back(vertex);
            }
            if (n % 10 == 7)
            {
                shape.userdata.assign(shape.vertices.size(), gfx::vertex_userdata{glm::vec4(unit(random))});
            }
            shape.area.center = centre;
            made->insert_shape(std::move(shape), context, false);
        }
        return made;
    }

    std::unique_ptr<material_renderer_installed> renderer;
    scratch_folder folder;
    std::unique_ptr<scene::region> region;
    std::int64_t file_size = 0;
    std::size_t shapes = 0; // after merging
};

setting& bench_setting()
{
    static setting made;
    return made;
}

void cache_write(benchmark::State& State)
{
    auto& bench = bench_setting();
    for (auto _ : State)
    {
        bench.region->serialize(scenery);
    }
    State.SetBytesProcessed(State.iterations() * bench.file_size);
    State.counters["file_MB"] = static_cast<double>(bench.file_size) / 1e6;
    State.counters["shapes"] = static_cast<double>(bench.shapes);
}

void cache_read(benchmark::State& State)
{
    auto& bench = bench_setting();
    for (auto _ : State)
    {
        State.PauseTiming();
        auto read = std::make_unique<scene::region>();
        State.ResumeTiming();
        bool const loaded = read->deserialize(scenery);
        benchmark::DoNotOptimize(loaded);
        State.PauseTiming();
        if (!loaded)
        {
            State.SkipWithError("the cache did not read");
        }
        read.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * bench.file_size);
}

// The bytes of the file read into memory and nothing else: into a new buffer each time, as a reader that copies the
// file first needs one, and into one buffer kept from the first time on, the best a read of the file can do.
void read_file_into(char* Buffer, std::size_t Size)
{
    std::ifstream input("scenery/bench.sbt", std::ios::binary);
    input.read(Buffer, static_cast<std::streamsize>(Size));
    benchmark::DoNotOptimize(Buffer);
    benchmark::ClobberMemory();
}

void plain_read(benchmark::State& State)
{
    auto& bench = bench_setting();
    auto const size = static_cast<std::size_t>(bench.file_size);
    for (auto _ : State)
    {
        auto const bytes = std::make_unique_for_overwrite<char[]>(size);
        read_file_into(bytes.get(), size);
    }
    State.SetBytesProcessed(State.iterations() * bench.file_size);
}

void plain_read_kept_buffer(benchmark::State& State)
{
    auto& bench = bench_setting();
    auto const size = static_cast<std::size_t>(bench.file_size);
    auto const bytes = std::make_unique<char[]>(size);
    for (auto _ : State)
    {
        read_file_into(bytes.get(), size);
    }
    State.SetBytesProcessed(State.iterations() * bench.file_size);
}

// the writing last, so that the file it writes again and again is not still going to the disk while the others read
BENCHMARK(plain_read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_read_kept_buffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cache_read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cache_write)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
