// The ESt valve, base of the control-reservoir family: the valve compares the
// pipe side (its valve reservoir) with a control reservoir charged to the high
// pipe pressure, and the pressure drop, times PressureRatio, is the pressure its
// pilot is brought to. For ESt itself the pilot is the brake cylinder.
//
// The braking state is the pair of status bits braking and filling: released
// (both clear), braking and filling when the pipe drops below the reference,
// braking and holding (braking alone) once the pilot matches the drop, filling
// again on a further drop, released when the pipe rises above the reference.
#pragma once

#include <memory>

#include "brakes/brake.h"
#include "core/pooled_allocator.h"

class TESt : public TBrake
{
public:
    using TBrake::TBrake;

    // valve and auxiliary reservoir at the pipe pressure, a 15 litre control
    // reservoir at the high pipe pressure, released
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    double ControlReservoirPressure() const override;
    // valve, auxiliary and control reservoirs
    void EmptyReservoirs() override;

    // Moves the braking state for the pilot pressure. A release that starts
    // braking with the pilot still empty makes the quick service: the valve
    // reservoir drops to 2 % of its pressure and the valve sound is flagged.
    void CheckState(double pilot);
    // While the releaser acts the control reservoir vents until it has fallen
    // below the pipe side; then the releaser flag goes.
    void CheckReleaser(double dt);
    // opening factors of the control-reservoir charge and of the auxiliary
    // reservoir recharge for the pilot pressure
    double ControlValveOpening(double pilot) const;
    double AuxiliaryValveOpening(double pilot) const;

    std::shared_ptr<TReservoir> ControlReservoir{make_pooled<TReservoir>()};
    double PressureRatio{0.0}; // pilot pressure per bar of pipe-pressure drop

protected:
    // the reservoirs of the family at their starting pressures
    void InitReservoirs(double pipe_pressure, double high_pipe_pressure, double cylinder_pressure);
    // The control reservoir charges from the valve reservoir through the
    // opening; returns what it took.
    double ChargeControlReservoir(double control_pressure, double valve_pressure, double opening, double dt);
    // An auxiliary reservoir 0.05 bar under the valve reservoir recharges from
    // it, its opening set by the pilot; returns what it took.
    double RechargeAuxiliaryReservoir(double auxiliary_pressure, double valve_pressure, double pilot, double dt);
};
