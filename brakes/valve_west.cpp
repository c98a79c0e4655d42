/*
 * Steps a valve that brakes when its auxiliary reservoir stands above its valve reservoir, with an
 * electro-pneumatic brake working on the same cylinder. SetEPInput and SetIndependentPressure both
 * act through DirectPressure and EPActive, which BrakePipeFlow reads in the next step.
 * BrakePipeFlow also stores the main pipe's share, so MainPipeFlow has to be called after it to
 * report the same step.
 */
#include "brakes/valve_west.h"

#include <algorithm>

#include "brakes/air_flow.h"

void TWest::Init(double pipe_pressure, double high_pipe_pressure, double, double cylinder_pressure, int delay_mode)
{
    DelayMode = delay_mode;
    ValveReservoir->SetPressure(pipe_pressure);
    Cylinder->SetPressure(cylinder_pressure);
    AuxiliaryReservoir->SetPressure((pipe_pressure + high_pipe_pressure) / 2.0);
}

double TWest::BrakePipeFlow(double pipe_pressure, double dt, double)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const BCP = Cylinder->Pressure();

    // braking while the auxiliary reservoir stands above the valve reservoir
    if ((StatusBits & braking) != 0)
    {
        if (BVP > VVP + 0.03)
        {
            StatusBits |= filling;
        }
        else if (VVP > BVP + 0.1)
        {
            // This wider test has to come before the plain VVP > BVP, which would otherwise catch
            // the case and keep the brake on. With the valve reservoir at 4.5 bar, braking starts
            // above 4.75 in the auxiliary reservoir, filling stops below 4.5 and the brake
            // releases below 4.4.
            StatusBits &= ~(braking | filling);
        }
        else if (VVP > BVP)
        {
            StatusBits &= ~filling;
        }
    }
    else if (BVP > VVP + 0.25)
    {
        StatusBits |= braking | filling;
    }

    if ((StatusBits & braking) == 0 && !EPActive)
    {
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.0068, 0.25) * dt);
    }
    if (EPActive && BCP > DirectPressure + 0.01)
    {
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.1, 0.25) * dt);
    }
    if ((StatusBits & releaser) != 0)
    {
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.1, 0.25) * dt);
    }

    // the EP pressure moves toward the auxiliary pressure while braking and
    // toward 0 while releasing, at the square of the command
    if (EPInput * DirectPressure < Load.LoadRatio * MaxCylinderPressure)
    {
        double const toward = EPInput > 0.0 ? BVP : 0.0;
        // A command of 0.5 moves the pressure at a quarter of the full rate, and 0 holds it. A
        // negative command passes the limit test above, since its product is not positive.
        DirectPressure -= PressureFlow(toward, DirectPressure, 0.0015, 0.25) * dt * EPInput * EPInput;
    }

    if ((StatusBits & filling) != 0 && (Load.TarePressure < 0.1 || BCP < Load.LoadRatio * MaxCylinderPressure) &&
        BVP > DirectPressure)
    {
        EPActive = false; // the pneumatic brake takes over
        double const fill = PressureFlow(BVP, BCP, CylinderOpening * 0.017, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        Cylinder->AddFlow(-fill);
    }

    // the EP brake fills from the main pipe
    LastMainFlow = 0.0;
    if (EPActive)
    {
        double const feed = PressureFlow(DirectPressure, BCP, CylinderOpening * 0.01, 0.25) * dt;
        Cylinder->AddFlow(-feed);
        // Only the filling direction counts: air leaving the cylinder is not given back to the
        // main pipe.
        LastMainFlow = std::min(feed, 0.0);
    }

    double recharge = 0.0;
    if ((StatusBits & braking) == 0)
    {
        recharge = PressureFlow(BVP, VVP, ReservoirOpening * 0.0011, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(recharge);
        ValveReservoir->AddFlow(-0.05 * recharge);
    }

    double const pipe = PressureFlow(pipe_pressure, VVP, ReservoirOpening * 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    ApplyFlows();
    // The auxiliary reservoir's recharge comes 5% from the valve reservoir and 95% straight from
    // the pipe. A recharge of 0.1 takes 0.005 from the one and 0.095 from the other.
    return pipe - 0.95 * recharge;
}

double TWest::MainPipeFlow(double, double)
{
    return LastMainFlow;
}

void TWest::SetEPInput(double command)
{
    if (command > 0.0)
    {
        EPActive = true;
        EPInput = command;
    }
    else if (command == 0.0 && EPInput != 0.0)
    {
        if (DirectPressure > 0.4)
        {
            // This runs before the 0.15 test, so a held cylinder pressure of 0.1 is then dropped
            // to 0 as well.
            DirectPressure = CylinderPressure();
        }
        EPInput = 0.0;
        if (DirectPressure < 0.15)
        {
            DirectPressure = 0.0;
        }
    }
    else
    {
        EPInput = command;
    }
}

void TWest::SetLoadCurve(double empty_mass, double full_mass, double empty_pressure)
{
    Load.Set(empty_mass, full_mass, empty_pressure);
}

void TWest::SetIndependentPressure(double pressure)
{
    DirectPressure = pressure;
    if (pressure > CylinderPressure())
    {
        EPActive = true;
    }
}

void TWest::UpdateLoadRatio(double mass)
{
    Load.Update(mass, MaxCylinderPressure);
}
