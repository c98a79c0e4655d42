/*
 * Steps a valve that weighs its control reservoir against the pipe side and lets the result fill,
 * hold or vent a pilot chamber. ControlPart first has CheckState settle the status bits, then
 * posts flows from the pressures read in that step. The caller chooses the pilot chamber and must
 * apply the flows afterwards, since ControlPart leaves them pending.
 */
#include "brakes/valve_cv1.h"

#include <algorithm>
#include <limits>

#include "brakes/air_flow.h"
#include "brakes/valve_ratios.h"

void TCV1::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                int delay_mode)
{
    SetStartPressures(pipe_pressure, cylinder_pressure);
    // The capacity comes first because SetPressure computes the content from it: 15 litres at 5
    // bar hold 75 bar * litres.
    ControlReservoir->SetCapacity(15.0);
    ControlReservoir->SetPressure(high_pipe_pressure);
    StatusBits = 0;
    PressureRatio = PressureRatioOf(MaxCylinderPressure, high_pipe_pressure - low_pipe_pressure);
    DelayMode = delay_mode;
}

double TCV1::ControlReservoirPressure() const
{
    return ControlReservoir->Pressure();
}

void TCV1::EmptyReservoirs()
{
    TBrake::EmptyReservoirs();
    ControlReservoir->SetPressure(0.0);
    ControlReservoir->ApplyFlow();
}

void TCV1::CheckState(double pilot, double& vent)
{
    using namespace brake_status;
    double const VVP = ValveReservoir->Pressure();
    double const CVP = ControlReservoir->Pressure();
    // The cap keeps the reference near the auxiliary pressure: with 5.0 in the valve reservoir and
    // 4.5 in the auxiliary one it is 4.55.
    double const reference = std::min(VVP, AuxiliaryReservoir->Pressure() + 0.05);
    if ((StatusBits & releaser) != 0 && CVP < reference)
    {
        StatusBits &= ~releaser;
    }
    // The drop that the present pilot pressure already answers. With PressureRatio 2.5, reference
    // 4.6 and pilot 1.0 it is 0.4, so the balance lies at CVP 5.0: above 5.003 filling starts,
    // below 5.0 it stops, below 4.997 the brake releases. Between 5.0 and 5.003 the filling bit
    // keeps its value, which stops it from flickering.
    double const drop = pilot / PressureRatio;
    if ((StatusBits & braking) != 0)
    {
        if (CVP > reference + 0.003 + drop)
        {
            StatusBits |= filling;
        }
        else if (CVP < reference - 0.003 + drop)
        {
            StatusBits &= ~(braking | filling);
        }
        else if (CVP < reference + drop)
        {
            StatusBits &= ~filling;
        }
    }
    else if (CVP > reference + 0.1 && pilot < 0.1)
    {
        // the start of braking
        StatusBits |= braking | filling;
        // Reached only with the braking bit clear, so it acts once per application. The amount is
        // not scaled by dt, so the step length does not alter it.
        vent = QuickServiceVent;
    }
    else if (CVP > drop + reference && pilot > 0.25)
    {
        StatusBits |= braking;
    }
}

double TCV1::AuxiliaryValveOpening(double pilot) const
{
    double const BVP = AuxiliaryReservoir->Pressure();
    // A shortage of more than 0.1 bar opens the recharge fully even during braking, so this test
    // must precede the pilot test.
    if (BVP < ControlReservoir->Pressure() - 0.1)
    {
        return 1.0;
    }
    if (pilot > 0.05)
    {
        return 0.0;
    }
    // ControlPart calls this up to 0.05 bar above the valve reservoir, so 0.1 throttles air
    // flowing back out of the auxiliary reservoir.
    return BVP > ValveReservoir->Pressure() ? 0.1 : 0.3;
}

double TCV1::ControlPart(double pipe_pressure, double dt, TReservoir& pilot_chamber, double vent_opening,
                         double fill_opening, double fill_limit)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const pilot = pilot_chamber.Pressure();
    double const CVP = ControlReservoir->Pressure();
    double vent = 0.0;
    CheckState(pilot, vent);
    double const VVP = ValveReservoir->Pressure();
    bool const goods = GoodsMode();

    // the control reservoir charges only while the pilot is empty
    double const charge = PressureFlow(CVP, VVP, pilot <= 0.05 ? 0.23 * 0.0015 : 0.0, 0.25) * dt;
    // A PressureFlow result is the change of the chamber named first; the other chamber gets the
    // opposite sign.
    ControlReservoir->AddFlow(charge);
    ValveReservoir->AddFlow(-0.04 * charge);

    if ((StatusBits & braking) == 0)
    {
        double const factor = goods ? 0.37 : 1.37;
        pilot_chamber.AddFlow(-PressureFlow(0.0, pilot, factor * vent_opening, 0.25) * dt);
    }
    if ((StatusBits & filling) != 0 && pilot < fill_limit)
    {
        // the goods mode fills fast up to the first stage, slowly beyond it
        double const stages = goods && pilot < 0.58 ? 2.0 : 1.0;
        // In goods mode the two factors multiply to 2.26 below 0.58 bar, 1.13 from there to 0.6,
        // and 0.13 above; otherwise the product stays 1.13.
        double const factor = goods && pilot > 0.6 ? 0.13 : 1.13;
        double const fill = PressureFlow(BVP, pilot, factor * stages * fill_opening, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        pilot_chamber.AddFlow(-fill);
    }

    double recharge = 0.0;
    if (BVP < VVP + 0.05)
    {
        double const opening = ReservoirOpening * 0.02 * AuxiliaryValveOpening(pilot) / 1.87;
        recharge = PressureFlow(BVP, VVP, opening, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(recharge);
        // The valve reservoir gives 4 % of the recharge; the other 96 % is charged to the brake
        // pipe in the returned sum.
        ValveReservoir->AddFlow(-0.04 * recharge);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);
    return pipe - 0.96 * recharge - vent + 0.96 * charge;
}

double TCV1::BrakePipeFlow(double pipe_pressure, double dt, double)
{
    double const flow = ControlPart(pipe_pressure, dt, *Cylinder, 0.0042 * CylinderOpening, 0.017 * CylinderOpening,
                                    std::numeric_limits<double>::infinity());
    ApplyFlows();
    // The control reservoir belongs to this class, not to TBrake, so its flow is applied
    // separately.
    ControlReservoir->ApplyFlow();
    return flow;
}
