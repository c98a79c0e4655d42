// Vehicles for the debug panel's tests, read from the physics tests' definitions.
#pragma once

#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace debug_test
{

inline std::string const definitions = std::string(KQ29_SOURCE_DIR) + "/tests/physics/data/";

// A vehicle of the named definition, read and checked as the loader does, standing at rest.
inline std::unique_ptr<TDynamicObject> make_vehicle(std::string const& Type, std::string const& Name = "v1")
{
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = Name;
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, Type, Name, 1);
    EXPECT_TRUE(vehicle->Physics->ReadFizDefinition(definitions)) << Type;
    vehicle->Physics->ValidateAfterLoad(true);
    return vehicle;
}

} // namespace debug_test
