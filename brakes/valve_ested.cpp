#include "brakes/valve_ested.h"

#include <algorithm>

#include "brakes/air_flow.h"
#include "brakes/valve_ratios.h"

void TEStED::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                  int delay_mode)
{
    TLSt::Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
    ValveReservoir->SetPressure(pipe_pressure);
    Cylinder->SetPressure(cylinder_pressure);
    StatusBits = cylinder_pressure > 1.0 ? brake_status::braking : 0;
    IntermediateReservoir->SetCapacity(5.0);
    IntermediateReservoir->SetPressure(pipe_pressure);
    ImpulseReservoir->SetCapacity(1.0);
    ImpulseReservoir->SetPressure(cylinder_pressure);
    Nozzles = NozzleOpenings;
    DelayMode = delay_mode;
    PressureRatio = PressureRatioOf(MaxCylinderPressure, high_pipe_pressure - 0.05 - low_pipe_pressure);
    DeepBrakeLatch = false;
    TrainBrakeSuppression = 0.0;
}

double TEStED::BrakePipeFlow(double pipe_pressure, double dt, double speed)
{
    using namespace brake_status;
    auto const& N = Nozzles;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const PI = ImpulseReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    double const PM = IntermediateReservoir->Pressure();
    double const R = PressureRatio;
    double const goods = (DelayMode & brake_delay::goods) != 0 ? 1.0 : 0.0;
    double const other = 1.0 - goods;

    if (PI < 0.25 && CVP < VVP + 0.08)
    {
        ServiceTripped = false; // released: the next application makes its quick service again
    }
    double const reference = CVP - 0.05;
    if (reference > VVP + 0.002 + PI / R && ServiceTripped)
    {
        StatusBits |= braking | filling;
    }
    else if (reference < VVP - 0.002 + (PI - 0.1) / R)
    {
        StatusBits &= ~(braking | filling);
    }
    else if (reference < PI / R + VVP)
    {
        StatusBits &= ~filling;
    }
    else if (reference > (PI - 0.1) / R + VVP && PI > 0.25)
    {
        StatusBits |= braking;
    }

    if (CVP > VVP + 0.1 && PI < 0.25 && !ServiceTripped)
    {
        ValveReservoir->SetPressure(0.75 * VVP);
        ValveReservoir->ApplyFlow();
        SoundBits |= brake_sound::quick_service;
        ServiceTripped = true;
    }
    if (PI > 0.5)
    {
        DeepBrakeLatch = true;
    }
    else if (PM > VVP - 0.6)
    {
        DeepBrakeLatch = false;
    }

    if ((StatusBits & releaser) != 0)
    {
        ControlReservoir->AddFlow(PressureFlow(CVP, PI, 0.024, 0.25) * dt);
    }

    // the pilot chamber
    if ((StatusBits & braking) == 0)
    {
        ImpulseReservoir->AddFlow(-PressureFlow(0.0, PI, other * N[1] + goods * N[3], 0.25) * dt);
    }
    if ((StatusBits & filling) != 0 && PI < MaxCylinderPressure)
    {
        double const fast = PI < 0.8 ? 2.0 : 0.0;
        double const fill = PressureFlow(BVP, PI, (fast + goods) * N[2] + other * N[0], 0.25) * dt;
        ImpulseReservoir->AddFlow(-fill);
        AuxiliaryReservoir->AddFlow(fill);
    }

    // the intermediate reservoir between the valve and control reservoirs
    double const to_valve = PM < CVP - 0.3 ? N[4] : (PI < 0.5 ? (DeepBrakeLatch ? N[8] : N[7]) : 0.0);
    double const to_control = PM < CVP - 0.17 ? 0.0 : (PM <= CVP - 0.08 ? N[6] : N[5]);
    double const feed = PM - 0.05;
    double const feed_opening = other * N[9] + goods * N[10];
    double intermediate = PressureFlow(PM, VVP, to_valve, 0.25) + PressureFlow(PM, CVP, to_control, 0.25);
    if (BVP < feed)
    {
        intermediate += PressureFlow(feed, BVP, feed_opening, 0.25);
    }
    if (VVP < PM)
    {
        intermediate += PressureFlow(PM, VVP, 0.02, 0.25);
    }
    IntermediateReservoir->AddFlow(intermediate * dt * 0.15);

    HighSpeedEngaged = speed > HighSpeedThreshold && DelayMode == brake_delay::rapid;
    HighSpeedLag += ((HighSpeedEngaged ? HighSpeedGain : 0.0) - HighSpeedLag) * dt * 0.5;

    double target = std::max(PI * Load.LoadRatio / std::max(1.0 - HighSpeedLag, 0.001) *
                                 std::clamp(1.0 - TrainBrakeSuppression, 0.0, 1.0),
                             IndependentPressure);
    if ((UniversalBits & universal_brake::antislip_minimum) != 0)
    {
        target = std::max(AntiSlipPressure, target);
    }
    double release_factor = 1.0;
    if (AntiSlipPressure < 0.1 && (StatusBits & antislip_release) != 0)
    {
        target = 0.0;
        release_factor = 3.0;
    }

    double const BCP = Cylinder->Pressure();
    if (BCP > target)
    {
        VentCylinderTo(BCP, target, CylinderOpening * 0.05 * release_factor, dt);
    }
    else if (target > BCP && (StatusBits & antislip) == 0)
    {
        FillCylinderTo(BVP, BCP, target, CylinderOpening * 0.05, dt);
    }

    double const control = PressureFlow(CVP, PM, to_control, 0.25) * dt;
    ControlReservoir->AddFlow(control);
    ValveReservoir->AddFlow(-0.02 * control);

    double recharge = 0.0;
    if (BVP < feed)
    {
        recharge = PressureFlow(BVP, feed, feed_opening, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(recharge);
        ValveReservoir->AddFlow(-0.02 * recharge);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.005, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    ApplyFlows();
    ControlReservoir->ApplyFlow();
    IntermediateReservoir->ApplyFlow();
    ImpulseReservoir->ApplyFlow();
    return pipe - 0.98 * control - 0.98 * recharge;
}

double TEStED::IndirectBrakePressure() const
{
    return ImpulseReservoir->Pressure() * Load.LoadRatio;
}

void TEStED::SetLoadCurve(double empty_mass, double full_mass, double empty_pressure)
{
    Load.Set(empty_mass, full_mass, empty_pressure);
}

void TEStED::UpdateLoadRatio(double mass)
{
    Load.Update(mass, MaxCylinderPressure);
}
