/*
 * Compares the control reservoir with the valve reservoir and turns the difference into braking
 * and filling bits, which then gate the cylinder flows. The helpers take the pilot pressure as an
 * argument, so a derived valve can run the same logic on another chamber. Each step settles the
 * state first, posts flows from one set of pressures, and applies them at the end. The control
 * reservoir is the reference, so its charging is shut off while the brake is applied.
 */
#include "brakes/valve_est.h"

#include <algorithm>

#include "brakes/air_flow.h"
#include "brakes/valve_ratios.h"

void TESt::InitReservoirs(double pipe_pressure, double high_pipe_pressure, double cylinder_pressure)
{
    SetStartPressures(pipe_pressure, cylinder_pressure);
    // SetPressure multiplies by the capacity, so the capacity must be set before it.
    ControlReservoir->SetCapacity(15.0);
    ControlReservoir->SetPressure(high_pipe_pressure);
    StatusBits = 0;
}

void TESt::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                int delay_mode)
{
    InitReservoirs(pipe_pressure, high_pipe_pressure, cylinder_pressure);
    PressureRatio = PressureRatioOf(MaxCylinderPressure, high_pipe_pressure - low_pipe_pressure);
    DelayMode = delay_mode;
}

double TESt::ControlReservoirPressure() const
{
    return ControlReservoir->Pressure();
}

void TESt::EmptyReservoirs()
{
    TBrake::EmptyReservoirs();
    ControlReservoir->SetPressure(0.0);
    ControlReservoir->ApplyFlow();
}

void TESt::CheckState(double pilot)
{
    using namespace brake_status;
    double const VVP = ValveReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    // Above 0.25 bar the pilot is balanced against the drop; at or below it only the pressure
    // difference counts, and a difference of 0.1 or less leaves the bits as they were.
    if (pilot > 0.25)
    {
        double const drop = pilot / PressureRatio;
        if ((StatusBits & braking) != 0)
        {
            if (CVP > VVP + 0.003 + drop)
            {
                StatusBits |= filling;
            }
            else if (VVP + drop > CVP)
            {
                StatusBits &= ~filling;
                // Releasing needs a wider margin than holding. With PressureRatio 2.5, CVP 5.0 and
                // VVP 4.6, filling starts below a pilot of 0.9925 and stops above 1.0, but the
                // brake releases only above 1.1075. A slight overfill therefore holds instead of
                // releasing.
                if ((pilot - 0.1) / PressureRatio + VVP - 0.003 > CVP)
                {
                    StatusBits &= ~(braking | filling);
                }
            }
        }
        else if (CVP > VVP + drop && (CVP - VVP) * PressureRatio > 0.25)
        {
            StatusBits |= braking;
        }
    }
    else if (CVP > VVP + 0.1)
    {
        // the start of braking
        if ((StatusBits & braking) == 0)
        {
            // A valve reservoir at 4.8 falls to 0.096, so the brake pipe then refills it and loses
            // air. The test of the braking bit limits this to once per application, and
            // SetPressure also discards flow already pending there.
            ValveReservoir->SetPressure(0.02 * VVP);
            SoundBits |= brake_sound::quick_service;
        }
        StatusBits |= braking | filling;
    }
    if ((StatusBits & braking) == 0)
    {
        SoundBits |= brake_sound::not_braking;
    }
}

void TESt::CheckReleaser(double dt)
{
    if ((StatusBits & brake_status::releaser) == 0)
    {
        return;
    }
    double const CVP = ControlReservoir->Pressure();
    // With 4.6 in the auxiliary and 4.7 in the valve reservoir, venting goes on until the control
    // reservoir is below 4.65.
    if (CVP < std::min(AuxiliaryReservoir->Pressure() + 0.05, ValveReservoir->Pressure()))
    {
        StatusBits &= ~brake_status::releaser; // the release is complete
    }
    else
    {
        ControlReservoir->AddFlow(PressureFlow(CVP, 0.0, 0.1, 0.25) * dt); // into the atmosphere
    }
}

double TESt::ControlValveOpening(double pilot) const
{
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    // Closed during braking, or the control reservoir would follow the pipe down and the measured
    // drop would vanish. This test comes first because it overrides the charging cases below.
    if (VVP < CVP - 0.12 || BVP < CVP - 0.3 || pilot > 0.4)
    {
        return 0.0;
    }
    if (VVP > CVP + 0.4)
    {
        // A pipe side more than 0.4 above the reference is throttled to limit overcharging: CVP
        // 5.0, VVP 5.5 and BVP 5.1 give 0.05.
        return BVP > CVP + 0.2 ? 0.23 : 0.05;
    }
    return BVP > CVP - 0.1 ? 1.0 : 0.3;
}

double TESt::AuxiliaryValveOpening(double pilot) const
{
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    // A badly depleted auxiliary reservoir recharges whatever the pilot pressure, so this test
    // precedes the pilot test.
    if (BVP < CVP - 0.3)
    {
        return 0.6;
    }
    if (pilot < 0.5)
    {
        return VVP > CVP + 0.4 ? 0.1 : 0.3;
    }
    return 0.0;
}

double TESt::ChargeControlReservoir(double control_pressure, double valve_pressure, double opening, double dt)
{
    double const charge = PressureFlow(control_pressure, valve_pressure, opening, 0.25) * dt;
    ControlReservoir->AddFlow(charge);
    // Only 4 % of the charge is booked on the small valve reservoir, which keeps its pressure from
    // swinging with the charge.
    ValveReservoir->AddFlow(-0.04 * charge);
    return charge;
}

double TESt::RechargeAuxiliaryReservoir(double auxiliary_pressure, double valve_pressure, double pilot, double dt)
{
    if (auxiliary_pressure >= valve_pressure - 0.05)
    {
        return 0.0;
    }
    // At a factor of 0.3 the opening is ReservoirOpening * 0.02 * 0.3 / 1.87, about 0.0032 *
    // ReservoirOpening.
    double const opening = ReservoirOpening * 0.02 * AuxiliaryValveOpening(pilot) / 1.87;
    double const recharge = PressureFlow(auxiliary_pressure, valve_pressure, opening, 0.25) * dt;
    AuxiliaryReservoir->AddFlow(recharge);
    // The remaining 96 % is taken from the brake pipe through the sum that BrakePipeFlow returns.
    ValveReservoir->AddFlow(-0.04 * recharge);
    return recharge;
}

double TESt::BrakePipeFlow(double pipe_pressure, double dt, double)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const BCP = Cylinder->Pressure();
    CheckState(BCP);
    CheckReleaser(dt);
    double const CVP = ControlReservoir->Pressure();
    // Read after CheckState, which may just have emptied the valve reservoir; an earlier reading
    // would hide the quick service from the flows below.
    double const VVP = ValveReservoir->Pressure();

    double const charge = ChargeControlReservoir(CVP, VVP, 0.0015 * ControlValveOpening(BCP), dt);

    if ((StatusBits & braking) == 0)
    {
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.0058, 0.25) * dt);
    }
    if ((StatusBits & filling) != 0)
    {
        double const fill = PressureFlow(BVP, BCP, CylinderOpening * 0.016, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        Cylinder->AddFlow(-fill);
    }

    double const recharge = RechargeAuxiliaryReservoir(BVP, VVP, BCP, dt);

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    ApplyFlows();
    ControlReservoir->ApplyFlow();
    return pipe + 0.96 * charge - 0.96 * recharge;
}
