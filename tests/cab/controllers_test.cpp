// The driving controllers and the reverser worked from the cab by commands: the master controller with its held
// flag and return timer, the joint lever of traction and independent brake, the secondary controller (and a
// diesel-electric's shunting power), and the reverser with its buttons.

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/cab/command_fixture.h"

namespace
{

// Sub-model names for the control definitions to point at, one per line. The names jointctrl and
// tempomat are used only by the tests that pass a matching control as Extra.
std::string const nodes = "mainctrl\njointctrl\nscndctrl\ndirkey\nforward\nneutral\nbackward\ntempomat\n";

// The cab's controls, the secondary controller's and the speed-control button's types as given.
std::string controls(std::string const& SecondaryType, std::string const& Extra = "")
{
    // The adjacent literals join into one line of text, so the spaces at their edges keep the
    // tokens apart. SecondaryType is pasted in as it stands and has to be a single type word, such
    // as pushtoggle.
    return "mainctrl: mainctrl rot 1 0 0 dirkey: dirkey rot 1 0 0 scndctrl: { scndctrl rot 1 0 0 type: " +
           SecondaryType +
           " } dirforward_bt: { forward rot 1 0 0 type: push } dirneutral_bt: { neutral rot 1 0 0 type: push }"
           " dirbackward_bt: { backward rot 1 0 0 type: push } " +
           Extra;
}

// Each test writes a cab definition for a vehicle type, drives a vehicle of that type and works it
// by command names. It then reads the results from the vehicle's physics and from the gauges'
// desired values.
class Controllers : public cab_commands_test
{
protected:
    // The vehicle of the type, driven, its cab defined with the controls.
    TDriverCab& drive_one(std::string_view Type, std::string const& Controls, bool Forward = true)
    {
        define_cab(Type, Controls, nodes);
        auto& cab = drive(load("v", Type, 300.0));
        // Tests of the controllers start with the reverser forward. Tests of the reverser itself,
        // and the pedal vehicle, pass false and start as the vehicle was loaded.
        if (Forward)
        {
            click("reverserforward");
            // An ASSERT macro does not compile in a function that returns a value, so a failure
            // here is only recorded and the test goes on.
            EXPECT_EQ(cab.Occupied->ActiveDir, 1);
        }
        return cab;
    }
    static double nan() { return std::numeric_limits<double>::quiet_NaN(); }
};

// The position carries over from step to step: 1 after the single increase, 3 and 6 after the fast
// ones, 5 after the single decrease, then 3 and 0 after the fast ones.
TEST_F(Controllers, StepCommandsHoldTheControllerAndArmTheReturnOnRelease)
{
    auto& cab = drive_one(test_types::loco, controls("toggle"));
    auto& loco = *cab.Controlled;
    press("mastercontrollerincrease");
    EXPECT_TRUE(cab.ControlMoved);
    EXPECT_EQ(loco.MainCtrlPos, 1);
    release("mastercontrollerincrease");
    EXPECT_FALSE(cab.ControlMoved);
    EXPECT_FLOAT_EQ(cab.FollowTimer, 2.f);

    // fast: on to the next running position (series, no resistors), and down through every power position
    press("mastercontrollerincreasefast");
    EXPECT_EQ(loco.MainCtrlPos, 3);
    EXPECT_TRUE(cab.ControlMoved);
    // The earlier release left the timer at 2. Clearing it shows that the next release arms it
    // again.
    cab.FollowTimer = 0.f;
    release("mastercontrollerincreasefast");
    EXPECT_FLOAT_EQ(cab.FollowTimer, 2.f);
    click("mastercontrollerincreasefast");
    EXPECT_EQ(loco.MainCtrlPos, 6);
    click("mastercontrollerdecrease");
    EXPECT_EQ(loco.MainCtrlPos, 5);
    click("mastercontrollerdecreasefast");
    EXPECT_EQ(loco.MainCtrlPos, 3);
    click("mastercontrollerdecreasefast");
    EXPECT_EQ(loco.MainCtrlPos, 0);

    // the set commands come back sooner
    press("mastercontrollerset", 3.0);
    EXPECT_EQ(loco.MainCtrlPos, 3);
    EXPECT_TRUE(cab.ControlMoved);
    release("mastercontrollerset", 3.0);
    EXPECT_FALSE(cab.ControlMoved);
    EXPECT_FLOAT_EQ(cab.FollowTimer, 0.5f);
    // A repeat works like a press here. The value is cut to a whole position, not rounded: 1.9
    // brings the controller from 3 down to 1, where rounding would stop it at 2.
    repeat("mastercontrollerset", 1.9);
    EXPECT_EQ(loco.MainCtrlPos, 1);
}

// The middle of the lever's travel is 0.5. Above it the excess is spread over six positions, so
// 0.75 gives (0.75 - 0.5) * 2 * 6 = 3. Below it the brake is 1 - 2 * value, so 0.3 gives 0.4.
TEST_F(Controllers, TheJointLeverSharesItsTravelWithTheIndependentBrake)
{
    auto& cab = drive_one(test_types::joint, controls("toggle", "jointctrl: jointctrl rot 1 0 0"));
    auto& unit = *cab.Controlled;
    ASSERT_EQ(unit.CombinedControllerBrakePositions(), 3);
    // A brake that is already applied lets the check for 0.0 show that the power range releases
    // it.
    cab.Occupied->LocalBrakePosA = 0.4;

    press("jointcontrollerset", 1.0);
    EXPECT_EQ(unit.MainCtrlPos, 6);
    EXPECT_DOUBLE_EQ(cab.Occupied->LocalBrakePosA, 0.0);
    EXPECT_TRUE(cab.ControlMoved);
    release("jointcontrollerset", 1.0);
    EXPECT_FLOAT_EQ(cab.FollowTimer, 0.5f);

    press("jointcontrollerset", 0.75);
    EXPECT_EQ(unit.MainCtrlPos, 3);
    // Applied again, because the commands above have released it. This time the exact middle has
    // to let it go.
    cab.Occupied->LocalBrakePosA = 0.4;
    press("jointcontrollerset", 0.5);
    EXPECT_EQ(unit.MainCtrlPos, 0);
    EXPECT_DOUBLE_EQ(cab.Occupied->LocalBrakePosA, 0.0);

    // below the middle the brake: the controller comes back to its brake positions from the power range
    press("jointcontrollerset", 1.0);
    press("jointcontrollerset", 0.0);
    EXPECT_DOUBLE_EQ(cab.Occupied->LocalBrakePosA, 1.0);
    EXPECT_EQ(unit.MainCtrlPos, 3);
    press("jointcontrollerset", 0.3);
    // The fraction 0.3 has no exact binary form, so this result is compared with a tolerance,
    // unlike the ends of the travel.
    EXPECT_NEAR(cab.Occupied->LocalBrakePosA, 0.4, 1e-12);
    EXPECT_EQ(unit.MainCtrlPos, 3);

    // with the brake applied the master controller's notch goes to the brake side, not to the controller
    press("mastercontrollerincrease");
    EXPECT_EQ(unit.MainCtrlPos, 3);
}

TEST_F(Controllers, SetCommandsIgnoreValuesThatAreNoNumberAndClampTheRest)
{
    auto& cab = drive_one(test_types::loco, controls("toggle"));
    auto& loco = *cab.Controlled;
    // Neither position is an end of its range. A value wrongly read as zero or as the maximum
    // would therefore move a controller and show up.
    press("mastercontrollerset", 2.0);
    press("secondcontrollerset", 1.0);
    ASSERT_EQ(loco.MainCtrlPos, 2);
    ASSERT_EQ(loco.ScndCtrlPos, 1);
    // The joint command is sent as well, although this cab defines no joint lever. It must leave
    // both controllers alone too.
    for (char const* command : {"mastercontrollerset", "secondcontrollerset", "jointcontrollerset"})
    {
        SCOPED_TRACE(command);
        // NaN compares false with every number, so a clamp made of comparisons alone can let it
        // through. It has to be turned away before any conversion to a position.
        press(command, nan());
        // Infinity is ignored like NaN and is not taken as a very large number, whereas the finite
        // 1e300 below is clamped to the last position.
        press(command, std::numeric_limits<double>::infinity());
        EXPECT_EQ(loco.MainCtrlPos, 2);
        EXPECT_EQ(loco.ScndCtrlPos, 1);
    }
    // Converting a double that does not fit into an int is undefined behaviour in C++, so the
    // limit has to be applied before the conversion.
    press("mastercontrollerset", 1e300);
    EXPECT_EQ(loco.MainCtrlPos, loco.MCPN);
    press("mastercontrollerset", -1e300);
    EXPECT_EQ(loco.MainCtrlPos, 0);
    press("secondcontrollerset", 1e300);
    EXPECT_EQ(loco.ScndCtrlPos, 2) << "stops at SCPN";
    press("secondcontrollerset", -7.0);
    EXPECT_EQ(loco.ScndCtrlPos, 0) << "down until a decrease fails";
}

// A set command steps the controller towards its target. Here the position stays at 0 although the
// step reports success, so a loop that waited for position 1 would never end. The stroke count of
// exactly 1 shows that it stops.
TEST_F(Controllers, APedalDrivenVehicleTakesOneStrokeForASetCommand)
{
    auto& cab = drive_one(test_types::pedals, controls("toggle"), false);
    auto& draisine = *cab.Controlled;
    press("mastercontrollerset", 1.0);
    // the stroke answers success without moving the lever: the run ends there
    EXPECT_EQ(draisine.PedalStrokes, 1);
    EXPECT_EQ(draisine.MainCtrlPos, 0);
}

// One step of the shunting power is 0.025, so a press and a repeat give 0.05 and one decrease goes
// back to 0.025. The fast commands go straight to the ends, 1.0 and 0.0, and single steps stop
// there.
TEST_F(Controllers, TheShuntingPowerTakesTheSecondaryCommandsOfADieselElectric)
{
    auto& cab = drive_one(test_types::diesel, controls("toggle"));
    auto& diesel = *cab.Controlled;
    ASSERT_TRUE(diesel.ShuntModeAllowed);
    ASSERT_EQ(diesel.ShuntMode, 0.0);
    // The secondary commands reach the shunting power only while this flag and ShuntModeAllowed
    // are both set. The end of the test takes away one of them at a time.
    diesel.ShuntModeActive = true;
    press("secondcontrollerincrease");
    repeat("secondcontrollerincrease");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.05);
    release("secondcontrollerincrease");
    press("secondcontrollerdecrease");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.025);
    press("secondcontrollerincreasefast");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 1.0);
    press("secondcontrollerincrease");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 1.0);
    press("secondcontrollerdecreasefast");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.0);
    press("secondcontrollerdecrease");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.0);
    EXPECT_EQ(diesel.ScndCtrlPos, 0);

    // out of the shunting mode the secondary controller is the secondary controller again
    diesel.ShuntModeActive = false;
    // The fast increase would have put the shunting power at 1.0 if it still went there, so the
    // 0.0 shows the redirection is off.
    press("secondcontrollerincreasefast");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.0);
    // and without the shunting option the increase goes to the controller even in the mode
    diesel.ShuntModeActive = true;
    diesel.ShuntModeAllowed = false;
    press("secondcontrollerincrease");
    EXPECT_DOUBLE_EQ(diesel.ShuntMode, 0.0);
}

