/*
 * Pins down how a command travels through command_mailbox. A post picks its recipient, fills in
 * the time step, free-camera flag and location, and waits in a pending batch; take_pending hands
 * that batch over, push_batch delivers it to one queue per recipient, and pop empties those
 * queues. Camera commands skip the batch and can be popped at once. Once the press of a held
 * command is delivered, repeat_held queues repeats until the release is delivered. The fixture
 * steers posting through global state: the train source, the timer override, the camera position
 * and freefly.
 */
#include "application/command_queue.h"

#include "fake_cab.h"

#include "core/globals.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

constexpr command_id trainbrakeincrease = command_named("trainbrakeincrease"); // held
// Unlike the held command above, this one is an impulse: it is delivered as posted and repeat_held
// adds nothing for it.
constexpr command_id mastercontrollerincrease = command_named("mastercontrollerincrease");
constexpr command_id viewturn = command_named("viewturn");
constexpr command_id pausetoggle = command_named("pausetoggle");

constexpr command_recipient camera = make_recipient(command_recipient_kind::camera);
constexpr command_recipient simulation_recipient = make_recipient(command_recipient_kind::simulation);
constexpr command_recipient vehicle(std::uint16_t id)
{
    return make_recipient(command_recipient_kind::vehicle, id);
}

// A zero location makes post substitute the camera position, so records posted with this value
// carry the fixture's camera coordinates instead.
constexpr glm::vec3 here{0.f};
constexpr double step_time = 0.02;

// Pops until the queue reports empty, so the result is in delivery order and the recipient's queue
// is left empty for the next check.
std::vector<queued_command> drain(command_mailbox& mailbox, command_recipient recipient)
{
    std::vector<queued_command> records;
    queued_command record;
    while (mailbox.pop(recipient, record))
    {
        records.push_back(record);
    }
    return records;
}

std::vector<std::int32_t> actions(std::vector<queued_command> const& records)
{
    std::vector<std::int32_t> result;
    for (auto const& record : records)
    {
        result.push_back(record.action);
    }
    return result;
}

// Each test gets its own mailbox, separate from command_mailbox_instance(), but the globals set
// here are shared with the whole program and have to be put back in TearDown.
class CommandMailbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads player_train at the time of each call, so a test can reset the optional
        // midway and later posts see no train.
        set_player_train_source([this]() -> player_cab* { return player_train ? &*player_train : nullptr; });
        timer_set_delta_override(step_time);
        // The large z does not fit a float exactly: near 1e9 neighbouring floats are 64 apart, so
        // 1e9 + 0.3 narrows to 1e9. Expected values are therefore built with the same double to
        // float conversion.
        Global.camera.position = glm::dvec3(1.5, -2.25, 1e9 + 0.3);
        freefly = true;
    }
    void TearDown() override
    {
        // The installed lambda captures this fixture, so it must not stay registered after the
        // fixture is destroyed.
        set_player_train_source({});
        timer_set_delta_override(-1.0);
        Global.camera.position = glm::dvec3(0.0);
        freefly = false;
    }

    // One simulation step of the driving mode: the pending commands are delivered, the consumer of `recipient` pops
    // its queue, and the held commands are repeated.
    std::vector<queued_command> step(command_recipient recipient)
    {
        // The order matters. Repeats are queued after the drain, so a press delivered in one step
        // yields its first repeat in the next one, and a release delivered here ends the hold
        // before repeat_held runs.
        mailbox.push_batch(mailbox.take_pending());
        auto records = drain(mailbox, recipient);
        mailbox.repeat_held();
        return records;
    }

    // The default index 0 addresses the driven train, which is vehicle 5 while player_train is
    // set.
    void post(command_id command, std::int32_t action, std::uint16_t index = 0, glm::vec3 location = here)
    {
        mailbox.post(command, 0.0, 0.0, action, index, location);
    }

    std::optional<fake_cab> player_train{std::in_place, 5};
    command_mailbox mailbox;
};

