/*
 * Puts multiple events through the real event queue and compares what their probe children
 * recorded with the expected launches. A test reads scenario text, queues a parent event, steps
 * the simulation so that parent and then children run, and looks at the launches, log lines,
 * rewritten event text or outside reports. The launch record grows until a test clears it, so
 * tests with several phases clear it between them. The cell "go" starts at 1, which meets the
 * condition `memcompare * 1 *`; writing 2 to it makes that condition fail.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/utilities.h"
#include "events/multi_event.h"
#include "tests/events/event_fixture.h"
#include "tests/events/outside_reports.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"

namespace
{

using launch_list = std::vector<probe_event::launch>;
using names = std::vector<std::string>;

// Gives the same activator to every name, null by default to match events queued without a
// vehicle. Lists that mix activators have to be written out by hand.
launch_list launched(names const& Names, TDynamicObject* Activator = nullptr)
{
    launch_list list;
    for (auto const& name : Names)
    {
        list.push_back({name, Activator});
    }
    return list;
}

// Each test has the probes p1, p2, p3 and the cell "go", whose first number decides the conditions below.
class MultipleEvents : public EventTest
{
protected:
    // The member `sent` is constructed before this body runs, so it has already stored the
    // previous multiplayer value and puts it back when it is destroyed.
    MultipleEvents() { Global.multiplayer = 0; }

    static void read_with_probes(std::string const& Events)
    {
        read("event p1 probe 0 none endevent\n"
             "event p2 probe 0 none endevent\n"
             "event p3 probe 0 none endevent\n"
             "node -1 0 go memcell 0 0 0 x 1 0 none endmemcell\n" +
             Events);
    }
    // The name must belong to an event that was read, as the pointer is used unchecked. An event
    // of another type makes the reference cast throw std::bad_cast.
    static multi_event& multi(std::string const& Name) { return dynamic_cast<multi_event&>(*find(Name)); }
    // Queues the event and lets two steps run: its own and the one of the events it queues.
    static void launch(std::string const& Name, TDynamicObject* Activator = nullptr)
    {
        simulation::Events.add_to_queue(*find(Name), Activator);
        step(1.0);
        step(1.0);
    }
    // go(2.0) is what turns a passing `memcompare * 1 *` into a failing one.
    static void go(double Value) { memcell("go").UpdateValues("", Value, 0.0, mask_value_1); }

    outside_reports sent;
};

// The list puts p2 before p1, so the result follows the order of the list and not the order in
// which the probes were defined. The activator reaches every child, and a null one is passed on as
// null.
TEST_F(MultipleEvents, WithoutAConditionEveryListedEventIsQueuedEachTime)
{
    read_with_probes("event all multiple 0 none p2 p1 p3 endevent\n");
    TDynamicObject v{"v"};
    launch("all", &v);
    launch("all");
    EXPECT_EQ(launches(),
              (launch_list{{"p2", &v}, {"p1", &v}, {"p3", &v}, {"p2", nullptr}, {"p1", nullptr}, {"p3", nullptr}}));
    EXPECT_EQ(multi("all").child_names(), (names{"p2", "p1", "p3"}));
}

TEST_F(MultipleEvents, TheElseListRunsWhenTheConditionFails)
{
    read_with_probes("event choose multiple 0 go p1 else p2 p3 condition memcompare * 1 * endevent\n"
                     "event only multiple 0 go p1 condition memcompare * 1 * endevent\n");
    launch("choose");
    EXPECT_EQ(launches(), launched({"p1"}));

    go(2.0);
    launches().clear();
    log_lines log;
    launch("choose");
    EXPECT_EQ(launches(), launched({"p2", "p3"}));
    // The failing condition still logs a launch of the multiple event here, because there is an
    // else list to run.
    EXPECT_EQ(log.count_starting_with("Type: Multi-event"), 1u);

    // without an else list a failing condition writes nothing but its test
    launches().clear();
    log_lines quiet;
    // Queued by hand instead of through launch(), so that the log can be compared after the
    // parent's own step.
    simulation::Events.add_to_queue(*find("only"), nullptr);
    step(1.0);
    EXPECT_EQ(quiet.take(), (names{"EVENT ADDED TO QUEUE: only", "EVENT LAUNCHED: only",
                                   "Test: MemCompare - go - [*] && [2.00] == [1.00] && [*] - Fail"}));
    // This second step would run p1 if the failed event had queued it.
    step(1.0);
    EXPECT_TRUE(launches().empty());
    // Children of both lists share one sequence, so the names alone don't show where the else part
    // begins; has_else() tells that there is one.
    EXPECT_EQ(multi("choose").child_names(), (names{"p1", "p2", "p3"}));
    EXPECT_TRUE(multi("choose").has_else());
}

// Each "else" flips the list being filled: p1 goes to the main list, p2 to the else list, p3 to
// the main list again. With the cell at 1 this launches p1 and p3, with 2 nothing.
TEST_F(MultipleEvents, ASecondElseReturnsToTheMainListAndLeavesNoElseList)
{
    read_with_probes("event twice multiple 0 go p1 else p2 else p3 condition memcompare * 1 * endevent\n");
    auto const& twice = multi("twice");
    EXPECT_FALSE(twice.has_else());
    launch("twice");
    EXPECT_EQ(launches(), launched({"p1", "p3"}));
    go(2.0);
    launches().clear();
    launch("twice");
    EXPECT_TRUE(launches().empty());
    // what stood between the two is neither launched nor written
    std::string const text = event_texts();
    EXPECT_NE(text.find("event twice multiple 0 go p1 p3 condition "), std::string::npos) << text;
}

TEST_F(MultipleEvents, AnEventLaunchesItselfOnlyWithADelayOfFiveSecondsOrMore)
{
    // The delays lie on either side of the limit: 5 is enough for an event to queue itself again,
    // 4.9 is not.
    read_with_probes("event slow multiple 5 none p1 slow endevent\n"
                     "event fast multiple 4.9 none p2 fast endevent\n");
    simulation::Events.add_to_queue(*find("slow"), nullptr);
    simulation::Events.add_to_queue(*find("fast"), nullptr);
    step(5.5);
    EXPECT_EQ(find("slow")->queued(), 1);
    EXPECT_EQ(find("fast")->queued(), 0);
    // the children run a step after their parents; the slow event has queued itself again
    step(5.5);
    // p2 comes first because its parent was due at 4.9, before the other at 5. The second launch
    // of p1 is not here yet, since its parent has only just run again in this step.
    EXPECT_EQ(launches(), launched({"p2", "p1"}));
    EXPECT_EQ(find("slow")->queued(), 1);
    // The slow event first runs at 5.5 and is due again at 10.5. The second step reaches 11.0 and
    // launches it, so the next time is 11.0 + 5 = 16.0.
    EXPECT_EQ(find("slow")->launch_time(), 16.0);
}

TEST_F(MultipleEvents, NamesBeginningWithNoneAreDroppedAsTheyAreRead)
{
    log_lines log;
    read_with_probes("event m multiple 0 none p1 none_p2 else none_x p3 endevent\n");
    EXPECT_EQ(log.count_starting_with("Multi-event \"m\" ignored link to event \"none_p2\""), 1u);
    EXPECT_EQ(log.count_starting_with("Multi-event \"m\" ignored link to event \"none_x\""), 1u);
    // A dropped name leaves no gap, yet the "else" before none_x still counts, so p3 lands in the
    // else list.
    EXPECT_EQ(multi("m").child_names(), (names{"p1", "p3"}));
    // The substring reaches to the end of the text, so event m must also be the last thing
    // written.
    EXPECT_EQ(event_texts().substr(event_texts().find("event m ")), "event m multiple 0 none p1 else p3 endevent\n");
}

TEST_F(MultipleEvents, AChildThatIsNoEventIsReportedAndSkipped)
{
    log_lines log;
    read_with_probes("event m multiple 0 none p1 ghost p2 endevent\n");
    EXPECT_EQ(log.count_starting_with("Bad event: \"m\" (type: multiple) can't find event \"ghost\""), 1u);
    // Unlike a "none_" name, an unknown one keeps its place: index 1 is ghost, with a null event
    // that the launch has to step over.
    EXPECT_EQ(multi("m").children()[1].event, nullptr);
    launch("m");
    EXPECT_EQ(launches(), launched({"p1", "p2"}));
    // an unbound child keeps the name it was read with
    EXPECT_NE(event_texts().find("event m multiple 0 none p1 ghost p2 endevent"), std::string::npos);
}

TEST_F(MultipleEvents, ChildrenThatAreQueuedOrPassiveAreRefused)
{
    // "held" is refused as passive. The second p1 is refused because the first one is still
    // waiting in the queue, which leaves a single launch.
    read_with_probes("event held probe 0 none passive endevent\n"
                     "event m multiple 0 none p1 held p1 endevent\n");
    launch("m");
    EXPECT_EQ(launches(), launched({"p1"}));
}

TEST_F(MultipleEvents, CellTargetsThatAreMissingLeaveTheOtherTests)
{
    log_lines log;
    read_with_probes("event cells multiple 0 go|lost p1 condition memcompare * 1 * probability 1 endevent\n"
                     "event tracks multiple 0 lost p1 condition probability 1 endevent\n");
    // the comparisons report a missing cell, and go; the event is not ignored
    EXPECT_EQ(log.count_starting_with("Bad event: \"cells\" (type: multiple) can't find memory cell \"lost\""), 1u);
    // This event tests no cell, so its missing target "lost" goes unreported.
    EXPECT_EQ(log.count_starting_with("Bad event: \"tracks\""), 0u);
    // Equality with the single flag shows that the comparison was removed as a whole, including
    // the part for "go", which does exist.
    EXPECT_EQ(multi("cells").conditions().tests(), test_probability);
    EXPECT_FALSE(multi("cells").ignored());
    // A comparison still in force would fail with 2, so the launch by "cells" rests on the
    // probability test alone.
    go(2.0);
    launch("cells");
    launch("tracks");
    EXPECT_EQ(launches(), launched({"p1", "p1"}));
}

TEST_F(MultipleEvents, TheOutsideProgramHearsOfEventsWithoutAnElseList)
{
    read_with_probes("event plain multiple 0 none p1 endevent\n"
                     "event branching multiple 0 go p1 else p2 condition memcompare * 1 * endevent\n");
    TDynamicObject v{"v"};
    launch("plain", &v);
    // The link is still off here, so the launch is not reported.
    EXPECT_TRUE(sent.take().empty());

    saved_value const multiplayer{Global.multiplayer, 1};
    launch("plain", &v);
    launch("plain");
    launch("branching", &v);
    // Code 2 carries the event's name and the vehicle's, joined by "|"; without an activator the
    // second text is empty but the separator stays. "branching" was launched too and is missing
    // because it has an else list.
    EXPECT_EQ(sent.take(), (std::vector<outside_reports::report>{{2, "plain|v"}, {2, "plain|"}}));
}

TEST_F(MultipleEvents, AnIgnoredNameDoesNotKeepAMultipleEventFromRunning)
{
    // the binding clears the flag that the "none_" prefix set
    read_with_probes("event none_m multiple 0 none p1 endevent\n");
    EXPECT_FALSE(find("none_m")->ignored());
    launch("none_m");
    EXPECT_EQ(launches(), launched({"p1"}));
}

} // namespace
