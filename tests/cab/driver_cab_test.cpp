// The cab object: binding to vehicles, moves between cabs and vehicles, network ids and the command address, the
// head box, the lamps of the feedback outputs and the record the cab panels read.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "application/command_queue.h"
#include "application/player_cab.h"
#include "application/pokeys.h"
#include "application/uart_link.h"
#include "core/coupling_flags.h"
#include "core/scenario_clock.h"
#include "tests/cab/train_fixture.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/log_lines.h"

namespace
{

using DriverCab = train_test;

// Collects in order what the mailbox holds for one recipient, until pop finds no more. A test
// calls it after post_command to see which address a command ended up with.
std::vector<queued_command> delivered(command_recipient Recipient)
{
    auto& mailbox = command_mailbox_instance();
    // Posted commands wait in the pending batch, so that batch is handed back to the mailbox
    // before the first pop. Without this step the loop would miss commands posted just before the
    // call.
    mailbox.push_batch(mailbox.take_pending());
    std::vector<queued_command> records;
    queued_command record;
    while (mailbox.pop(Recipient, record))
    {
        records.push_back(record);
    }
    return records;
}

// Follows a command sent to vehicle index 0, first with no player train and then with one. A real
// id is put in place of the 0, so with the second cab as the player's the command arrives under id
// 2.
TEST_F(DriverCab, VehicleCommandsForIndexZeroReachThePlayerTrain)
{
    auto& first = add_cab(add_vehicle("ep07", 100.0));
    auto& second = add_cab(add_vehicle("ep08", 500.0));
    log_lines log;
    // The id is drawn on the first NetworkId call, after both cabs were added. The call is
    // repeated below to show that the id is kept, and the log counts of one show that it was
    // assigned once.
    EXPECT_EQ(first.NetworkId(), 1);
    EXPECT_EQ(second.NetworkId(), 2);
    EXPECT_EQ(first.NetworkId(), 1);
    EXPECT_EQ(log.count_starting_with("net: assigning id 1 to vehicle ep07"), 1u);
    EXPECT_EQ(log.count_starting_with("net: assigning id 2 to vehicle ep08"), 1u);

    auto const command = command_named("mastercontrollerincrease");
    post_command(command, 0.0, 0.0, command_press, 0, glm::vec3(0.f));
    // With no player train there is nobody to stand in for index 0, and nothing may be left
    // waiting under that address either.
    EXPECT_TRUE(delivered(make_recipient(command_recipient_kind::vehicle, 0)).empty());

    simulation::PlayerTrain = &second;
    post_command(command, 0.0, 0.0, command_press, 0, glm::vec3(0.f));
    post_command(command, 0.0, 0.0, command_release, 0, glm::vec3(0.f));
    // A vehicle address is 0x10000 with the network id in the low bits, so the player's id 2 gives
    // 0x10002. Both the press and the release must arrive there, and none at 0x10001.
    auto const records = delivered(0x10000u | 2u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, command);
    EXPECT_TRUE(delivered(0x10000u | 1u).empty());

    EXPECT_EQ(simulation::Trains.find_by_network_id(2), &second);
    // No train is found under 0, which as a command index stands for the player's train, nor under
    // an id that was not given out yet.
    EXPECT_EQ(simulation::Trains.find_by_network_id(0), nullptr);
    EXPECT_EQ(simulation::Trains.find_by_network_id(3), nullptr);
}

// Ids are 16 bits wide and come from a shared counter that the test moves close to its end. On the
// wrap the counter has to pass over 0 and over any id a train still holds.
TEST_F(DriverCab, IdsPassOverZeroAndHeldIdsOnTheWrap)
{
    auto& held = add_cab(add_vehicle("a", 100.0));
    cab::network_id_counter() = 0;
    EXPECT_EQ(held.NetworkId(), 1);
    cab::network_id_counter() = 0xfffe;
    auto& last = add_cab(add_vehicle("b", 300.0));
    auto& wrapped = add_cab(add_vehicle("c", 500.0));
    // The order of these two calls matters, since each draws an id. From 0xfffe the first gets
    // 0xffff; the second wraps to 0, which is skipped, then meets 1, which the first cab holds,
    // and so takes 2.
    EXPECT_EQ(last.NetworkId(), 0xffff);
    EXPECT_EQ(wrapped.NetworkId(), 2);
    EXPECT_EQ(simulation::Trains.find_by_network_id(2), &wrapped);
}

// SetVehicle works out the related vehicles from the couplings and the power. The partner here is
// a powered neighbour coupled over control cables, and the fields are plain pointers into the
// vehicles' physics.
TEST_F(DriverCab, BindingFindsTheOccupiedControlledAndPartnerVehicles)
{
    auto& front = add_vehicle("m1", 100.0);
    auto& rear = add_vehicle("m2", 80.0, false);
    front.Physics->PWR = 500.0;
    rear.Physics->PWR = 500.0;
    // End 1 of the front vehicle meets end 0 of the rear one. The control flag is set along with
    // the plain coupler, and both vehicles were given power before the cab is bound.
    couple_vehicles(*front.Physics, 1, *rear.Physics, 0, coupling_coupler | coupling_control);
    TDriverCab cab;
    cab.SetVehicle(&front);
    EXPECT_EQ(cab.Vehicle, &front);
    EXPECT_EQ(cab.Occupied, front.Physics.get());
    EXPECT_EQ(cab.Controlled, front.Physics.get());
    EXPECT_EQ(cab.Partner, rear.Physics.get());
    EXPECT_EQ(cab.CurrentCollector, front.Physics.get());

    // null clears only the occupied and controlled vehicles
    cab.SetVehicle(nullptr);
    EXPECT_EQ(cab.Vehicle, nullptr);
    EXPECT_EQ(cab.Occupied, nullptr);
    EXPECT_EQ(cab.Controlled, nullptr);
    EXPECT_EQ(cab.Partner, rear.Physics.get());
    EXPECT_EQ(cab.CurrentCollector, front.Physics.get());

    // an unpowered neighbour is no partner
    rear.Physics->PWR = 0.0;
    // Binding again works the partner out afresh: the coupling is unchanged, yet the pointer left
    // over from the first binding is replaced by null.
    cab.SetVehicle(&front);
    EXPECT_EQ(cab.Partner, nullptr);
}

// Without a driver in the vehicle InitForVehicle refuses and leaves the vehicle untouched, unless
// the second argument forces it. The occupied cab -1 then becomes cab index 2, while 0 stays 0.
TEST_F(DriverCab, InitForVehicleNeedsADriverUnlessForced)
{
    auto& lone = add_vehicle("lone", 100.0, false);
    lone.Physics->CabOccupied = -1;
    TDriverCab cab;
    EXPECT_FALSE(cab.InitForVehicle(&lone, false));
    EXPECT_FALSE(lone.HasCab);
    EXPECT_TRUE(cab.InitForVehicle(&lone, true));
    EXPECT_TRUE(lone.HasCab);
    EXPECT_TRUE(lone.InteriorView);
    EXPECT_EQ(cab.Cab, 2);

    // a driver that does not drive by itself takes the reverser over from the vehicle
    auto& driven = add_vehicle("driven", 400.0);
    TDriverCab other;
    EXPECT_TRUE(other.InitForVehicle(&driven, false));
    EXPECT_EQ(driven.OwnDriver->route, 7);
    EXPECT_EQ(other.Cab, 0);
}

// CabOccupied runs from -1 to 1 but Positions is indexed from 0, so the rear cab's -1 is kept at
// index 2. Boxes, extra gauges and extra lamps must all use that same index.
TEST_F(DriverCab, RearCabUsesTheThirdPositionsBoxAndExtras)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    vehicle.Physics->CabOccupied = -1;
    TDriverCab cab;
    cab.InitForVehicle(&vehicle, true);
    ASSERT_EQ(cab.Cab, 2);
    cab.Positions[2].box = {-1.0, 1.0, 5.0, 1.0, 2.0, 7.0};
    // Index -1 appends a new gauge to the current cab's own list and returns it; index 0 below
    // then reads that same entry. The lamps work the same way.
    cab.ExtraGauge(-1).PutValue(3.f);
    cab.ExtraLamp(-1).Turn(true);
    EXPECT_EQ(cab.Positions[2].gauges.size(), 1u);
    EXPECT_EQ(cab.Positions[2].lamps.size(), 1u);
    EXPECT_TRUE(cab.Positions[1].gauges.empty());
    EXPECT_FLOAT_EQ(cab.ExtraGauge(0).GetValue(), 3.f);
    EXPECT_TRUE(cab.ExtraLamp(0).State);
    // x goes from 5 down to the bound 1, and z from 0 up to 5. The height ends at 1.5 because the
    // head's lower limit lies 0.5 above the box's lower y of 1.
    EXPECT_EQ(cab.ClampToCabBox({5.0, 0.0, 0.0}), glm::dvec3(1.0, 1.5, 5.0));
}

