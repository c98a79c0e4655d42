// The vehicle table's step at four sizes, on a generated 100 km line of 10 m tracks under wires fed by one power
// source: one electric locomotive; one train of that locomotive and 49 wagons with air brakes, coupled by screw
// couplers, buffers and brake hoses; 40 such trains (2,000 vehicles); 200 such trains (10,000 vehicles), spread over
// the whole line. The trains are loaded through the scenario loader's steps with the null renderer, rolling at
// 60 km/h with nobody driving, and each iteration is one simulation step of five sub-steps of 0.01 s, as the driving
// mode steps the table.
//
// ns_per_vehicle_substep: the step's time over vehicles × sub-steps; p10_ns_per_vehicle_substep the same for the
// quickest tenth of the steps, which other work on the machine disturbs the least.
// BM_vehicle_table_passes adds each pass's share of the step: the force passes, the reduced movement steps, and the
// full update of every vehicle (axle trackers, track changes, rail-joint clatter, pantograph contact, sounds and the
// visual state), timed around each call; and of those the shares of each group's first force pass and first
// movement pass, where a table too large for the cache brings most of a group's lines from memory.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr double sub_step = 0.01;
constexpr int sub_steps = 5;
constexpr int train_length = 50;

bench_scenery::counts line_of(int Trains, int VehiclesPerTrain)
{
    bench_scenery::counts counts;
    counts.tracks = 10'000;
    counts.track_length = 10.0;
    counts.wires = 2'000;
    counts.models = 0;
    counts.events = 0;
    counts.memcells = 0;
    counts.trainsets = Trains;
    counts.vehicles_per_trainset = VehiclesPerTrain;
    counts.terrain = 0;
    counts.velocity = -60.0;
    counts.head_type = "loco";
    // a train of 50 is 408 m long: the first one reaches back to 192 m from the line's start, the last of the 200
    // (490 m apart) stands 189 m from its end, and a run of 10 s takes a train 167 m either way
    counts.first_track = 60;
    counts.track_spacing = Trains < 200 ? 0 : 49;
    return counts;
}

class loaded_line
{
public:
    explicit loaded_line(bench_scenery::counts const& Counts) : m_renderer(std::move(current_renderer))
    {
        simulation::install();
        current_renderer = std::make_unique<null_renderer>();
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = false;
        Global.debuglog = 0;
        bench_scenery::write_tree(Counts);
        bench_scenery::write_train_vehicles();
        auto loaded = simulation::deserialize_begin("bench.scn");
        while (simulation::deserialize_continue(loaded))
        {
        }
        bench_scenery::man_the_locomotives();
        // a first step settles what the load left (couplers at their gaps, pantographs on the wire)
        simulation::Vehicles.update(sub_step, sub_steps);
    }
    ~loaded_line()
    {
        simulation::release_scenario();
        current_renderer = std::move(m_renderer);
    }

private:
    std::unique_ptr<gfx_renderer> m_renderer;
    scratch_folder m_folder{"kq29-vehicle-table-bench-"};
};

void count_vehicles(benchmark::State& State, bench_scenery::counts const& Counts, double Seconds)
{
    State.counters["vehicles"] = Counts.vehicles();
    State.counters["ns_per_vehicle_substep"] =
        Seconds * 1e9 / (static_cast<double>(State.iterations()) * Counts.vehicles() * sub_steps);
    if (simulation::Vehicles.size() != static_cast<std::size_t>(Counts.vehicles()))
    {
        State.SkipWithError(("the trains did not load whole: " + std::to_string(simulation::Vehicles.size())).c_str());
        return;
    }
    // the work was the work of rolling trains: none derailed or stopped
    for (auto const& vehicle : simulation::Vehicles)
    {
        if ((vehicle->Physics->DamageFlags & damage_derailed) != 0 || std::abs(vehicle->Physics->Velocity) < 10.0)
        {
            State.SkipWithError(("the train of " + vehicle->Name + " did not roll through").c_str());
            return;
        }
    }
}

bench_scenery::counts counts_of(benchmark::State const& State)
{
    auto const trains = static_cast<int>(State.range(0));
    return line_of(trains, State.range(1) != 0 ? train_length : 1);
}

