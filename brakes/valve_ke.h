// The KE valve: the pipe side is compared with a 5 litre control reservoir and
// the drop, times PressureRatio, brings a 1 litre impulse chamber to its
// pressure; a relay fills the cylinder to the impulse pressure times the load
// ratio. In the rapid mode a speed stage raises (or, with a ratio above 1,
// lowers) that pressure: with disc brakes it is engaged at any speed, with
// block brakes above HighSpeedThreshold + 20 km/h and down to the threshold.
// The independent brake and the anti-slip brake bound the cylinder pressure
// from below; an anti-slip brake without a pressure of its own vents it. The
// quick service drops the valve reservoir to 80 %. The auxiliary reservoir is
// also fed from the main pipe.
#pragma once

#include <memory>

#include "brakes/brake.h"
#include "brakes/valve_ratios.h"
#include "core/pooled_allocator.h"

class TKE : public TBrake
{
public:
    using TBrake::TBrake;

    // valve and auxiliary reservoir at the pipe pressure, the cylinder and the
    // impulse chamber at the cylinder pressure, the control reservoir at the
    // high pipe pressure, released
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // the auxiliary reservoir takes air from a main pipe above it
    double MainPipeFlow(double main_pressure, double dt) override;
    double ControlReservoirPressure() const override;
    // the gain of the speed stage, 1 - ratio
    double SetHighSpeedRatio(double ratio) override;
    void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure) override;
    // a lower bound of the cylinder pressure
    void SetIndependentPressure(double pressure) override;
    void UpdateLoadRatio(double mass) override;
    // valve, auxiliary, control reservoirs and the impulse chamber
    void EmptyReservoirs() override;

    std::shared_ptr<TReservoir> ImpulseReservoir{make_pooled<TReservoir>()};
    std::shared_ptr<TReservoir> ControlReservoir{make_pooled<TReservoir>()};
    bool HighSpeedEngaged{false};
    double PressureRatio{0.0}; // impulse pressure per bar of pipe-pressure drop
    TLoadCurve Load;           // the load weighing
    double HighSpeedGain{0.0};
    double IndependentPressure{0.0};

private:
    // the braking state for the impulse pressure, with the quick service
    void CheckState(double pilot);
};
