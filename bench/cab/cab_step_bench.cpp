// Cost of one frame of the driver's cab of a ten-car electric unit: a handful of commands for the cab (the master
// controller, the train brake and a switch) move from the pending to the live queue as the main loop moves them,
// and the cab's step takes them and then follows the whole consist: the readings, the snapshot of the ten cars,
// every gauge and control, every lamp and the cab lights.
//
// The unit's cars are read from the physics tests' unit definition, coupled with control and permanent links; the
// cab definition declares the usual levers, switches and lamps.
//
// BM_CabFrame: one frame, with the commands (each frame the controller goes up and down again, the brake handle
// likewise, and the battery switch is pressed and released).
// BM_CabFrameQuiet: one frame without commands.
// BM_StateDictionary: the train's state for one screen refresh, built after a frame; entries: its size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "application/command.h"
#include "application/command_queue.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr int cars = 10;
constexpr double frame = 1.0 / 60.0;

std::filesystem::path const unit_definition =
    std::filesystem::path(__FILE__).parent_path() / "../../tests/physics/data/emu.fiz";

char const* const cab_definition = "cab1definition: 0 0 0 1 1 1\ncab1model: none\n"
                                   "mainctrl: mainctrl rot 1 0 0\nscndctrl: scndctrl rot 1 0 0\n"
                                   "dirkey: dirkey rot 1 0 0\nbrakectrl: brakectrl rot 1 0 0\n"
                                   "localbrake: localbrake rot 1 0 0\nmain_on_bt: main_on rot 1 0 0\n"
                                   "main_off_bt: main_off rot 1 0 0\nbattery_sw: battery rot 1 0 0\n"
                                   "converter_sw: converter rot 1 0 0\ncompressor_sw: compressor rot 1 0 0\n"
                                   "horn_bt: horn rot 1 0 0\nupperlight_sw: upper rot 1 0 0\n"
                                   "i-mainbreaker: mainbreaker\ni-converter: converter\ni-compressor: compressor\n"
                                   "i-braking: braking\ni-forward: forward\ni-neutral: neutral\n"
                                   "i-security_aware: aware\ni-slippery: slippery\n";

class unit_cab
{
public:
    unit_cab()
    {
        std::ofstream("emu.mmd") << cab_definition;
        for (int i = 0; i < cars; ++i)
        {
            auto vehicle = std::make_unique<TDynamicObject>();
            vehicle->Name = "u" + std::to_string(i);
            vehicle->TypeName = "emu";
            vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "emu", vehicle->Name, i == 0 ? 1 : 0);
            auto& physics = *vehicle->Physics;
            physics.ReadFizDefinition(unit_definition.parent_path().string() + "/");
            physics.ValidateAfterLoad(true);
            physics.BatterySwitch = true;
            physics.ActiveCab = 1;
            if (!vehicles.empty())
            {
                join(*vehicles.back(), *vehicle);
            }
            vehicles.push_back(std::move(vehicle));
        }
        auto made = std::make_unique<TDriverCab>();
        made->InitForVehicle(vehicles.front().get(), true);
        cab = made.get();
        simulation::Trains.insert(std::move(made), vehicles.front()->Name);
        simulation::PlayerTrain = cab;
    }
    ~unit_cab() { simulation::Trains.clear(); }

    static void join(TDynamicObject& A, TDynamicObject& B)
    {
        int const flags = coupling_coupler | coupling_brakehose | coupling_control | coupling_permanent;
        A.Physics->Neighbours[1] = {&B, 0, 0.f};
        B.Physics->Neighbours[0] = {&A, 1, 0.f};
        for (auto [own, end, other, other_end] : {std::tuple{&A, 1, &B, 0}, std::tuple{&B, 0, &A, 1}})
        {
            auto& coupler = own->Physics->Couplers[static_cast<std::size_t>(end)];
            coupler.Connected = other->Physics.get();
            coupler.ConnectedEnd = other_end;
            coupler.CouplingFlags = flags;
        }
    }

    std::vector<std::unique_ptr<TDynamicObject>> vehicles;
    TDriverCab* cab{nullptr};
};

void post(command_id Command, int Action)
{
    post_command(Command, 0.0, 0.0, Action, 0, glm::vec3(0.f));
}

void BM_CabFrame(benchmark::State& State)
{
    temp_folder folder("kq29-bench-");
    working_folder inside(folder.path());
    unit_cab unit;
    auto& mailbox = command_mailbox_instance();
    for (auto _ : State)
    {
        post(command_named("mastercontrollerincrease"), command_press);
        post(command_named("mastercontrollerincrease"), command_release);
        post(command_named("mastercontrollerdecrease"), command_press);
        post(command_named("mastercontrollerdecrease"), command_release);
        post(command_named("trainbrakeincrease"), command_press);
        post(command_named("trainbrakeincrease"), command_release);
        post(command_named("batterytoggle"), command_press);
        post(command_named("batterytoggle"), command_release);
        mailbox.push_batch(mailbox.take_pending());
        unit.cab->Update(frame);
        benchmark::DoNotOptimize(unit.cab->Lamps);
    }
    State.counters["vehicles"] = unit.cab->VehicleCount;
}
BENCHMARK(BM_CabFrame);

void BM_CabFrameQuiet(benchmark::State& State)
{
    temp_folder folder("kq29-bench-");
    working_folder inside(folder.path());
    unit_cab unit;
    for (auto _ : State)
    {
        unit.cab->Update(frame);
        benchmark::DoNotOptimize(unit.cab->Lamps);
    }
    State.counters["vehicles"] = unit.cab->VehicleCount;
}
BENCHMARK(BM_CabFrameQuiet);

void BM_StateDictionary(benchmark::State& State)
{
    temp_folder folder("kq29-bench-");
    working_folder inside(folder.path());
    unit_cab unit;
    unit.cab->Update(frame);
    dictionary_source const parameters("mode=day&units=metric");
    std::size_t entries = 0;
    for (auto _ : State)
    {
        auto values = unit.cab->BuildStateDictionary(parameters);
        entries = values->floats.size() + values->integers.size() + values->bools.size() + values->strings.size();
        benchmark::DoNotOptimize(values);
    }
    State.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_StateDictionary);

} // namespace