TEST_F(Controllers, PushTypesOfTheSecondaryLeverDecideWhenItStepsAndWhereItRests)
{
    // A pushtoggle lever rests at 0.5 and leans to 1 or 0, stepping once per press. A push lever
    // goes to 1 for both commands, but only the increase steps. A toggle lever steps on repeat
    // too: from 0 it reaches 1, then 2.
    struct
    {
        char const* type;
        char const* command;
        int start;
        // the lever's desired value and the controller's position after press, repeat and release
        float held_value;
        int after_press, after_repeat;
        float rest;
    } const cases[] = {
        {"pushtoggle", "secondcontrollerincrease", 0, 1.f, 1, 1, 0.5f},
        {"pushtoggle", "secondcontrollerdecrease", 2, 0.f, 1, 1, 0.5f},
        {"push", "secondcontrollerincrease", 0, 1.f, 1, 1, 0.f},
        {"push", "secondcontrollerdecrease", 2, 1.f, 2, 2, 0.f},
        {"toggle", "secondcontrollerincrease", 0, 0.f, 1, 2, 0.f},
        {"toggle", "secondcontrollerdecrease", 2, 0.f, 1, 0, 0.f},
    };
    int run = 0;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.command);
        define_cab(test_types::loco, controls(c.type), nodes);
        auto& cab = drive(load("v" + std::to_string(++run), test_types::loco, 100.0 + 50.0 * run));
        // The id goes with each command below, so that it reaches the cab of this case and not one
        // left from an earlier round.
        std::uint16_t const id = cab.NetworkId();
        click("reverserforward", 0.0, id);
        auto& loco = *cab.Controlled;
        // Written directly, so that the decrease cases have positions to step down from.
        loco.ScndCtrlPos = c.start;
        auto& lever = gauge(cab, "scndctrl:");
        lever.PutValue(0.f);
        press(c.command, 0.0, id);
        EXPECT_EQ(loco.ScndCtrlPos, c.after_press);
        EXPECT_FLOAT_EQ(lever.GetDesiredValue(), c.held_value);
        repeat(c.command, 0.0, id);
        EXPECT_EQ(loco.ScndCtrlPos, c.after_repeat);
        release(c.command, 0.0, id);
        EXPECT_FLOAT_EQ(lever.GetDesiredValue(), c.rest);
        // Release moves the lever only. The controller keeps the position that the press and
        // repeat gave it.
        EXPECT_EQ(loco.ScndCtrlPos, c.after_repeat);
    }
}

