// The CV1 valve: a control-reservoir valve that fills its cylinder directly
// from the auxiliary reservoir. The pipe side is compared with a 15 litre
// control reservoir charged to the high pipe pressure; the drop, times
// PressureRatio, is the pressure the cylinder is brought to. At the start of
// braking the valve takes a fixed amount of air out of the brake pipe, which
// speeds the drop along the train. The goods mode vents the cylinder more
// slowly and fills it in two stages.
#pragma once

#include <memory>

#include "brakes/brake.h"
#include "core/pooled_allocator.h"

class TCV1 : public TBrake
{
public:
    // the air the quick service takes from the brake pipe, bar * litres
    static constexpr double QuickServiceVent = 1.25;

    using TBrake::TBrake;

    // valve and auxiliary reservoir at the pipe pressure, the cylinder at its
    // pressure, the control reservoir at the high pipe pressure, released
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    double ControlReservoirPressure() const override;
    // valve, auxiliary and control reservoirs
    void EmptyReservoirs() override;

    // Moves the braking state for the pilot pressure against the reference,
    // the valve reservoir but at most 0.05 bar above the auxiliary reservoir.
    // The start of braking sets vent, the air the step takes from the brake
    // pipe, to QuickServiceVent. The releaser flag goes once the control
    // reservoir is below the reference.
    void CheckState(double pilot, double& vent);
    // the opening factor of the auxiliary reservoir's recharge for the pilot
    double AuxiliaryValveOpening(double pilot) const;

    double PressureRatio{0.0}; // pilot pressure per bar of pipe-pressure drop
    std::shared_ptr<TReservoir> ControlReservoir{make_pooled<TReservoir>()};

protected:
    // The control part against the brake pipe, acting on the pilot chamber:
    // the control reservoir's charge, the pilot's vent while released and its
    // fill from the auxiliary reservoir while filling (up to fill_limit), the
    // auxiliary reservoir's recharge and the exchange with the pipe. The
    // openings are those of the passenger mode; the goods mode scales them.
    // Posts the flows without applying them; returns the brake pipe's change.
    double ControlPart(double pipe_pressure, double dt, TReservoir& pilot_chamber, double vent_opening,
                       double fill_opening, double fill_limit);
    bool GoodsMode() const { return DelayMode == brake_delay::goods; }
};
