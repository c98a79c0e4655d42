// Reading a binary model of about 100 MB from memory, beside a plain copy of the same bytes into memory in use and
// into new memory: the packed vertex layout the converter writes by default, and the plain layout with tangents.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace
{

constexpr int grid = 100;         // vertices a side of each sub-model's mesh
constexpr int sub_models = 330;   // about 100 MB in the packed layout
constexpr int convert_plain = 0x8;

// A model of many meshes, each a grid of quads as indexed triangles with normals, texture coordinates and tangents,
// written as the converter writes it.
std::string model_file(int convertmodels)
{
    current_renderer = std::make_unique<null_renderer>();
    Global.convertmodels = convertmodels;
    TModel3d model;
    for (int n = 0; n < sub_models; ++n)
    {
        TSubModel* const node = model.NewSubModel();
        node->type = submodel_type::mesh;
        node->name = "part" + std::to_string(n);
        node->material = -1;
        node->flags = submodel_flag::opaque;
        node->SetTransform(glm::mat4(1.f));
        for (int z = 0; z < grid; ++z)
        {
            for (int x = 0; x < grid; ++x)
            {
                gfx::basic_vertex vertex({x * 0.5f, n * 0.01f, z * 0.5f}, {0.f, 1.f, 0.f}, {x * 0.1f, z * 0.1f});
                vertex.tangent = {1.f, 0.f, 0.f, 1.f};
                node->vertices.push_back(vertex);
            }
        }
        for (int z = 0; z + 1 < grid; ++z)
        {
            for (int x = 0; x + 1 < grid; ++x)
            {
                auto const corner = [](int cx, int cz) { return static_cast<std::uint32_t>(cz * grid + cx); };
                for (auto const index : {corner(x, z), corner(x + 1, z), corner(x + 1, z + 1), corner(x, z),
                                         corner(x + 1, z + 1), corner(x, z + 1)})
                {
                    node->indices.push_back(index);
                }
            }
        }
        append_top_level(model, node);
    }
    model.Init();
    temp_folder const folder("kq29-bench-e3d-");
    std::string const path = (folder.path() / "big.e3d").string();
    model.WriteBinaryModel(path);
    Global.convertmodels = 0;
    return read_file(path);
}

std::string const& packed_file()
{
    static std::string const bytes = model_file(0);
    return bytes;
}

std::string const& plain_file()
{
    static std::string const bytes = model_file(convert_plain);
    return bytes;
}

void copy_bytes(benchmark::State& state, std::string const& bytes)
{
    std::vector<char> target(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The same into new memory each time, as a reader's lists are: the pages are faulted in and zeroed on first touch.
void copy_bytes_to_new_memory(benchmark::State& state, std::string const& bytes)
{
    for (auto _ : state)
    {
        auto target = std::make_unique_for_overwrite<char[]>(bytes.size());
        std::memcpy(target.get(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void read_model(benchmark::State& state, std::string const& bytes)
{
    for (auto _ : state)
    {
        // a fresh renderer each time, so that the geometry banks do not pile up
        current_renderer = std::make_unique<null_renderer>();
        auto model = std::make_unique<TModel3d>();
        model->ReadBinaryData(bytes, false);
        benchmark::DoNotOptimize(model->root);
        state.PauseTiming();
        model.reset();
        current_renderer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1.0e6;
}

void BM_copy_packed_file(benchmark::State& state)
{
    copy_bytes(state, packed_file());
}
void BM_copy_packed_file_to_new_memory(benchmark::State& state)
{
    copy_bytes_to_new_memory(state, packed_file());
}
void BM_read_packed_file(benchmark::State& state)
{
    read_model(state, packed_file());
}
void BM_copy_plain_file(benchmark::State& state)
{
    copy_bytes(state, plain_file());
}
void BM_read_plain_file(benchmark::State& state)
{
    read_model(state, plain_file());
}

BENCHMARK(BM_copy_packed_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_copy_packed_file_to_new_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_packed_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_copy_plain_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_plain_file)->Unit(benchmark::kMillisecond);

} // namespace