TEST_F(Controllers, ThePushSecondaryLeverFollowsTheSetCommand)
{
    auto& cab = drive_one(test_types::loco, controls("pushtoggle"));
    auto& loco = *cab.Controlled;
    auto& lever = gauge(cab, "scndctrl:");
    lever.PutValue(0.5f);
    // The lever's side comes from comparing the target with the position before the steps.
    // Afterwards both are 2, and the comparison would leave the lever at its rest of 0.5.
    press("secondcontrollerset", 2.0);
    EXPECT_FLOAT_EQ(lever.GetDesiredValue(), 1.f) << "above the position";
    EXPECT_EQ(loco.ScndCtrlPos, 2);
    repeat("secondcontrollerset", 2.0);
    EXPECT_FLOAT_EQ(lever.GetDesiredValue(), 1.f) << "at the position: as it was";
    press("secondcontrollerset", 0.0);
    EXPECT_FLOAT_EQ(lever.GetDesiredValue(), 0.f) << "below the position";
    EXPECT_EQ(loco.ScndCtrlPos, 0);
    release("secondcontrollerset", 0.0);
    EXPECT_FLOAT_EQ(lever.GetDesiredValue(), 0.5f);
}

TEST_F(Controllers, TheSpeedControlButtonFollowsTheFirstSecondaryStep)
{
    auto& cab = drive_one(test_types::loco, controls("toggle", "tempomat_sw: { tempomat rot 1 0 0 type: push }"));
    auto& button = gauge(cab, "tempomat_sw:");
    press("secondcontrollerincrease");
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 1.f);
    release("secondcontrollerincrease");
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 0.f);
    press("secondcontrollerincrease"); // to 2: beyond the first step the button stays
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 0.f);
    release("secondcontrollerincrease");
    // Going from 2 down to 1 presses the button as going up from 0 did. What counts is arriving at
    // position 1, not the direction.
    press("secondcontrollerdecrease");
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 1.f);
}

