// The distributor valve kinds for table-driven tests, each with a maker of a
// fresh valve of the test vehicle (make_test_valve), and small helpers of the
// valve tests.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brakes/valve_cv1.h"
#include "brakes/valve_cv1l_tr.h"
#include "brakes/valve_est.h"
#include "brakes/valve_est4r.h"
#include "brakes/valve_ested.h"
#include "brakes/valve_estep1.h"
#include "brakes/valve_estep2.h"
#include "brakes/valve_ke.h"
#include "brakes/valve_lst.h"
#include "brakes/valve_nest3.h"
#include "brakes/valve_west.h"
#include "tests/support/valve_rig.h"

struct valve_kind
{
    std::string name;
    std::function<std::shared_ptr<TBrake>(double max_cylinder_pressure)> make;
};

template <typename Kind>
valve_kind valve_kind_of(std::string name)
{
    return {std::move(name), [](double max_pressure) { return make_test_valve<Kind>(max_pressure); }};
}

// a NESt3 of the test vehicle configured as the vehicle assembly does it
inline std::shared_ptr<TNESt3> make_test_nest3(std::string const& type, int size = 14,
                                               double max_cylinder_pressure = 3.8)
{
    auto valve = make_test_valve<TNESt3>(max_cylinder_pressure);
    valve->ConfigureParts(size, type);
    return valve;
}

inline valve_kind nest3_kind(std::string const& type, int size = 14)
{
    return {"TNESt3 " + type + " " + std::to_string(size),
            [type, size](double max_pressure) { return make_test_nest3(type, size, max_pressure); }};
}

inline std::vector<valve_kind> const& all_valve_kinds()
{
    static std::vector<valve_kind> const kinds{
        valve_kind_of<TWest>("TWest"),
        valve_kind_of<TESt>("TESt"),
        valve_kind_of<TESt4R>("TESt4R"),
        valve_kind_of<TLSt>("TLSt"),
        valve_kind_of<TEStED>("TEStED"),
        valve_kind_of<TEStEP2>("TEStEP2"),
        valve_kind_of<TEStEP1>("TEStEP1"),
        valve_kind_of<TCV1>("TCV1"),
        valve_kind_of<TCV1L_TR>("TCV1L_TR"),
        valve_kind_of<TKE>("TKE"),
        nest3_kind("ESt3"),
        nest3_kind("ESt3AL2"),
        nest3_kind("ESt4"),
        nest3_kind("ESt4-s216"),
        nest3_kind("ESt4-ED"),
        nest3_kind("ESt4PZZ"),
    };
    return kinds;
}

inline bool braking(TBrake const& valve)
{
    return (valve.StatusFlags() & brake_status::braking) != 0;
}

// the valve of a vehicle as heavy as its full-braking mass: the whole maximum
inline void full_load(TBrake& valve)
{
    valve.SetLoadCurve(20.0, 40.0, 1.5);
    valve.UpdateLoadRatio(40.0);
}

// Steps the rig for the seconds; returns in how many steps the valve flagged
// its quick-service sound.
template <typename Kind>
int quick_services(valve_rig<Kind>& rig, double seconds)
{
    int services = 0;
    for (long i = std::lround(seconds / rig.dt); i > 0; --i)
    {
        rig.step();
        services += (rig.brake().TakeSoundFlags() & brake_sound::quick_service) != 0 ? 1 : 0;
    }
    return services;
}