TEST_F(CommandMailbox, PostedVehicleCommandWaitsForTheNextStep)
{
    mailbox.post(trainbrakeincrease, 0.25, -3.0, command_press, 0, here, "text");

    queued_command untouched;
    untouched.text = "untouched";
    queued_command record = untouched;
    // A failed pop must leave the caller's record alone; the marker text would reveal an
    // overwrite.
    EXPECT_FALSE(mailbox.pop(vehicle(5), record));
    EXPECT_EQ(record, untouched);
    mailbox.repeat_held(); // the press is not delivered yet, so nothing is held

    auto batch = mailbox.take_pending();
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(batch.count(vehicle(5)), 1u);
    ASSERT_EQ(batch[vehicle(5)].size(), 1u);
    queued_command const expected{trainbrakeincrease,
                                  command_press,
                                  0.25,
                                  -3.0,
                                  step_time,
                                  true,
                                  glm::vec3(glm::dvec3(1.5, -2.25, 1e9 + 0.3)),
                                  "text"};
    EXPECT_EQ(batch[vehicle(5)].front(), expected);
    EXPECT_TRUE(mailbox.take_pending().empty());
    // Taking the batch does not deliver it. This would also find a stray repeat if the earlier
    // repeat_held had counted the undelivered press as held.
    EXPECT_FALSE(mailbox.pop(vehicle(5), record));

    mailbox.push_batch(batch);
    ASSERT_TRUE(mailbox.pop(vehicle(5), record));
    EXPECT_EQ(record, expected);
    EXPECT_FALSE(mailbox.pop(vehicle(5), record));
}

TEST_F(CommandMailbox, RecipientIndexPicksTheVehicle)
{
    // Index 0 is resolved to the driven train when the command is posted, giving vehicle(5), while
    // 9 is used as it stands.
    post(mastercontrollerincrease, command_press, 0); // the train the user drives
    post(mastercontrollerincrease, command_press, 9); // a given vehicle
    auto batch = mailbox.take_pending();
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[vehicle(5)].size(), 1u);
    EXPECT_EQ(batch[vehicle(9)].size(), 1u);

    // with no train driven, index 0 goes nowhere; an explicit vehicle and the other kinds still do
    player_train.reset();
    post(mastercontrollerincrease, command_press, 0);
    post(trainbrakeincrease, command_press, 0);
    EXPECT_TRUE(mailbox.take_pending().empty());
    post(mastercontrollerincrease, command_press, 9);
    post(pausetoggle, command_press, 0);
    batch = mailbox.take_pending();
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[vehicle(9)].size(), 1u);
    EXPECT_EQ(batch[simulation_recipient].size(), 1u);
}

TEST_F(CommandMailbox, NoTrainSourceMeansNoTrain)
{
    set_player_train_source({});
    post(mastercontrollerincrease, command_press, 0);
    EXPECT_TRUE(mailbox.take_pending().empty());
}

TEST_F(CommandMailbox, ZeroLocationBecomesTheCameraPosition)
{
    struct location_case
    {
        glm::vec3 given;
        glm::vec3 expected;
    };
    glm::vec3 const camera_position(glm::dvec3(1.5, -2.25, 1e9 + 0.3));
    // Only an exact zero is replaced. Negative zero compares equal to zero and counts as one,
    // whereas 1e-30f is kept, so the test for zero has no tolerance.
    std::vector<location_case> const cases{
        {{0.f, 0.f, 0.f}, camera_position},   {{-0.f, 0.f, -0.f}, camera_position},
        {{0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},   {{1e-30f, 0.f, 0.f}, {1e-30f, 0.f, 0.f}},
        {{-4.f, 5.f, 6.f}, {-4.f, 5.f, 6.f}},
    };
    for (auto const& c : cases)
    {
        post(pausetoggle, command_press, 0, c.given);
        auto batch = mailbox.take_pending();
        ASSERT_EQ(batch[simulation_recipient].size(), 1u);
        EXPECT_EQ(batch[simulation_recipient].front().location, c.expected)
            << c.given.x << " " << c.given.y << " " << c.given.z;
    }
}

TEST_F(CommandMailbox, CommandsOutsideTheTableAreDropped)
{
    // An id below the table or past its end is refused on every way in: post, push to a waiting
    // and to a live recipient, deliver, and push_batch. Neither the pending batch nor the queues
    // may hold it afterwards.
    for (command_id command : {-1, 355, 100000})
    {
        post(command, command_press);
        queued_command record;
        record.command = command;
        mailbox.push(record, vehicle(1));
        mailbox.push(record, camera);
        mailbox.deliver(record, vehicle(1));
        mailbox.push_batch(command_batch{{vehicle(1), {record}}, {camera, {record}}});
        EXPECT_TRUE(mailbox.take_pending().empty()) << command;
        EXPECT_FALSE(mailbox.pop(vehicle(1), record)) << command;
        EXPECT_FALSE(mailbox.pop(camera, record)) << command;
    }
}

TEST_F(CommandMailbox, CameraCommandsGoLiveAtOnce)
{
    // A camera command never enters the pending batch, so no push_batch is needed before the pop.
    mailbox.post(viewturn, 3.0, 4.0, command_press, 0, here);
    EXPECT_TRUE(mailbox.take_pending().empty());
    queued_command record;
    ASSERT_TRUE(mailbox.pop(camera, record));
    EXPECT_EQ(record.command, viewturn);
    EXPECT_EQ(record.param1, 3.0);
    EXPECT_EQ(record.param2, 4.0);
    EXPECT_FALSE(mailbox.pop(camera, record));

    // also while no train is driven, and when pushed as a ready record
    player_train.reset();
    post(viewturn, command_repeat);
    queued_command ready;
    ready.command = viewturn;
    ready.param1 = 7.0;
    mailbox.push(ready, camera);
    EXPECT_TRUE(mailbox.take_pending().empty());
    auto live = drain(mailbox, camera);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].action, command_repeat);
    EXPECT_EQ(live[1], ready);
}

