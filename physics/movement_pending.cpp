// The pieces of the movement step that other parts of the model supply, in
// their least form until those parts are written: no traction, no brake
// force, no coupler forces or collisions, no device step, no vigilance, no
// supply voltages, and a main switch that can only be opened. Each goes from
// here (with its declaration, to its own group's heading) when its part
// defines it.
#include "physics/vehicle_parameters.h"

double TVehicleParameters::ComputeTractionForce(double)
{
    return 0.0;
}

double TVehicleParameters::ComputeBrakeForce()
{
    return 0.0;
}

double TVehicleParameters::CouplerForce(int, double)
{
    return 0.0;
}

bool TVehicleParameters::CollisionCheck(int, double)
{
    return false;
}

void TVehicleParameters::UpdateDevices(double) {}

void TVehicleParameters::UpdateSecuritySystem(double) {}

double TVehicleParameters::TractionSupplyVoltage()
{
    return 0.0;
}

double TVehicleParameters::CoupledVoltage(int)
{
    return 0.0;
}

bool TVehicleParameters::SetMainSwitch(bool State, int)
{
    bool const before = Mains;
    if (!State)
    {
        Mains = false;
    }
    return Mains != before;
}
