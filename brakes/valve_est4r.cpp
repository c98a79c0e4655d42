/*
 * Runs the inherited control logic on an impulse chamber and lets a relay set the cylinder to that
 * pressure divided by a speed-dependent ratio. State and flows are worked out first, then the
 * ratio, then the relay, and the pending flows are applied last. The speed stage and its lag carry
 * over from step to step.
 */
#include "brakes/valve_est4r.h"

#include "brakes/air_flow.h"

void TESt4R::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                  int delay_mode)
{
    TESt::Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
    ImpulseReservoir->SetCapacity(1.0);
    ImpulseReservoir->SetPressure(cylinder_pressure);
    DelayMode = brake_delay::rapid;
}

double TESt4R::BrakePipeFlow(double pipe_pressure, double dt, double speed)
{
    using namespace brake_status;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const pilot = ImpulseReservoir->Pressure();
    CheckState(pilot);
    CheckReleaser(dt);
    double const CVP = ControlReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();

    double const charge = ChargeControlReservoir(CVP, VVP, 0.0015 * ControlValveOpening(pilot) / 1.8, dt);

    if ((StatusBits & braking) == 0)
    {
        ImpulseReservoir->AddFlow(-PressureFlow(0.0, pilot, 0.000333, 0.25) * dt);
    }
    if ((StatusBits & filling) != 0)
    {
        // the impulse chamber follows the auxiliary pressure without drawing on it
        ImpulseReservoir->AddFlow(-PressureFlow(BVP, pilot, 0.0014, 0.25) * dt);
    }

    double const recharge = RechargeAuxiliaryReservoir(BVP, VVP, pilot, dt);

    double const pipe = PressureFlow(pipe_pressure, VVP, ReservoirOpening * 0.01, 0.25) * dt;
    ValveReservoir->AddFlow(-pipe);

    // The previous value decides between 55 and 70 km/h: at 60 the stage stays on when slowing
    // down and stays off when speeding up.
    HighSpeedEngaged = DelayMode == brake_delay::rapid && (speed > 70.0 || (speed > 55.0 && HighSpeedEngaged));
    // With dt 0.1 each step closes 5 % of the gap, so the first step after engaging gives 0.045;
    // the ratio glides from 1.9 to 1.0 without a jolt in cylinder pressure.
    HighSpeedLag += ((HighSpeedEngaged ? 0.9 : 0.0) - HighSpeedLag) * dt * 0.5;
    bool const antislip_on = (StatusBits & antislip) != 0;
    // The anti-slip ratio makes the target almost nothing: a pilot of 3.0 gives 0.003 bar, and the
    // vent opens four times as wide.
    double const ratio = antislip_on ? 1000.0 : 1.9 - HighSpeedLag;

    // the relay brings the cylinder to the impulse pressure over the ratio
    double const BCP = Cylinder->Pressure();
    double const target = pilot / ratio;
    // The 0.005 margin is on the pilot side; at ratio 1.9 it is about 0.0026 bar in the cylinder.
    // A pilot of 1.9 then holds the cylinder near 1.0.
    if (BCP * ratio > pilot + 0.005 || pilot < 0.25)
    {
        VentCylinderTo(BCP, target, CylinderOpening * 0.115 * (antislip_on ? 4.0 : 1.0), dt);
    }
    if (pilot - 0.005 > BCP * ratio && pilot > 0.3)
    {
        FillCylinderTo(BVP, BCP, target, CylinderOpening * 0.6, dt);
    }

    ImpulseReservoir->ApplyFlow();
    ApplyFlows();
    ControlReservoir->ApplyFlow();
    return pipe + 0.96 * charge - 0.96 * recharge;
}
