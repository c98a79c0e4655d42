/*
 * Holds the decision and the air exchange of a valve step as two free functions working on the
 * caller's reservoirs and flags. StepIntermediateValveState comes first, since the latch it
 * updates picks a nozzle in PostIntermediateFlows. Both work from the same reading. The second
 * function only posts flows, so the caller must apply them afterwards.
 */
#include "brakes/valve_intermediate.h"

#include "brakes/air_flow.h"

void StepIntermediateValveState(TBrake& valve, TIntermediateReading const& p, double ratio, double margin,
                                double quick_share, bool& service_tripped, bool& deep_brake_latch)
{
    using namespace brake_status;
    double const VVP = p.VVP;
    double const PI = p.PI;
    double const R = ratio;
    int& status = valve.StatusBits;
    // Rearming at 0.08 bar while the trip needs 0.1 keeps a drop hovering near the limit from
    // firing again and again.
    if (PI < 0.25 && p.CVP < VVP + 0.08)
    {
        service_tripped = false; // released: the next application makes its quick service again
    }
    double const reference = p.CVP - 0.05;
    // Filling waits for service_tripped, which is set further down, so an application trips in one
    // call and begins to fill in a later one. With CVP 5.0, PI 1.0, ratio 2.5 and margin 0.002,
    // filling starts below VVP 4.548, stops above 4.55, and braking ends only above 4.592.
    if (reference > VVP + margin + PI / R && service_tripped)
    {
        status |= braking | filling;
    }
    else if (reference < VVP - margin + (PI - 0.1) / R)
    {
        status &= ~(braking | filling);
    }
    else if (reference < PI / R + VVP)
    {
        status &= ~filling;
    }
    else if (reference > (PI - 0.1) / R + VVP && PI > 0.25)
    {
        status |= braking;
    }

    if (p.CVP > VVP + 0.1 && PI < 0.25 && !service_tripped)
    {
        valve.ValveReservoir->SetPressure(quick_share * VVP);
        valve.ValveReservoir->ApplyFlow();
        valve.SoundBits |= brake_sound::quick_service;
        service_tripped = true;
    }
    if (PI > 0.5)
    {
        deep_brake_latch = true;
    }
    else if (p.PM > VVP - 0.6)
    {
        deep_brake_latch = false;
    }
}

double PostIntermediateFlows(TBrake& valve, TReservoir& control, TReservoir& intermediate,
                             std::array<double, 11> const& N, TIntermediateReading const& p, bool deep_brake_latch,
                             double goods, double equaliser_opening, double pipe_pressure, double dt)
{
    double const other = 1.0 - goods;
    double const BVP = p.BVP;
    double const VVP = p.VVP;
    double const CVP = p.CVP;
    double const PM = p.PM;

    // After a deep brake N[8] replaces the wider N[7], so this path runs slower while the latch
    // holds.
    double const to_valve = PM < CVP - 0.3 ? N[4] : (p.PI < 0.5 ? (deep_brake_latch ? N[8] : N[7]) : 0.0);
    // With CVP 5.0 the path is shut below PM 4.83, uses N[6] up to 4.92 and N[5] above.
    double const to_control = PM < CVP - 0.17 ? 0.0 : (PM > CVP - 0.08 ? N[5] : N[6]);
    double const feed = PM - 0.05;
    double const feed_opening = other * N[9] + goods * N[10];
    double into_intermediate = PressureFlow(PM, VVP, to_valve, 0.25) + PressureFlow(PM, CVP, to_control, 0.25);
    // The 0.05 bar offset and this test make the path one-way: the auxiliary reservoir takes air
    // but gives none back.
    if (BVP < feed)
    {
        into_intermediate += PressureFlow(feed, BVP, feed_opening, 0.25);
    }
    if (VVP < PM)
    {
        into_intermediate += PressureFlow(PM, VVP, equaliser_opening, 0.25);
    }
    intermediate.AddFlow(into_intermediate * dt * 0.15);

    double const into_control = PressureFlow(CVP, PM, to_control, 0.25) * dt;
    control.AddFlow(into_control);
    valve.ValveReservoir->AddFlow(-0.02 * into_control);

    double recharge = 0.0;
    if (BVP < feed)
    {
        recharge = PressureFlow(BVP, feed, feed_opening, 0.25) * dt;
        valve.AuxiliaryReservoir->AddFlow(recharge);
        valve.ValveReservoir->AddFlow(-0.02 * recharge);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.005, 0.25) * dt;
    valve.ValveReservoir->AddFlow(-pipe);
    // A recharge of 1.0 takes 0.02 from the valve reservoir and 0.98 from the pipe, so the small
    // valve reservoir is barely disturbed.
    return pipe - 0.98 * into_control - 0.98 * recharge;
}
