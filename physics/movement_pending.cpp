// The pieces of the movement step and of the brake system that other parts of
// the model supply, in their least form until those parts are written: no
// traction, no coupler forces or collisions, no vigilance, no supply voltages,
// a main switch that can only be opened, an engine always at full speed and a
// manual load setting that refuses. Each goes from here (with its
// declaration, to its own group's heading) when its part defines it.
#include "physics/vehicle_parameters.h"

double TVehicleParameters::ComputeTractionForce(double)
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

void TVehicleParameters::UpdateSecuritySystem(double) {}

bool TVigilanceSystem::EmergencyBrakeDue() const
{
    return false;
}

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

double TVehicleParameters::EngineRelativeSpeed() const
{
    return 1.0;
}

bool TVehicleParameters::LoadCompensationIncrease()
{
    return false;
}

bool TVehicleParameters::LoadCompensationDecrease()
{
    return false;
}
