// The cab's command intake: commands posted as keys and panels post them reach the cab of their address, run their
// handler, and a press is logged; and the rules the handlers share.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cab/command_handlers.h"
#include "cab/handler_rules.h"
#include "tests/cab/command_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using ::testing::ElementsAre;

// Each entry pairs a control's key with the model node it moves, so a node named here must also
// stand in the list below.
std::string const controls = "mainctrl: mainctrl rot 1 0 0 dirkey: dirkey rot 1 0 0 "
                             "dirforward_bt: forward rot 1 0 0 dirbackward_bt: backward rot 1 0 0";
std::string const nodes = "mainctrl\ndirkey\nforward\nbackward\n";

class CommandIntake : public cab_commands_test
{
protected:
    CommandIntake()
    {
        define_cab(test_types::unit, controls, nodes);
        define_cab(test_types::loco, controls, nodes);
    }

    // The player's unit of two cars, its front car driven, and the reverser forward.
    TDriverCab& unit()
    {
        // The cars stand 25 apart, the length given in the unit's definition, so their ends meet
        // for the coupling.
        auto& front = load("front", test_types::unit, 300.0);
        auto& rear = load("rear", test_types::unit, 275.0);
        couple(front, rear);
        auto& cab = drive(front);
        // The click carries no address and so goes to the player train, which is this cab only if
        // no other was driven before it.
        click("reverserforward");
        return cab;
    }

    static std::string received(std::string const& Vehicle, std::string const& Command)
    {
        // The tests compare whole log lines, so this text must match the intake's message to the
        // letter.
        return Vehicle + " received command: [" + Command + "]";
    }
};

TEST_F(CommandIntake, APressForThePlayerTrainNotchesTheControllerAndIsLoggedOnce)
{
    auto& cab = unit();
    auto& rear = *vehicles[1]->Physics;
    ASSERT_EQ(cab.Occupied->ActiveDir, 1);
    ASSERT_EQ(cab.Controlled, cab.Occupied) << "the front car has traction of its own";

    // The log starts after the unit is set up, so the reverser's press is not in it.
    log_lines log;
    post("mastercontrollerincrease", command_press); // recipient 0x10000: the player train
    step();
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 1);
    EXPECT_EQ(rear.MainCtrlPos, 1) << "the coupled car follows the controller's word";
    release("mastercontrollerincrease");
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 1);
    EXPECT_THAT(log.take(), ElementsAre(received("front", "mastercontrollerincrease")));
}

TEST_F(CommandIntake, RepeatsReachTheHandlerUnlogged)
{
    auto& cab = unit();
    log_lines log;
    press("mastercontrollerincrease");
    repeat("mastercontrollerincrease");
    repeat("mastercontrollerincrease");
    release("mastercontrollerincrease");
    // The press and the two repeats move one notch each, 3 in all; the release moves none.
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 3);
    EXPECT_THAT(log.take(), ElementsAre(received("front", "mastercontrollerincrease")));
}

TEST_F(CommandIntake, CommandsWithoutAHandlerAreConsumedSilently)
{
    auto& cab = unit();
    auto const address = make_recipient(command_recipient_kind::vehicle, cab.NetworkId());
    auto& mailbox = command_mailbox_instance();
    log_lines log;
    // one a vehicle's with no handler, one the simulation's that went astray
    for (command_id const command : {command_named("occupiedcarcouplingdisconnectback"), command_id{325}})
    {
        SCOPED_TRACE(command_table[command].name);
        queued_command record;
        record.command = command;
        // The record goes straight into this cab's queue instead of being posted, so it arrives
        // here whatever recipient the command table gives it.
        mailbox.push(record, address);
        step();
        EXPECT_FALSE(mailbox.pop(address, record)) << "left in the queue";
    }
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 0);
    // The first command, had it run, would have parted the two cars; the coupler must still hold
    // the rear one.
    EXPECT_EQ(cab.Occupied->Couplers[1].Connected, vehicles[1]->Physics.get());
}

TEST_F(CommandIntake, EachCabTakesOnlyTheCommandsOfItsOwnAddress)
{
    auto& unit_cab = unit();
    auto& loco = load("loco", test_types::loco, 800.0);
    auto& loco_cab = drive(loco);
    // The first cab driven becomes the player train and stays it, so the locomotive can be reached
    // only by its own id.
    ASSERT_EQ(simulation::PlayerTrain, &unit_cab);
    std::uint16_t const unit_id = unit_cab.NetworkId();
    std::uint16_t const loco_id = loco_cab.NetworkId();
    ASSERT_NE(unit_id, loco_id);

    click("reverserforward", 0.0, loco_id);
    EXPECT_EQ(loco_cab.Occupied->ActiveDir, 1);
    click("mastercontrollerincrease", 0.0, loco_id);
    EXPECT_EQ(loco_cab.Controlled->MainCtrlPos, 1);
    EXPECT_EQ(unit_cab.Controlled->MainCtrlPos, 0);

    // index 0 and the unit's own id both reach the player train only
    click("mastercontrollerincrease");
    click("mastercontrollerincrease", 0.0, unit_id);
    EXPECT_EQ(unit_cab.Controlled->MainCtrlPos, 2);
    EXPECT_EQ(loco_cab.Controlled->MainCtrlPos, 1);
}

