/*
 * Events that set switches, track speeds, source voltages and the global friction are read from
 * scenery text, run by name and checked on the objects they change. The returned log lines and the
 * exported text are compared as well. Tracks, power sources, wires and a few global settings
 * outlive a test, so the fixture empties or restores them, and a test that reads its own export
 * clears everything first.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "events/track_power_events.h"
#include "tests/events/event_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/track/traction_kind.h"
#include "track/switch_extension.h"
#include "track/track.h"
#include "track/traction.h"

namespace
{

// A switch 30 m long with its own limit of 30 km/h.
std::string const points = "node -1 0 points track switch 30 1.435 0.15 25 20 0 flat unvis "
                           "0 0 0 0  0 0 0  0 0 0  0 0 30 0 0  0 0 0 0  0 0 10  0 0 -10  2 0 30 0 300 "
                           "velocity 30 endtrack\n";

// Tables are emptied both before and after a test, so it neither finds wires and sources of an
// earlier one nor leaves its own behind.
class TrackPowerEvents : public EventTest
{
protected:
    TrackPowerEvents() : m_friction(Global.friction), m_debug(debugmode), m_multiplayer(Global.multiplayer) { empty(); }
    ~TrackPowerEvents() override
    {
        empty();
        Global.friction = m_friction;
        debugmode = m_debug;
        Global.multiplayer = m_multiplayer;
    }

    // Lets go of everything read, for the next read.
    static void again()
    {
        // The path table is cleared too, so that a track of the same name can be read again and
        // found as the new one.
        scene::Groups = scene::grouping_registry();
        simulation::Events = event_scheduler();
        simulation::Region.reset();
        simulation::path_table.clear();
        empty();
    }

private:
    static void empty()
    {
        simulation::Traction.clear();
        simulation::Powergrid.clear();
    }

    // Global settings as they were before the test, put back by the destructor.
    float m_friction;
    bool m_debug;
    int m_multiplayer;
};

// The three events differ in how much they give: "own" just the state, "faster" also a blade
// speed, "rest" a speed and a delay.
TEST_F(TrackPowerEvents, ASwitchEventSetsItsBranchWithTheBladeSpeedAndDelayGiven)
{
    read(points + straight("plain", rail_head) +
         "event own switch 0 points 1 endevent\n"
         "event faster switch 0 points 1 0.5 endevent\n"
         "event rest switch 0 plain 0 0.5 2 endevent\n");
    auto& extension = *track("points").switch_extension;
    // Taken before any event has run, to tell the switch's own values from those an event brings.
    float const own_speed = extension.blade_speed;
    float const own_delay = extension.blade_delay;
    // marked at binding for the AI drivers' route scan, unless marked already
    EXPECT_EQ(track("points").flags, flag_two_point_sets);
    EXPECT_EQ(track("plain").flags, flag_switch_event);

    EXPECT_TRUE(run("own").empty()); // no line of its own
    EXPECT_EQ(extension.state, 1);
    EXPECT_FLOAT_EQ(extension.blade_speed, own_speed);
    // The state is put back by hand, so that the next event has to set it to 1 itself.
    extension.state = 0;
    run("faster");
    EXPECT_EQ(extension.state, 1);
    EXPECT_FLOAT_EQ(extension.blade_speed, 0.5f);
    // "faster" gives no delay, so the one of the switch stays.
    EXPECT_FLOAT_EQ(extension.blade_delay, own_delay);

    // a plain track takes the state as open or closed
    track("plain").SwitchTo(1);
    // State 1 closes a plain track, which shows as a limit of 0; state 0 from "rest" opens it
    // again.
    EXPECT_EQ(track("plain").SpeedLimit(), 0.0);
    run("rest");
    EXPECT_NE(track("plain").SpeedLimit(), 0.0);
}

TEST_F(TrackPowerEvents, ASwitchEventToRestWithADelayAppliesItsValuesAtBinding)
{
    read(points + "event rest switch 0 points 0 0.5 2 endevent\n");
    // No event is run here: speed and delay are on the switch as soon as the read is over.
    auto const& extension = *track("points").switch_extension;
    EXPECT_FLOAT_EQ(extension.blade_speed, 0.5f);
    EXPECT_FLOAT_EQ(extension.blade_delay, 2.f);
    EXPECT_EQ(extension.state, 0);
}

TEST_F(TrackPowerEvents, TheThreeFormsOfASwitchEventAreWrittenAndReadBackUnchanged)
{
    // The 0.5 before "points" in the second event is its launch delay, the one after the state its
    // blade speed. An optional value that was not given must not turn up in the export.
    std::string const events = "event a switch 0 points 1 endevent\n"
                               "event b switch 0.5 points 1 0.5 endevent\n"
                               "event c switch 0 points 0 0.25 2 endevent\n";
    read(points + events);
    std::string const written = event_texts();
    EXPECT_EQ(written, events);
    auto const& c = dynamic_cast<switch_event const&>(*find("c"));
    EXPECT_EQ(c.state(), 0);
    EXPECT_FLOAT_EQ(c.blade_speed(), 0.25f);
    EXPECT_FLOAT_EQ(c.move_delay(), 2.f);
    // The export names the same track and events, so the first set has to go before it is read.
    again();
    read(points + written);
    EXPECT_EQ(event_texts(), written);
}

TEST_F(TrackPowerEvents, ASwitchStateBeyondAnIntIsBounded)
{
    read(points + "event high switch 0 points 1e12 endevent\n"
                  "event low switch 0 points -1e12 endevent\n");
    // 1e12 is far above the largest int, 2147483647, and is held at that limit instead of being
    // converted out of range.
    EXPECT_EQ(dynamic_cast<switch_event const&>(*find("high")).state(), std::numeric_limits<int>::max());
    EXPECT_EQ(dynamic_cast<switch_event const&>(*find("low")).state(), std::numeric_limits<int>::min());
}

TEST_F(TrackPowerEvents, ATrackSpeedEventSetsTheLimitsAndInDebugModeLogsWhatEachTookUp)
{
    read(points + straight("plain", rail_head) + "event limit trackvel 0 points|plain 40 endevent\n");
    EXPECT_EQ(track("plain").flags, flag_speed_event);
    // The switch may carry other marks as well, so just the one bit is tested.
    EXPECT_NE(track("points").flags & flag_speed_event, 0u);
    EXPECT_EQ(run("limit"), std::vector<std::string>{"Type: TrackVel - [40.00]"});
    EXPECT_EQ(track("plain").SpeedLimit(), 40.0);
    // Debug mode adds a line for each track: the switch takes up 30, the lower of its own 30 and
    // the event's 40, and the plain track takes 40.
    debugmode = true;
    // the switch keeps its own lower limit
    EXPECT_EQ(run("limit"),
              (std::vector<std::string>{"Type: TrackVel - [40.00]", "actual track velocity for points [30.00]",
                                        "actual track velocity for plain [40.00]"}));
    EXPECT_EQ(event_texts(), "event limit trackvel 0 points|plain 40 endevent\n");
}

TEST_F(TrackPowerEvents, AVoltageEventSetsTheNominalVoltageOfItsSources)
{
    // Opened before the read, because a missing power source is reported at binding.
    log_lines misses;
    read("node -1 0 ps1 tractionpowersource 0 0 0 3000 0 0.2 1000 1 end\n"
         "node -1 0 ps2 tractionpowersource 0 0 0 3000 0 0.2 1000 1 end\n"
         "node -1 0 w1 traction ps1 3000 1000 0.1 cu 1 0 0 5 0 0 5 50 0 6.5 0 0 6.5 50 1.2 10 2 0 vis endtraction\n"
         "event off voltage 0 ps1|ps2 0 endevent\n"
         "event lost voltage 0 ps3 3000 endevent\n");
    EXPECT_EQ(misses.take(),
              std::vector<std::string>{"Bad event: \"lost\" (type: voltage) can't find power source \"ps3\""});
    EXPECT_TRUE(find("lost")->ignored());
    EXPECT_EQ(run("off"), std::vector<std::string>{"Type: Voltage [0.00]"});
    // Both sources start at 3000, so a 0 in each shows that the event went through its whole
    // target list.
    EXPECT_EQ(simulation::Powergrid.find("ps1")->nominal_voltage, 0.0);
    EXPECT_EQ(simulation::Powergrid.find("ps2")->nominal_voltage, 0.0);
    // the wire under it gives nothing any more
    EXPECT_EQ(simulation::Traction.find("w1")->PantographVoltage(3000.0, 300.0), 0.0);
    // The ignored event is still exported, with the name it could not find.
    EXPECT_EQ(event_texts(), "event off voltage 0 ps1|ps2 0 endevent\nevent lost voltage 0 ps3 3000 endevent\n");
}

TEST_F(TrackPowerEvents, AFrictionEventSetsTheFrictionForEveryVehicle)
{
    read("event slippery friction 0 none 0.45 endevent\n");
    // "none" stands for no targets; the friction is one global value and needs no object to act
    // on.
    EXPECT_TRUE(find("slippery")->targets().empty());
    EXPECT_EQ(run("slippery"), std::vector<std::string>{"Type: Friction"});
    EXPECT_FLOAT_EQ(Global.friction, 0.45f);
    EXPECT_EQ(event_texts(), "event slippery friction 0 none 0.45 endevent\n");
}

} // namespace
