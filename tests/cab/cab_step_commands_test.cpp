// The cab's step with its commands, end to end: commands posted for the player train as keys post them reach the
// cab's intake within its step, and what they change shows on the cab's controls, lamps and screens in that step.

#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "tests/cab/command_fixture.h"
#include "tests/cab/recorded_screens.h"

namespace
{

class CabStepCommands : public cab_commands_test
{
protected:
    CabStepCommands() : m_updatetime(Global.python_updatetime)
    {
        define_cab(test_types::unit,
                   "mainctrl: mainctrl rot 1 0 0 dirkey: dirkey rot 1 0 0 i-forward: forward "
                   "pyscreen: { panel target: none updatetime: 50 }",
                   "mainctrl\ndirkey\nforward_on\nforward_off\n");
        Global.python_updatetime = 200;
        recorded_screen_requests().clear();
    }
    ~CabStepCommands() override
    {
        Global.python_updatetime = m_updatetime;
        recorded_screen_requests().clear();
    }

    // The commands posted since the last step reach the live queues, and the cab runs its step.
    static void run(TDriverCab& Cab, double dt = 0.01)
    {
        auto& mailbox = command_mailbox_instance();
        mailbox.push_batch(mailbox.take_pending());
        Cab.Update(dt);
    }

private:
    int m_updatetime;
};

TEST_F(CabStepCommands, TheReverserAndTheControllerShowInTheStepThatTakesThem)
{
    auto& vehicle = load("front", test_types::unit, 300.0);
    auto& cab = drive(vehicle);
    vehicle.Physics->BatterySwitch = true;
    ASSERT_EQ(simulation::PlayerTrain, &cab);

    // for vehicle index 0: the player train's cab
    post("reverserforward", command_press);
    run(cab);
    EXPECT_EQ(cab.Controlled->ActiveDir, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "dirkey:").GetDesiredValue(), 1.f);
    EXPECT_TRUE(cab.Lamps[cab::lamp("i-forward:")].State);
    EXPECT_TRUE(cab.ScreenFlags[3]);
    post("reverserforward", command_release);

    post("mastercontrollerincrease", command_press);
    run(cab);
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "mainctrl:").GetDesiredValue(), 1.f);
    post("mastercontrollerincrease", command_release);

    // the screen's next request carries the new position, with the screen's renderer and render target
    ASSERT_EQ(cab.Screens().size(), 1u);
    for (int frame = 0; frame < 25; ++frame)
    {
        run(cab);
    }
    auto const& requests = recorded_screen_requests();
    ASSERT_FALSE(requests.empty());
    auto const& request = requests.back();
    EXPECT_EQ(request.renderer, "dynamic/test/panel");
    EXPECT_EQ(request.target, cab.Screens()[0].render_target);
    bool found = false;
    for (auto const& [name, value] : request.input->integers)
    {
        if (name == "mainctrl_pos")
        {
            EXPECT_EQ(value, 1);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
