// The LSt valve: the pressure a working chamber has lost against the control
// reservoir, times PressureRatio, is the target of a relay that fills the
// cylinder from the auxiliary reservoir. The 8 litre working chamber follows
// the valve reservoir (and so the pipe) down to 1.5 bar below the control
// reservoir, more slowly in the goods mode. The target is raised by the
// high-speed stage of the rapid mode above 55 km/h, by the anti-slip pressure
// and by the independent brake, and dropped while the electrodynamic brake
// carries the braking. The auxiliary reservoir is fed from the main pipe.
#pragma once

#include "brakes/valve_est4r.h"

class TLSt : public TESt4R
{
public:
    using TESt4R::TESt4R;

    // as ESt4R, then a 1 litre valve reservoir and the working chamber (in
    // place of the impulse chamber, 8 litres) at the pipe pressure, the
    // auxiliary reservoir at 8 bar and the delay mode as given
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // the auxiliary reservoir takes air from a main pipe above it
    double MainPipeFlow(double main_pressure, double dt) override;
    // the working chamber's loss against the control reservoir, times the ratio
    double IndirectBrakePressure() const override;
    // the gain of the high-speed stage, 1 - ratio
    double SetHighSpeedRatio(double ratio) override;
    // a lower bound of the cylinder pressure
    void SetIndependentPressure(double pressure) override;
    // above 0.2 the train brake is dropped
    void SetTrainBrakeSuppression(double share) override;

    double IndependentPressure{0.0};
    double HighSpeedGain{0.0};
    double TrainBrakeSuppression{0.0};
};