// Checks the head limits, which are not the plain box: y may run from 0.5 above the lower corner
// to 1.8 above the upper one, while x and z keep to the corners. In debug mode the point comes
// back unchanged.
TEST_F(DriverCab, HeadStaysInTheBoxOutsideDebugMode)
{
    TDriverCab cab;
    cab.Cab = 1;
    cab.Positions[1].box = {-0.5, 1.0, 0.8, 0.5, 2.5, 1.6};
    struct case_
    {
        glm::dvec3 point;
        glm::dvec3 expected;
    };
    // With y corners 1.0 and 2.5 the head may be between 1.5 and 4.3: 1.2 is raised to 1.5, 10 is
    // lowered to 4.3 and 4.0 stays. The second and third points also leave the box in x and z, on
    // opposite sides.
    for (auto const& [point, expected] : std::vector<case_>{{{0.0, 1.2, 1.0}, {0.0, 1.5, 1.0}},
                                                            {{-3.0, 10.0, 9.0}, {-0.5, 4.3, 1.6}},
                                                            {{3.0, 4.0, -9.0}, {0.5, 4.0, 0.8}}})
    {
        EXPECT_EQ(cab.ClampToCabBox(point), expected) << point.x << " " << point.y << " " << point.z;
    }
    // swapped corners clamp as the same box
    cab.Positions[1].box = {0.5, 2.5, 1.6, -0.5, 1.0, 0.8};
    EXPECT_EQ(cab.ClampToCabBox({-3.0, 10.0, 9.0}), glm::dvec3(-0.5, 4.3, 1.6));
    // the default box, whose z bounds stand the wrong way round, holds the head at its one point
    cab.Cab = 0;
    EXPECT_EQ(cab.ClampToCabBox({7.0, 7.0, 7.0}), glm::dvec3(0.0, 2.8, 1.0));
    debugmode = true;
    EXPECT_EQ(cab.ClampToCabBox({7.0, 7.0, 7.0}), glm::dvec3(7.0));
}

