/*
 * Derives the cylinder pressure from how far a working chamber, kept in ImpulseReservoir, lies
 * below the control reservoir. BrakePipeFlow updates the braking bits, charges the control
 * reservoir, lets the chamber follow the valve reservoir and moves the cylinder to the resulting
 * target. The speed stage, suppression and anti-slip pressure modify that target, with
 * IndependentPressure as its lower bound. Flows are computed from pressures read at the start and
 * applied at the end.
 */
#include "brakes/valve_lst.h"

#include <algorithm>

#include "brakes/air_flow.h"

void TLSt::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                int delay_mode)
{
    // The base call goes first so that the capacities and pressures set below are the ones that
    // remain.
    TESt4R::Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
    ValveReservoir->SetCapacity(1.0);
    ImpulseReservoir->SetCapacity(8.0);
    ImpulseReservoir->SetPressure(pipe_pressure);
    AuxiliaryReservoir->SetPressure(8.0);
    ValveReservoir->SetPressure(pipe_pressure);
    TrainBrakeSuppression = 0.0;
    DelayMode = delay_mode;
}

double TLSt::BrakePipeFlow(double pipe_pressure, double dt, double speed)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const PW = ImpulseReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    double const R = PressureRatio;

    if ((StatusBits & braking) != 0 && PW > 0.25)
    {
        if (CVP > VVP + 0.003 + PW / R)
        {
            StatusBits |= filling;
        }
        else if (CVP < (PW - 0.1) / R + VVP - 0.003)
        {
            StatusBits &= ~(braking | filling);
        }
        else if (CVP < PW / R + VVP)
        {
            StatusBits &= ~filling;
        }
    }
    else if (CVP > VVP + 0.1 && PW < 0.25)
    {
        // Only the sound is flagged here; the valve reservoir gets no sudden drop.
        if ((StatusBits & braking) == 0)
        {
            SoundBits |= brake_sound::quick_service;
        }
        StatusBits |= braking | filling;
    }
    else if (CVP > (PW - 0.1) / R + VVP && (CVP - VVP) * R > 0.25 && PW > 0.25)
    {
        StatusBits |= braking;
    }
    if ((StatusBits & braking) == 0)
    {
        SoundBits |= brake_sound::not_braking;
    }

    // the releaser equalises the control reservoir with the working chamber;
    // the vehicle ends it
    if ((StatusBits & releaser) != 0 || (UniversalBits & universal_brake::release) != 0)
    {
        ControlReservoir->AddFlow(PressureFlowSmooth(CVP, PW, 0.024) * dt);
    }

    double const loss = CVP - PW;
    // Charging stops once the drop is worth over 0.5 bar of cylinder pressure, so the reference
    // does not sink during braking.
    double const charge_opening = loss * R > 0.5 ? 0.0 : 0.5;
    double const charge = PressureFlowSmooth(CVP, VVP, charge_opening * 0.0015 / 1.8 * 0.5) * dt;
    ControlReservoir->AddFlow(charge);
    ValveReservoir->AddFlow(-0.04 * charge);

    // the working chamber follows the valve reservoir down to 1.5 bar below
    // the control reservoir; past 1 bar of cylinder the goods mode slows it
    double const goods = loss * R > 1.0 && DelayMode == brake_delay::goods ? 1.0 : 0.0;
    double working = 0.0;
    // Refilling is allowed at any drop, but emptying stops at 1.5 bar. With a ratio of 2.5 that
    // caps the pipe's share of the target near 3.75 bar before the speed stage.
    if (VVP > PW)
    {
        working = PressureFlow(VVP, PW, (1.5 - goods) * 0.00043, 0.1) * dt;
    }
    else if (loss < 1.5)
    {
        working = PressureFlow(VVP, PW, (1.36 - goods) * 0.001472, 0.1) * dt;
    }
    ImpulseReservoir->AddFlow(-working);
    ValveReservoir->AddFlow(working);

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.01, 0.1) * dt;
    ValveReservoir->AddFlow(-pipe);

    HighSpeedEngaged = speed > 55.0 && DelayMode == brake_delay::rapid;
    // Each step covers dt * 0.5 of the remaining gap, so the stage fades in and out: with gain 0.4
    // and dt 0.1 the first step reaches 0.02.
    HighSpeedLag += ((HighSpeedEngaged ? HighSpeedGain : 0.0) - HighSpeedLag) * dt * 0.5;
    // Suppression works as a switch here: above 0.2 the divisor turns 3.75 bar into 0.000375,
    // leaving in effect only the independent brake.
    double const ratio = TrainBrakeSuppression > 0.2 ? 10000.0 : 1.0 - HighSpeedLag;

    bool const antislip_floor =
        (UniversalBits & universal_brake::antislip_minimum) != 0 || (StatusBits & antislip_release) != 0;
    double const added = antislip_floor ? AntiSlipPressure : 0.0;
    // AntiSlipPressure is added before the division, so suppression removes it as well.
    double const target = std::max((loss * R + added) / ratio, IndependentPressure);

    double const BCP = Cylinder->Pressure();
    // Filling needs a target above 0.29 and venting is forced below 0.28, while 0.005 bar on
    // either side of the target keeps the relay from hunting.
    if (BCP > target + 0.005 || target < 0.28)
    {
        VentCylinderTo(BCP, target, CylinderOpening * 0.035, dt);
    }
    if (BCP < target - 0.005 && target > 0.29)
    {
        FillCylinderTo(BVP, BCP, target, CylinderOpening * 0.028, dt);
    }

    ImpulseReservoir->ApplyFlow();
    ApplyFlows();
    ControlReservoir->ApplyFlow();
    return pipe + 0.96 * charge;
}

double TLSt::MainPipeFlow(double main_pressure, double dt)
{
    return FeedFromMainPipe(main_pressure, dt);
}

double TLSt::IndirectBrakePressure() const
{
    // The pipe brake's part alone, without speed stage, suppression or independent brake.
    return (ControlReservoir->Pressure() - ImpulseReservoir->Pressure()) * PressureRatio;
}

double TLSt::SetHighSpeedRatio(double ratio)
{
    HighSpeedGain = 1.0 - ratio;
    return HighSpeedGain;
}

void TLSt::SetIndependentPressure(double pressure)
{
    IndependentPressure = pressure;
}

void TLSt::SetTrainBrakeSuppression(double share)
{
    // Stored unclamped: BrakePipeFlow here compares it with 0.2, while TEStED clamps it and scales
    // its target in proportion.
    TrainBrakeSuppression = share;
}
