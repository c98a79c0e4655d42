// The cab's step: the main switch sequence, the door timers, the screen flags, the readings and the snapshot of the
// consist, the lamps with and without power, the analog panel of feedback mode 4 and the cab lights.

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/pokeys.h"
#include "cab/cab_update.h"
#include "core/coupling_flags.h"
#include "core/scenario_clock.h"
#include "tests/cab/unit_fixture.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/files.h"
#include "tests/support/model_tree.h"

namespace
{

using CabUpdate = unit_test;

constexpr int control_train = coupling_coupler | coupling_control | coupling_permanent;

// The hold time adds up the step lengths while the on button is down. Against a required 0.5, one
// step of 0.3 is too short and the second brings the sum to 0.6. The switch then closes, or with
// series motors the sequence waits in state 2.
TEST_F(CabUpdate, HoldingTheMainSwitchButtonClosesItOnceTheHoldTimePassed)
{
    struct row
    {
        int engine;
        bool closes; // a series-motor vehicle waits for the button's own handler
    };
    for (auto const& [engine, closes] : {row{enginekind_none, true}, row{enginekind_series_motor, false}})
    {
        SCOPED_TRACE(engine);
        simulation::Trains.clear();
        auto& vehicle = car("m" + std::to_string(engine), 100.0 + engine * 50.0, true);
        auto& cab = add_cab(vehicle);
        auto& physics = *vehicle.Physics;
        physics.EngineType = engine;
        physics.MCPN = 4;
        // a series motor closes with traction voltage: here from the battery network
        physics.EnginePowerSource = {};
        physics.EnginePowerSource.SourceType = powersupply_accumulator;
        physics.Voltage24 = 24.0;
        physics.MainInitTime = 0.5;
        physics.ActiveTime = 1.0;
        ASSERT_TRUE(physics.MainSwitchCanClose());

        // released early: the hold time starts again
        gauge("main_on_bt:", cab).PutValue(1.f);
        cab.Update(0.3);
        EXPECT_FLOAT_EQ(cab.MainSwitchHoldTime, 0.3f);
        gauge("main_on_bt:", cab).PutValue(0.f);
        cab.Update(0.3);
        EXPECT_FLOAT_EQ(cab.MainSwitchHoldTime, 0.f);
        EXPECT_FALSE(physics.Mains);

        gauge("main_on_bt:", cab).PutValue(1.f);
        cab.Update(0.3);
        EXPECT_FALSE(physics.Mains);
        cab.Update(0.3);
        EXPECT_EQ(physics.Mains, closes);
        EXPECT_EQ(cab.MainSwitchSequence, closes ? 1 : 2);
        physics.BatterySwitch = true;
        cab.Update(0.01);
        EXPECT_TRUE(lamp("i-mainbreaker:", cab).State) << "closed, or closing in state 2";

        // the off button clears the hold time while it is held
        gauge("main_off_bt:", cab).PutValue(1.f);
        cab.Update(0.3);
        EXPECT_FLOAT_EQ(cab.MainSwitchHoldTime, 0.f);
    }
}

// A running timer loses the length of the step: 0.5 goes to 0.2, and the step that would take it
// to -0.1 opens the side of the same index. A negative timer is idle: it neither counts nor opens
// anything.
TEST_F(CabUpdate, ADoorTimerOpensItsSideOnceAndMinusOneStopsIt)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    physics.Power24vIsAvailable = true;

    cab.DoorTimers = {-1.f, 0.5f};
    cab.Update(0.3);
    EXPECT_FALSE(physics.Doors[1].RemoteOpen);
    cab.Update(0.3);
    EXPECT_TRUE(physics.Doors[1].RemoteOpen);
    EXPECT_FALSE(physics.Doors[0].RemoteOpen);
    EXPECT_LT(cab.DoorTimers[1], 0.f);
    // The request is withdrawn by hand so that a second opening would show.
    physics.Doors[1].RemoteOpen = false;
    cab.Update(0.3);
    EXPECT_FALSE(physics.Doors[1].RemoteOpen) << "the doors open once";

    cab.DoorTimers[0] = -1.f;
    // The step is longer than any delay used here; a timer that counted down from -1 would end at
    // -6.
    cab.Update(5.0);
    EXPECT_FALSE(physics.Doors[0].RemoteOpen);
    EXPECT_FLOAT_EQ(cab.DoorTimers[0], -1.f);
}

