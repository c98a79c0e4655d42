// The ESt4R valve: the ESt control part brings an impulse chamber to the
// pressure of the pipe drop, and a relay fills the cylinder to the impulse
// pressure divided by a ratio. The ratio is 1.9 at low speed; the high-speed
// stage of the rapid mode lowers it to 1.0, engaging above 70 km/h and holding
// down to 55 km/h.
#pragma once

#include <memory>

#include "brakes/valve_est.h"
#include "core/pooled_allocator.h"

class TESt4R : public TESt
{
public:
    using TESt::TESt;

    // as ESt, with a 1 litre impulse chamber at the cylinder pressure; the
    // valve always starts in the rapid mode
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;

    bool HighSpeedEngaged{false};
    std::shared_ptr<TReservoir> ImpulseReservoir{make_pooled<TReservoir>()};
    double HighSpeedLag{0.0}; // follows the engaged stage with a lag
};
