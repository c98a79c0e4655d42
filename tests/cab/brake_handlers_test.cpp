// The brakes worked from the cab by commands: the train brake handle of a locomotive leading air-braked wagons,
// with the train's air stepped as the simulation steps it; the independent brake on its own and on a joint lever;
// the brake acting speed, the hand brake from the free camera, the alarm chain, the EP brake control and sanding.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "brakes/handles.h"
#include "core/globals.h"
#include "core/timer.h"
#include "tests/cab/command_fixture.h"
#include "tests/support/air_train.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"

namespace
{

using ::testing::ElementsAre;

// Ends every line with a newline, the last one too, and gives an empty text for no lines. The
// definitions come as lists of lines, while write_file is given one text.
std::string lines_of(std::vector<std::string> const& Lines)
{
    std::string text;
    for (auto const& line : Lines)
    {
        text += line + "\n";
    }
    return text;
}

std::string const nodes = "brakectrl\nlocalbrake\njointctrl\nmainctrl\nopmode\nprofile\nprofileg\nprofiler\n"
                          "alarm\nepbrake\nsand\nantislip\nautosand\nuniversal2\n";
// The last entry ends with a space so that a test can append its own controls directly. There is
// no joint lever among them, which the independent brake test depends on.
std::string const controls = "brakectrl: brakectrl rot 1 0 0 localbrake: localbrake rot 1 0 0 "
                             "mainctrl: mainctrl rot 1 0 0 brakeopmode_sw: opmode rot 1 0 0 "
                             "brakeprofile_sw: profile rot 1 0 0 brakeprofileg_sw: profileg rot 1 0 0 "
                             "brakeprofiler_sw: profiler rot 1 0 0 alarmchain: alarm rot 1 0 0 "
                             "autosandallow_sw: autosand rot 1 0 0 universalbrake2_bt: universal2 rot 1 0 0 ";

// Joins two fixtures that look at the same physics: the vehicles own it, and the air train holds
// it in owning pointers as well, to step the air. Those second pointers must be released, never
// destroyed while still set, or the same object would be deleted twice.
class BrakeCommands : public cab_commands_test
{
protected:
    // Commands and air advance by the same step, so the distance a held key moves a handle can be
    // worked out as repeats times speed times dt.
    static constexpr double dt = air_train::dt;

    BrakeCommands()
    {
        // every command carries the step time of its frame
        timer_set_delta_override(dt);
        timer_update(false);
        // Written once for the whole test, because the wagons of drive_train and the lone wagon of
        // the free camera test are both loaded from it.
        write_file("dynamic/test/wagon.fiz", lines_of(wagon_definition()));
    }
    // The body runs before the members go, so air is already empty of pointers when it is
    // destroyed, and the base class can then delete the vehicles with their physics.
    ~BrakeCommands() override
    {
        // the train's physics belong to the vehicles
        for (auto& vehicle : air.vehicles)
        {
            vehicle.release();
        }
        timer_reset();
    }

    // A locomotive with the train brake handle of the kind (and as many handle positions) leading the wagons,
    // driven from its cab of the controls; the train's air is stepped with `air`.
    TDriverCab& drive_train(std::string const& Handle, int Wagons, std::string const& Controls = controls,
                            int Positions = 7)
    {
        // The number of positions is part of the name, so an FV4a with 6 and one with 7 get
        // separate files: loco_FV4a6 and loco_FV4a7.
        std::string const type = "loco_" + Handle + std::to_string(Positions);
        auto definition = lines_of(locomotive_definition(Handle));
        // The 6 is the length of "BCPN=7". The definition has to contain that text: if it did not,
        // find would return npos and replace would throw.
        definition.replace(definition.find("BCPN=7"), 6, "BCPN=" + std::to_string(Positions));
        write_file("dynamic/test/" + type + ".fiz", definition);
        define_cab(type, Controls, nodes);
        auto& loco = load("loco", type, 500.0);
        auto* front = &loco;
        for (int i = 0; i < Wagons; ++i)
        {
            // The locomotive stands at 500, so the wagons come to 484, 470, 456 and so on behind
            // it.
            auto& wagon = load("wagon" + std::to_string(i), "wagon", 484.0 - 14.0 * i);
            front->CoupleTo(&wagon, coupling_coupler | coupling_brakehose | coupling_mainhose);
            // Moves on to the wagon just coupled, so that the next one joins the end of the train
            // and not the locomotive again.
            front = &wagon;
        }
        for (auto& vehicle : vehicles)
        {
            vehicle->Physics->Mains = true;
            // A second owning pointer to physics the vehicle already owns. It is only valid
            // together with the release calls in start_over and the destructor.
            air.vehicles.emplace_back(vehicle->Physics.get());
        }
        auto& cab = drive(loco);
        // charged and released, as a train waits for its driver
        press("trainbrakerelease");
        air.run(60.0);
        return cab;
    }

