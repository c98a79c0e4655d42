// The region with the load of a large scenery: 200,000 nodes (tracks with their two ends, scenery models and memory
// cells) spread over 100 km x 100 km, inserted into a new region, then asked for the sections near random points
// at the reaches the simulation and the renderers use.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "scene/region.h"
#include "tests/scene/fake_kinds.h"

namespace
{

// Times two things on one fixed set of nodes: filling an empty region, and querying a filled one.
// The nodes are made once, on first use, and both benchmarks share them, so neither times their
// creation. A single fill routine hands raw node pointers to the region, while the shared set
// keeps ownership. The insertion run builds a new region each iteration; the query run keeps one
// region for all its reaches.
constexpr int node_count = 200'000;
constexpr double half_side = 50'000.0;

struct scenery
{
    std::vector<std::unique_ptr<TTrack>> tracks;
    std::vector<std::unique_ptr<TAnimModel>> models;
    std::vector<std::unique_ptr<TMemCell>> memcells;
};

scenery const& generated()
{
    // The fixed seed repeats the same draws on each run, and the static keeps the nodes alive for
    // the regions that were given their addresses.
    static scenery const made = []()
    {
        scenery result;
        std::mt19937 random(2029u);
        std::uniform_real_distribution<double> coordinate(-half_side, half_side);
        std::uniform_real_distribution<double> direction(0.0, 6.283185307179586);
        std::uniform_real_distribution<float> length(10.f, 200.f);
        for (int i = 0; i < node_count; ++i)
        {
            // Braces evaluate their items left to right, so x is drawn before z; a parenthesised
            // call would leave that order open.
            glm::dvec3 const center{coordinate(random), 0.0, coordinate(random)};
            // Of each four indices two give tracks, one a model and one a memory cell: 100,000,
            // 50,000 and 50,000 in all.
            switch (i % 4)
            {
            case 0:
            case 1:
            {
                // half the nodes are tracks, whose ends often lie in a neighbouring cell
                float const half = 0.5f * length(random);
                double const angle = direction(random);
                // A length of 120 in direction 0 gives a half of 60, so the ends lie 60 m either
                // side of the centre along x. Ends can pass half_side by up to 100 m.
                glm::dvec3 const along{std::cos(angle) * half, 0.0, std::sin(angle) * half};
                result.tracks.push_back(
                    std::make_unique<TTrack>(center, half, std::vector<glm::dvec3>{center - along, center + along}));
                break;
            }
            case 2:
                result.models.push_back(std::make_unique<TAnimModel>(center, 15.f));
                break;
            default:
                result.memcells.push_back(std::make_unique<TMemCell>(center, 0.f));
                break;
            }
        }
        return result;
    }();
    return made;
}

void fill(scene::region& Region, scenery const& Scenery)
{
    for (auto const& track : Scenery.tracks)
    {
        Region.insert(track.get(), *track, track->ends);
    }
    for (auto const& model : Scenery.models)
    {
        Region.insert(model.get(), *model, scene::instance_flags{0x10});
    }
    for (auto const& memcell : Scenery.memcells)
    {
        Region.insert(memcell.get(), *memcell);
    }
}

void insert_nodes(benchmark::State& State)
{
    auto const& scenery = generated();
    for (auto _ : State)
    {
        auto region = std::make_unique<scene::region>();
        fill(*region, scenery);
        benchmark::DoNotOptimize(region.get());
        State.PauseTiming();
        region.reset(); // the region's release is not part of the loading
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * node_count);
}
BENCHMARK(insert_nodes)->Unit(benchmark::kMillisecond);

void sections_in_radius(benchmark::State& State)
{
    // Static because the function is entered again for each reach and for trial runs. The nodes
    // are finished before this region is, so at exit the region is destroyed first.
    static auto const region = []()
    {
        auto made = std::make_unique<scene::region>();
        fill(*made, generated());
        return made;
    }();
    float const radius = static_cast<float>(State.range(0));
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> coordinate(-half_side, half_side);
    // Drawn before the timed loop, and from the same seed for each reach, so the reaches are
    // compared at the same points.
    std::vector<glm::dvec3> points(4096);
    for (auto& point : points)
    {
        point = {coordinate(random), 0.0, coordinate(random)};
    }
    std::size_t next = 0;
    std::size_t found = 0;
    for (auto _ : State)
    {
        auto const& sections = region->sections_in_radius(points[next], radius);
        found += sections.size();
        benchmark::DoNotOptimize(sections.data());
        next = (next + 1) % points.size();
    }
    State.SetItemsProcessed(State.iterations());
    // The average number of sections returned by one query, not a rate.
    State.counters["sections"] = benchmark::Counter(static_cast<double>(found) / State.iterations());
}
BENCHMARK(sections_in_radius)->Arg(0)->Arg(500)->Arg(2500)->Arg(10000)->Arg(50000);

} // namespace
