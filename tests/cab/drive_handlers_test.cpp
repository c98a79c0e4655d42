// Speed control, cab activation, the move through a gangway into the next vehicle, the AI driver's switch and the
// debugging moves, worked from the cab by commands.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cab/driver_hooks.h"
#include "core/globals.h"
#include "tests/cab/command_fixture.h"

namespace
{

std::string const nodes = "speed7\ntempomat\ntempomatoff\nactivation\nscndctrl\n";
std::string const controls = "speedbutton7: speed7 rot 1 0 0 tempomat_sw: tempomat rot 1 0 0 "
                             "cabactivation_sw: { activation rot 1 0 0 type: push } scndctrl: scndctrl rot 1 0 0";

// What the AI drivers were told by the switch of the test's cab: true for AI control, false for the user's.
std::vector<bool>& ai_switches()
{
    static std::vector<bool> switches;
    return switches;
}

class DriveCommands : public cab_commands_test
{
protected:
    DriveCommands()
    {
        ai_switches().clear();
        cab_driver_hooks::installed().set_ai_control = [](TAIDriver& Driver, bool AI)
        {
            ai_switches().push_back(AI);
            if (AI)
            {
                fake_cab_driver_hooks::ai().insert(&Driver);
            }
            else
            {
                fake_cab_driver_hooks::ai().erase(&Driver);
            }
        };
    }

    // The unit of two cars joined by a gangway, the cab in the rear car's front cab, facing the front car.
    TDriverCab& unit_from_the_rear()
    {
        define_cab(test_types::unit, controls, nodes);
        auto& front = load("front", test_types::unit, 300.0);
        auto& rear = load("rear", test_types::unit, 275.0);
        front.CoupleTo(&rear, unit_coupling | coupling_gangway);
        front.Physics->CabOccupied = 0;
        return drive(rear);
    }
};

TEST_F(DriveCommands, ACabChangeWithoutACabAheadGoesThroughTheGangway)
{
    auto& cab = unit_from_the_rear();
    auto& front = *vehicles[0];
    std::uint16_t const id = cab.NetworkId();
    ASSERT_EQ(cab.Vehicle->Name, "rear");
    post("cabchangeforward", command_press); // recipient 0x10000
    step();
    ASSERT_EQ(cab.Vehicle, &front) << "the same cab object moved";
    EXPECT_EQ(cab.NetworkId(), id);
    EXPECT_EQ(simulation::Trains.find("front"), &cab);
    EXPECT_EQ(simulation::Trains.find("rear"), nullptr);
    // the front car is coupled with its end 1: its rear cab faces the car the driver came from
    EXPECT_EQ(front.Physics->CabOccupied, -1);
    EXPECT_EQ(cab.Cab, 2);
    EXPECT_TRUE(cab.HasControl("speedbutton7:")) << "the definition read for that cab";
    EXPECT_EQ(vehicles[1]->Physics->CabOccupied, 0) << "the driver left the rear car";
}

TEST_F(DriveCommands, SpeedControlPresetsAndItsSwitch)
{
    auto& cab = unit_from_the_rear();
    auto& car = *cab.Controlled;
    car.SpeedCtrl = true;
    car.SpeedButtons[7] = 75.0;
    car.ScndCtrlPos = 1;
    press("speedcontrolbutton7");
    EXPECT_DOUBLE_EQ(car.SpeedCtrlTargetVel, 75.0);
    EXPECT_FLOAT_EQ(gauge(cab, "speedbutton7:").GetDesiredValue(), 1.f);
    release("speedcontrolbutton7");
    EXPECT_FLOAT_EQ(gauge(cab, "speedbutton7:").GetDesiredValue(), 0.f);

    car.ScndCtrlPos = 0;
    click("reverserforward");
    click("tempomattoggle");
    EXPECT_EQ(car.ScndCtrlPos, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "tempomat_sw:").GetDesiredValue(), 1.f);
    click("tempomattoggle");
    EXPECT_EQ(car.ScndCtrlPos, 0) << "back to 0 at once";
    EXPECT_FLOAT_EQ(gauge(cab, "tempomat_sw:").GetDesiredValue(), 0.f);
}

TEST_F(DriveCommands, CabActivationAndTheAiDriversSwitch)
{
    auto& cab = unit_from_the_rear();
    auto& car = *cab.Occupied;
    ASSERT_NE(car.ActiveCab, 0);
    press("cabactivationdisable");
    EXPECT_EQ(car.ActiveCab, 0);
    EXPECT_FLOAT_EQ(gauge(cab, "cabactivation_sw:").GetDesiredValue(), 0.f);
    release("cabactivationdisable");
    EXPECT_FLOAT_EQ(gauge(cab, "cabactivation_sw:").GetDesiredValue(), 0.5f);
    click("cabactivationtoggle");
    EXPECT_NE(car.ActiveCab, 0);

    click("aidriverenable");
    EXPECT_EQ(ai_switches(), std::vector<bool>{true});
    click("aidriverenable"); // in control already: it starts over
    EXPECT_EQ(ai_switches(), (std::vector<bool>{true, false, true}));
    click("aidriverdisable");
    EXPECT_EQ(ai_switches().back(), false);
    EXPECT_TRUE(fake_cab_driver_hooks::ai().empty());
}

TEST_F(DriveCommands, TheBoostIsForDebuggingOnly)
{
    auto& cab = unit_from_the_rear();
    auto& front = *vehicles[0]->Physics;
    auto& rear = *vehicles[1]->Physics;
    debugmode = false;
    click("vehicleboost");
    EXPECT_EQ(front.Velocity, 0.0);
    EXPECT_EQ(rear.Velocity, 0.0);

    debugmode = true;
    vehicles[0]->DirectionFlag = 0; // the front car stands the other way round
    press("vehicleboost", 5.0);
    EXPECT_DOUBLE_EQ(rear.Velocity, 5.0);
    EXPECT_DOUBLE_EQ(front.Velocity, -5.0);
    repeat("vehicleboost");
    EXPECT_DOUBLE_EQ(rear.Velocity, 7.78) << "the default boost";
    press("vehicleboost", std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(rear.Velocity, 7.78);
    EXPECT_NE(cab.Vehicle, nullptr);
}

} // namespace