    // Everything of the test's trains gone, for a case of its own.
    void start_over()
    {
        for (auto& vehicle : air.vehicles)
        {
            vehicle.release();
        }
        air.vehicles.clear();
        simulation::Trains.clear();
        simulation::PlayerTrain = nullptr;
        cabs.clear();
        vehicles.clear();
    }

    // The locomotive is loaded first, so wagon 0 is the second vehicle. Index must be below the
    // number of wagons given to drive_train.
    TVehicleParameters& wagon(std::size_t Index) { return *vehicles[1 + Index]->Physics; }

    air_train air;
};

TEST_F(BrakeCommands, FullServiceVentsThePipeToTheHandlesPressureAndReleaseChargesItAgain)
{
    // the FV4a/M's positions -2 to 6: its full service at 5, the emergency beyond
    auto& cab = drive_train("FV4a", 2, controls, 6);
    auto& loco = *cab.Occupied;
    double const charged = loco.PipePress;
    ASSERT_GT(charged, 4.8);
    ASSERT_LT(wagon(1).BrakePress, 0.1);

    post("trainbrakefullservice", command_press); // recipient 0x10000
    step();
    EXPECT_EQ(loco.BrakeCtrlPosNo, loco.BCPN - 1);
    // The pressure is compared second by second, because the end value alone would not show a pipe
    // that filled again on the way. The small margin allows for rounding.
    double previous = loco.PipePress;
    for (int second = 0; second < 10; ++second)
    {
        air.run(1.0);
        EXPECT_LE(loco.PipePress, previous + 1e-6) << "the pipe only falls, second " << second;
        previous = loco.PipePress;
    }
    // the pressure the FV4a/M's table gives for the notch
    EXPECT_NEAR(loco.PipePress, TFV4aM::RowPressures[static_cast<std::size_t>(5 - TFV4aM::FirstRow)], 0.05);
    EXPECT_LT(loco.PipePress, charged - 1.0);
    // Both wagons are checked, since the drop in pressure has to travel the whole length of the
    // train.
    EXPECT_GT(wagon(0).BrakePress, 1.0);
    EXPECT_GT(wagon(1).BrakePress, 1.0);

    // The same minute of charging as in drive_train follows. The pipe may end up to 0.1 below its
    // first pressure, and the last wagon is checked as the one farthest from the locomotive.
    click("trainbrakerelease");
    EXPECT_EQ(loco.BrakeCtrlPosNo, 0);
    air.run(60.0);
    EXPECT_GT(loco.PipePress, charged - 0.1);
    EXPECT_LT(wagon(1).BrakePress, 0.2);
}

TEST_F(BrakeCommands, TheFv4aHandleMovesWhileTheKeyIsHeld)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    // The position is measured from wherever the release command left the handle, so the sum below
    // does not depend on that starting point.
    double const start = loco.BrakeCtrlPosR;
    press("trainbrakeincrease");
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, start) << "the press itself";

    // held: the mailbox repeats the command after every step, once more before the release arrives
    for (int i = 0; i < 19; ++i)
    {
        step();
    }
    release("trainbrakeincrease");
    // 20 repeats of brakespeed x dt x BCPN each
    EXPECT_NEAR(loco.BrakeCtrlPosR - start, 20 * Global.brakespeed * dt * loco.BCPN, 1e-9);
    double const held = loco.BrakeCtrlPosR;
    step();
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, held) << "no repeat after the release";

    click("trainbrakeservice");
    EXPECT_EQ(loco.BrakeCtrlPosNo, 4) << "7 / 2 + 1";
}

