/*
 * Steps a relay valve whose impulse chamber turns the pipe drop into a pressure for the cylinder.
 * BrakePipeFlow reads the pressures, has CheckState set the braking and filling bits, and moves
 * the control reservoir and impulse chamber accordingly. It then applies the speed stage and load
 * ratio to get the cylinder target, recharges the auxiliary reservoir and applies the gathered
 * flows. The setters only store values that a later step reads.
 */
#include "brakes/valve_ke.h"

#include <algorithm>

#include "brakes/air_flow.h"

namespace
{

// the least denominator of the speed stage, for a ratio of 0 or below
constexpr double least_stage_divisor = 0.001;

} // namespace

void TKE::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
               int delay_mode)
{
    SetStartPressures(pipe_pressure, cylinder_pressure);
    ControlReservoir->SetCapacity(5.0);
    ControlReservoir->SetPressure(high_pipe_pressure);
    ImpulseReservoir->SetCapacity(1.0);
    ImpulseReservoir->SetPressure(cylinder_pressure);
    StatusBits = 0;
    PressureRatio = PressureRatioOf(MaxCylinderPressure, high_pipe_pressure - low_pipe_pressure);
    DelayMode = delay_mode;
}

void TKE::CheckState(double pilot)
{
    using namespace brake_status;
    double const VVP = ValveReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    if (pilot > 0.1)
    {
        // Pilot 1.0 at a ratio of 2.5 answers a drop of 0.4. With CVP 5.0, filling starts below
        // VVP 4.597, stops above 4.6, and braking ends above 4.603.
        double const drop = pilot / PressureRatio;
        if ((StatusBits & braking) != 0)
        {
            if (CVP > VVP + 0.003 + drop)
            {
                StatusBits |= filling;
            }
            else if (CVP < drop + VVP)
            {
                StatusBits &= ~filling;
                if (CVP < VVP - 0.003 + drop)
                {
                    StatusBits &= ~(braking | filling);
                }
            }
        }
        else if (CVP > drop + VVP && (CVP - VVP) * PressureRatio > 0.25)
        {
            // Only braking is set, which stops the impulse chamber from venting; filling can join
            // in a later call through the branch above.
            StatusBits |= braking;
        }
    }
    else if (CVP > VVP + 0.1)
    {
        // the start of braking
        if ((StatusBits & braking) == 0)
        {
            ValveReservoir->SetPressure(0.8 * VVP);
            ValveReservoir->ApplyFlow();
            SoundBits |= brake_sound::quick_service;
        }
        StatusBits |= braking | filling;
    }
    if ((StatusBits & braking) == 0)
    {
        SoundBits |= brake_sound::not_braking;
    }
}

