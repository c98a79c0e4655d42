// Index building and the packed vertex form on a mesh of a million vertices.

#include <sstream>

#include <benchmark/benchmark.h>

#include "gfx/vertex.h"

namespace
{

constexpr std::size_t mesh_vertices = 1'000'000;

// A triangle list over a grid of quads, 100 quads a row, each quad as two triangles of their
// own three vertices, the way text models store them: a corner repeats up to six times, within
// the row and the next one.
gfx::vertex_array grid_mesh()
{
    constexpr int row = 100;
    gfx::vertex_array vertices;
    vertices.reserve(mesh_vertices + 6);
    auto corner = [](int x, int z)
    {
        gfx::basic_vertex vertex({x * 0.5f, 0.f, z * 0.5f}, {0.f, 1.f, 0.f}, {x * 0.25f, z * 0.25f});
        return vertex;
    };
    for (int quad = 0; vertices.size() < mesh_vertices; ++quad)
    {
        int const x = quad % row, z = quad / row;
        for (auto const& [dx, dz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
        {
            vertices.push_back(corner(x + dx, z + dz));
        }
    }
    vertices.resize(mesh_vertices);
    return vertices;
}

// No two vertices alike: every vertex is compared with the whole window.
gfx::vertex_array distinct_mesh()
{
    gfx::vertex_array vertices;
    vertices.reserve(mesh_vertices);
    for (std::size_t index = 0; index < mesh_vertices; ++index)
    {
        vertices.emplace_back(glm::vec3(float(index), 0.f, 0.f), glm::vec3(0.f, 1.f, 0.f), glm::vec2(0.f));
    }
    return vertices;
}

void run_calculate_indices(benchmark::State& state, gfx::vertex_array const& mesh)
{
    std::size_t merged = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto vertices = mesh;
        gfx::userdata_array userdata;
        gfx::index_array indices;
        state.ResumeTiming();
        gfx::calculate_indices(indices, vertices, userdata, 1.f, 1000);
        merged = vertices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["vertices_after"] = static_cast<double>(merged);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * mesh.size()));
}

void calculate_indices_grid(benchmark::State& state)
{
    static auto const mesh = grid_mesh();
    run_calculate_indices(state, mesh);
}
BENCHMARK(calculate_indices_grid)->Unit(benchmark::kMillisecond);

void calculate_indices_distinct(benchmark::State& state)
{
    static auto const mesh = distinct_mesh();
    run_calculate_indices(state, mesh);
}
BENCHMARK(calculate_indices_distinct)->Unit(benchmark::kMillisecond);

// The grid with its tangents, as the packed form stores it.
gfx::vertex_array grid_mesh_with_tangents()
{
    auto vertices = grid_mesh();
    gfx::calculate_tangents(vertices, {}, gfx::triangles);
    return vertices;
}

void serialize_packed(benchmark::State& state)
{
    static auto const mesh = grid_mesh_with_tangents();
    for (auto _ : state)
    {
        std::ostringstream output;
        for (auto const& vertex : mesh)
        {
            vertex.serialize_packed(output, true);
        }
        benchmark::DoNotOptimize(output.tellp());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * mesh.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh.size() * 20));
}
BENCHMARK(serialize_packed)->Unit(benchmark::kMillisecond);

void deserialize_packed(benchmark::State& state)
{
    static auto const bytes = []
    {
        std::ostringstream output;
        for (auto const& vertex : grid_mesh_with_tangents())
        {
            vertex.serialize_packed(output, true);
        }
        return output.str();
    }();
    gfx::vertex_array vertices(mesh_vertices);
    for (auto _ : state)
    {
        std::istringstream input(bytes);
        for (auto& vertex : vertices)
        {
            vertex.deserialize_packed(input, true);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * mesh_vertices));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(deserialize_packed)->Unit(benchmark::kMillisecond);

} // namespace