// Compares the two outside view points in the vehicle's own axes, by projecting the offset from
// its position on its side, up and front vectors. The result thus does not depend on how the
// vehicle stands in the world.
TEST_F(DriverCab, SideViewPointsLookOutOfEitherWindow)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    TDriverCab cab;
    cab.InitForVehicle(&vehicle, true);
    cab.Cab = 1;
    cab.Positions[1].box = {0.0, 1.0, 8.0, 0.0, 3.0, 9.0};
    auto const left = cab.SideViewPoint(0);
    auto const right = cab.SideViewPoint(1);
    // half the width of 3 m and 0.2 m out, to either side of the body
    EXPECT_NEAR(glm::dot(left - vehicle.Position, vehicle.VectorSide), -1.7, 1e-9);
    EXPECT_NEAR(glm::dot(right - vehicle.Position, vehicle.VectorSide), 1.7, 1e-9);
    EXPECT_NEAR(glm::dot(right - vehicle.Position, vehicle.VectorUp), 1.5, 1e-9);
    EXPECT_NEAR(glm::dot(right - vehicle.Position, vehicle.VectorFront), 2.0, 1e-9);
    cab.Cab = 2;
    cab.Positions[2] = cab.Positions[1];
    // In the rear cab the driver faces the other way, so the left window lies on the positive side
    // of the body. The box is copied from cab 1 so that nothing but the cab index differs.
    EXPECT_NEAR(glm::dot(cab.SideViewPoint(0) - vehicle.Position, vehicle.VectorSide), 1.7, 1e-9);
}

