// The driving mode's update without drawing, frame by frame at 60 frames a second of the test clock, on the
// generated scenery of the loading benchmark cut down to a 10 km line with 20 AI trains of 10 vehicles (200 vehicles),
// loaded through the scenario loader's steps with the null renderer, in ghost view. Counters: milliseconds per frame
// and microseconds per vehicle.

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "core/timer.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "simulation/state_serializer.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"
#include "ui/driver_mode.h"
#include "vehicle/vehicle_table.h"

namespace
{

bench_scenery::counts driving_scenery()
{
    bench_scenery::counts counts;
    counts.tracks = 5'000; // 10 km
    counts.wires = 200;
    counts.models = 1'000;
    counts.events = 100;
    counts.memcells = 100;
    counts.trainsets = 20;
    counts.vehicles_per_trainset = 10;
    counts.driver = "headdriver";
    counts.terrain = 0;
    counts.line_start = -5'000.0;
    return counts;
}

void BM_driving_frame(benchmark::State& State)
{
    scratch_folder const folder{"kq29-driving-bench-"};
    auto renderer = std::move(current_renderer);
    current_renderer = std::make_unique<null_renderer>();
    Global.scenery_path = "scenery/";
    Global.file_binary_terrain = false;
    Global.debuglog = 0;
    Global.humanctrlvehicle = "ghostview";
    Global.input_gamepad = false;
    auto const counts = driving_scenery();
    bench_scenery::write_tree(counts);
    auto loaded = simulation::deserialize_begin("bench.scn");
    while (simulation::deserialize_continue(loaded))
    {
    }

    test_clock const clock;
    timer_reset();
    {
        ui::driver_mode mode;
        mode.init();
        mode.enter();
        double seconds = 0.0;
        for (auto _ : State)
        {
            test_clock::advance(1.0 / 60.0);
            auto const start = std::chrono::steady_clock::now();
            mode.update();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        auto const frames = static_cast<double>(State.iterations());
        State.counters["ms_per_frame"] = seconds * 1e3 / frames;
        State.counters["us_per_vehicle"] = seconds * 1e6 / (frames * counts.vehicles());
        // the work was done: the vehicles were there to be stepped, and the simulated time ran
        if (simulation::Vehicles.size() != static_cast<std::size_t>(counts.vehicles()) || timer_sim_total() <= 0.0)
        {
            State.SkipWithError("the scenery did not load whole or the time did not run");
        }
    }
    simulation::release_scenario();
    timer_reset();
    current_renderer = std::move(renderer);
}
BENCHMARK(BM_driving_frame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
