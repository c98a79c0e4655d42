#include <gtest/gtest.h>

#include "tests/support/step_loop.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/door_hooks.h"
#include "vehicle/dynamic_object.h"

// A stop's load exchange opens the asked side's doors with the passengers'
// buttons, and once done closes the doors of a passenger-worked vehicle.
TEST(DoorOperations, LoadExchangeWorksThePhysicsDoors)
{
    vehicle_door_hooks::installed() = vehicle_door_hooks::physics_doors();
    auto vehicle = make_vehicle("coach");
    auto& physics = *vehicle->Physics;
    physics.ReadDoorsSection("Doors: OpenCtrl=Passenger CloseCtrl=Passenger DoorMaxShiftL=1 DoorMaxShiftR=1");
    physics.LoadAccepted.push_back({"passengers", 0.f});
    physics.MaxLoad = 40.f;
    physics.LoadSpeed = 5.f;
    physics.UnLoadSpeed = 5.f;

    vehicle->QueueLoadExchange(0, 10, 1); // the train's side 1: door side 1 of a vehicle standing forward
    vehicle->UpdateLoadExchange(0.01);
    EXPECT_TRUE(physics.Doors[1].LocalOpen);
    EXPECT_FALSE(physics.Doors[0].LocalOpen);
    physics.UpdateDoors(0.01);
    EXPECT_TRUE(physics.Doors[1].IsOpening);

    vehicle->DirectionFlag = 0; // reversed, the train's side 1 is door side 0
    vehicle->UpdateLoadExchange(0.01);
    EXPECT_TRUE(physics.Doors[0].LocalOpen);

    // done: a passenger-worked vehicle closes its doors by chance each call, at once when moving
    physics.Speed = 3.0;
    vehicle->UpdateLoadExchange(0.01);
    EXPECT_TRUE(physics.Doors[0].LocalClose && physics.Doors[1].LocalClose);
}
