// The speed table's share of a driver's decision step: the upkeep (TableCheck) and the scan (TableUpdate) of every
// driver, over a line of 100 km with 500 signals and 100 speed limits read from scenery text, for 1 and 50
// locomotives standing and running at 120 km/h; and one locomotive on a line of 10 km, whose cost should be the same:
// the work follows the scan range, not the network. A running train moves 120 km/h × 0.5 s between two decision
// steps (30 steps of 1/60 s); the counters give µs per driver per decision step and per 1/60 s step.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ai/driver.h"
#include "ai/install.h"
#include "core/globals.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "tests/support/files.h"
#include "tests/support/line_scenery.h"
#include "tests/support/scratch_folder.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr double decision_interval = 0.5;
constexpr double steps_per_decision = 30.0;

// A line of Kilometres with a signal on every 200 m track and a limit on every fifth.
std::string line_text(int Kilometres)
{
    line_scenery line;
    int const tracks = Kilometres * 5;
    for (int i = 0; i < tracks; ++i)
    {
        double const limit = i % 5 == 0 ? (i % 10 == 0 ? 100.0 : 140.0) : -1.0;
        line.track("t" + std::to_string(i), 200.0, limit)
            .signal("s" + std::to_string(i), 100.0, "SetVelocity", i % 2 == 0 ? 160.0 : 120.0, 0.0);
    }
    return line.text();
}

class speed_table_world
{
public:
    // Definition: the text of the locomotives' definition.
    speed_table_world(int Kilometres, int Locomotives, std::string const& Definition)
        : m_debuglog(Global.debuglog.load())
    {
        ai::install();
        Global.debuglog = 0;
        std::filesystem::create_directories("dynamic/test");
        write_file("dynamic/test/loco.fiz", Definition);
        simulation::Vehicles.clear();
        simulation::Events = event_scheduler();
        simulation::Memory.clear();
        init_rail_profiles();
        std::string vehicles;
        for (int i = 0; i < Locomotives; ++i)
        {
            // 1.5 km apart from the start of the line
            int const track = (i * 1500) / 200;
            vehicles += line_scenery::vehicle("loco" + std::to_string(i), "loco", "t" + std::to_string(track),
                                              50.0 + (i * 1500) % 200);
        }
        scenery_text::read(line_text(Kilometres) + vehicles);
        for (int i = 0; i < Locomotives; ++i)
        {
            auto* vehicle = simulation::Vehicles.find("loco" + std::to_string(i));
            if (vehicle == nullptr || vehicle->OwnDriver == nullptr)
            {
                throw std::runtime_error("the locomotives did not load");
            }
            auto& driver = *vehicle->OwnDriver;
            driver.Direction = 1;
            driver.ConsistLength = vehicle->Physics->L;
            driver.FirstVehicle = driver.LastVehicle = vehicle;
            driver.OrderNext(Obey_train);
            vehicle->ControllingDriver = &driver;
            m_drivers.push_back(&driver);
        }
    }
    ~speed_table_world()
    {
        simulation::Lights.data.clear();
        for (auto const& vehicle : simulation::Vehicles)
        {
            if (vehicle != nullptr && vehicle->CurrentTrack != nullptr)
            {
                vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
            }
        }
        simulation::Vehicles.clear();
        simulation::Events = event_scheduler();
        scene::Groups = scene::grouping_registry();
        simulation::Memory.clear();
        simulation::Region.reset();
        simulation::path_table.clear();
        TIsolated::DeleteAll();
        Global.debuglog = m_debuglog;
    }

    // One decision step of every driver: the distance run since the last one, the upkeep and the scan.
    void decide(double Speed, double Range)
    {
        double const moved = Speed / 3.6 * decision_interval;
        for (auto* driver : m_drivers)
        {
            if (moved > 0.0)
            {
                driver->Vehicle->Move(moved);
                driver->TableMoved += moved;
            }
            driver->TableCheck(Range);
            driver->VelDesired = 160.0;
            driver->VelLimitBefore = 160.0;
            driver->ActualProximityDist = Range;
            driver->VelocityNext = -1.0;
            driver->AccDesired = driver->AccelerationMax;
            benchmark::DoNotOptimize(driver->TableUpdate(driver->VelDesired, driver->ActualProximityDist,
                                                         driver->VelocityNext, driver->AccDesired));
        }
    }
    std::vector<TAIDriver*> const& drivers() const { return m_drivers; }

private:
    scratch_folder m_folder;
    int m_debuglog;
    std::vector<TAIDriver*> m_drivers;
};

// The series locomotive of the physics tests, read while the working folder is still the one the program started in.
std::string const& locomotive_definition()
{
    static std::string const text =
        read_file(std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() /
                                            "../../tests/physics/data/series.fiz"));
    return text;
}

void run(benchmark::State& State, int Kilometres, int Locomotives, double Speed)
{
    speed_table_world world(Kilometres, Locomotives, locomotive_definition());
    // the scan range: 30 × 50 m standing, beyond the braking distance at speed
    double const range = Speed > 0.0 ? 1.2 * Speed * Speed / 25.92 / 0.2 : 1500.0;
    for (auto _ : State)
    {
        world.decide(Speed, range);
    }
    // the work was done: every driver has its table and met the signal ahead of it
    for (auto const* driver : world.drivers())
    {
        if (driver->SpeedTable.empty() || driver->SignalDistance >= 10000.0)
        {
            State.SkipWithError("a driver has no table or sees no signal");
            return;
        }
    }
    double const decisions = static_cast<double>(State.iterations()) * Locomotives;
    State.counters["us_per_driver_decision"] =
        benchmark::Counter(decisions * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["us_per_driver_step"] = benchmark::Counter(
        decisions * steps_per_decision * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void line_100km_1_standing(benchmark::State& State) { run(State, 100, 1, 0.0); }
void line_100km_1_running(benchmark::State& State) { run(State, 100, 1, 120.0); }
void line_100km_50_standing(benchmark::State& State) { run(State, 100, 50, 0.0); }
void line_100km_50_running(benchmark::State& State) { run(State, 100, 50, 120.0); }
void line_10km_1_standing(benchmark::State& State) { run(State, 10, 1, 0.0); }
void line_10km_1_running(benchmark::State& State) { run(State, 10, 1, 120.0); }

} // namespace

// running trains reach the line's end after some 1500 decision steps at most; the counts keep them on it
BENCHMARK(line_100km_1_standing)->Iterations(2000);
BENCHMARK(line_100km_1_running)->Iterations(2000);
BENCHMARK(line_100km_50_standing)->Iterations(200);
BENCHMARK(line_100km_50_running)->Iterations(200);
BENCHMARK(line_10km_1_standing)->Iterations(2000);
BENCHMARK(line_10km_1_running)->Iterations(200);
