// The pieces of the movement step, of the brake system and of the cab's
// switches that other parts of the model supply, in their least form until
// those parts are written: induction motors that draw no current, and a
// diesel-electric engine with its fuel always supplied and a generator
// excited with the main switch. Each goes from here (with its declaration, to
// its own group's heading) when its part defines it.
#include "physics/vehicle_parameters.h"

double TVehicleParameters::InductionMotorBrakingCurrent() const
{
    return 0.0;
}

double TVehicleParameters::InductionMotorLineCurrent() const
{
    return 0.0;
}

bool TVehicleParameters::EngineFuelSupplied() const
{
    return true;
}

bool TVehicleParameters::GeneratorExcited() const
{
    return Mains;
}
