// Cost of a vehicle's physics per 0.01 s sub-step, stepped the way the vehicle
// table steps its vehicles in one simulation step of five sub-steps: the
// resistance coefficients of every vehicle, four inner passes of the forces
// of every vehicle and the reduced movement step of the active ones, a last
// force pass and the full movement step of every vehicle, each movement step
// with its device step (commands, relays, pantographs, converter, compressors,
// heating, brakes, doors, power over the couplings).
//
// BM_Locomotive: a series-motor locomotive on the wire, main switch closed,
// converter and compressor running, at a stand.
// BM_Train50: that locomotive and 49 coaches with brakes, heating from the
// heating line, doors and batteries, all coupled with screw couplers and
// buffers, brake, main and heating hoses and control lines, rolling at about
// 90 km/h; the vehicles stand buffer
// to buffer on a straight line and know their neighbours as the vehicle table
// keeps them, so that their couplers pass forces, and the train's mean brake
// pipe pressure reaches every vehicle before each step.
//
// per_vehicle_substep: seconds of one simulation step over vehicles × sub-steps;
// coupler_force_kN: the largest coupler force in the train after the last step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "tests/support/air_train.h"
#include "tests/support/train_line.h"

namespace
{

constexpr int sub_steps = 5;

std::vector<std::string> locomotive_lines()
{
    auto lines = locomotive_definition();
    lines[4] += " MCPN=6 SCPN=2 IniCDelay=0.5 SCDelay=0.3 AutoRelay=Yes MainStart=Automatic "
                "ConverterStart=Automatic PantValveStart=Automatic BatteryStart=Automatic";
    return lines;
}

// The sections the air train's reader leaves out.
void add_locomotive_equipment(TVehicleParameters& V)
{
    V.ReadPowerSection("Power: EnginePower=CurrentCollector CollectorsNo=2 MaxVoltage=4000 MinV=2200 "
                       "MaxPress=5 MinPress=3.5");
    V.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor Trans=18:73 Volt=3000 WindingRes=0.2 nmax=1800");
    V.ReadCircuitSection("Circuit: CircuitRes=0.1 IminLo=300 IminHi=400 ImaxLo=600 ImaxHi=750");
}

void add_coach_equipment(TVehicleParameters& V)
{
    V.ReadDoorsSection("Doors: OpenCtrl=Mixed CloseCtrl=Mixed DoorMaxShiftL=0.8 DoorMaxShiftR=0.8 DoorStayOpen=5 "
                       "PlatformMaxShift=0.3");
    V.ReadClimaSection("Clima: Heating=PowerCable HPowerTrans=ElectricPower");
    V.HeatingP = 40.0;
    V.HeatingSwitch = true;
    V.BatterySwitch = true;
    V.BatteryNominalVoltage = 24.f;
    V.CompartmentLightsStart = start_automatic;
}

// Buffers and screw couplers of ordinary stock, in thousands.
void add_couplers(TVehicleParameters& V, int AllowedFlag)
{
    V.ReadCouplerSection("BuffCoupl. CType=Screw kB=5000 DmaxB=0.1 FmaxB=1500 kC=5000 DmaxC=0.1 FmaxC=1500 beta=0.5 "
                         "AllowedFlag=" +
                             std::to_string(AllowedFlag),
                         0);
}

struct rig
{
    air_train train;
    TTrackShape shape{0.0, 0.0, 0.0, 0.0};
    TTrackData track{1.435, 0.15, 1, 20, 0, 100.0};
    std::unique_ptr<train_line> line;

    explicit rig(int Coaches)
    {
        Global.debuglog = 0;
        auto& loco = train.add(locomotive_lines(), true, 1);
        add_locomotive_equipment(loco);
        add_couplers(loco, 39);
        for (int i = 0; i < Coaches; ++i)
        {
            auto& coach = train.add(wagon_definition());
            add_coach_equipment(coach);
            add_couplers(coach, 35);
        }
        for (std::size_t i = 1; i < train.vehicles.size(); ++i)
        {
            couple_vehicles(*train.vehicles[i - 1], 1, *train.vehicles[i], 0,
                            coupling_coupler | coupling_brakehose | coupling_mainhose | coupling_control |
                                coupling_heating);
        }
        loco.PantographVoltage = 3000.0;
        loco.ActiveDir = 1;
        loco.CabDir = 1;
        loco.HeatingSwitch = true;
        loco.HeatingPowerSource.SourceType = powersupply_main;
        loco.OperatePantographValve(0, 1, 0);
        loco.OperatePantographValve(1, 1, 0);
        for (auto& vehicle : train.vehicles)
        {
            vehicle->Velocity = Coaches > 0 ? 25.0 : 0.0;
        }
        line = std::make_unique<train_line>(train.vehicles);
        // the main switch closes and the air charges before the clock starts
        for (int i = 0; i < 2000; ++i)
        {
            simulation_step();
        }
    }

    void simulation_step()
    {
        auto& vehicles = train.vehicles;
        train.share_mean_pipe_pressure();
        for (auto& vehicle : vehicles)
        {
            vehicle->UpdateResistanceCoefficients();
        }
        for (int step = 1; step < sub_steps; ++step)
        {
            for (auto& vehicle : vehicles)
            {
                vehicle->ComputeForces(air_train::dt);
            }
            for (auto& vehicle : vehicles)
            {
                if (vehicle->PhysicsActive)
                {
                    vehicle->PendingDistance += vehicle->StepMovementFast(air_train::dt, shape, track,
                                                                          vehicle->Location, vehicle->Rotation);
                }
            }
        }
        for (auto& vehicle : vehicles)
        {
            vehicle->ComputeForces(air_train::dt);
        }
        for (std::size_t i = 0; i < vehicles.size(); ++i)
        {
            auto& vehicle = *vehicles[i];
            line->advance(i, vehicle.StepMovement(air_train::dt, sub_steps * air_train::dt, shape, track,
                                                  vehicle.Location, vehicle.Rotation) +
                                 vehicle.PendingDistance);
            vehicle.PendingDistance = 0.0;
        }
        line->place();
    }

    double largest_coupler_force() const
    {
        double largest = 0.0;
        for (auto const& vehicle : train.vehicles)
        {
            for (auto const& coupler : vehicle->Couplers)
            {
                largest = std::max(largest, std::abs(coupler.Force));
            }
        }
        return largest;
    }
};

void run(benchmark::State& state, int Coaches)
{
    rig r(Coaches);
    for (auto _ : state)
    {
        r.simulation_step();
    }
    auto const vehicles = static_cast<double>(r.train.vehicles.size());
    state.counters["per_vehicle_substep"] = benchmark::Counter(
        vehicles * sub_steps * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["mains"] = r.train.front().Mains ? 1 : 0;
    state.counters["converter"] = r.train.front().ConverterFlag ? 1 : 0;
    state.counters["heating"] = r.train.back().HeatingActive ? 1 : 0;
    state.counters["coupler_force_kN"] = r.largest_coupler_force() / 1000.0;
    state.SetItemsProcessed(state.iterations());
}

void BM_Locomotive(benchmark::State& state)
{
    run(state, 0);
}
BENCHMARK(BM_Locomotive);

void BM_Train50(benchmark::State& state)
{
    run(state, 49);
}
BENCHMARK(BM_Train50);

} // namespace