TEST_F(BrakeCommands, OtherHandlesStepByTheBrakeStepAndNamedPositions)
{
    auto& cab = drive_train("FVel6", 0);
    auto& loco = *cab.Occupied;
    // Integer division gives 3 from 7 positions, without the extra notch the FV4a handle gets.
    click("trainbrakeservice");
    EXPECT_EQ(loco.BrakeCtrlPosNo, 3) << "7 / 2";
    click("trainbrakeincrease");
    // This handle moves by a whole brakestep on a single click, where the FV4a moves only on
    // repeats and by an amount that depends on dt.
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, 3.0 + Global.brakestep);
    click("trainbrakefirstservice");
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, 1.0);
    click("trainbrakeemergency");
    // The expected value is asked of the handle itself, because the number for a named position
    // differs between kinds of handle.
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, loco.Handle->PositionOf(handle_notch::emergency));
    click("trainbrakehandleoff");
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, loco.Handle->PositionOf(handle_notch::neutral));

    // the set command spans the handle's range and leaves it where it is for a value that is no number
    press("trainbrakeset", 1.0);
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, loco.Handle->PositionOf(handle_notch::highest));
    // The handle is put at its highest position beforehand, so a move to any other place would
    // show. Not a number compares false with everything and so can slip through a limit written
    // with plain comparisons.
    press("trainbrakeset", std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, loco.Handle->PositionOf(handle_notch::highest));
    // Far below the range, so it has to stop at the lowest position.
    press("trainbrakeset", -5.0);
    EXPECT_DOUBLE_EQ(loco.BrakeCtrlPosR, loco.Handle->PositionOf(handle_notch::lowest));
    release("trainbrakeset");
}

TEST_F(BrakeCommands, SelfReturningHandlesComeBackFromCharging)
{
    // Puts the global mode back when the test ends, however it ends, so that later tests do not
    // run with the mode of the last case.
    struct feedback
    {
        int mode{Global.feedbackmode};
        ~feedback() { Global.feedbackmode = mode; }
    } restore;
    // Each case holds the handle at charging, which is -1, and then lets go. An expected 0 means
    // that it sprang back, and -1 that it stayed. MHZ_EN57 springs back in feedback mode 2 but not
    // in 3, and FVel6 in mode 1 springs back for a person but not for an AI driver.
    struct
    {
        char const* handle;
        int feedback;
        bool ai;
        int expected;
    } const cases[] = {{"FVel6", 1, false, 0},    {"MHZ_EN57", 2, false, 0}, {"MHZ_K8P", 1, false, 0},
                       {"MHZ_EN57", 3, false, -1}, {"FVel6", 1, true, -1},   {"FV4a", 1, false, -1}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::string(c.handle) + " feedback " + std::to_string(c.feedback) + (c.ai ? " AI" : ""));
        // drive_train adds to the lists of vehicles, so without this the next case would load its
        // locomotive behind the last one's.
        start_over();
        auto& cab = drive_train(c.handle, 0);
        Global.feedbackmode = c.feedback;
        if (c.ai)
        {
            fake_cab_driver_hooks::ai().insert(cab.Vehicle->OwnDriver.get());
        }
        press("trainbrakecharging");
        EXPECT_EQ(cab.Occupied->BrakeCtrlPosNo, -1);
        release("trainbrakecharging");
        EXPECT_EQ(cab.Occupied->BrakeCtrlPosNo, c.expected);
        // The set holds a plain pointer to a driver owned by the vehicle, and the next start_over
        // destroys that vehicle. A stale entry could also mark a later driver as AI.
        fake_cab_driver_hooks::ai().clear();
    }
}

