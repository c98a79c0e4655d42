/*
 * Turns vehicle data into the pressure ratio and load share used by the valves, with guards that
 * keep both divisions away from zero.
 */
#include "brakes/valve_ratios.h"

#include <algorithm>

namespace
{

constexpr double least_pipe_range = 0.01; // bar
constexpr double least_pressure_ratio = 0.01;

} // namespace

double PressureRatioOf(double max_cylinder_pressure, double pipe_range)
{
    return std::max(max_cylinder_pressure / std::max(pipe_range, least_pipe_range), least_pressure_ratio);
}

void TLoadCurve::Set(double tare_mass, double full_mass, double tare_pressure)
{
    TareMass = tare_mass;
    FullMass = full_mass;
    TarePressure = tare_pressure;
}

void TLoadCurve::Update(double load, double max_cylinder_pressure)
{
    if (load >= FullMass || max_cylinder_pressure <= 0.0)
    {
        LoadRatio = 1.0;
        return;
    }
    double const span = FullMass - TareMass;
    double const pressure =
        span > 0.0 ? (max_cylinder_pressure - TarePressure) * (load - TareMass) / span + TarePressure : TarePressure;
    // With masses 20 and 60, a tare pressure of 1.5 and a maximum of 3.8, a load of 40 gives 2.65
    // bar, a share of about 0.70.
    LoadRatio = pressure / max_cylinder_pressure;
}
