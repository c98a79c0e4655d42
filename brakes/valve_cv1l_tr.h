// The CV1-L-TR valve: the CV1 control part brings a 2.5 litre impulse chamber
// (not the cylinder) to the pressure of the pipe drop, and a relay fills the
// cylinder from the auxiliary reservoir to the impulse pressure, or to the
// independent brake's pressure when that is higher. Neither the pilot nor the
// relay fills past the maximum cylinder pressure. The auxiliary reservoir is
// also fed from the main pipe.
#pragma once

#include <memory>

#include "brakes/valve_cv1.h"
#include "core/pooled_allocator.h"

class TCV1L_TR : public TCV1
{
public:
    using TCV1::TCV1;

    // as CV1, with the impulse chamber at the cylinder pressure
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // the auxiliary reservoir takes air from a main pipe above it
    double MainPipeFlow(double main_pressure, double dt) override;
    // a lower bound of the cylinder pressure
    void SetIndependentPressure(double pressure) override;

    std::shared_ptr<TReservoir> ImpulseReservoir{make_pooled<TReservoir>()};
    double IndependentPressure{0.0};
};
