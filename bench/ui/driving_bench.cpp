// The driving mode's update without drawing, frame by frame at 60 frames a second of the test clock, on the
// generated scenery of the loading benchmark cut down to a 20 km line with 20 AI trains of the demo's stock (its
// electric locomotive and 9 of its coaches, 200 vehicles), loaded through the scenario loader's steps with the null
// renderer, in ghost view. The trains are given 40 km/h by their trainsets and their drivers take them on from there
// (engine prepared, brakes released, power applied and taken off again to hold the speed), all going the same way
// 900 m apart, so that no driver closes up behind the train ahead, under wires fed by a power source every 500 m,
// so that no source feeds two trains at once. Two minutes of driving (7,200 frames) leave the first train 1.4 km short
// of the line's end. Counters: milliseconds per frame, microseconds per vehicle, the vehicles moving and taking part
// in the physics steps at the end, and the share of the frames in which the locomotives' master controllers were out
// of 0; the run fails when a vehicle stands or left the rails, or no train was ever under power, for then the figure
// is not that of driven trains.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
    counts.tracks = 10'000; // 20 km
    counts.wires = 400;
    counts.power_sources = 40;
    counts.models = 1'000;
    counts.events = 100;
    counts.memcells = 100;
    counts.trainsets = 20;
    counts.vehicles_per_trainset = 10;
    counts.driver = "headdriver";
    counts.terrain = 0;
    counts.line_start = -10'000.0;
    counts.head_folder = "kq29demo/e1";
    counts.head_type = "e1";
    counts.vehicle_folder = "kq29demo/c1";
    counts.vehicle_type = "c1";
    counts.velocity = 40.0;
    counts.reversed = false; // as the demo's trains stand
    // a train is 237 m long: the last reaches back to 23 m from the line's start, the first starts 2.6 km from its end
    counts.first_track = 130;
    counts.track_spacing = 450;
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
    std::filesystem::copy(std::filesystem::path(KQ29_SOURCE_DIR) / "content/dynamic/kq29demo", "dynamic/kq29demo",
                          std::filesystem::copy_options::recursive);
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
        std::vector<TDynamicObject const*> locomotives;
        for (auto const& vehicle : simulation::Vehicles)
        {
            if (vehicle->OwnDriver)
            {
                locomotives.push_back(vehicle.get());
            }
        }
        std::int64_t under_power = 0;
        for (auto _ : State)
        {
            test_clock::advance(1.0 / 60.0);
            auto const start = std::chrono::steady_clock::now();
            mode.update();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (auto const* locomotive : locomotives)
            {
                under_power += locomotive->Physics->MainCtrlPos > 0 ? 1 : 0;
            }
        }
        auto const frames = static_cast<double>(State.iterations());
        State.counters["ms_per_frame"] = seconds * 1e3 / frames;
        State.counters["us_per_vehicle"] = seconds * 1e6 / (frames * counts.vehicles());
        int moving = 0;
        int active = 0;
        int derailed = 0;
        for (auto const& vehicle : simulation::Vehicles)
        {
            moving += std::abs(vehicle->Physics->Velocity) > 0.1 ? 1 : 0;
            active += vehicle->Physics->PhysicsActive ? 1 : 0;
            derailed += (vehicle->Physics->DamageFlags & damage_derailed) != 0 ? 1 : 0;
        }
        State.counters["moving_vehicles"] = moving;
        State.counters["active_vehicles"] = active;
        State.counters["under_power"] =
            locomotives.empty() ? 0.0 : static_cast<double>(under_power) / (frames * locomotives.size());
        // the work was done: the vehicles were there to be stepped, the simulated time ran, and the trains rolled
        if (simulation::Vehicles.size() != static_cast<std::size_t>(counts.vehicles()) || timer_sim_total() <= 0.0)
        {
            State.SkipWithError("the scenery did not load whole or the time did not run");
        }
        else if (moving != counts.vehicles() || derailed != 0 || under_power == 0)
        {
            State.SkipWithError(("not every train was driven through: " + std::to_string(moving) + " of " +
                                 std::to_string(counts.vehicles()) + " vehicles moving, " + std::to_string(derailed) +
                                 " derailed, " + std::to_string(under_power) + " locomotive frames under power")
                                    .c_str());
        }
    }
    simulation::release_scenario();
    timer_reset();
    current_renderer = std::move(renderer);
}
BENCHMARK(BM_driving_frame)->Unit(benchmark::kMillisecond)->Iterations(7'200);

} // namespace
