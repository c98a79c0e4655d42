/*
 * Works the cylinder from two sources, a pilot driven by the pipe drop and an EP pressure driven
 * by command. BrakePipeFlow settles the braking bits, charges the control reservoir, calls the
 * virtual EPStep and moves the pilot, then lets the relay follow the higher source. SetEPInput
 * stores the command that EPStep uses in later steps, so the two share EPInput and
 * IndependentPressure.
 */
#include "brakes/valve_estep2.h"

#include <algorithm>

#include "brakes/air_flow.h"

void TEStEP2::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                   int delay_mode)
{
    TLSt::Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
    ImpulseReservoir->SetCapacity(1.0);
    ImpulseReservoir->SetPressure(cylinder_pressure);
    AuxiliaryReservoir->SetPressure(pipe_pressure);
    // Replaces the mode the base call took from delay_mode; the argument has no lasting effect
    // here.
    DelayMode = brake_delay::passenger;
    AllowedDelayModes = brake_delay::passenger;
}

double TEStEP2::BrakePipeFlow(double pipe_pressure, double dt, double)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const PI = ImpulseReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    CheckReleaser(dt);
    double const R = PressureRatio;
    double const maximum = Load.LoadRatio * MaxCylinderPressure;

    // With CVP 5.0, PI 1.0 and a ratio of 2.5, filling starts when VVP is under 4.477, stops above
    // 4.48, and braking ends above 4.483. The narrow band between keeps the pilot from filling and
    // venting in turn.
    double const reference = CVP - 0.12;
    if ((StatusBits & braking) != 0 && PI > 0.25)
    {
        if (reference > VVP + 0.003 + PI / R)
        {
            StatusBits |= filling;
        }
        else if (reference < VVP - 0.003 + PI / R)
        {
            StatusBits &= ~(braking | filling);
        }
        else if (reference < PI / R + VVP)
        {
            StatusBits &= ~filling;
        }
    }
    else if (reference > VVP + 0.1 && PI < 0.25)
    {
        StatusBits |= braking | filling;
    }
    else if (reference > PI / R + VVP && PI > 0.25)
    {
        StatusBits |= braking;
    }
    if ((StatusBits & braking) == 0)
    {
        SoundBits |= brake_sound::not_braking;
    }

    double charge_opening = 0.0;
    // Any status bit, not only braking, stops the charge. A valve reservoir more than 0.4 bar
    // above the control reservoir gets a fifth of the opening, which slows overcharging.
    if (BVP >= CVP - 0.2 && StatusBits == 0 && PI <= 0.25)
    {
        charge_opening = VVP > CVP + 0.4 ? 0.1 : 0.5;
    }
    double const charge = ChargeControlReservoir(CVP, VVP, charge_opening * 0.0015 / 1.8, dt);

    double const ep_pressure = IndependentPressure; // as the step found it
    EPStep(dt);

    if ((StatusBits & braking) == 0)
    {
        ImpulseReservoir->AddFlow(-PressureFlow(0.0, PI, 0.00083, 0.25) * dt);
    }
    // Unlike in TEStED the load ratio already limits the pilot, so the relay does not multiply by
    // it again.
    if ((StatusBits & filling) != 0 && PI < maximum)
    {
        double const fill = PressureFlow(BVP, PI, 0.0006, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        ImpulseReservoir->AddFlow(-fill);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, ReservoirOpening * 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    // the relay follows the higher of the pilot and the EP pressure; a
    // pneumatic application above the EP pressure ends the EP braking
    double const target = std::max(PI, ep_pressure);
    double const pilot = ImpulseReservoir->Pressure();
    // Clearing the EP pressure hands the cylinder to the pilot; the target of this step still uses
    // the EP value from before EPStep.
    if (pilot > IndependentPressure + 0.01)
    {
        IndependentPressure = 0.0;
    }
    // The factor 8 lets a small EP pressure work the relay: 0.02 bar counts as 0.16, above the 0.1
    // needed to fill.
    double const demand = std::max(pilot, 8.0 * IndependentPressure);
    double const BCP = Cylinder->Pressure();
    if (BCP > target + 0.005 || demand < 0.05)
    {
        // The opening grows with the distance from the target, so the cylinder settles gently.
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.25 * (BCP - target + 0.01), 0.25) * dt);
    }
    if (BCP < target - 0.005 && demand > 0.1 && std::max(PI, IndependentPressure) < maximum)
    {
        double const fill = PressureFlow(BVP, BCP, CylinderOpening * 0.35 * (0.01 - (BCP - target)), 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        Cylinder->AddFlow(-fill);
    }

    ImpulseReservoir->ApplyFlow();
    ApplyFlows();
    ControlReservoir->ApplyFlow();
    return pipe + 0.96 * charge;
}

void TEStEP2::SetEPInput(double command)
{
    EPInput = command;
    // Starting from the present cylinder pressure spares the EP brake from first building up to
    // what the cylinder already holds.
    if (command > 0.0 && IndependentPressure + 0.01 < CylinderPressure())
    {
        IndependentPressure = CylinderPressure();
    }
}

void TEStEP2::SetLoadCurve(double empty_mass, double full_mass, double empty_pressure)
{
    Load.Set(empty_mass, full_mass, empty_pressure);
}

void TEStEP2::UpdateLoadRatio(double mass)
{
    Load.Update(mass, MaxCylinderPressure);
}

double TEStEP2::EPStep(double dt)
{
    double const command = EPInput;
    double change = 0.0;
    // A command of 1 stops at the load-corrected maximum. A negative command makes the right side
    // zero or less, so the limit does not block a release. Squaring makes a command of 0.5 act at
    // a quarter of the rate.
    if (Load.LoadRatio * MaxCylinderPressure > IndependentPressure * command)
    {
        double const toward = command > 0.0 ? AuxiliaryReservoir->Pressure() : 0.0;
        double const opening = 0.00053 + (command < 0.0 ? 0.0006 : 0.0);
        change = PressureFlow(toward, IndependentPressure, opening, 0.25) * dt * command * command;
    }
    IndependentPressure -= change;
    return change;
}