TEST_F(Controllers, ReverserStepsArePressOnlyAndSynchroniseTheDriver)
{
    auto& cab = drive_one(test_types::loco, controls("toggle"), false);
    auto& driver = *cab.Vehicle->OwnDriver;
    press("reverserincrease");
    EXPECT_EQ(cab.Occupied->ActiveDir, 1);
    EXPECT_EQ(driver.consist_checks, 1);
    // At forward, a repeat or release that acted would run the synchronisation again. The count,
    // still 1 further down, shows that neither does.
    repeat("reverserincrease");
    release("reverserincrease");
    press("reverserdecrease");
    EXPECT_EQ(cab.Occupied->ActiveDir, 0);
    EXPECT_EQ(driver.consist_checks, 1) << "no synchronisation at neutral";
    // A repeat that stepped would carry the reverser on from neutral to backward.
    repeat("reverserdecrease");
    EXPECT_EQ(cab.Occupied->ActiveDir, 0);
    press("reverserdecrease");
    EXPECT_EQ(cab.Occupied->ActiveDir, -1);
    EXPECT_EQ(driver.consist_checks, 2);

    // locked while the master controller is up
    click("reverserincrease");
    click("reverserincrease");
    click("mastercontrollerincrease");
    ASSERT_EQ(cab.Controlled->MainCtrlPos, 1);
    click("reverserdecrease");
    click("reverserneutral");
    EXPECT_EQ(cab.Occupied->ActiveDir, 1);
}