TEST_F(BrakeCommands, AnElectroPneumaticUnitsValvesClickThroughTheServiceNotches)
{
    // The first two rows meet every condition and click. Each row after them differs from the
    // first in a single value, so a failure points to the one condition that was not respected.
    struct
    {
        char const* what;
        bool ezt, ep_valve, battery, ep_control;
        int direction, from, to;
        bool clicks;
    } const cases[] = {
        {"all there", true, true, true, true, 1, 0, 1, true},
        {"from a service notch to running", true, true, true, true, 1, 3, 0, true},
        {"no multiple unit", false, true, true, true, 1, 0, 1, false},
        {"no EP valve", true, false, true, true, 1, 0, 1, false},
        {"battery off", true, true, false, true, 1, 0, 1, false},
        {"EP control off", true, true, true, false, 1, 0, 1, false},
        {"reverser at neutral", true, true, true, true, 0, 0, 1, false},
        {"past the service notches", true, true, true, true, 1, 0, 5, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        start_over();
        auto& cab = drive_train("FV4a", 0);
        // Keeps the cab's definition and appends the sound to it. The name is the type drive_train
        // makes from FV4a and its default of 7 positions.
        write_file("dynamic/test/loco_FV4a7.mmd",
                   read_file("dynamic/test/loco_FV4a7.mmd") + "internaldata:\n  pneumaticswitch: a.wav\n");
        ASSERT_TRUE(cab.LoadCabSounds("loco_FV4a7.mmd"));
        auto* const click_sound = cab.Sound(cab_sound::pneumatic_switch);
        ASSERT_NE(click_sound, nullptr);
        // the listener in the cab
        saved_value const listener(Global.camera.position, cab.Vehicle->Position);
        auto& v = *cab.Occupied;
        // The conditions are set directly and only once the train is ready, so charging it runs
        // the same way in every case.
        v.TrainType = c.ezt ? trainkind_ezt : 0;
        v.BrakeSubsystem = c.ep_valve ? 5 : 0;
        v.BatterySwitch = c.battery;
        v.EpBrakeControl = c.ep_control;
        v.ActiveDir = c.direction;
        // Brings the handle to the starting notch. This move may click on its own, which is why
        // the log is cleared before the move under test.
        cab.SetTrainBrakeHandle(c.from);
        ASSERT_EQ(v.BrakeCtrlPosNo, c.from);
        audio.log.clear();
        cab.SetTrainBrakeHandle(c.to);
        // Counts only the starts of this one sound, so other sounds and other kinds of entry
        // cannot pass for a click.
        auto const clicks = std::count_if(audio.log.begin(), audio.log.end(), [&](sound_log_entry const& Entry)
                                          { return Entry.sound == click_sound && Entry.kind == sound_log_entry::play; });
        EXPECT_EQ(clicks > 0, c.clicks);
    }
}

TEST_F(BrakeCommands, TheBasePressureOffsetStaysWithinItsRange)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    click("trainbrakebasepressureincrease");
    EXPECT_NEAR(loco.HandlePressureOffset, -0.01, 1e-12) << "the FV4a/M handle's increase lowers the offset";
    // Increase runs first and lowers the offset towards -1.5; decrease then raises it, so the test
    // ends at 2.0. At 0.01 a step the whole span of 3.5 takes 350 steps, and 400 repeats are
    // enough to press against the limit.
    for (auto const* command : {"trainbrakebasepressureincrease", "trainbrakebasepressuredecrease"})
    {
        post(command, command_press);
        for (int i = 0; i < 400; ++i)
        {
            post(command, command_repeat);
            step();
            // Checked after every step, so an overshoot that is corrected later is caught too.
            // ASSERT stops at the first one instead of reporting hundreds.
            ASSERT_GE(loco.HandlePressureOffset, -1.5);
            ASSERT_LE(loco.HandlePressureOffset, 2.0);
        }
        release(command);
    }
    EXPECT_DOUBLE_EQ(loco.HandlePressureOffset, 2.0);
    click("trainbrakebasepressurereset");
    EXPECT_DOUBLE_EQ(loco.HandlePressureOffset, 0.0);
}