TEST_F(CommandIntake, ACommandPostedDuringTheIntakeWaitsForTheNextOne)
{
    auto& cab = unit();
    auto& mailbox = command_mailbox_instance();
    post("mastercontrollerincrease", command_press);
    // Delivery is done by hand because step would run the intake straight after it; this way the
    // second post falls between delivery and intake.
    mailbox.push_batch(mailbox.take_pending());
    // posted while the cab's queue is live, as a handler posts: it goes to the pending queues
    post("mastercontrollerincrease", command_repeat);
    cab.TakeCommands();
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 1);
    step();
    EXPECT_EQ(cab.Controlled->MainCtrlPos, 2);
}

TEST_F(CommandIntake, TheMapHoldsEachCommandOnceAndOnlyVehicleCommands)
{
    std::set<command_id> seen;
    std::size_t pairs = 0;
    for (auto const family : cab::handler_families())
    {
        for (auto const& entry : family)
        {
            SCOPED_TRACE(command_table[entry.command].name);
            ++pairs;
            EXPECT_TRUE(seen.insert(entry.command).second) << "a second handler";
            EXPECT_EQ(command_table[entry.command].recipient, command_recipient_kind::vehicle);
            EXPECT_NE(entry.handler, nullptr);
            EXPECT_NE(entry.command, command_named("occupiedcarcouplingdisconnectback"));
        }
    }
    // Had two families held the same command, the map would keep one entry for both and be smaller
    // than the number of pairs.
    EXPECT_EQ(TDriverCab::CommandHandlers().size(), pairs);
    // The lower bound keeps the test from passing on empty families, where the loops above check
    // nothing.
    EXPECT_GE(pairs, 17u);
}

// --- the rules the handlers share ---

TEST_F(CommandIntake, EndsAndSidesFollowTheOccupiedCab)
{
    struct
    {
        // Cabs 0 and 1 give the same answers; cab 2 faces the other way, so all four values swap
        // between 0 and 1.
        int cab, facing, rear, left, right;
    } const cases[] = {{0, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {2, 1, 0, 0, 1}};
    TDriverCab cab;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.cab);
        cab.Cab = c.cab;
        EXPECT_EQ(cab::facing_end(cab), c.facing);
        EXPECT_EQ(cab::rear_end(cab), c.rear);
        EXPECT_EQ(cab::left_side(cab), c.left);
        EXPECT_EQ(cab::right_side(cab), c.right);
    }
    queued_command record;
    record.command = command_named("invertertoggle5");
    // The index counts from the family's first command, so the fifth one gives 4.
    EXPECT_EQ(cab::family_index(record, command_named("invertertoggle1")), 4);
}

TEST_F(CommandIntake, ASetParameterIsAWholePositionWithinItsRange)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Fractions are cut toward zero, so 2.9 gives 2 and -0.7 gives 0; then the range applies, and
    // -3 becomes -1 and 7.5 becomes 6. A value like 1e300 must be limited before it becomes an
    // int, since C++ leaves that conversion undefined. NaN and the infinities give no position at
    // all.
    struct
    {
        double value;
        std::optional<int> expected;
    } const cases[] = {{2.9, 2}, {-0.7, 0}, {-3.0, -1}, {1e300, 6}, {-1e300, -1}, {nan, std::nullopt},
                       {inf, std::nullopt}, {-inf, std::nullopt}, {6.0, 6}, {7.5, 6}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(cab::whole_position(c.value, -1, 6), c.expected);
    }
}

TEST_F(CommandIntake, SteppingEndsWhereAStepFailsOrDoesNotMove)
{
    // The rows end the walk in different ways: at the limit after 3 steps; at the second step, the
    // first that does not move; at the very first step for the same reason; and at a step that
    // moved but answered false. The step that fails is counted too.
    struct
    {
        int moves; // steps that move before the first that does not
        bool answer;
        int limit;
        int expected_steps;
    } const cases[] = {{10, true, 3, 3}, {1, true, 5, 2}, {0, true, 5, 1}, {2, false, 5, 1}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.moves);
        int position = 0;
        int steps = 0;
        // The condition holds throughout, so only the step's answer, the position or the limit can
        // end the walk.
        cab::step_while([] { return true; },
                        [&]
                        {
                            ++steps;
                            if (steps <= c.moves)
                            {
                                ++position;
                            }
                            return c.answer;
                        },
                        [&] { return position; }, c.limit);
        EXPECT_EQ(steps, c.expected_steps);
    }
}

TEST_F(CommandIntake, AMissingControlIsReportedOncePerPress)
{
    TDriverCab cab; // no definition: nothing is bound
    log_lines log;
    // The control is missing at all five calls and each returns false, but just the two presses
    // write a line; a held key would otherwise fill the log.
    for (auto const action : {command_press, command_repeat, command_repeat, command_release, command_press})
    {
        queued_command record;
        record.action = action;
        EXPECT_FALSE(cab::require_control(cab, "sand_bt:", record));
    }
    // a key that has no message reports nothing
    queued_command press;
    EXPECT_FALSE(cab::require_control(cab, "mainctrl:", press));
    EXPECT_THAT(log.take(), ElementsAre("Sandbox activation button is missing, or wasn't defined",
                                        "Sandbox activation button is missing, or wasn't defined"));
    for (std::string_view const key : {"converterfuse_bt:", "cablight_sw:", "horn_bt:", "antislip_bt:"})
    {
        EXPECT_THAT(std::string(cab::missing_control_message(key)), ::testing::EndsWith(", or wasn't defined"))
            << key;
    }
}

} // namespace
