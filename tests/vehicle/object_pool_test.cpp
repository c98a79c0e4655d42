/*
 * Checks that vehicles and their physics reuse freed memory, by comparing the addresses of objects
 * made before and after a release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

TEST(VehiclePool, VehiclesAndTheirPhysicsComeFromPoolsAndGoBackToThem)
{
    auto vehicle = std::make_unique<TDynamicObject>();
    auto physics = std::make_unique<TVehicleParameters>(0.0, "type", "name", 0);
    // Both kinds of object must start on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(vehicle.get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(physics.get()) % 64, 0u);
    // left behind in the slots, which must not show through
    vehicle->LoadExchangeUnload = 3.f;
    physics->PendingDistance = 5.0;
    // The addresses are noted before the reset, for comparison only; they are not dereferenced
    // afterwards.
    auto* const vehicle_slot = vehicle.get();
    auto* const physics_slot = physics.get();
    vehicle.reset();
    physics.reset();
    // the next ones take the slots back, fully constructed
    auto again = std::make_unique<TDynamicObject>();
    auto physics_again = std::make_unique<TVehicleParameters>(36.0, "type", "name", 1);
    EXPECT_EQ(again.get(), vehicle_slot);
    EXPECT_EQ(physics_again.get(), physics_slot);
    EXPECT_EQ(again->Physics, nullptr);
    // The 3 written before the release must not survive in the reused slot.
    EXPECT_EQ(again->LoadExchangeUnload, 0.f);
    EXPECT_EQ(physics_again->PendingDistance, 0.0);
}

} // namespace