TEST_F(BrakeCommands, TheOperatingModeStepsThroughTheAllowedModes)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    // Each mode is one bit. The selector shows the number of the bit and not its value: flag 4
    // stands at 2, and flag 1 at 0.
    loco.BrakeOpModes = 1 | 2 | 4;
    loco.BrakeOpModeFlag = 2;
    auto& selector = gauge(cab, "brakeopmode_sw:");
    click("trainbrakeoperationmodeincrease");
    EXPECT_EQ(loco.BrakeOpModeFlag, 4);
    EXPECT_FLOAT_EQ(selector.GetDesiredValue(), 2.f);
    click("trainbrakeoperationmodeincrease");
    EXPECT_EQ(loco.BrakeOpModeFlag, 4) << "the highest allowed";
    EXPECT_FLOAT_EQ(selector.GetDesiredValue(), 2.f);
    // Two steps down, from 4 through 2 to 1.
    click("trainbrakeoperationmodedecrease");
    click("trainbrakeoperationmodedecrease");
    EXPECT_EQ(loco.BrakeOpModeFlag, 1);
    EXPECT_FLOAT_EQ(selector.GetDesiredValue(), 0.f);

    click("trainbrakeoperationtoggle");
    // The status is a set of bits, so the one in question is masked out and the others may have
    // any value.
    EXPECT_EQ(loco.Brake->StatusFlags() & brake_status::cut_out, brake_status::cut_out);
    click("trainbrakeoperationtoggle");
    EXPECT_EQ(loco.Brake->StatusFlags() & brake_status::cut_out, 0);
}

TEST_F(BrakeCommands, TheIndependentBrakeStepsWithTheKeyHeld)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    // post only queues the command. The first of the nine steps delivers the press, the other
    // eight bring a repeat each, and a ninth repeat goes ahead of the release, which makes ten
    // moves.
    post("independentbrakeincrease", command_press);
    for (int i = 0; i < 9; ++i)
    {
        step();
    }
    release("independentbrakeincrease");
    // ten steps (the press and nine repeats) of brakespeed x dt x 10 tenths
    EXPECT_NEAR(loco.LocalBrakePosA, 10 * Global.brakespeed * dt, 1e-6);
    click("independentbrakeincreasefast");
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 1.0);
    click("independentbrakedecreasefast");
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 0.0);
    press("independentbrakeset", 0.25);
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 0.25);
    // The lever stands at 0.25, which is neither end of its range, so a value replaced by a limit
    // would be noticed.
    press("independentbrakeset", std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 0.25);
    press("independentbrakeset", 3.0);
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 1.0);
    EXPECT_FALSE(cab.ControlMoved) << "no joint lever";
}

TEST_F(BrakeCommands, AHandOperatedLocalBrakeOnlyReleases)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    loco.LocalBrake = localbrake_manual;
    loco.LocalBrakePosA = 0.5;
    click("independentbrakeincreasefast");
    click("independentbrakeincrease");
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 0.5);
    // Only the end of the three clicks is checked, not how much each one takes off; the lever must
    // stop at exactly 0.
    for (int i = 0; i < 3; ++i)
    {
        click("independentbrakedecreasefast");
    }
    EXPECT_DOUBLE_EQ(loco.LocalBrakePosA, 0.0);
}

