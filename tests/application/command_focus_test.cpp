/*
 * Checks that a focus change reaches the simulation as a command, and that nothing is posted when
 * the pause setting is off or the caller is a network client. Both tests set the global flag,
 * post, then take the pending batch from the program-wide mailbox.
 */
#include "application/command_queue.h"

#include "core/globals.h"

#include <gtest/gtest.h>

namespace
{

constexpr command_recipient simulation_recipient = make_recipient(command_recipient_kind::simulation);

class FocusPause : public ::testing::Test
{
protected:
    // The mailbox outlives a single test, so records left by an earlier one are discarded before
    // the batch is counted.
    void SetUp() override { command_mailbox_instance().take_pending(); }
    void TearDown() override { Global.inactivepause = true; }
};

TEST_F(FocusPause, FocusChangesPostThePauseCommand)
{
    Global.inactivepause = true;
    post_focus_change(false, false);
    post_focus_change(true, false);
    auto batch = command_mailbox_instance().take_pending();
    ASSERT_EQ(batch.size(), 1u);
    auto const& records = batch[simulation_recipient];
    ASSERT_EQ(records.size(), 2u);
    for (auto const& record : records)
    {
        EXPECT_EQ(record.command, command_named("focuspauseset"));
        EXPECT_EQ(record.action, command_press);
        EXPECT_EQ(record.param2, 0.0);
        EXPECT_TRUE(record.text.empty());
    }
    EXPECT_EQ(records[0].param1, 0.0); // lost
    EXPECT_EQ(records[1].param1, 1.0); // gained
}

TEST_F(FocusPause, NothingWithoutTheSettingOrAsANetworkClient)
{
    struct focus_case
    {
        bool inactivepause;
        bool network_client;
    };
    // Either condition alone is enough to suppress the command: {true, true} has the setting on
    // and still posts nothing, because of the client flag.
    for (auto const c : {focus_case{false, false}, focus_case{true, true}, focus_case{false, true}})
    {
        Global.inactivepause = c.inactivepause;
        post_focus_change(false, c.network_client);
        post_focus_change(true, c.network_client);
        EXPECT_TRUE(command_mailbox_instance().take_pending().empty()) << c.inactivepause << " " << c.network_client;
    }
}

} // namespace
