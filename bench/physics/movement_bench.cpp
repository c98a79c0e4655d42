// Cost of the movement step of one simulation step of five sub-steps, for a
// rolling vehicle and for a parked one, which sits out the inner passes.
#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr double dt = 0.01;
constexpr int sub_steps = 5;

TVehicleParameters make_wagon(double Velocity)
{
    Global.debuglog = 0;
    TVehicleParameters wagon(Velocity * 3.6, "wagon", "w1", 0);
    wagon.ReadParamSection("Param. M=40000 Vmax=100 Category=train");
    wagon.ReadDimensionsSection("Dimensions: L=14 H=4 W=3 Cx=0.3");
    wagon.ReadWheelsSection("Wheels: D=0.9 Axle=2'2' BearingType=Roll");
    wagon.ComputeTotalMass();
    return wagon;
}

// One simulation step as the vehicle table runs it.
void simulation_step(TVehicleParameters& Vehicle, TTrackShape const& Shape, TTrackData const& Track)
{
    glm::dvec3 const nowhere{0.0};
    Vehicle.UpdateResistanceCoefficients();
    for (int step = 1; step < sub_steps; ++step)
    {
        Vehicle.ComputeForces(dt);
        if (Vehicle.PhysicsActive)
        {
            Vehicle.PendingDistance += Vehicle.StepMovementFast(dt, Shape, Track, nowhere, nowhere);
        }
    }
    Vehicle.ComputeForces(dt);
    benchmark::DoNotOptimize(Vehicle.StepMovement(dt, sub_steps * dt, Shape, Track, nowhere, nowhere));
    Vehicle.PendingDistance = 0.0;
}

void run(benchmark::State& state, double Velocity, double Gradient)
{
    auto wagon = make_wagon(Velocity);
    TTrackShape const shape{-800.0, 25.0, Gradient, 0.0};
    TTrackData const track{1.435, 0.15, 1, 20, 0, 100.0};
    for (int warm = 0; warm < 200; ++warm)
    {
        simulation_step(wagon, shape, track);
    }
    for (auto _ : state)
    {
        simulation_step(wagon, shape, track);
    }
    state.counters["active"] = wagon.PhysicsActive ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}

void BM_RollingVehicle(benchmark::State& state)
{
    // about 90 km/h, held there by a slight fall
    run(state, 25.0, 0.003);
}
BENCHMARK(BM_RollingVehicle);

void BM_ParkedVehicle(benchmark::State& state)
{
    run(state, 0.0, 0.0);
}
BENCHMARK(BM_ParkedVehicle);

} // namespace