// One lever covers both ranges: the brake from 1.0 down to 0, then neutral, then the traction
// notches. The master controller and the independent brake commands move it along the same path,
// so either may change the brake or the notch depending on where it stands.
TEST_F(BrakeCommands, AJointLeverReleasesTheBrakeBeforeItNotchesUp)
{
    // a combined controller whose first three positions brake electrically: its neutral is position 3
    define_cab("joint", "jointctrl: jointctrl rot 1 0 0 mainctrl: mainctrl rot 1 0 0", nodes);
    auto& cab = drive(load("unit", test_types::joint, 300.0));
    click("reverserforward");
    auto& unit = *cab.Occupied;
    ASSERT_EQ(unit.ActiveDir, 1);
    int const neutral = unit.CombinedControllerBrakePositions();
    ASSERT_EQ(unit.MainCtrlPos, neutral);
    unit.LocalBrakePosA = 0.5;

    std::vector<double> released;
    // Taking 0.1 from 0.5 five times in binary arithmetic leaves about 3e-17 and not 0, so a sixth
    // press may be needed. The limit of 10 ends the loop if the brake never releases.
    for (int i = 0; i < 10 && unit.LocalBrakePosA > 0.0; ++i)
    {
        press("mastercontrollerincrease");
        released.push_back(unit.LocalBrakePosA);
        EXPECT_EQ(unit.MainCtrlPos, neutral);
        EXPECT_TRUE(cab.ControlMoved);
        release("mastercontrollerincrease");
    }
    // Must be an ASSERT, since the loop after it reads the first five entries.
    ASSERT_GE(released.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        // The expected values are 0.4, 0.3, 0.2, 0.1 and 0, within a margin for rounding; the last
        // entry must then be exactly 0.
        EXPECT_NEAR(released[i], 0.4 - 0.1 * i, 1e-9) << i;
    }
    EXPECT_EQ(released.back(), 0.0);
    // With the brake fully released, the same command now moves the controller.
    click("mastercontrollerincrease");
    EXPECT_EQ(unit.MainCtrlPos, neutral + 1);

    // the way back: down to neutral, then the brake
    click("mastercontrollerdecrease");
    EXPECT_EQ(unit.MainCtrlPos, neutral);
    // Already at neutral, so the notch stays and the brake takes its first step of 0.1.
    click("mastercontrollerdecrease");
    EXPECT_EQ(unit.MainCtrlPos, neutral);
    EXPECT_NEAR(unit.LocalBrakePosA, 0.1, 1e-9);
    tap("independentbrakedecrease");
    EXPECT_EQ(unit.LocalBrakePosA, 0.0);
    EXPECT_EQ(unit.MainCtrlPos, neutral);
    tap("independentbrakedecrease");
    EXPECT_EQ(unit.MainCtrlPos, neutral + 1) << "at the brake's end the lever notches up";
    tap("independentbrakeincrease");
    EXPECT_EQ(unit.MainCtrlPos, neutral) << "and in the traction range comes down first";
    EXPECT_EQ(unit.LocalBrakePosA, 0.0);
    click("independentbrakeincreasefast");
    EXPECT_EQ(unit.LocalBrakePosA, 1.0);
}

TEST_F(BrakeCommands, TheActingSpeedStepsThroughTheDelayModes)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    // Added to the modes the locomotive already allows, because the table steps through the lower
    // ones as well.
    loco.Brake->AllowedDelayModes |= brake_delay::magnetic;
    // The modes are bits, and 12 is 4 together with 8. Going down removes the 8 first, so 12
    // becomes 4 and 8 becomes 0; going up from 4 adds it. The rows from 1 to 1 and from 12 to 12
    // are the two ends, where a further step changes nothing.
    struct
    {
        char const* command;
        int from, to;
    } const cases[] = {
        {"brakeactingspeeddecrease", 12, 4}, {"brakeactingspeeddecrease", 8, 0},
        {"brakeactingspeeddecrease", 1, 1},  {"brakeactingspeeddecrease", 2, 1},
        {"brakeactingspeedincrease", 1, 2},  {"brakeactingspeedincrease", 4, 12},
        {"brakeactingspeedincrease", 12, 12}, {"brakeactingspeedsetcargo", 4, 1},
        {"brakeactingspeedsetpassenger", 1, 2}, {"brakeactingspeedsetrapid", 2, 4},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " from " + std::to_string(c.from));
        // The mode is kept in the vehicle and in its brake, so both are set to start each case
        // from one agreed value.
        loco.BrakeDelayFlag = c.from;
        loco.Brake->DelayMode = c.from;
        click(c.command);
        EXPECT_EQ(loco.BrakeDelayFlag, c.to);
    }
    // the profile switches show the cab vehicle's mode
    loco.BrakeDelayFlag = loco.Brake->DelayMode = 2;
    click("brakeactingspeedsetrapid");
    EXPECT_FLOAT_EQ(gauge(cab, "brakeprofile_sw:").GetDesiredValue(), 2.f);
    EXPECT_FLOAT_EQ(gauge(cab, "brakeprofiler_sw:").GetDesiredValue(), 1.f);
    // Going from rapid to cargo also has to take the rapid switch back to 0, not just raise the
    // cargo one.
    click("brakeactingspeedsetcargo");
    EXPECT_FLOAT_EQ(gauge(cab, "brakeprofile_sw:").GetDesiredValue(), 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "brakeprofileg_sw:").GetDesiredValue(), 1.f);
    EXPECT_FLOAT_EQ(gauge(cab, "brakeprofiler_sw:").GetDesiredValue(), 0.f);
}

