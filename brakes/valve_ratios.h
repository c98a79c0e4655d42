// The two ratios the distributor valves derive from vehicle data, kept finite
// for any data: a definition may give a high pipe pressure not above the low
// one, a full-braking mass equal to the empty mass, or no cylinder pressure.
#pragma once

// Cylinder pressure per bar of pipe-pressure drop: the maximum cylinder
// pressure over the pipe's control range. A range under 0.01 bar counts as
// 0.01 bar and the ratio is never below 0.01, so that the valves may divide by
// it.
double PressureRatioOf(double max_cylinder_pressure, double pipe_range);

// The load weighing of the valves that have one: the cylinder pressure
// allowed grows with the vehicle's mass.
struct TLoadCurve
{
    void Set(double tare_mass, double full_mass, double tare_pressure);
    // LoadRatio for the load (mass): 1 at and above the full-braking mass,
    // otherwise the straight line from TarePressure at TareMass to the maximum
    // at FullMass, as a share of the maximum. When the two masses do not span a
    // range every load below FullMass gets TarePressure; without a maximum
    // pressure the share is 1.
    void Update(double load, double max_cylinder_pressure);

    double TareMass{0.0};     // the mass at which the cylinder gets TarePressure
    double FullMass{0.0};     // the mass at and above which it gets the maximum
    double TarePressure{0.0}; // below 0.1: no load weighing, for the kinds that ask
    double LoadRatio{0.0};    // share of the maximum allowed; 0 until the first Update
};
