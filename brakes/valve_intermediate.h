// The control part shared by the valves with an intermediate reservoir (EStED
// and NESt3): a control reservoir and a 5 litre intermediate reservoir between
// it and the valve reservoir, eleven nozzles N1 to N11, a pilot that follows
// the drop of the valve reservoir under the control reservoir less 0.05 bar,
// and a quick service once per brake application.
#pragma once

#include <array>

#include "brakes/brake.h"
#include "brakes/reservoir.h"

// The pressures a step of such a valve reads before it moves any air.
struct TIntermediateReading
{
    double BVP{0.0}; // auxiliary reservoir
    double VVP{0.0}; // valve reservoir
    double CVP{0.0}; // control reservoir
    double PM{0.0};  // intermediate reservoir
    double PI{0.0};  // pilot
};

// Moves the braking state (status bits 0 and 1) for the pilot against the drop
// times ratio, with margin as the hysteresis on the valve-reservoir side; bits
// 0 and 1 are set at once only before the quick service of the application.
// A pipe drop with the pilot still empty makes that quick service: the valve
// reservoir drops to quick_share of its pressure and the sound is flagged. A
// pilot above 0.5 bar latches the deep brake until the intermediate reservoir
// is back near the valve reservoir.
void StepIntermediateValveState(TBrake& valve, TIntermediateReading const& p, double ratio, double margin,
                                double quick_share, bool& service_tripped, bool& deep_brake_latch);

// Posts the step's flows of the intermediate reservoir (to the valve and
// control reservoirs, from the auxiliary reservoir and through the equaliser
// to the valve reservoir), the control reservoir's exchange with it, the
// auxiliary reservoir's recharge from it and the valve reservoir's exchange
// with the brake pipe; goods is 1 in the goods mode, else 0. Returns the brake
// pipe's change.
double PostIntermediateFlows(TBrake& valve, TReservoir& control, TReservoir& intermediate,
                             std::array<double, 11> const& N, TIntermediateReading const& p, bool deep_brake_latch,
                             double goods, double equaliser_opening, double pipe_pressure, double dt);