// The occupied cab stays within its range: a step of +1 from 1 has no effect, and -1 leads to 0.
// Both calls return false, so the result does not tell whether the cab number changed.
TEST_F(DriverCab, ChangeCabWithoutADriverOnlyMovesTheOccupiedCab)
{
    auto& vehicle = add_vehicle("lone", 100.0, false);
    vehicle.Physics->CabOccupied = 1;
    TDriverCab cab;
    cab.InitForVehicle(&vehicle, true);
    EXPECT_FALSE(cab.ChangeCab(+1));
    EXPECT_EQ(vehicle.Physics->CabOccupied, 1);
    EXPECT_EQ(cab.Cab, 1);
    EXPECT_FALSE(cab.ChangeCab(-1));
    EXPECT_EQ(vehicle.Physics->CabOccupied, 0);
}

// When the target vehicle already has a cab object, the player changes over to that object instead
// of moving his own. The old one is marked HandedOver, and both vehicles' cab and view flags are
// swapped.
TEST_F(DriverCab, MoveIntoAVehicleWithACabHandsOver)
{
    auto& front = add_vehicle("front", 100.0);
    auto& rear = add_vehicle("rear", 80.0);
    front.Physics->CabOccupied = 1;
    auto& player = add_cab(front);
    auto& waiting = add_cab(rear);
    simulation::PlayerTrain = &player;
    // The address is noted before the move, because ownership of the driver passes from the front
    // vehicle to the rear one. The rear seat is emptied so that it can take him.
    auto* const driver = front.OwnDriver.get();
    rear.OwnDriver.reset();

    player.SwitchCab(&rear);
    EXPECT_TRUE(player.HandedOver);
    EXPECT_EQ(simulation::PlayerTrain, &waiting);
    EXPECT_FALSE(front.HasCab);
    EXPECT_TRUE(front.LeftByDriver);
    EXPECT_FALSE(front.InteriorView);
    EXPECT_EQ(front.Physics->CabOccupied, 0);
    EXPECT_TRUE(rear.HasCab);
    EXPECT_TRUE(rear.InteriorView);
    EXPECT_FALSE(rear.LeftByDriver);
    // the driver went along and took the direction from its new vehicle
    EXPECT_EQ(rear.OwnDriver.get(), driver);
    EXPECT_EQ(driver->consist_checks, 1);
}

