// One frame of the world environment with the sun moving every frame: the clock advances by a minute a frame, so
// that the sun's direction changes each time and the sky dome's 770 vertex colours are recomputed, as they are while
// time runs accelerated. The figure is the time of one frame.
#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "simulation/world_environment.h"

namespace
{

void world_environment_frame(benchmark::State& state)
{
    scenario_clock& clock = scenario_clock_instance();
    clock.year = 2024;
    clock.month = 6;
    clock.day = 21;
    clock.year_day = scenario_clock::day_of_year(21, 6, 2024);
    clock.utc_offset = -2.0;
    Global.overcast = 0.3f;
    world_environment world;
    world.init();
    world.update_weather_keyword();
    int minute = 0;
    int passes = world.dome.colour_passes();
    for (auto _ : state)
    {
        minute = (minute + 1) % (24 * 60);
        clock.hour = static_cast<std::uint16_t>(minute / 60);
        clock.minute = static_cast<std::uint16_t>(minute % 60);
        world.update();
        benchmark::DoNotOptimize(Global.daylight.diffuse);
    }
    // the work timed was the full one: a colour pass every frame
    if (world.dome.colour_passes() - passes != static_cast<int>(state.iterations()))
        state.SkipWithError("the sky dome's colours were not recomputed every frame");
}
BENCHMARK(world_environment_frame)->Unit(benchmark::kMicrosecond);

} // namespace
