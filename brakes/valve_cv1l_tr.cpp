/*
 * Puts a relay between the control part and the cylinder. ControlPart works on the impulse
 * chamber, whose pressure, or the independent brake's if higher, becomes the cylinder's target.
 * The relay uses pressures read before any flow is applied, so it answers a pilot change one step
 * later.
 */
#include "brakes/valve_cv1l_tr.h"

#include <algorithm>

#include "brakes/air_flow.h"

void TCV1L_TR::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                    int delay_mode)
{
    TCV1::Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
    ImpulseReservoir->SetCapacity(2.5);
    // Starting level with the cylinder leaves the relay no pressure difference to work off.
    ImpulseReservoir->SetPressure(cylinder_pressure);
}

double TCV1L_TR::BrakePipeFlow(double pipe_pressure, double dt, double)
{
    double const BVP = AuxiliaryReservoir->Pressure();
    double const BCP = Cylinder->Pressure();
    double const pilot = ImpulseReservoir->Pressure();
    double const independent = IndependentPressure;
    double const flow = ControlPart(pipe_pressure, dt, *ImpulseReservoir, 0.000425, 0.002, MaxCylinderPressure);

    // the relay toward the impulse pressure or the independent brake's
    double const target = std::max(pilot, independent);
    // The factor 8 lets a light independent application pass the 0.3 threshold: 0.04 bar gives a
    // command of 0.32, while the target stays 0.04. Between 0.25 and 0.3 the command neither
    // forces venting nor permits filling.
    double const command = std::max(pilot, 8.0 * independent);
    if (BCP > target + 0.005 || command < 0.25)
    {
        Cylinder->AddFlow(-PressureFlow(0.0, BCP, CylinderOpening * 0.015, 0.25) * dt);
    }
    if (BCP < target - 0.005 && command > 0.3 && target < MaxCylinderPressure)
    {
        double const fill = PressureFlow(BVP, BCP, CylinderOpening * 0.02, 0.25) * dt;
        AuxiliaryReservoir->AddFlow(fill);
        Cylinder->AddFlow(-fill);
    }

    ImpulseReservoir->ApplyFlow();
    ApplyFlows();
    ControlReservoir->ApplyFlow();
    return flow;
}

double TCV1L_TR::MainPipeFlow(double main_pressure, double dt)
{
    return FeedFromMainPipe(main_pressure, dt);
}

void TCV1L_TR::SetIndependentPressure(double pressure)
{
    IndependentPressure = pressure;
}
