/*
 * Checks how the scheduler queues and launches events, using probe events that record their
 * launches. A test reads scenery text, which also binds the events, then queues some by name,
 * moves the simulation clock and compares the launches, the queue and the log with what is
 * expected. A launch time is the clock plus the event's delays, and a step has to carry the clock
 * past it before the event runs. Tests that loop over cases replace the scheduler themselves,
 * because the fixture empties its tables around a test and not between cases.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/command_queue.h"
#include "core/random.h"
#include "tests/events/event_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"

namespace
{

using EventQueue = EventTest;

using launch_list = std::vector<probe_event::launch>;

// Gives one expected launch for each name, in the order given and with the same activator for them
// all. A list with differing activators has to be written out in full.
launch_list launched(std::vector<std::string> const& Names, TDynamicObject* Activator = nullptr)
{
    launch_list list;
    for (auto const& name : Names)
    {
        list.push_back({name, Activator});
    }
    return list;
}

// Returns what the scheduler answers: false when it refuses the event, true when it accepts it or
// drops it for being ignored. The name must belong to an existing event, as the result of the
// lookup is dereferenced.
bool queue(std::string const& Name, TDynamicObject* Activator = nullptr, double Delay = 0.0)
{
    return simulation::Events.add_to_queue(*simulation::Events.find_event(Name), Activator, Delay);
}

TEST_F(EventQueue, EqualLaunchTimesRunInTheOrderOfQueuing)
{
    read("event a probe 2 none endevent\n"
         "event b probe 2 none endevent\n"
         "event c probe 1 none endevent\n"
         "event d probe 0.5 none endevent\n");
    queue("a");
    queue("b");
    advance(1.0);
    // due at 2 like a and b, but queued after them; d is due before all three
    queue("c");
    // Due at 1 + 0.5 = 1.5, so it goes to the head although it is queued last.
    queue("d");
    EXPECT_EQ(simulation::Events.queue_head(), find("d"));
    std::vector<basic_event*> const order{find("d"), find("a"), find("b"), find("c")};
    EXPECT_EQ(simulation::Events.queued_events(), order);
    step(1.5);
    EXPECT_EQ(launches(), launched({"d", "a", "b", "c"}));
    EXPECT_EQ(simulation::Events.queue_head(), nullptr);
    // The current event stays set to the last one launched after the step has ended.
    EXPECT_EQ(simulation::Events.current_event(), find("c"));
}

TEST_F(EventQueue, AnEventDueNowRunsInTheNextStep)
{
    read("event e probe 1 none endevent");
    queue("e");
    EXPECT_EQ(find("e")->launch_time(), 1.0);
    step(1.0);
    // the launch time is not earlier than the simulation time
    EXPECT_TRUE(launches().empty());
    EXPECT_EQ(find("e")->queued(), 1);
    step(0.001);
    EXPECT_EQ(launches(), launched({"e"}));
    EXPECT_EQ(find("e")->queued(), 0);
}

TEST_F(EventQueue, ANegativeDelayQueuesTheEventOnceAfterLoading)
{
    read("event later probe -5 none endevent\n"
         "event plain probe 5 none endevent\n");
    // queued by the binding after the read, due at the delay's magnitude
    EXPECT_EQ(simulation::Events.queued_events(), std::vector<basic_event*>{find("later")});
    // Queued while the clock is at 0, so -5 gives 0 + 5 = 5. The two steps below reach 4.9 and
    // then about 5.1, one on each side of it.
    EXPECT_EQ(find("later")->launch_time(), 5.0);
    step(4.9);
    EXPECT_TRUE(launches().empty());
    step(0.2);
    EXPECT_EQ(launches(), launched({"later"}));
}

TEST_F(EventQueue, AQueuedEventIsNotQueuedTwice)
{
    read("event e probe 3 none endevent\n"
         "event held probe 0 none passive endevent\n"
         "event none_muted probe 0 none endevent\n");
    log_lines log;
    EXPECT_TRUE(queue("e"));
    advance(1.0);
    EXPECT_FALSE(queue("e"));
    // A second queuing that took effect would have moved this to 1 + 3 = 4.
    EXPECT_EQ(find("e")->launch_time(), 3.0);
    EXPECT_EQ(simulation::Events.queued_events().size(), 1u);
    // a passive event is refused, an ignored one is dropped without being refused
    EXPECT_TRUE(find("held")->passive());
    EXPECT_FALSE(queue("held"));
    EXPECT_TRUE(queue("none_muted"));
    EXPECT_EQ(simulation::Events.queued_events().size(), 1u);
    EXPECT_EQ(log.take(), std::vector<std::string>{"EVENT ADDED TO QUEUE: e"});
    step(2.5);
    EXPECT_EQ(launches(), launched({"e"}));
    // taken off the queue, it may be queued again
    EXPECT_TRUE(queue("e"));
}

TEST_F(EventQueue, TheLaunchTimeIsNeverBelowZero)
{
    read("event e probe 1 none endevent\n"
         "event f probe -3 none endevent\n");
    // Clock, own delay and extra delay add up to 0 + 1 - 100 = -99, which is raised to 0.
    ASSERT_TRUE(queue("e", nullptr, -100.0));
    EXPECT_EQ(find("e")->launch_time(), 0.0);
    // the magnitude of a negative delay is taken
    EXPECT_EQ(find("f")->launch_time(), 3.0);
    step(0.01);
    EXPECT_EQ(launches(), launched({"e"}));
}

TEST_F(EventQueue, ARandomDelayAddsAnUniformDraw)
{
    read("event e probe 2 none randomdelay 10 endevent");
    // Seeding twice with the same number gives the test and the scheduler the same draw. Nothing
    // else may draw between the second seeding and the queuing, or the two values would differ. A
    // draw of 0.25, for example, would make the launch time 2 + 0.25 * 10 = 4.5.
    Global.simulation_random.seed(77);
    double const expected = 2.0 + random_between(0.0, 1.0) * 10.0;
    Global.simulation_random.seed(77);
    queue("e");
    EXPECT_EQ(find("e")->launch_time(), expected);
    EXPECT_GT(expected, 2.0);
    EXPECT_LT(expected, 12.0);
}

TEST_F(EventQueue, ADepartureDelayWaitsForTheTrainsDeparture)
{
    read("event e probe 10 none departuredelay 5 endevent\n"
         "event unset probe 10 none endevent\n");
    auto& clock = scenario_clock_instance();
    clock.hour = 10;
    clock.minute = 30;
    clock.second = 30;
    TAIDriver own{false, 100.0};
    TAIDriver controlling{false, 200.0};
    TDynamicObject v1{"v1", &own, &controlling};

    // the vehicle's own driver is not in charge: the controlling one's timetable counts
    queue("e", &v1);
    EXPECT_EQ(find("e")->launch_time(), 10.0 + 200.0 + 5.0);
    EXPECT_EQ(controlling.asked_hour, 10.0);
    // the seconds are scaled by 0.0167, not divided by 60
    EXPECT_DOUBLE_EQ(controlling.asked_minute, 30.0 + 30.0 * 0.0167);
    // 30 * 0.0167 is 0.501, so the driver is asked about 30.501, while dividing the seconds by 60
    // would give 30.5.
    EXPECT_NE(controlling.asked_minute, 30.5);

    struct route
    {
        TDynamicObject* activator;
        char const* event;
        double launch;
    };
    TAIDriver primary{true, 60.0};
    // Has both drivers, so that a launch at 10 + 60 + 5 = 75 rather than 215 shows whose timetable
    // was asked.
    TDynamicObject with_primary{"v2", &primary, &controlling};
    TDynamicObject without{"v3", nullptr, nullptr};
    route const routes[] = {
        // an own driver in charge of its consist counts
        {&with_primary, "e", 10.0 + 60.0 + 5.0},
        // no driver, no activator, no departure delay: the timetable is not asked
        {&without, "e", 10.0},
        {nullptr, "e", 10.0},
        {&v1, "unset", 10.0},
    };
    for (auto const& route : routes)
    {
        SCOPED_TRACE(route.launch);
        // The event e is still queued from the previous launch request and would be refused. A new
        // scheduler also keeps the second read from producing duplicate names.
        simulation::Events = event_scheduler();
        read("event e probe 10 none departuredelay 5 endevent\n"
             "event unset probe 10 none endevent\n");
        queue(route.event, route.activator);
        EXPECT_DOUBLE_EQ(find(route.event)->launch_time(), route.launch);
    }
}

TEST_F(EventQueue, DuplicateNamesAreJoinedWhenTheSettingAllowsIt)
{
    // Has to be set before the read, because duplicates are joined or reported as the events are
    // inserted.
    saved_value const join{Global.joinduplicatedevents, true};
    TDynamicObject v1{"v1"};
    log_lines log;
    read("event e probe 1 none first endevent\n"
         "event e probe 7 none second endevent\n"
         "event e probe 9 none third endevent\n");
    ASSERT_EQ(simulation::Events.events().size(), 3u);
    auto const& all = simulation::Events.events();
    EXPECT_EQ(find("e"), all[0].get());
    EXPECT_EQ(all[0]->sibling(), all[1].get());
    EXPECT_EQ(all[1]->sibling(), all[2].get());
    EXPECT_EQ(*simulation::Events.find_index("e"), 0u);

    queue("e", &v1);
    // The first is due at 1. The followers' own delays of 7 and 9 play no part here, so a step to
    // 1.5 launches all three.
    step(1.5);
    // the whole chain in one step, each with the first one's activator
    EXPECT_EQ(launches(), launched({"e", "e", "e"}, &v1));
    EXPECT_EQ(simulation::Events.queue_head(), nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "EVENT ADDED TO QUEUE by v1: e",
                              "EVENT LAUNCHED by v1: e",
                              "EVENT LAUNCHED by v1: e",
                              "EVENT LAUNCHED by v1: e",
                          }));
}

TEST_F(EventQueue, DuplicateNamesAreReportedAndSilenceTheFirst)
{
    log_lines log;
    read("event e probe 1 none endevent\n"
         "event e probe 1 none endevent\n"
         "event e probe 1 none endevent\n");
    // The first event is kept but silenced, so queuing it below returns true and puts nothing in
    // the queue.
    EXPECT_TRUE(find("e")->ignored());
    EXPECT_TRUE(queue("e"));
    step(5.0);
    EXPECT_TRUE(launches().empty());
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Bad scenario: duplicate event name \"e\"",
                              "Bad scenario: duplicate event name \"e\"",
                          }));
}

TEST_F(EventQueue, AnInstantFirstEventQueuesItsFollower)
{
    TDynamicObject v1{"v1"};
    struct setting
    {
        bool join;
        launch_list at_once;
        std::vector<std::string> log;
    };
    setting const settings[] = {
        // the first runs at once, its follower is queued
        {true,
         launched({"e"}, &v1),
         {"EVENT LAUNCHED by v1: e", "EVENT ADDED TO QUEUE by v1: e", "EVENT LAUNCHED: e", "EVENT LAUNCHED: e"}},
        // the first is silenced by the duplicate, but launching its name still queues the follower
        {false, {}, {"EVENT ADDED TO QUEUE by v1: e", "EVENT LAUNCHED: e", "EVENT LAUNCHED: e"}},
    };
    for (auto const& setting : settings)
    {
        SCOPED_TRACE(setting.join);
        simulation::Events = event_scheduler();
        launches().clear();
        saved_value const join{Global.joinduplicatedevents, setting.join};
        read("event e probe 0 none instant endevent\n"
             "event e probe 2 none endevent\n"
             "event e probe 3 none endevent\n");
        // Started after the read, so the reports of duplicate names in the case without joining
        // stay out of the expected lines.
        log_lines log;
        EXPECT_TRUE(queue("e", &v1));
        EXPECT_EQ(launches(), setting.at_once);
        auto const& all = simulation::Events.events();
        EXPECT_EQ(simulation::Events.queued_events(), std::vector<basic_event*>{all[1].get()});
        // The clock runs on from case to case: the follower is due at 0 + 2 = 2 in the first and
        // at 2.5 + 2 = 4.5 in the second.
        EXPECT_EQ(all[1]->launch_time(), timer_sim_total() + 2.0);
        launches().clear();
        // Goes 0.5 past the second event's launch time. The third runs with it, although its own
        // delay of 3 would not have passed.
        step(2.5);
        // the follower keeps the activator it had, and the third runs behind it
        EXPECT_EQ(launches(), launched({"e", "e"}));
        EXPECT_EQ(log.take(), setting.log);
    }
}

TEST_F(EventQueue, SpecialNamesAreRefusedSilentlyWhenTaken)
{
    // Each name carries its mark at one end: the hash in front, the others at the back.
    char const* const names[] = {"#x", "xlineinfo:", "x_warning", "x_shp"};
    for (auto const* name : names)
    {
        SCOPED_TRACE(name);
        simulation::Events = event_scheduler();
        std::string const definition = std::string("event ") + name + " probe 0 none endevent\n";
        log_lines log;
        read(definition + definition);
        EXPECT_EQ(simulation::Events.events().size(), 1u);
        EXPECT_FALSE(find(name)->ignored());
        EXPECT_EQ(find(name)->sibling(), nullptr);
        EXPECT_TRUE(log.take().empty());
    }
    // names that only contain the marks are ordinary
    simulation::Events = event_scheduler();
    log_lines log;
    read("event x#_shp1 probe 0 none endevent\nevent x#_shp1 probe 0 none endevent\n");
    EXPECT_EQ(simulation::Events.events().size(), 2u);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Bad scenario: duplicate event name \"x#_shp1\""});
}

TEST_F(EventQueue, OnstartEventsAreQueuedWhileLoading)
{
    log_lines log;
    read("event signals_onstart_1 probe 0 none endevent\n"
         "event none_onstart probe 0 none endevent\n"
         "event onstart_late probe 0 none endevent\n");
    // The onstart mark works in the middle of a name as well as in front. The event whose name
    // begins with none_ is ignored, which keeps it out of the queue despite the mark. With delays
    // of 0 the others stand in reading order.
    EXPECT_EQ(simulation::Events.queued_events(),
              (std::vector<basic_event*>{find("signals_onstart_1"), find("onstart_late")}));
    step(0.1);
    EXPECT_EQ(launches(), launched({"signals_onstart_1", "onstart_late"}));
}

TEST_F(EventQueue, FollowersQueuedOnTheirOwnKeepTheQueueWhole)
{
    saved_value const join{Global.joinduplicatedevents, true};
    read("event e probe 0 none instant endevent\n"
         "event e probe 2 none endevent\n"
         "event e probe 3 none endevent\n"
         "event other probe 2.5 none endevent\n");
    auto const& all = simulation::Events.events();
    // the first launch queues the second of the name, the next one the third, as the second is queued already
    queue("e");
    queue("e");
    queue("other");
    // With the clock at 0 the delays give launch times of 2, 2.5 and 3, so the event of another
    // name falls between the two followers.
    EXPECT_EQ(simulation::Events.queued_events(),
              (std::vector<basic_event*>{all[1].get(), find("other"), all[2].get()}));
    launches().clear();
    // when the second is due, the third is queued already and keeps its place
    step(10.0);
    // Had the second also launched the third as part of its chain, an e would come before the
    // other event's launch once too often.
    EXPECT_EQ(launches(), launched({"e", "other", "e"}));
    EXPECT_TRUE(simulation::Events.queued_events().empty());
    for (auto const& event : all)
    {
        EXPECT_EQ(event->queued(), 0);
    }
    // and the name launches as before
    launches().clear();
    queue("e");
    // From 10 the second is due at 12, and the step reaches 20. This time the third is not queued
    // on its own, so it runs behind the second again.
    step(10.0);
    EXPECT_EQ(launches(), launched({"e", "e", "e"}));
}

TEST_F(EventQueue, AnEventQueuesItselfFromItsOwnLaunch)
{
    // the queued count drops before the action runs
    read("event e probe 1 none requeue endevent");
    queue("e");
    step(1.5);
    EXPECT_EQ(launches(), launched({"e"}));
    EXPECT_TRUE(probe("e").requeued);
    EXPECT_EQ(find("e")->queued(), 1);
    // Counted from the clock in the launching step, 1.5 + 1 = 2.5, and not from the earlier launch
    // time, which would give 2.
    EXPECT_EQ(find("e")->launch_time(), 2.5);
}

TEST_F(EventQueue, AnInstantEventCannotQueueItselfFromItsOwnLaunch)
{
    read("event e probe 0 none instant requeue endevent");
    // An instant event with no delay runs inside the queuing call, so the launch can be checked
    // without a step.
    EXPECT_TRUE(queue("e"));
    // the inner queuing is refused instead of launching the event again and again
    EXPECT_EQ(launches(), launched({"e"}));
    EXPECT_FALSE(probe("e").requeued);
    EXPECT_TRUE(simulation::Events.queued_events().empty());
    EXPECT_TRUE(queue("e"));
    EXPECT_EQ(launches().size(), 2u);
}

TEST_F(EventQueue, QueueEventCommandsQueueTheirEventInTheNextStep)
{
    TDynamicObject v1{"v1"};
    fake_vehicle_table.push_back(&v1);
    read("event e probe 0 none endevent\n"
         "event f probe 0 none endevent\n"
         "event g probe 0 none endevent\n");
    auto& mailbox = command_mailbox_instance();
    // The mailbox is not part of what the fixture empties. Commands left over from elsewhere are
    // moved out of the pending ones and popped, so that the count of four below covers just this
    // test's own.
    mailbox.push_batch(mailbox.take_pending());
    auto const simulation = make_recipient(command_recipient_kind::simulation);
    for (queued_command left; mailbox.pop(simulation, left);)
    {
    }

    log_lines log;
    post_queue_event("e%v1");
    post_queue_event("f");
    post_queue_event("g%v9");
    post_queue_event("nothing%v1");
    EXPECT_TRUE(simulation::Events.queued_events().empty());
    // the next step takes the pending commands, and the simulation carries out its own
    mailbox.push_batch(mailbox.take_pending());
    std::vector<queued_command> taken;
    for (queued_command command; mailbox.pop(simulation, command);)
    {
        taken.push_back(command);
        run_queue_event(command.text);
    }
    // A command naming no event is delivered like the others and has no effect when it is run,
    // hence four commands but three log lines.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].command, command_named("queueevent"));
    EXPECT_EQ(taken[0].action, command_press);
    EXPECT_EQ(taken[0].param1, 0.0);
    EXPECT_EQ(taken[0].param2, 0.0);
    EXPECT_EQ(find("e")->activator(), &v1);
    EXPECT_EQ(find("f")->activator(), nullptr);
    // a vehicle part that names no vehicle gives no activator
    EXPECT_EQ(find("g")->activator(), nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "EVENT ADDED TO QUEUE by v1: e",
                              "EVENT ADDED TO QUEUE: f",
                              "EVENT ADDED TO QUEUE: g",
                          }));
    // The delays are 0, so the events are due at 0 and need the clock to move past that.
    step(0.1);
    EXPECT_EQ((launch_list{{"e", &v1}, {"f", nullptr}, {"g", nullptr}}), launches());
}

} // namespace