// The direction is written straight into the physics, and one step must carry it to gauge, lamps
// and flags alike. The flags lie around index 4: direction 1 sets 3 and direction -1 sets 5.
TEST_F(CabUpdate, TheReverserShowsOnItsKeyItsLampAndTheScreenFlagsInTheSameStep)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    physics.BatterySwitch = true;
    physics.ActiveDir = 1;
    cab.Update(0.01);
    EXPECT_FLOAT_EQ(gauge("dirkey:", cab).GetDesiredValue(), 1.f);
    EXPECT_TRUE(lamp("i-forward:", cab).State);
    EXPECT_FALSE(lamp("i-neutral:", cab).State);
    EXPECT_TRUE(cab.ScreenFlags[3]);
    EXPECT_FALSE(cab.ScreenFlags[4]);

    physics.ActiveDir = -1;
    cab.Update(0.01);
    EXPECT_TRUE(cab.ScreenFlags[5]);
    EXPECT_TRUE(lamp("i-backward:", cab).State);

    // the reverser's state is hidden at speed where the vehicle asks for it
    physics.HideDirStatusWhenMoving = true;
    physics.HideDirStatusSpeed = 10;
    physics.Speed = 40.0;
    cab.Update(0.01);
    EXPECT_FALSE(lamp("i-backward:", cab).State);
    EXPECT_TRUE(cab.ScreenFlags[5]) << "the screens see it still";
}

// The first step, with the battery on, lights a sample of the lamps; the second, without power,
// must leave just the listed ones lit. The first step is needed because a lamp that keeps its
// state has to be lit before the power goes.
TEST_F(CabUpdate, WithoutLowVoltageOnlyTheAlwaysLampsLightAndTheKeptOnesKeepTheirState)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    // much that would light lamps
    physics.Mains = true;
    physics.CompressorFlag = true;
    physics.CompressorAllow = true;
    physics.ActiveCab = 1;
    physics.Radio = true;
    physics.EndLights = {4 | 1, 2};
    physics.HeatingActive = true;
    physics.DynamicBrakeFlag = true;
    physics.ManualBrakePos = 3;
    physics.BatterySwitch = true;
    physics.GroundRelay = false;
    cab.Update(0.01);
    EXPECT_TRUE(lamp("i-mainbreaker:", cab).State);
    EXPECT_TRUE(lamp("i-radio:", cab).State);
    EXPECT_TRUE(lamp("i-diff_relay:", cab).State);
    EXPECT_TRUE(lamp("i-upperlight:", cab).State);

    physics.BatterySwitch = false;
    physics.ConverterFlag = false;
    physics.GroundRelay = true; // would put the kept lamp out with power
    cab.Update(0.01);
    std::set<std::string_view> const always{"i-compressorany:", "i-edenabled", "i-cabactived:", "i-trainheating:",
                                            "i-diff_relay:"};
    // Lamps and lamp_keys share their index, so the check works both ways: a listed lamp must be
    // lit and an unlisted one dark. A new lamp that works without power has to join the set.
    for (std::size_t member = 0; member < cab.Lamps.size(); ++member)
    {
        auto const key = cab::lamp_keys[member];
        EXPECT_EQ(cab.Lamps[member].State, always.count(key) != 0) << key;
    }
}

