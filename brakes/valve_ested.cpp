/*
 * Brings the cylinder to a target derived from a small pilot pressure held in ImpulseReservoir.
 * BrakePipeFlow reads the pressures once, lets StepIntermediateValveState set the braking and
 * filling bits, moves the pilot by those bits and then works the cylinder. PostIntermediateFlows
 * posts the exchange among the reservoirs and the pipe and supplies the return value. Flows gather
 * during the step and are applied at its end.
 */
#include "brakes/valve_ested.h"

#include <algorithm>

#include "brakes/air_flow.h"
#include "brakes/valve_intermediate.h"
#include "brakes/valve_ratios.h"

void TEStED::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                  int delay_mode)
{
    // The base call must come first: it makes ImpulseReservoir an 8 litre chamber at the pipe
    // pressure, which the lines below turn into the pilot.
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
    // The 0.05 bar matches what StepIntermediateValveState takes off the control pressure; 5.0
    // against 3.5 counts as a drop of 1.45.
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

    TIntermediateReading const reading{BVP, VVP, CVP, PM, PI};
    // A quick service in this call changes ValveReservoir at once, while the flows below still use
    // the VVP of the reading.
    StepIntermediateValveState(*this, reading, R, 0.002, 0.75, ServiceTripped, DeepBrakeLatch);

    if ((StatusBits & releaser) != 0)
    {
        ControlReservoir->AddFlow(PressureFlow(CVP, PI, 0.024, 0.25) * dt);
    }

    // the pilot chamber
    if ((StatusBits & braking) == 0)
    {
        ImpulseReservoir->AddFlow(-PressureFlow(0.0, PI, other * N[1] + goods * N[3], 0.25) * dt);
    }
    // Outside the goods mode the opening is 2 * N[2] + N[0] below 0.8 bar, then N[0]; in goods it
    // is 3 * N[2], then N[2]. The limit is the unweighed maximum because the load ratio enters at
    // the relay.
    if ((StatusBits & filling) != 0 && PI < MaxCylinderPressure)
    {
        double const fast = PI < 0.8 ? 2.0 : 0.0;
        double const fill = PressureFlow(BVP, PI, (fast + goods) * N[2] + other * N[0], 0.25) * dt;
        ImpulseReservoir->AddFlow(-fill);
        AuxiliaryReservoir->AddFlow(fill);
    }

    HighSpeedEngaged = speed > HighSpeedThreshold && DelayMode == brake_delay::rapid;
    HighSpeedLag += ((HighSpeedEngaged ? HighSpeedGain : 0.0) - HighSpeedLag) * dt * 0.5;

    // Pilot 3.0, load ratio 1, lag 0.4 and suppression 0.5 give 3.0 / 0.6 * 0.5 = 2.5 bar.
    // IndependentPressure stands outside the product, so suppression does not lower it.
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
        // Set after both maxima, so this release overrides the independent brake too.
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

    // the intermediate reservoir between the valve and control reservoirs
    double const pipe = PostIntermediateFlows(*this, *ControlReservoir, *IntermediateReservoir, N, reading,
                                              DeepBrakeLatch, goods, 0.02, pipe_pressure, dt);

    ApplyFlows();
    ControlReservoir->ApplyFlow();
    IntermediateReservoir->ApplyFlow();
    ImpulseReservoir->ApplyFlow();
    return pipe;
}

double TEStED::IndirectBrakePressure() const
{
    // Overridden because ImpulseReservoir holds the pilot itself here, not a working chamber to be
    // subtracted from the control pressure.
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
