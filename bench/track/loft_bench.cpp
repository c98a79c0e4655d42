// Sweeping rails along curved track: 10,000 curved segments set up the way the
// track reader sets them up, each swept with the rail of the default profile.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "track/rail_profiles.h"
#include "track/segment.h"

namespace
{

constexpr int segment_count = 10'000;
constexpr double pi = 3.14159265358979323846;

// One arc of a circle: radius, the angle it turns through and where it starts.
struct arc
{
    double radius;
    double angle;
    glm::dvec3 start;
};

std::vector<arc> arcs()
{
    std::vector<arc> result;
    result.reserve(segment_count);
    for (int i = 0; i < segment_count; ++i)
    {
        // radii from 150 to 1200 m, 30 to 120 m of track each
        double const radius = 150.0 + (i * 37 % 1050);
        double const length = 30.0 + (i * 53 % 90);
        result.push_back({radius, length / radius, glm::dvec3((i % 100) * 500.0, 0.0, (i / 100) * 500.0)});
    }
    return result;
}

// The step length the track reader picks for a curve of the radius (fidelity 1).
double step_for(double radius)
{
    return std::min(10.0, std::max(2.0, 0.02 * radius));
}

void init_arc(TSegment& segment, arc const& shape)
{
    // a circular arc turning right from heading +z, as a cubic with the usual control distance
    double const control = 4.0 / 3.0 * std::tan(shape.angle / 4.0) * shape.radius;
    glm::dvec3 const centre = shape.start + glm::dvec3(shape.radius, 0.0, 0.0);
    glm::dvec3 const end = centre + shape.radius * glm::dvec3(-std::cos(shape.angle), 0.0, std::sin(shape.angle));
    glm::dvec3 const end_tangent(std::sin(shape.angle), 0.0, std::cos(shape.angle));
    segment.Init(shape.start, shape.start + glm::dvec3(0.0, 0.0, control), end - control * end_tangent, end,
                 step_for(shape.radius), 0.f, 0.f, true);
}

std::vector<std::unique_ptr<TSegment>> make_segments()
{
    std::vector<std::unique_ptr<TSegment>> segments;
    segments.reserve(segment_count);
    for (auto const& shape : arcs())
    {
        auto& segment = segments.emplace_back(std::make_unique<TSegment>(nullptr));
        init_arc(*segment, shape);
    }
    return segments;
}

// The rail half of the default profile, placed at the positive rail of standard gauge.
gfx::vertex_array rail_profile()
{
    init_rail_profiles();
    auto const& profile = rail_profiles[0];
    gfx::vertex_array rail(profile.begin(), profile.begin() + profile.size() / 2);
    for (auto& vertex : rail)
    {
        vertex.position.x += 1.435f / 2.f;
    }
    return rail;
}

void loft_curved_segments(benchmark::State& state)
{
    auto const segments = make_segments();
    auto const rail = rail_profile();
    glm::dvec3 const origin(25'000.0, 0.0, 25'000.0);
    gfx::vertex_array vertices;
    std::size_t total = 0;
    for (auto _ : state)
    {
        for (auto const& segment : segments)
        {
            vertices.clear();
            segment->RenderLoft(vertices, origin, rail, false, 4.f);
            total += vertices.size();
            benchmark::DoNotOptimize(vertices.data());
        }
    }
    state.counters["vertices"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["segments"] =
        benchmark::Counter(static_cast<double>(segment_count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(loft_curved_segments)->Unit(benchmark::kMillisecond);

// Setting the same segments up: the parameter table is where a curve spends its arc-length searches.
void init_curved_segments(benchmark::State& state)
{
    auto const shapes = arcs();
    for (auto _ : state)
    {
        for (auto const& shape : shapes)
        {
            TSegment segment(nullptr);
            init_arc(segment, shape);
            benchmark::DoNotOptimize(segment.parameters().data());
        }
    }
    state.counters["segments"] =
        benchmark::Counter(static_cast<double>(segment_count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(init_curved_segments)->Unit(benchmark::kMillisecond);

} // namespace