// With a unit for each car, 25 cars exceed both the 20 vehicle slots and the 8 powered rows. The
// same cab then moves to three cars, so anything the first snapshot left behind would still stand
// in its arrays.
TEST_F(CabUpdate, TheSnapshotTakesTwentyVehiclesAndClearsWhatAShorterTrainLeaves)
{
    auto const cars = train(25, coupling_coupler | coupling_control);
    auto& cab = add_cab(*cars[0]);
    // a pantograph up in unit 10 has no row to go to
    cars[9]->Physics->Pantographs[0].IsUp = true;
    cars[2]->Physics->Pantographs[1].IsUp = true;
    cars[3]->Physics->CompressorFlag = true;
    cab.Update(0.01);
    EXPECT_EQ(cab.VehicleCount, 20);
    EXPECT_EQ(cab.VehicleNames[0], "c0");
    EXPECT_EQ(cab.VehicleNames[19], "c19");
    EXPECT_EQ(cab.CodeLetters[4], 'u');
    EXPECT_EQ(cab.UnitNumbers[19], 20) << "every car its own unit without permanent links";
    EXPECT_EQ(cab.PoweredUnitCount, 8);
    EXPECT_EQ(cab.Compressors.size(), 20u);
    EXPECT_TRUE(cab.Compressors[3].working);
    EXPECT_FALSE(cab.Compressors[2].working);
    EXPECT_TRUE(cab.UnitPantographs[2][1]);
    // A unit number that wrapped round, or was cut to the last row, would leave the pantograph of
    // unit 10 in this column.
    for (auto const& unit : cab.UnitPantographs)
    {
        EXPECT_FALSE(unit[0]);
    }

    // the driver moves to a short train: the slots after it are empty
    auto const shorter = train(3, control_train, "s");
    cab.SetVehicle(shorter[0]);
    cab.Update(0.01);
    EXPECT_EQ(cab.VehicleCount, 3);
    EXPECT_EQ(cab.UnitNumbers[2], 1) << "one unit over permanent links";
    EXPECT_EQ(cab.PoweredUnitCount, 3);
    for (std::size_t slot = 3; slot < TDriverCab::snapshot_vehicles; ++slot)
    {
        EXPECT_TRUE(cab.VehicleNames[slot].empty()) << slot;
        // Unit numbers start at 1, which leaves 0 to mean an empty slot.
        EXPECT_EQ(cab.UnitNumbers[slot], 0);
        EXPECT_EQ(cab.CodeLetters[slot], '\0');
        EXPECT_EQ(cab.VehiclePressures[slot], (std::array<float, 7>{}));
    }
    EXPECT_EQ(cab.InductionRows[4], (std::array<float, 10>{}));
    EXPECT_EQ(cab.Compressors.size(), 3u);
}

// Cars with an engine are numbered in train order and the engineless one is passed over, so cars
// 0, 1 and 3 get numbers 0, 1 and 2. The diesel table is indexed by that number, the induction
// table by the number plus one, which is why cars[3] appears in InductionRows[3].
TEST_F(CabUpdate, InductionAndDieselRowsShareTheirNumbering)
{
    auto const cars = train(4, control_train);
    cars[1]->Physics->EngineType = enginekind_diesel;
    cars[1]->Physics->EngineSpeed = 10.0;
    cars[2]->Physics->EngineType = enginekind_none;
    cars[3]->Physics->eimv.Fr = 120.0;
    cars[3]->Physics->Mains = true;
    auto& cab = add_cab(*cars[0]);
    cab.Update(0.01);
    EXPECT_EQ(cab.PoweredUnitCount, 3);
    EXPECT_FLOAT_EQ(cab.DieselRows[1][0], 600.f) << "rev/min";
    EXPECT_EQ(cab.InductionRows[2], (std::array<float, 10>{})) << "row 1 is the diesel's";
    EXPECT_FLOAT_EQ(cab.InductionRows[3][0], 120.f);
    EXPECT_FLOAT_EQ(cab.InductionRows[3][1], 120.f);
    EXPECT_FLOAT_EQ(cab.InductionRows[3][2], 0.f);
    EXPECT_TRUE(cab.UnitMainSwitch[2]);
    EXPECT_FALSE(cab.UnitMainSwitch[0]);
}

// The shown speed is a random value near the real one. The test sets the clock's second by hand
// and so decides when a new draw is due, however many steps it runs.
TEST_F(CabUpdate, TheDisplayedSpeedChangesOncePerClockSecond)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    // 60 km/h at the wheels
    physics.WheelRotation = 60.0 / (physics.D * 11.31);
    auto& time = scenario_clock_instance();
    time.second = 10;
    cab.Update(0.01);
    EXPECT_NEAR(cab.Speedometer, 60.f, 1e-3f);
    float const shown = cab.DisplayedSpeed;
    EXPECT_GE(shown, 59.5f);
    EXPECT_LE(shown, 62.5f);
    for (int frame = 0; frame < 20; ++frame)
    {
        cab.Update(0.01);
        EXPECT_EQ(cab.DisplayedSpeed, shown);
    }
    // a new second: a new draw, of the same range (the chance of the very same float is nil)
    std::vector<float> draws;
    for (std::uint16_t second = 11; second < 15; ++second)
    {
        time.second = second;
        cab.Update(0.01);
        draws.push_back(cab.DisplayedSpeed);
    }
    EXPECT_NE(draws[0], shown);
    EXPECT_NE(draws[1], draws[0]);

    // below 1 km/h the shown speed stands
    physics.WheelRotation = 0.0;
    time.second = 20;
    cab.Update(0.01);
    EXPECT_EQ(cab.DisplayedSpeed, draws.back());
}