// When the target has no cab object, the player's own one is filed in the train table under the
// new vehicle's name. It stays the same object, so pointers to it and its network id remain valid.
TEST_F(DriverCab, MoveIntoAVehicleWithoutACabTakesTheSameObject)
{
    auto& front = add_vehicle("front", 100.0);
    auto& rear = add_vehicle("rear", 80.0, false);
    auto& player = add_cab(front);
    simulation::PlayerTrain = &player;
    auto const id = player.NetworkId();

    player.SwitchCab(&rear);
    EXPECT_FALSE(player.HandedOver);
    EXPECT_EQ(simulation::Trains.find("front"), nullptr);
    EXPECT_EQ(simulation::Trains.find("rear"), &player);
    EXPECT_EQ(simulation::PlayerTrain, &player);
    EXPECT_EQ(player.Vehicle, &rear);
    EXPECT_EQ(player.Occupied, rear.Physics.get());
    EXPECT_EQ(player.NetworkId(), id);
    // The id must survive the move, otherwise commands addressed to this cab would no longer find
    // it.
    EXPECT_EQ(simulation::Trains.find_by_network_id(id), &player);
    EXPECT_TRUE(rear.HasCab);
    EXPECT_TRUE(rear.InteriorView);
    EXPECT_NE(rear.OwnDriver, nullptr);
    EXPECT_EQ(front.OwnDriver, nullptr);

    // an AI driver keeps its vehicle and the user's view moves alone
    fake_cab_driver_hooks::ai().insert(rear.OwnDriver.get());
    player.SwitchCab(&front);
    EXPECT_EQ(simulation::Trains.find("front"), &player);
    EXPECT_NE(rear.OwnDriver, nullptr);
    EXPECT_FALSE(rear.InteriorView);
}

// Two ways for a cab to go with its vehicle: the release hook for a single vehicle, and clearing
// the whole vehicle table. In both, PlayerTrain must become null, or it would point at a train no
// longer in the table.
TEST_F(DriverCab, ReleasedVehicleTakesItsCabAlong)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    auto& cab = add_cab(vehicle);
    simulation::PlayerTrain = &cab;
    ASSERT_NE(vehicle_cab_hooks::installed().release_cab, nullptr);
    vehicle_cab_hooks::installed().release_cab(vehicle);
    EXPECT_EQ(simulation::Trains.find("ep07"), nullptr);
    EXPECT_EQ(simulation::PlayerTrain, nullptr);
    EXPECT_EQ(player_train(), nullptr);

    // emptying the vehicle table empties the train table first
    auto& other = add_cab(add_vehicle("ep08", 300.0));
    simulation::PlayerTrain = &other;
    simulation::Vehicles.clear();
    EXPECT_EQ(simulation::Trains.size(), 0u);
    EXPECT_EQ(simulation::PlayerTrain, nullptr);
}

// Each lamp carries the output bit it drives, or 0 for none. Bits are reused between train types:
// bit 7 belongs to the converter overload lamp on type 0 and to the converter-off lamp on type 1.
TEST_F(DriverCab, LampsCarryTheirFeedbackOutputs)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    TDriverCab cab;
    cab.SetVehicle(&vehicle);
    struct case_
    {
        int train_type;
        std::size_t lamp;
        int mask;
    };
    for (auto const& [type, lamp, mask] :
         std::vector<case_>{{0, cab::lamp("i-mainbreaker:"), 1 << 3},
                            {0, cab::lamp("i-security_cabsignal:"), 1 << 0},
                            {0, cab::lamp("i-trainheating:"), 1 << 11},
                            {0, cab::lamp("i-conv_ovld:"), 1 << 7},
                            {0, cab::lamp("i-converteroff:"), 0},
                            {1, cab::lamp("i-converteroff:"), 1 << 7},
                            {1, cab::lamp("i-conv_ovld:"), 0},
                            {0, cab::lamp("i-highcurrent:"), 1 << 10},
                            {16, cab::lamp("i-highcurrent:"), 0},
                            {0, cab::lamp("i-radio:"), 0}})
    {
        // The type has to be set before ResetControls, which is where the masks are chosen for it.
        vehicle.Physics->TrainType = type;
        cab.ResetControls();
        EXPECT_EQ(cab.Lamps[lamp].FeedbackMask, mask) << cab::lamp_keys[lamp] << " type " << type;
    }
    EXPECT_EQ(cab.FeedbackLamps[0].FeedbackMask, 1 << 12);
    EXPECT_EQ(cab.FeedbackLamps[1].FeedbackMask, 1 << 13);

    // The last case left type 0, on which this lamp has bit 3, hence the 8. Turning the lamp on
    // sets that output bit, and a reset has to clear it again so that no output stays lit.
    cab.Lamps[cab::lamp("i-mainbreaker:")].Turn(true);
    EXPECT_EQ(PoKeys::Bits() & 8u, 8u);
    cab.ResetControls();
    EXPECT_EQ(PoKeys::Bits() & 8u, 0u);
}