double TKE::BrakePipeFlow(double pipe_pressure, double dt, double speed)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const BCP = Cylinder->Pressure();
    double const PI = ImpulseReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    bool const goods = DelayMode == brake_delay::goods;
    bool const rapid = (DelayMode & brake_delay::rapid) != 0;

    // Runs after the readings are taken, so after a quick service the rest of this step still uses
    // the old VVP.
    CheckState(PI);

    if ((StatusBits & releaser) != 0)
    {
        // The releaser ends itself once the control reservoir is below the valve reservoir, where
        // no drop is left to hold the brake.
        if (CVP < VVP)
        {
            StatusBits &= ~releaser;
        }
        else
        {
            ControlReservoir->AddFlow(PressureFlow(CVP, 0.0, 0.1, 0.25) * dt); // into the atmosphere
        }
    }

    // No charging while the impulse chamber holds pressure, or the control reservoir would follow
    // the pipe down and lose its reference. More than 0.4 bar of overcharge narrows the opening.
    double const charge_opening = PI > 0.2 ? 0.0 : (VVP > CVP + 0.4 ? 0.05 : 0.23);
    double const charge = PressureFlow(CVP, VVP, charge_opening * 0.0015, 0.25) * dt;
    ControlReservoir->AddFlow(charge);
    ValveReservoir->AddFlow(-0.04 * charge);

    // the impulse chamber
    if ((StatusBits & braking) == 0)
    {
        ImpulseReservoir->AddFlow(-PressureFlow(0.0, PI, (goods ? 0.139 : 0.422) * 0.001, 0.25) * dt);
    }
    if ((StatusBits & filling) != 0 && PI < MaxCylinderPressure)
    {
        // faster while the cylinder is still nearly empty
        double const opening = (goods ? 0.113 : 0.749) + (BCP < 0.5 ? 0.785 : 0.0);
        double const fill = PressureFlow(BVP, PI, opening * 0.001, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        ImpulseReservoir->AddFlow(-fill);
    }

    // the speed stage
    if (HasDiscBrakes())
    {
        HighSpeedEngaged = rapid;
    }
    else
    {
        // With a threshold of 100 the stage engages above 120 and stays on until 100, so it does
        // not flicker; a negative threshold engages it at any speed.
        double const threshold = HighSpeedThreshold;
        HighSpeedEngaged =
            rapid && (threshold < 0.0 || speed > threshold + 20.0 || (speed > threshold && HighSpeedEngaged));
    }
    double divisor = 1.0;
    double const gain = HighSpeedGain;
    if (gain * gain > 0.001)
    {
        // A positive gain acts while engaged, a negative one while not. Ratio 0.8 turns 3.2 bar
        // into 4.0 when engaged; ratio 1.6 turns it into 2.0 when not engaged and leaves 3.2 when
        // engaged.
        bool const acts = (HighSpeedEngaged && gain > 0.0) || (!HighSpeedEngaged && gain <= 0.0);
        divisor = std::max(acts ? 1.0 - gain : 1.0, least_stage_divisor);
    }

    // the relay
    bool const antislip_on = (StatusBits & antislip) != 0;
    double const floor = std::max(IndependentPressure, antislip_on ? AntiSlipPressure : 0.0);
    double target = std::max(PI * Load.LoadRatio / divisor, floor);
    // Coming after the lower bounds, this vents the cylinder even against the independent brake.
    if (antislip_on && AntiSlipPressure < 0.1)
    {
        target = 0.0;
    }
    // Thanks to the factor 8 an independent pressure of 0.05 counts as 0.4 and may fill the
    // cylinder with an empty impulse chamber.
    double const command = std::max(PI, 8.0 * IndependentPressure);
    if (BCP > target + 0.005 || command < 0.25)
    {
        VentCylinderTo(BCP, target, 0.05, dt);
    }
    if (BCP < target - 0.005 && command > 0.3)
    {
        FillCylinderTo(BVP, BCP, target, 0.05, dt);
    }

    double recharge = 0.0;
    // Zero when the auxiliary reservoir is the higher one, so its air cannot flow back into the
    // valve reservoir.
    double const recharge_opening = BVP > VVP ? 0.0 : (BVP < CVP - 0.3 ? 0.6 : 0.13);
    if (target < 0.25 || BVP < VVP + 0.05)
    {
        recharge = PressureFlow(BVP, VVP, ReservoirOpening * 0.02 * recharge_opening / 1.87, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(recharge);
        ValveReservoir->AddFlow(-0.04 * recharge);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    ApplyFlows();
    ControlReservoir->ApplyFlow();
    ImpulseReservoir->ApplyFlow();
    return pipe + 0.96 * charge - 0.96 * recharge;
}

double TKE::MainPipeFlow(double main_pressure, double dt)
{
    return FeedFromMainPipe(main_pressure, dt);
}

double TKE::ControlReservoirPressure() const
{
    return ControlReservoir->Pressure();
}

double TKE::SetHighSpeedRatio(double ratio)
{
    // A ratio of 1 gives a gain of 0, which switches the stage off. The caller gets the gain back,
    // not the ratio.
    HighSpeedGain = 1.0 - ratio;
    return HighSpeedGain;
}

void TKE::SetLoadCurve(double empty_mass, double full_mass, double empty_pressure)
{
    Load.Set(empty_mass, full_mass, empty_pressure);
}

void TKE::SetIndependentPressure(double pressure)
{
    IndependentPressure = pressure;
}

void TKE::UpdateLoadRatio(double mass)
{
    Load.Update(mass, MaxCylinderPressure);
}

void TKE::EmptyReservoirs()
{
    TBrake::EmptyReservoirs();
    // A control reservoir left full over an empty valve reservoir would look like a pipe drop and
    // start braking in the next step.
    ControlReservoir->SetPressure(0.0);
    ControlReservoir->ApplyFlow();
    ImpulseReservoir->SetPressure(0.0);
    ImpulseReservoir->ApplyFlow();
}