TEST_F(BrakeCommands, FromTheFreeCameraTheBrakesOfAnotherTrainAreWithinReach)
{
    auto& cab = drive_train("FV4a", 0);
    auto& other = load("far", "wagon", 800.0); // 300 m ahead, another train
    auto& far = *other.Physics;
    far.LocalBrake = localbrake_manual;
    // Builds the record by hand in order to set freefly. It is still addressed to the driven cab,
    // and nothing in it names the wagon that is to be braked.
    auto const post_free = [&](char const* Command, std::int32_t Action)
    {
        queued_command record;
        record.command = binding_command(Command);
        record.action = Action;
        record.freefly = true;
        command_mailbox_instance().push(record, make_recipient(command_recipient_kind::vehicle, cab.NetworkId()));
        step();
    };
    // from the cab view the load setting is not at hand
    int const load = far.LoadFlag;
    post_free("manualbrakeincrease", command_press);
    EXPECT_EQ(far.ManualBrakePos, 1);
    post_free("manualbrakeincrease", command_repeat);
    EXPECT_EQ(far.ManualBrakePos, 2);
    // The driver's own locomotive must not be braked along with the other vehicle.
    EXPECT_EQ(cab.Occupied->ManualBrakePos, 0);
    click("brakeloadcompensationincrease");
    EXPECT_EQ(far.LoadFlag, load);

    // nothing within 1500 m: nothing happens
    other.PlaceOnTrack(end, 900.0, false);
    post_free("manualbrakeincrease", command_press);
    EXPECT_EQ(far.ManualBrakePos, 2);
    // Finding nothing in reach must not make the command fall back on the driver's own locomotive.
    EXPECT_EQ(cab.Occupied->ManualBrakePos, 0);
}

TEST_F(BrakeCommands, AlarmChainSandingAndTheirButtons)
{
    auto& cab = drive_train("FV4a", 0);
    auto& loco = *cab.Occupied;
    click("alarmchainenable");
    EXPECT_TRUE(loco.AlarmChainFlag);
    EXPECT_FLOAT_EQ(gauge(cab, "alarmchain:").GetDesiredValue(), 1.f);
    click("alarmchaintoggle");
    EXPECT_FALSE(loco.AlarmChainFlag);
    EXPECT_FLOAT_EQ(gauge(cab, "alarmchain:").GetDesiredValue(), 0.f);

    click("autosandboxtoggle");
    EXPECT_TRUE(loco.SandingAuto);
    EXPECT_FLOAT_EQ(gauge(cab, "autosandallow_sw:").GetDesiredValue(), 1.f);
    click("autosandboxdeactivate");
    EXPECT_FALSE(loco.SandingAuto);

    press("universalbrakebutton2");
    EXPECT_FLOAT_EQ(gauge(cab, "universalbrake2_bt:").GetDesiredValue(), 1.f);
    release("universalbrakebutton2");
    EXPECT_FLOAT_EQ(gauge(cab, "universalbrake2_bt:").GetDesiredValue(), 0.f);

    // this cab has neither a sand button nor a wheelspin brake button
    log_lines log;
    // With sand on board, an empty sandbox cannot be the reason why the sanding stays off.
    loco.SandAmount = 100.0;
    click("sandboxactivate");
    click("wheelspinbrakeactivate");
    EXPECT_FALSE(loco.SandingManual);
    // ElementsAre wants exactly these lines in this order: each command is reported first and its
    // missing button after it. The release that ends a click must add no line.
    EXPECT_THAT(log.take(), ElementsAre("loco received command: [sandboxactivate]",
                                        "Sandbox activation button is missing, or wasn't defined",
                                        "loco received command: [wheelspinbrakeactivate]",
                                        "Wheelspin Brake button is missing, or wasn't defined"));
}

