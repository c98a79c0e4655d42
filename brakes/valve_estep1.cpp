/*
 * Replaces the rate control of TEStEP2 with a regulator that drives IndependentPressure to a
 * target and holds it there; the inherited BrakePipeFlow calls EPStep and works the cylinder.
 */
#include "brakes/valve_estep1.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

void TEStEP1::SetEPInput(double command)
{
    EPInput = command;
}

double TEStEP1::EPStep(double dt)
{
    double whole = 0.0;
    double const share = std::modf(EPInput, &whole);
    double const BVP = AuxiliaryReservoir->Pressure();
    // Command 1.5, load ratio 0.8 and maximum 4.0 aim at 1.6 bar, if the auxiliary reservoir holds
    // that much.
    double const target = std::min(share * Load.LoadRatio * MaxCylinderPressure, BVP);
    // full opening from 0.1 bar off the target, closing toward it
    double const off = std::clamp(target - IndependentPressure, -0.1, 0.1) * 10.0;
    double const opening = std::abs(off) * (0.00053 + (off < 0.0 ? 0.0006 : 0.0));
    double const change = PressureFlow(off > 0.0 ? BVP : 0.0, IndependentPressure, opening, 0.25) * dt;
    IndependentPressure -= change;
    return change;
}