TEST_F(CommandMailbox, HeldCommandIsRepeatedAfterEveryStepUntilReleased)
{
    post(trainbrakeincrease, command_press);
    auto first = step(vehicle(5));
    auto second = step(vehicle(5));
    post(trainbrakeincrease, command_release);
    auto third = step(vehicle(5));
    auto fourth = step(vehicle(5));

    EXPECT_EQ(actions(first), (std::vector<std::int32_t>{command_press}));
    EXPECT_EQ(actions(second), (std::vector<std::int32_t>{command_repeat}));
    // The repeat was queued at the end of the second step, before the release was delivered, so it
    // comes out first.
    EXPECT_EQ(actions(third), (std::vector<std::int32_t>{command_repeat, command_release}));
    EXPECT_TRUE(fourth.empty());

    // A repeat made by the mailbox carries the current time step, but not the free-camera flag or
    // camera position, although the fixture sets both; those are filled in only by post.
    queued_command const repeat{trainbrakeincrease, command_repeat, 0.0, 0.0, step_time, false, glm::vec3(0.f), {}};
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], repeat);
}

TEST_F(CommandMailbox, RepeatsOfHeldCommandsAreTheMailboxsOwn)
{
    // A posted repeat of a held command is dropped, since repeat_held is the source of those; the
    // same action on an impulse command passes through. Neither starts a hold, so the following
    // step is empty.
    post(trainbrakeincrease, command_repeat);
    post(mastercontrollerincrease, command_repeat);
    auto delivered = step(vehicle(5));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].command, mastercontrollerincrease);
    EXPECT_EQ(delivered[0].action, command_repeat);
    EXPECT_TRUE(step(vehicle(5)).empty());

    // an impulse command is delivered as posted, whatever its action
    post(mastercontrollerincrease, command_press);
    post(mastercontrollerincrease, command_release);
    EXPECT_EQ(actions(step(vehicle(5))), (std::vector<std::int32_t>{command_press, command_release}));
    EXPECT_TRUE(step(vehicle(5)).empty());
}

TEST_F(CommandMailbox, SecondPressIsQueuedButHeldOnce)
{
    post(trainbrakeincrease, command_press);
    post(trainbrakeincrease, command_press);
    EXPECT_EQ(actions(step(vehicle(5))), (std::vector<std::int32_t>{command_press, command_press}));
    // Holds are not counted: two delivered presses still give one repeat per step.
    EXPECT_EQ(actions(step(vehicle(5))), (std::vector<std::int32_t>{command_repeat}));
}

