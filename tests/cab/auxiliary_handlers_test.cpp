// A diesel locomotive's pumps, water heater and the train heating worked from the cab by commands, with a second
// locomotive coupled over control cables that follows the switches.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cab/command_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using ::testing::Contains;

// The definitions below name one of these nodes after each control's label, as in "heatin rot 1 0
// 0" with the word from this list.
std::string const nodes = "fuelpump\nwaterheater\nheating\n";

class AuxiliaryCommands : public cab_commands_test
{
protected:
    // Builds the pair, writes the cab from Controls and drives the front locomotive. An empty
    // Controls gives a cab with no switches at all. The front one has to be loaded first, because
    // rear() takes the second entry of vehicles.
    TDriverCab& diesels(std::string const& Controls)
    {
        define_cab(test_types::diesel, Controls, nodes);
        auto& front = load("front", test_types::diesel, 300.0);
        auto& rear = load("rear", test_types::diesel, 285.0);
        front.CoupleTo(&rear, coupling_coupler | coupling_control);
        for (auto& vehicle : vehicles)
        {
            vehicle->Physics->FuelStart = start_manual;
        }
        return drive(front);
    }
    TDriverCab& drive_pushed() { return diesels("fuelpump_sw: { fuelpump rot 1 0 0 type: push }"); }
    // Valid only after diesels() has loaded both locomotives, since the index is not checked.
    TVehicleParameters& rear() { return *vehicles[1]->Physics; }
};

TEST_F(AuxiliaryCommands, APushButtonRunsThePumpOnlyWhileHeld)
{
    auto& cab = drive_pushed();
    auto& loco = *cab.Controlled;
    press("fuelpumpenable");
    EXPECT_TRUE(loco.FuelPumpSwitch);
    release("fuelpumpenable");
    EXPECT_FALSE(loco.FuelPumpSwitch);
    // the off command has nothing to do with a button that springs back
    loco.FuelPumpSwitch = true;
    // The flag was set directly, so a command that did reach the pump would clear it here or raise
    // the off flag; neither may happen.
    click("fuelpumpdisable");
    EXPECT_TRUE(loco.FuelPumpSwitch);
    EXPECT_FALSE(loco.FuelPumpSwitchOff);
}

TEST_F(AuxiliaryCommands, ASwitchTurnsThePumpOnForTheCoupledLocomotiveToo)
{
    auto& cab = diesels("fuelpump_sw: fuelpump rot 1 0 0");
    auto& loco = *cab.Controlled;
    click("fuelpumpenable");
    EXPECT_TRUE(loco.FuelPumpSwitch);
    EXPECT_TRUE(rear().FuelPumpSwitch) << "\"FuelPumpSwitch\" reached it";
    EXPECT_FLOAT_EQ(gauge(cab, "fuelpump_sw:").GetDesiredValue(), 1.f);
    // Switching off is a pair of changes: the on flag drops and the off flag rises.
    click("fuelpumptoggle");
    EXPECT_FALSE(loco.FuelPumpSwitch);
    EXPECT_TRUE(loco.FuelPumpSwitchOff);
    EXPECT_FLOAT_EQ(gauge(cab, "fuelpump_sw:").GetDesiredValue(), 0.f);
}

TEST_F(AuxiliaryCommands, ASwitchAlreadyThereMovesAndSendsNothing)
{
    auto& cab = diesels("waterheater_sw: waterheater rot 1 0 0");
    auto& loco = *cab.Controlled;
    // Only the front locomotive is changed, so the two now disagree. If the enable command sent
    // anything over the coupling, the rear flag would turn true and show it.
    loco.WaterHeaterSwitch = true;
    click("waterheaterenable");
    EXPECT_FLOAT_EQ(gauge(cab, "waterheater_sw:").GetDesiredValue(), 1.f);
    EXPECT_FALSE(rear().WaterHeaterSwitch) << "nothing sent";
    click("waterheatertoggle");
    EXPECT_FALSE(loco.WaterHeaterSwitch);
    // The heater went off with the toggle before, so this one is a real change and has to reach
    // the rear locomotive.
    click("waterheatertoggle");
    EXPECT_TRUE(loco.WaterHeaterSwitch);
    EXPECT_TRUE(rear().WaterHeaterSwitch);
}

TEST_F(AuxiliaryCommands, TheHeatingButtonFollowsTheKeyWhicheverWayTheHeatingGoes)
{
    auto& cab = diesels("trainheating_sw: { heating rot 1 0 0 type: push }");
    auto& loco = *cab.Controlled;
    auto& button = gauge(cab, "trainheating_sw:");
    press("heatingtoggle");
    EXPECT_TRUE(loco.HeatingSwitch);
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 1.f);
    release("heatingtoggle");
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 0.f);
    // The heating stayed on through the release, which is why this second press turns it off. The
    // button still goes to 1, as it shows the key and not the state of the heating.
    press("heatingtoggle");
    EXPECT_FALSE(loco.HeatingSwitch);
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 1.f);
    release("heatingtoggle");
    EXPECT_FLOAT_EQ(button.GetDesiredValue(), 0.f);
}

TEST_F(AuxiliaryCommands, HeatingWithoutItsSwitchIsReported)
{
    auto& cab = diesels("");
    log_lines log;
    click("heatingtoggle");
    EXPECT_FALSE(cab.Controlled->HeatingSwitch);
    // Contains leaves room for other lines in the log, such as the one that reports the received
    // command.
    EXPECT_THAT(log.take(), Contains("Train Heating switch is missing, or wasn't defined"));
}

} // namespace