// The counter adds the distance multiplied by the occupied cab's sign. In the rear cab, -1, a move
// of 10 takes it from 100 to 90, and one of 2.5 on to 87.5.
TEST_F(DriverCab, DistanceCounterCountsWithTheCabAndStopsWithoutSupply)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    vehicle.Physics->CabOccupied = -1;
    vehicle.Physics->BatterySwitch = true;
    auto& cab = add_cab(vehicle);
    simulation::PlayerTrain = &cab;
    cab.DistanceCounter = 100.f;
    vehicle_cab_hooks::installed().advance_cab_distance(vehicle, 10.0);
    EXPECT_FLOAT_EQ(cab.DistanceCounter, 90.f);
    vehicle_cab_hooks::installed().advance_cab_distance(vehicle, 2.5);
    EXPECT_FLOAT_EQ(cab.DistanceCounter, 87.5f);
    // another vehicle's movement does not count
    auto& other = add_vehicle("other", 500.0);
    vehicle_cab_hooks::installed().advance_cab_distance(other, 100.0);
    EXPECT_FLOAT_EQ(cab.DistanceCounter, 87.5f);

    vehicle.Physics->BatterySwitch = false;
    vehicle.Physics->ConverterFlag = true;
    // The running converter alone is supply enough. The distance -1 counts with the cab's sign -1
    // as +1, so 87.5 becomes 88.5.
    EXPECT_FLOAT_EQ(cab.AdvanceDistanceCounter(-1.0), 88.5f);
    vehicle.Physics->ConverterFlag = false;
    // With neither battery nor converter the counter drops to -1, which means stopped. It stays
    // there when the battery returns, so the supply alone does not restart it.
    EXPECT_FLOAT_EQ(cab.AdvanceDistanceCounter(1.0), -1.f);
    vehicle.Physics->BatterySwitch = true;
    EXPECT_FLOAT_EQ(cab.AdvanceDistanceCounter(1.0), -1.f);
}