TEST_F(BrakeCommands, TheSpringBrakeButtonsAndItsShutOff)
{
    auto& cab = drive_train("FV4a", 0,
                            controls + "springbrakeon_bt: { springon rot 1 0 0 type: push }"
                                       " springbrakeoff_bt: { springoff rot 1 0 0 type: push }");
    auto& loco = *cab.Occupied;
    auto& on = gauge(cab, "springbrakeon_bt:");
    auto& off = gauge(cab, "springbrakeoff_bt:");
    loco.Power24vIsAvailable = true; // as the device step leaves it with the battery on
    press("springbrakeenable");
    EXPECT_TRUE(loco.SpringBrake.Activate);
    EXPECT_FLOAT_EQ(on.GetDesiredValue(), 1.f);
    EXPECT_FLOAT_EQ(off.GetDesiredValue(), 0.f);
    release("springbrakeenable");
    EXPECT_FLOAT_EQ(on.GetDesiredValue(), 0.f);
    // the toggle goes the other way from the state the brake was asked for
    press("springbraketoggle");
    EXPECT_FLOAT_EQ(off.GetDesiredValue(), 1.f);
    EXPECT_FALSE(loco.SpringBrake.Activate);
    release("springbraketoggle");
    EXPECT_FLOAT_EQ(off.GetDesiredValue(), 0.f);
    EXPECT_FLOAT_EQ(on.GetDesiredValue(), 0.f);

    click("springbrakeshutofftoggle");
    EXPECT_TRUE(loco.SpringBrake.ShutOff);
    // The brake is already shut off by the toggle, and enabling it again must leave it so and not
    // flip it back.
    click("springbrakeshutoffenable");
    EXPECT_TRUE(loco.SpringBrake.ShutOff);
    click("springbrakeshutoffdisable");
    EXPECT_FALSE(loco.SpringBrake.ShutOff);
}

TEST_F(BrakeCommands, SandingWithItsButton)
{
    auto& cab = drive_train("FV4a", 0, controls + "sand_bt: { sand rot 1 0 0 type: push }");
    auto& loco = *cab.Occupied;
    // The same amount as in the cab without a sand button, so the button makes the difference
    // between the two results.
    loco.SandAmount = 100.0;
    press("sandboxactivate");
    EXPECT_TRUE(loco.SandingManual);
    EXPECT_FLOAT_EQ(gauge(cab, "sand_bt:").GetDesiredValue(), 1.f);
    release("sandboxactivate");
    EXPECT_FALSE(loco.SandingManual);
    EXPECT_FLOAT_EQ(gauge(cab, "sand_bt:").GetDesiredValue(), 0.f);
}

TEST_F(BrakeCommands, TheEpBrakeControlByTheTypeOfItsButton)
{
    // The type decides both results. A toggle shows the state, so it stands at 0 once the control
    // is off. A pushtoggle turns the control off too, but its button shows the key, 1 and then 0.
    // A push leaves the control on when pressed.
    struct
    {
        char const* type;
        bool on_after_press;
        float pressed, released;
    } const cases[] = {{"toggle", false, 0.f, 0.f}, {"pushtoggle", false, 1.f, 0.f}, {"push", true, 1.f, 0.f}};
    int run = 0;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.type);
        start_over();
        auto& cab = drive_train("FV4a", 0, controls + "epbrake_bt: { epbrake rot 1 0 0 type: " + c.type + " }");
        auto& loco = *cab.Occupied;
        ++run;
        ASSERT_TRUE(loco.EpBrakeControl) << "on from the start";
        press("epbrakecontroltoggle");
        EXPECT_EQ(loco.EpBrakeControl, c.on_after_press);
        EXPECT_FLOAT_EQ(gauge(cab, "epbrake_bt:").GetDesiredValue(), c.pressed);
        release("epbrakecontroltoggle");
        EXPECT_FLOAT_EQ(gauge(cab, "epbrake_bt:").GetDesiredValue(), c.released);
    }
    // Makes sure that all three button types were really tried.
    EXPECT_EQ(run, 3);
}

} // namespace
