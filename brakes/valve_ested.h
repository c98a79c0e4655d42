// The EStED valve: a finer control part of eleven nozzles. An intermediate
// reservoir between the valve and control reservoirs steers the charge of
// both, a 1 litre pilot chamber is filled to the pressure of the pipe drop,
// and a relay brings the cylinder to the pilot pressure times the load ratio,
// raised by the high-speed stage and the independent brake, lowered while the
// electrodynamic brake carries a share of the braking. Its quick service drops
// the valve reservoir to 75 % once per brake application.
#pragma once

#include <array>
#include <memory>

#include "brakes/valve_lst.h"
#include "brakes/valve_ratios.h"
#include "core/pooled_allocator.h"

class TEStED : public TLSt
{
public:
    // the openings N1 to N11
    static constexpr std::array<double, 11> NozzleOpenings{
        0.0004246310012975779, 0.0006461064679775001, 0.000070685775,        0.00015753619983928702,
        0.0430083671,          0.0009503309750000001, 0.000636171975,        0.022061815775,
        0.0049087343749999995, 0.041624810864,        0.0068813387359999995,
    };

    using TLSt::TLSt;

    // as LSt, then the valve reservoir at the pipe pressure, a 5 litre
    // intermediate reservoir at the pipe pressure, the 1 litre pilot chamber
    // at the cylinder pressure; braking when the cylinder starts above 1 bar
    void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
              int delay_mode) override;
    double BrakePipeFlow(double pipe_pressure, double dt, double speed) override;
    // the pilot pressure times the load ratio
    double IndirectBrakePressure() const override;
    void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure) override;
    void UpdateLoadRatio(double mass) override;

    std::shared_ptr<TReservoir> IntermediateReservoir{make_pooled<TReservoir>()};
    std::array<double, 11> Nozzles{};
    bool DeepBrakeLatch{false}; // the pilot went above 0.5 bar
    bool ServiceTripped{false}; // the quick service of this application is done
    TLoadCurve Load; // the load weighing
};