// Sets up a rear cab with some lamps lit, exports it to the record and checks that the serial
// frame built from the record shows the same lamps.
TEST_F(DriverCab, FeedbackRecordAndFrameShowTheLitLamps)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    vehicle.Physics->CabOccupied = -1;
    vehicle.Physics->BatterySwitch = true;
    vehicle.Physics->MainResPress = 8.5;
    vehicle.Physics->ActiveDir = -1;
    vehicle.Physics->Doors[0].Permit = true; // the left side seen from the rear cab
    auto& cab = add_cab(vehicle);
    simulation::PlayerTrain = &cab;
    cab.ResetControls();
    cab.Lamps[cab::lamp("i-mainbreaker:")].Turn(true);
    cab.Lamps[cab::lamp("i-slippery:")].Turn(true);
    cab.FeedbackLamps[0].Turn(true);
    cab.Currents = {1.f, 2.f, 3.f, 4.f};
    cab.Speedometer = 42.f;

    cab_feedback_state state;
    ASSERT_NE(player_train(), nullptr);
    player_train()->export_feedback_state(state);
    EXPECT_TRUE(state.mainbreaker);
    EXPECT_TRUE(state.slippery);
    EXPECT_FALSE(state.resistors);
    EXPECT_TRUE(state.braking);
    EXPECT_EQ(state.cab, 2);
    EXPECT_FLOAT_EQ(state.speed, 42.f);
    EXPECT_FLOAT_EQ(state.main_reservoir_pressure, 8.5f);
    // The record has room for three of the four currents. Here it takes those from index 1 on;
    // with train type 1, checked below, it starts at index 0.
    EXPECT_EQ(state.currents, (std::array<float, 3>{2.f, 3.f, 4.f}));
    // The direction is reported as the vehicle has it: ActiveDir -1 means backward in the rear cab
    // too, and is not turned round with the cab.
    EXPECT_TRUE(state.reverser_backward);
    EXPECT_TRUE(state.left_door_permit);
    EXPECT_FALSE(state.right_door_permit);
    EXPECT_TRUE(state.battery);
    EXPECT_EQ(state.radio_channel, 0); // the fake driver's channel is its direction
    vehicle.OwnDriver.reset();
    cab.ExportFeedbackState(state);
    // With no driver to ask, the record shows channel 1.
    EXPECT_EQ(state.radio_channel, 1);
    vehicle.Physics->TrainType = 1;
    cab.ExportFeedbackState(state);
    EXPECT_FLOAT_EQ(state.currents[0], 1.f);

    scenario_clock clock;
    // The frame uses the record of the last export. The lamps were not reset in between, so the
    // line breaker, slip and braking bits are still expected.
    auto const frame = uart_frame::build_output(state, uart_settings{}, clock, false, 1);
    EXPECT_NE(frame[9] & (1 << 5), 0);  // line breaker
    EXPECT_NE(frame[8] & (1 << 2), 0);  // wheel slip
    EXPECT_EQ(frame[8] & (1 << 1), 0);  // no resistors
    EXPECT_NE(frame[10] & (1 << 3), 0); // braking
    EXPECT_NE(frame[7] & (1 << 1), 0);  // left door permit
}

// The selection is an index into the preset string and is held between 0 and the last character.
// With no presets a step leaves it at 0.
TEST_F(DriverCab, PantographSelectionStaysWithinThePresets)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    TDriverCab cab;
    cab.SetVehicle(&vehicle);
    cab.StepPantographSelection(1);
    EXPECT_EQ(vehicle.Physics->PantographPresetSelection[0], 0);
    vehicle.Physics->PantographPresets = "abc";
    // Three characters allow the indices 0 to 2, so the third step has nowhere to go. The step of
    // -5 below is cut off at 0 in the same way.
    for (int step : {1, 1, 1})
    {
        cab.StepPantographSelection(step);
    }
    EXPECT_EQ(vehicle.Physics->PantographPresetSelection[0], 2);
    cab.StepPantographSelection(-5);
    EXPECT_EQ(vehicle.Physics->PantographPresetSelection[0], 0);
    // Each end of the vehicle keeps its own selection. Stepping from cab 2 changes the entry at
    // index 1 and leaves the other cab's entry as it was.
    cab.Cab = 2;
    cab.StepPantographSelection(1);
    EXPECT_EQ(vehicle.Physics->PantographPresetSelection[1], 1);
    EXPECT_EQ(vehicle.Physics->PantographPresetSelection[0], 0);
    EXPECT_TRUE(cab.RefreshStateDictionary().empty());
}

// With the first argument false the cab's own vehicle is the target; with true it is looked up
// from the given point. The last check shows that this search may end with null, and does not fall
// back on the cab's own vehicle.
TEST_F(DriverCab, FreeCameraCommandsFindTheVehicleAlongTheTrack)
{
    auto& vehicle = add_vehicle("ep07", 100.0);
    auto& wagon = add_vehicle("wagon", 300.0, false);
    TDriverCab cab;
    cab.SetVehicle(&vehicle);
    EXPECT_EQ(cab.CommandTarget(false, glm::vec3(0.f)), &vehicle);
    EXPECT_EQ(cab.CommandTarget(true, glm::vec3(0.f)), &wagon);
    wagon.PlaceOnTrack(end, 500.0, false);
    EXPECT_EQ(cab.CommandTarget(true, glm::vec3(0.f)), nullptr);
}

} // namespace