// The test notes the time of each change from dark to lit over 200 steps, that is 2 s. At a period
// of 0.3 s there are at least six, and neighbours lie one period apart.
TEST_F(CabUpdate, TheAlerterLampBlinksWithAPeriodOfThreeTenths)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    physics.BatterySwitch = true;
    physics.SecuritySystem.Powered = true;
    physics.SecuritySystem.AlerterTimer = physics.SecuritySystem.AwareDelay + 1.0;
    ASSERT_TRUE(physics.SecuritySystem.AlerterLampOn());

    double const dt = 0.01;
    std::vector<double> rising;
    bool last = false;
    for (int frame = 1; frame <= 200; ++frame)
    {
        cab.Update(dt);
        bool const lit = lamp("i-security_aware:", cab).State;
        EXPECT_EQ(lamp("i-security_aware_cabsignal:", cab).State, lit);
        if (lit && !last)
        {
            rising.push_back(frame * dt);
        }
        last = lit;
    }
    // A lamp that did not blink would leave the loop below with nothing to compare, so the number
    // of changes is checked first.
    ASSERT_GE(rising.size(), 6u);
    for (std::size_t i = 1; i < rising.size(); ++i)
    {
        // A change shows only at a whole step, so a distance may be off by one dt; the other half
        // covers rounding.
        EXPECT_NEAR(rising[i] - rising[i - 1], 0.3, 1.5 * dt);
    }

    physics.SecuritySystem.AlerterTimer = 0.0;
    cab.Update(dt);
    EXPECT_FALSE(lamp("i-security_aware:", cab).State);
    EXPECT_EQ(cab.AlerterBlink, 0.0);
}

// Each handle type maps the input x to its own scale. The brakehandle_fv4a rows fit 8x - 2, the
// brakehandle_fvel6 rows 7x - 1 (0.5 gives 2.5, 0 gives -1), and the brakehandle_westinghouse rows
// spread x over the handle's range and stop at its end for 1.5.
TEST_F(CabUpdate, ThePanelsBrakeHandleSetsTheHandleByItsTypeAndLeavesTheGaugeStill)
{
    panel_scope panel;
    ASSERT_NE(PoKeys::Device(), nullptr);
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    ASSERT_NE(physics.Handle, nullptr);
    double const low = physics.Handle->PositionOf(0);
    double const high = physics.Handle->PositionOf(1);

    struct row
    {
        int handle;
        double input;    // the calibrated input x
        double expected; // the handle position
    };
    // the panel's input 0 reads (y + 2) / 8 of its calibrated value y: a constant calibration sets x
    for (auto const& [handle, input, expected] :
         {row{brakehandle_fv4a, 0.5, std::min(high, 2.0)}, row{brakehandle_fv4a, 0.0, -2.0},
          row{brakehandle_fvel6, 0.5, std::min(high, 2.5)}, row{brakehandle_fvel6, 0.0, -1.0},
          row{brakehandle_westinghouse, 0.25, low + (high - low) * 0.25},
          row{brakehandle_westinghouse, 1.5, std::max(low, high)}})
    {
        SCOPED_TRACE(handle);
        SCOPED_TRACE(input);
        physics.BrakeHandle = handle;
        // The other coefficients are zero, so the device's reading has no influence. For x = 0.5
        // the constant is 8 * 0.5 - 2 = 2, which reads back as (2 + 2) / 8.
        Global.calibratein[0] = {8.0 * input - 2.0, 0, 0, 0, 0, 0};
        ASSERT_NEAR(PoKeys::AnalogIn(0), input, 1e-6);
        float const shown = gauge("brakectrl:", cab).GetValue();
        cab.Update(0.01);
        EXPECT_NEAR(gauge("brakectrl:", cab).GetDesiredValue(), expected, 1e-5);
        // The gauge's target may lie outside the handle's range, while the physics position is
        // held within it. The order of low and high is left open.
        EXPECT_NEAR(physics.BrakeCtrlPosR, std::clamp(expected, std::min(low, high), std::max(low, high)), 1e-5);
        EXPECT_EQ(gauge("brakectrl:", cab).GetValue(), shown) << "not animated in that step";
    }

    // with the AI in charge the panel does not drive the handle
    Global.calibratein[0] = {2.0, 0, 0, 0, 0, 0};
    fake_cab_driver_hooks::ai().insert(vehicle.OwnDriver.get());
    physics.SetTrainBrakePosition(low);
    cab.Update(0.01);
    EXPECT_NEAR(physics.BrakeCtrlPosR, low, 1e-5);
    EXPECT_NEAR(gauge("brakectrl:", cab).GetDesiredValue(), low, 1e-5);
}