void BM_vehicle_table(benchmark::State& State)
{
    auto const counts = counts_of(State);
    loaded_line const line{counts};
    double seconds = 0.0;
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(State.max_iterations));
    for (auto _ : State)
    {
        auto const start = std::chrono::steady_clock::now();
        simulation::Vehicles.update(sub_step, sub_steps);
        auto const step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += step;
        steps.push_back(step);
    }
    count_vehicles(State, counts, seconds);
    // the quickest tenth of the steps: what the step costs while the machine's other work leaves the memory alone
    std::sort(steps.begin(), steps.end());
    State.counters["p10_ns_per_vehicle_substep"] =
        steps.empty() ? 0.0 : steps[steps.size() / 10] * 1e9 / (counts.vehicles() * sub_steps);
}

// The passes timed one call at a time: the clock's own cost is in the figures, the shares are what counts.
struct pass_clock
{
    inline static double forces = 0.0;
    inline static double movement = 0.0;
    inline static double full = 0.0;
    inline static double first_forces = 0.0;
    inline static double first_movement = 0.0;
    // where the calls stand in the group being stepped: a group's first force pass runs until its first movement
    // step, its first movement pass until its next force computation, and the group ends with the full updates
    enum class group_pass
    {
        before,
        first_forces,
        first_movement,
        later
    };
    inline static group_pass at = group_pass::before;

    template <typename Call> static auto timed(double& Total, Call&& What)
    {
        auto const start = std::chrono::steady_clock::now();
        struct add
        {
            double& total;
            std::chrono::steady_clock::time_point start;
            ~add() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
        } const adding{Total, start};
        return What();
    }
    static void compute_forces(TDynamicObject& Vehicle, double dt)
    {
        at = at == group_pass::before || at == group_pass::first_forces ? group_pass::first_forces : group_pass::later;
        double& total = at == group_pass::first_forces ? first_forces : forces;
        timed(total, [&] { simulation::compute_vehicle_forces(Vehicle, dt); });
    }
    static double step_fast(TDynamicObject& Vehicle, double dt)
    {
        if (at == group_pass::first_forces)
        {
            at = group_pass::first_movement;
        }
        double& total = at == group_pass::first_movement ? first_movement : movement;
        return timed(total, [&] { return simulation::step_vehicle_fast(Vehicle, dt); });
    }
    static void full_update(TDynamicObject& Vehicle, double dt, double StepTime)
    {
        at = group_pass::before;
        timed(full, [&] { simulation::update_vehicle(Vehicle, dt, StepTime); });
    }
};

void BM_vehicle_table_passes(benchmark::State& State)
{
    auto const counts = counts_of(State);
    loaded_line const line{counts};
    auto const steps = simulation::Vehicles.steps;
    simulation::Vehicles.steps = {&pass_clock::compute_forces, &pass_clock::step_fast, &pass_clock::full_update};
    pass_clock::forces = pass_clock::movement = pass_clock::full = 0.0;
    pass_clock::first_forces = pass_clock::first_movement = 0.0;
    pass_clock::at = pass_clock::group_pass::before;
    double seconds = 0.0;
    for (auto _ : State)
    {
        auto const start = std::chrono::steady_clock::now();
        simulation::Vehicles.update(sub_step, sub_steps);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    simulation::Vehicles.steps = steps;
    count_vehicles(State, counts, seconds);
    double const forces = pass_clock::forces + pass_clock::first_forces;
    double const movement = pass_clock::movement + pass_clock::first_movement;
    State.counters["forces_share"] = forces / seconds;
    State.counters["first_forces_share"] = pass_clock::first_forces / seconds;
    State.counters["movement_share"] = movement / seconds;
    State.counters["first_movement_share"] = pass_clock::first_movement / seconds;
    State.counters["full_update_share"] = pass_clock::full / seconds;
    State.counters["rest_share"] = 1.0 - (forces + movement + pass_clock::full) / seconds;
}

// {trains, 0: a lone locomotive / 1: trains of 50}
void sizes(benchmark::internal::Benchmark* Bench)
{
    Bench->ArgNames({"trains", "of50"})->Args({1, 0})->Args({1, 1})->Args({40, 1})->Args({200, 1});
    Bench->Unit(benchmark::kMicrosecond);
}

// Every size runs 10 s of simulated time: the 200 trains stand 82 m apart.
void bounded_sizes(benchmark::internal::Benchmark* Bench)
{
    sizes(Bench);
    Bench->Iterations(200);
}

} // namespace

BENCHMARK(BM_vehicle_table)->Apply(bounded_sizes);
BENCHMARK(BM_vehicle_table_passes)->Apply(bounded_sizes);
