// The W valve: a direct distributor valve that compares its auxiliary
// reservoir with its valve reservoir (which follows the brake pipe), with an
// electro-pneumatic add-on that fills the cylinder from the main pipe toward a
// directly commanded pressure.
#pragma once

#include "brakes/brake.h"
#include "brakes/valve_ratios.h"

class TWest : public TBrake
{
public:
    using TBrake::TBrake;

    // the valve reservoir at the pipe pressure, the auxiliary reservoir halfway
    // between it and the high pipe pressure
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // the EP fill of the last step
    double MainPipeFlow(double main_pressure, double dt) override;
    // Positive: brake, which engages the EP brake; negative: release. Going
    // back to 0 holds the present cylinder pressure when the EP pressure was
    // above 0.4 bar, and drops an EP pressure below 0.15 bar altogether.
    void SetEPInput(double command) override;
    void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure) override;
    // the directly commanded pressure; one above the cylinder engages the EP brake
    void SetIndependentPressure(double pressure) override;
    void UpdateLoadRatio(double mass) override;

    double DirectPressure{0.0}; // commanded by the EP or the independent brake
    double LastMainFlow{0.0};   // not above 0
    double EPInput{0.0};
    TLoadCurve Load; // the load weighing
};
