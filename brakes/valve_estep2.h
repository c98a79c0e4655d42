// The EP2 valve: a pilot chamber filled to the pressure of the pipe drop
// drives a relay to the cylinder, and an electro-pneumatic brake raises the
// cylinder independently of the pipe. The EP pressure lives in
// IndependentPressure (which the independent brake writes too); a pneumatic
// application above it takes over. The valve works in the passenger mode only.
#pragma once

#include "brakes/valve_lst.h"
#include "brakes/valve_ratios.h"

class TEStEP2 : public TLSt
{
public:
    using TLSt::TLSt;

    // as LSt, then the 1 litre pilot chamber at the cylinder pressure, the
    // auxiliary reservoir at the pipe pressure and only the passenger mode
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // Positive: the EP brake fills, starting from the present cylinder
    // pressure; negative: it releases; the rate is the square of the command.
    void SetEPInput(double command) override;
    void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure) override;
    void UpdateLoadRatio(double mass) override;
    // moves the EP pressure by the command; returns its change
    double EPStep(double dt) override;

    TLoadCurve Load; // the load weighing
    double EPInput{0.0};
};
