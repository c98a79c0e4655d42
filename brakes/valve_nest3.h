// The NESt3 valve, which stands for a family of valves: which one it is comes
// from the valve type text and the distributor size. Its control part (a
// control reservoir, an intermediate reservoir between it and the valve
// reservoir, and eleven nozzles sized by the distributor size) brings a pilot
// stage to the pressure of the pipe drop; a chain of three relay parts carries
// the pilot pressure to the cylinder. Depending on the type the chain passes
// it straight through, halves it below the speed stage of the rapid mode,
// weighs it by the load, bounds it by the local brake, limits it beside the
// electrodynamic brake or vents the cylinder while the wheels slip.
//
// ConfigureParts is called once after construction; until then the valve has
// no relay parts and may not be stepped.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "brakes/brake.h"
#include "brakes/relay_parts.h"
#include "brakes/valve_ratios.h"
#include "core/pooled_allocator.h"

class TNESt3 : public TBrake
{
public:
    // the opening of a nozzle of the diameter (mm)
    static constexpr double NozzleOpening(double diameter) { return diameter * diameter * 0.7854 / 1000.0; }

    using TBrake::TBrake;

    // The relay parts and the nozzles for the distributor size and the valve
    // type text. "ESt3" in the text makes the pilot and cylinder stages pipes
    // and fills the pilot faster below 0.7 bar; otherwise the pilot stage is
    // the speed stage ("-s216": its larger nozzles) and the cylinder stage the
    // anti-slip part, or with "-ED" the limit beside the electrodynamic brake.
    // The middle stage weighs the load with "AL2", takes the local brake with
    // "PZZ" and is a pipe otherwise. "3d" and "4d" make the releaser act for
    // one step at a time; "HBG300" stops the pilot's fill at the maximum
    // cylinder pressure. A size without nozzles of its own leaves only the two
    // nozzles of the control reservoir open.
    void ConfigureParts(int size, std::string_view valve_type);
    // whether the distributor size has nozzles of its own
    static bool HasNozzleSize(int size);

    // valve and auxiliary reservoir at the pipe pressure, the cylinder at its
    // pressure, a 15 litre control reservoir at the high pipe pressure, a 5
    // litre intermediate reservoir at the pipe pressure; braking when the
    // cylinder starts above 1 bar
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    double ControlReservoirPressure() const override;
    void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure) override;
    // the local brake's pressure, for a middle stage that takes it
    void SetIndependentPressure(double pressure) override;
    void UpdateLoadRatio(double mass) override;
    // valve, auxiliary, intermediate and control reservoirs
    void EmptyReservoirs() override;

    // Moves the braking state for the pilot pressure. A pipe drop with the
    // pilot still empty makes the quick service once per application: the
    // valve reservoir drops to a tenth of its pressure.
    void CheckState(double pilot);

    std::shared_ptr<TReservoir> ControlReservoir{make_pooled<TReservoir>()};
    std::shared_ptr<TReservoir> IntermediateReservoir{make_pooled<TReservoir>()};
    std::array<std::shared_ptr<TPrzekladnik>, 3> Parts; // the pilot stage first, the cylinder stage last
    std::array<double, 11> Nozzles{};                   // the openings N1 to N11
    double PressureRatio{0.0};                          // pilot pressure per bar of pipe-pressure drop
    bool DeepBrakeLatch{true};                          // the pilot went above 0.5 bar
    bool ServiceTripped{true};                          // the quick service of this application is done
    bool RapidEngaged{true};                            // the speed stage of the rapid mode
    bool DiscBrakes{true};
    TLoadCurve Load;              // the load weighing
    double PilotLimitFactor{0.0}; // 1: the pilot fills only up to the maximum cylinder pressure
    double FastFillBelow{0.0};    // the pilot pressure below which it fills faster
    bool ContinuousRelease{true}; // false: the releaser acts for one step at a time
    double IndependentPressure{0.0};
};