TEST_F(Controllers, ReverserButtonsMoveFromNeutralOnlyAndSpringBack)
{
    auto& cab = drive_one(test_types::loco, controls("toggle"), false);
    auto& forward = gauge(cab, "dirforward_bt:");
    auto& backward = gauge(cab, "dirbackward_bt:");
    auto& neutral = gauge(cab, "dirneutral_bt:");
    press("reverserbackward");
    EXPECT_EQ(cab.Occupied->ActiveDir, -1);
    EXPECT_FLOAT_EQ(backward.GetDesiredValue(), 1.f);
    release("reverserbackward");
    EXPECT_FLOAT_EQ(backward.GetDesiredValue(), 0.f);

    // from backward the forward button moves, the reverser does not
    press("reverserforward");
    EXPECT_FLOAT_EQ(forward.GetDesiredValue(), 1.f);
    EXPECT_EQ(cab.Occupied->ActiveDir, -1);
    release("reverserforward");
    EXPECT_FLOAT_EQ(forward.GetDesiredValue(), 0.f);

    press("reverserneutral");
    EXPECT_FLOAT_EQ(neutral.GetDesiredValue(), 1.f);
    EXPECT_EQ(cab.Occupied->ActiveDir, 0);
    release("reverserneutral");
    EXPECT_FLOAT_EQ(neutral.GetDesiredValue(), 0.f);
    click("reverserforward");
    EXPECT_EQ(cab.Occupied->ActiveDir, 1);
    // One check comes from the move to backward and one from this move to forward. The blocked
    // forward press in between added none.
    EXPECT_EQ(cab.Vehicle->OwnDriver->consist_checks, 2);
    click("reverserneutral");
    EXPECT_EQ(cab.Occupied->ActiveDir, 0);
    EXPECT_EQ(cab.Vehicle->OwnDriver->consist_checks, 2) << "neutral synchronises nothing";
}

TEST_F(Controllers, ForwardHighIsReachedFromEveryPosition)
{
    auto& cab = drive_one(test_types::ezt, controls("toggle"), false);
    auto& car = *cab.Occupied;
    ASSERT_LT(car.IminLo, car.IminHi);
    struct
    {
        int direction;
        bool high;
    } const starts[] = {{-1, false}, {0, false}, {1, false}, {1, true}};
    for (auto const& start : starts)
    {
        // The trace number is -1, 0, 1 or 2, where 2 stands for forward high, so the two starts
        // with direction 1 stay apart in a failure message.
        SCOPED_TRACE(start.direction + (start.high ? 1 : 0));
        // The direction buttons work from neutral only, and each round leaves the car in forward
        // high. Without this click the next start could not be set up.
        click("reverserneutral");
        if (start.direction < 0)
        {
            click("reverserbackward");
        }
        else if (start.direction > 0)
        {
            click("reverserforward");
            if (start.high)
            {
                click("reverserincrease");
            }
        }
        ASSERT_EQ(car.ActiveDir, start.direction);
        // Also shows that going through neutral has dropped the high setting of the round before,
        // as the starts without it must not have it.
        ASSERT_EQ(car.IminActive == car.IminHi, start.high);
        click("reverserforwardhigh");
        EXPECT_EQ(car.ActiveDir, 1);
        EXPECT_EQ(car.IminActive, car.IminHi);
    }
}

} // namespace