// The rows build on one another: 0.6 steps the lever up from 0 to 3, which is 0.6 * 5, the next
// brings it back to 0, and 4.0 asks for more than the lever has and ends at 5.
TEST_F(CabUpdate, ThePanelsMasterControllerStepsToItsInputAndStopsAtTheLastNotch)
{
    panel_scope panel;
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    physics.MCPN = 5;
    physics.ActiveCab = 1;
    physics.ActiveDir = 1;
    // the calibrated value is the constant plus the reading, which stands at 0
    PoKeys::Device()->analog_inputs[2] = 0.f;
    for (auto const& [input, expected] : {std::pair{0.6, 3}, std::pair{0.0, 0}, std::pair{4.0, 5}})
    {
        SCOPED_TRACE(input);
        Global.calibratein[2] = {input, 1, 0, 0, 0, 0};
        cab.Update(0.01);
        EXPECT_EQ(physics.MainCtrlPos, expected);
        EXPECT_FLOAT_EQ(gauge("mainctrl:", cab).GetDesiredValue(), static_cast<float>(expected));
    }
    // the input is a number without end: the walk ends after the lever's range
    Global.calibratein[2] = {1e300, 1, 0, 0, 0, 0};
    cab.Update(0.01);
    EXPECT_EQ(physics.MainCtrlPos, 5);
}

TEST_F(CabUpdate, TheCabSectionLightFollowsTheSwitchAndTheConverterAndIsSetOnlyOnAChange)
{
    auto& vehicle = car("m", 100.0, true);
    auto& cab = add_cab(vehicle);
    auto& physics = *vehicle.Physics;
    physics.ConverterFlag = true;
    auto& front = cab.Positions[1];
    struct row
    {
        bool light;
        bool dimmed;
        bool converter;
        float level;
    };
    for (auto const& [light, dimmed, converter, level] :
         {row{true, false, true, 1.f}, row{true, true, true, 0.4f}, row{true, true, false, 0.2f},
          row{true, false, false, 0.5f}, row{false, false, true, 0.f}})
    {
        front.light = light;
        front.light_dimmed = dimmed;
        physics.ConverterFlag = converter;
        cab.Update(0.01);
        EXPECT_FLOAT_EQ(front.light_level, level);
        EXPECT_FLOAT_EQ(vehicle.CabLightLevel, level);
    }

    // the section "cab1" of the vehicle takes a level once, as it changes
    TModel3d interior;
    auto& section = add_model_node(interior, nullptr, "cab1");
    vehicle.Sections.push_back({&section});
    // The last row left the light off, so this is a change from 0 to 1 and reaches the new
    // section.
    front.light = true;
    front.light_dimmed = false;
    cab.Update(0.01);
    EXPECT_FLOAT_EQ(vehicle.Sections[0].level, 1.f);
    // None of the rows above gives 0.7, so a repeated write would show.
    vehicle.Sections[0].level = 0.7f; // as something else left it
    cab.Update(0.01);
    EXPECT_FLOAT_EQ(vehicle.Sections[0].level, 0.7f) << "the level stands: no call";
    front.light_dimmed = true;
    cab.Update(0.01);
    EXPECT_FLOAT_EQ(vehicle.Sections[0].level, 0.4f);
    // The section points into the local model, but the vehicle outlives this test body, so the
    // entry must go before interior is destroyed.
    vehicle.Sections.clear();
}

// The digit is the row's number counted from one, cut to its last digit, so the tenth row shows 0.
TEST_F(CabUpdate, TheDebugPanelsRowLabels)
{
    auto const& labels = cab::debug_channel_labels();
    EXPECT_EQ(labels[0], "ch1:  ");
    EXPECT_EQ(labels[8], "ch9:  ");
    EXPECT_EQ(labels[9], "ch0:  ");
    for (auto const& label : labels)
    {
        EXPECT_EQ(label.size(), 6u);
    }
}

} // namespace