TEST_F(CommandMailbox, ReleaseOfACommandNotHeldIsQueuedAlone)
{
    // The release reaches the consumer even without a matching press, and it leaves nothing behind
    // to repeat.
    post(trainbrakeincrease, command_release);
    EXPECT_EQ(actions(step(vehicle(5))), (std::vector<std::int32_t>{command_release}));
    EXPECT_TRUE(step(vehicle(5)).empty());
}

TEST_F(CommandMailbox, HeldCommandForTwoVehiclesMakesTwoPairs)
{
    // A hold belongs to the pair of command and recipient, so the same command is held separately
    // for vehicles 3 and 4.
    post(trainbrakeincrease, command_press, 3);
    post(trainbrakeincrease, command_press, 4);
    mailbox.push_batch(mailbox.take_pending());
    EXPECT_EQ(drain(mailbox, vehicle(3)).size(), 1u);
    EXPECT_EQ(drain(mailbox, vehicle(4)).size(), 1u);

    // The second round shows that repeating does not use up a hold.
    for (int round = 0; round < 2; ++round)
    {
        mailbox.repeat_held();
        EXPECT_EQ(actions(drain(mailbox, vehicle(3))), (std::vector<std::int32_t>{command_repeat}));
        EXPECT_EQ(actions(drain(mailbox, vehicle(4))), (std::vector<std::int32_t>{command_repeat}));
    }

    // releasing one leaves the other held
    post(trainbrakeincrease, command_release, 3);
    mailbox.push_batch(mailbox.take_pending());
    // Run after the release is delivered, this adds a repeat for vehicle 4 only; in the opposite
    // order vehicle 3 would get one more repeat ahead of its release.
    mailbox.repeat_held();
    EXPECT_EQ(actions(drain(mailbox, vehicle(3))), (std::vector<std::int32_t>{command_release}));
    EXPECT_EQ(actions(drain(mailbox, vehicle(4))), (std::vector<std::int32_t>{command_repeat}));
}

TEST_F(CommandMailbox, PushQueuesTheRecordAsItStands)
{
    set_player_train_source({}); // a push never asks for the player's train
    queued_command record;
    record.command = mastercontrollerincrease;
    record.param1 = 2.0;
    // Here 0 is a literal queue key, not a request for the driven train as it is in post, so the
    // record stays under vehicle(0).
    mailbox.push(record, vehicle(0));
    mailbox.push(record, vehicle(1));
    auto batch = mailbox.take_pending();
    ASSERT_EQ(batch.size(), 2u);
    ASSERT_EQ(batch[vehicle(0)].size(), 1u);
    ASSERT_EQ(batch[vehicle(1)].size(), 1u);
    EXPECT_EQ(batch[vehicle(0)].front(), record); // zero location, time and free-camera flag kept
    EXPECT_EQ(batch[vehicle(1)].front(), record);
}

TEST_F(CommandMailbox, BatchKeepsEachRecipientsOrder)
{
    // Posts to the two recipients alternate, with the loop counter as param1, so each queue must
    // come out as 0, 1, 2, 3, 4 despite the interleaving.
    for (int i = 0; i < 5; ++i)
    {
        mailbox.post(mastercontrollerincrease, i, 0.0, command_press, 0, here);
        mailbox.post(pausetoggle, i, 0.0, command_press, 0, here);
    }
    mailbox.push_batch(mailbox.take_pending());
    for (command_recipient recipient : {vehicle(5), simulation_recipient})
    {
        auto records = drain(mailbox, recipient);
        ASSERT_EQ(records.size(), 5u);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(records[i].param1, i);
        }
    }
}

TEST_F(CommandMailbox, ProgramMailboxIsOne)
{
    EXPECT_EQ(&command_mailbox_instance(), &command_mailbox_instance());
    // Leftovers from other tests in this process would break the count below, as this mailbox is
    // shared and the fixture does not empty it.
    command_mailbox_instance().take_pending();
    // The free function has to land in the same mailbox that command_mailbox_instance() returns,
    // which the batch taken next confirms.
    post_command(pausetoggle, 1.0, 0.0, command_press, 0, here);
    auto batch = command_mailbox_instance().take_pending();
    ASSERT_EQ(batch[simulation_recipient].size(), 1u);
    EXPECT_EQ(batch[simulation_recipient].front().param1, 1.0);
}

} // namespace
