#pragma once

// The cases of a vehicle's coupler adapter that both OpenGL renderers' tests draw: none, one at the front end (seen
// before the vehicle's body from a camera ahead of it), one at the rear end (hidden behind the body).

#include <array>
#include <cstddef>

#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace adapter_cases
{

struct end_case
{
    char const* name;
    int end; // -1 for none
    bool seen;
};

inline constexpr std::array<end_case, 3> cases{
    {{"none", -1, false}, {"the front end", 0, true}, {"the rear end", 1, false}}};

// the adapter alone fitted to the case's end, 0.5 m long, at the vehicle's own height
inline void fit(TDynamicObject& vehicle, TModel3d& adapter, end_case const& which)
{
    vehicle.CouplerAdapterModel = {nullptr, nullptr};
    if (which.end < 0)
    {
        return;
    }
    auto const end = static_cast<std::size_t>(which.end);
    vehicle.CouplerAdapterModel[end] = &adapter;
    vehicle.CouplerAdapterOffset[end] = 0.0;
    vehicle.Physics->Couplers[end].AdapterLength = 0.5;
}

} // namespace adapter_cases
