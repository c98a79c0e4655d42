#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/command.h"
#include "application/command_queue.h"
#include "application/keyboard_input.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "events/event_launcher.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "tests/events/event_fixture.h"
#include "tests/events/launcher_kind.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"

namespace
{

// The launcher tests: the camera at the origin, no key held, no Shift, the scenario time offset 0 and the simulation
// started; the commands posted before a test are dropped.
class LauncherTest : public EventTest
{
protected:
    LauncherTest()
        : m_camera(Global.camera.position), m_offset(Global.scenario_time_offset), m_started(simulation::is_ready),
          m_scene(scene::kind_hooks::installed())
    {
        Global.camera.position = glm::dvec3{0.0};
        Global.scenario_time_offset = 0.f;
        Global.shift_state = Global.ctrl_state = false;
        keyboard_input::reset_key_state();
        simulation::is_ready = true;
        posted();
    }
    ~LauncherTest() override
    {
        keyboard_input::reset_key_state();
        Global.shift_state = Global.ctrl_state = false;
        Global.camera.position = m_camera;
        Global.scenario_time_offset = m_offset;
        simulation::is_ready = m_started;
        scene::kind_hooks::installed() = m_scene;
    }

    // The texts of the "queueevent" commands posted since the last call, as the next step hands them over.
    static std::vector<std::string> posted()
    {
        auto& mailbox = command_mailbox_instance();
        mailbox.push_batch(mailbox.take_pending());
        std::vector<std::string> texts;
        auto const simulation = make_recipient(command_recipient_kind::simulation);
        for (queued_command command; mailbox.pop(simulation, command);)
        {
            if (command.command == command_named("queueevent"))
            {
                texts.push_back(command.text);
            }
        }
        return texts;
    }
    // Holds the key down, as a key event of the main window does.
    static void press(int Key)
    {
        struct unbound_keys : keyboard_input
        {
            void default_bindings() override {}
        } keys;
        keys.key(Key, 1);
    }
    // The launcher of the name among the basic and the radio launchers.
    static TEventLauncher& launcher(std::string const& Name)
    {
        auto* found = simulation::Events.basic_launchers().find(Name);
        if (found == nullptr)
        {
            found = simulation::Events.radio_launchers().find(Name);
        }
        if (found == nullptr)
        {
            throw std::runtime_error("no launcher named " + Name);
        }
        return *found;
    }
    // The launcher's own part of its scenery text.
    static std::string kind_text(TEventLauncher const& Launcher)
    {
        auto const text = Launcher.export_as_text_string();
        return text.substr(text.find("eventlauncher"));
    }

private:
    glm::dvec3 m_camera;
    float m_offset;
    bool m_started;
    scene::kind_hooks m_scene;
};

TEST_F(LauncherTest, ReadAndExportedAgain)
{
    struct reading
    {
        std::string text; // after "node -1 0 l eventlauncher 1 2 3 "
        float offset;     // hours
        int key;
        double interval;
        int hour;
        int minute;
        std::uint32_t mask;
        bool train;
        std::vector<std::string> lines; // written while reading
        std::string exported;           // the kind text after "eventlauncher 1 2 3 "
    };
    std::vector<reading> const readings{
        {"10 a -10000 e1 none end", 0.f, 'A', 10000.0, -1, -1, 0, false, {}, "10 a -10000 e1 none end\n"},
        {"-1 none -60 e1 end", 0.f, 0, 60.0, -1, -1, 0, false, {}, "-1 none -60 e1 none end\n"},
        {"0 none 1230 e1 e2 end",
         0.f,
         0,
         0.0,
         12,
         30,
         0,
         false,
         {"EventLauncher at 12:30 (e1 / e2)"},
         "0 none 1230 e1 e2 end\n"},
        {"0 none 805 e1 e2 end",
         0.f,
         0,
         0.0,
         8,
         5,
         0,
         false,
         {"EventLauncher at 8:05 (e1 / e2)"},
         "0 none 805 e1 e2 end\n"},
        // the offset moves the clock time; the export takes it off again
        {"0 none 2330 e1 none end",
         1.5f,
         0,
         0.0,
         1,
         0,
         0,
         false,
         {"EventLauncher at 1:00 (e1)"},
         "0 none 2330 e1 none end\n"},
        // a number is a key code: 'A' with Shift, written as its number since a capital reads as the small letter
        {"0 65 0 e1 end", 0.f, 'A' + 0x100, 0.0, -1, -1, 0, false, {}, "0 65 0 e1 none end\n"},
        {"0 123 0 e1 end", 0.f, 0, 0.0, -1, -1, 0, false, {"unknown key: 123"}, "0 none 0 e1 none end\n"},
        {"0 7 0 e1 end", 0.f, '7', 0.0, -1, -1, 0, false, {}, "0 7 0 e1 none end\n"},
        // keys whose character would be taken for a delimiter are written as their numbers, two digits at least
        {"0 32 0 e1 end", 0.f, ' ', 0.0, -1, -1, 0, false, {}, "0 32 0 e1 none end\n"},
        {"0 59 0 e1 end", 0.f, ';', 0.0, -1, -1, 0, false, {}, "0 59 0 e1 none end\n"},
        {"0 09 0 e1 end", 0.f, '\t', 0.0, -1, -1, 0, false, {}, "0 09 0 e1 none end\n"},
        {"0 radio_call3 0 e1 end", 0.f, -3, 0.0, -1, -1, 0, false, {}, "0 \xfd 0 e1 none end\n"},
        // stars compare nothing, but the condition is kept
        {"0 none 0 e1 condition c1 * * * end",
         0.f,
         0,
         0.0,
         -1,
         -1,
         0,
         false,
         {},
         "0 none 0 e1 none condition c1 * * * end\n"},
        {"0 none 0 e1 e2 condition c1 Go 2.5 * end",
         0.f,
         0,
         0.0,
         -1,
         -1,
         3,
         false,
         {},
         "0 none 0 e1 e2 condition c1 go 2.5 * end\n"},
        {"5 none -60 e1 traintriggered end",
         0.f,
         0,
         60.0,
         -1,
         -1,
         0,
         true,
         {},
         "5 none -60 e1 none traintriggered end\n"},
        {"5 none 0 e1 e2 condition c1 * * 4 traintriggered end",
         0.f,
         0,
         0.0,
         -1,
         -1,
         4,
         true,
         {},
         "5 none 0 e1 e2 condition c1 * * 4 traintriggered end\n"},
    };
    // what the launchers bind to
    std::string const targets = "event e1 probe 0 none endevent\n"
                                "event e2 probe 0 none endevent\n"
                                "node -1 0 c1 memcell 0 0 0 x 0 0 none endmemcell\n";
    auto const fresh = []
    {
        simulation::Events = event_scheduler();
        simulation::Region.reset();
        simulation::Memory.clear();
    };
    for (auto const& case_ : readings)
    {
        SCOPED_TRACE(case_.text);
        Global.scenario_time_offset = case_.offset;
        fresh();
        std::vector<std::string> lines;
        {
            log_lines log;
            read(targets + "node -1 0 l eventlauncher 1 2 3 " + case_.text + "\n");
            lines = log.take();
        }
        auto const& read_back = launcher("l");
        EXPECT_EQ(read_back.key(), case_.key);
        EXPECT_EQ(read_back.interval(), case_.interval);
        EXPECT_EQ(read_back.hour(), case_.hour);
        EXPECT_EQ(read_back.minute(), case_.minute);
        EXPECT_EQ(read_back.condition_mask(), case_.mask);
        EXPECT_EQ(read_back.train_triggered(), case_.train);
        EXPECT_EQ(read_back.location(), glm::dvec3(1, 2, 3));
        EXPECT_EQ(lines, case_.lines);
        auto const text = kind_text(read_back);
        EXPECT_EQ(text, "eventlauncher 1 2 3 " + case_.exported);
        double const squared_radius = read_back.squared_radius();

        // what the export wrote reads back the same
        fresh();
        read(targets + "node -1 0 l " + text);
        auto const& again = launcher("l");
        EXPECT_EQ(kind_text(again), text);
        EXPECT_EQ(again.train_triggered(), case_.train);
        EXPECT_EQ(again.squared_radius(), squared_radius);
    }
}

TEST_F(LauncherTest, AClockTimeStaysOneWhateverTheOffsetOrTheTime)
{
    // an offset that is no number moves nothing; one of many days moves the time by what is left of a day
    struct offset_case
    {
        float offset;
        int hour; // -1: any hour of the day
        int minute;
    } const offsets[] = {
        {std::numeric_limits<float>::quiet_NaN(), 12, 30},
        {std::numeric_limits<float>::infinity(), 12, 30},
        {1e30f, -1, -1},
        {-1e30f, -1, -1},
        {24.f * 1000.f + 1.f, 13, 30},
    };
    for (auto const& c : offsets)
    {
        SCOPED_TRACE(c.offset);
        simulation::Events = event_scheduler();
        simulation::Region.reset();
        saved_value const offset{Global.scenario_time_offset, c.offset};
        read("event e1 probe 0 none endevent\nnode -1 0 l eventlauncher 1 2 3 0 none 1230 e1 end\n");
        auto const& read_back = launcher("l");
        EXPECT_GE(read_back.hour(), 0);
        EXPECT_LT(read_back.hour(), 24);
        EXPECT_GE(read_back.minute(), 0);
        EXPECT_LT(read_back.minute(), 60);
        if (c.hour >= 0)
        {
            EXPECT_EQ(read_back.hour(), c.hour);
            EXPECT_EQ(read_back.minute(), c.minute);
        }
        kind_text(read_back); // the export takes the offset off again
    }
    // a time of HHMM past any whole number of minutes reads as no clock time of its own
    simulation::Events = event_scheduler();
    simulation::Region.reset();
    read("event e1 probe 0 none endevent\nnode -1 0 huge eventlauncher 1 2 3 0 none 1e300 e1 end\n"
         "node -1 0 nothing eventlauncher 1 2 3 0 none nan e1 end\n");
    EXPECT_GE(launcher("huge").hour(), 0);
    EXPECT_EQ(launcher("nothing").interval(), 0.0);
}

TEST_F(LauncherTest, RadiusAndTables)
{
    read("node -1 0 near eventlauncher 0 0 0 10 none -60 e1 end\n"
         "node -1 0 anywhere eventlauncher 0 0 0 -1 none -60 e1 end\n"
         "node -1 0 clock eventlauncher 0 0 0 -1 none 1200 e1 end\n"
         "node -1 0 radio eventlauncher 0 0 0 -1 radio_call3 0 e1 end\n"
         "node -1 0 near eventlauncher 0 0 0 10 none -60 e1 end\n");
    EXPECT_EQ(launcher("near").squared_radius(), 100.0);
    EXPECT_FLOAT_EQ(launcher("near").radius(), 10.f);
    EXPECT_EQ(launcher("anywhere").squared_radius(), -1.0);
    EXPECT_TRUE(std::isnan(launcher("anywhere").radius()));
    // a clock launcher without a radius is polled by the scheduler, a radio one waits for calls, the rest are in the
    // region
    EXPECT_EQ(simulation::Events.global_launchers(), std::vector<TEventLauncher*>{&launcher("clock")});
    EXPECT_TRUE(launcher("radio").IsRadioDriven());
    EXPECT_EQ(simulation::Events.radio_launchers().size(), 1u);
    EXPECT_EQ(simulation::Events.basic_launchers().size(), 4u);
    auto const& cell = simulation::Region->section_at({0, 0, 0}).cell_at({0, 0, 0});
    EXPECT_EQ(cell.eventlaunchers.size(), 3u);
}

TEST_F(LauncherTest, BindingReportsWhatIsMissing)
{
    log_lines log;
    read("event e1 probe 0 none endevent\n"
         "node -1 0 l1 eventlauncher 0 0 0 0 none 0 e1 nothing condition gone * 1 * end\n"
         "node -1 0 l2 eventlauncher 0 0 0 0 radio_call1 0 missing none condition none * 1 * end\n");
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Bad scenario: event launcher \"l1\" can't find memcell \"gone\"",
                              "Bad scenario: event launcher \"l1\" can't find event \"nothing\"",
                              "Bad scenario: event launcher \"l2\" can't find event \"missing\"",
                          }));
    EXPECT_EQ(launcher("l1").first_event(), find("e1"));
    EXPECT_EQ(launcher("l1").second_event(), nullptr);
    // a missing cell counts as no condition
    EXPECT_TRUE(launcher("l1").ConditionsMet());
}

TEST_F(LauncherTest, TimeTriggers)
{
    read("node -1 0 once eventlauncher 0 0 0 -1 none -10000 e1 end\n"
         "node -1 0 minute eventlauncher 0 0 0 -1 none -60 e1 end\n"
         "node -1 0 clock eventlauncher 0 0 0 -1 none 1230 e1 end\n"
         "node -1 0 never eventlauncher 0 0 0 -1 none 10000 e1 end\n"
         "node -1 0 untimed eventlauncher 0 0 0 -1 none 0 e1 end\n");
    auto& clock = scenario_clock_instance();
    clock.hour = 12;
    clock.minute = 29;
    std::vector<std::string> fired;
    // 130 one-second steps from 12:29 on
    for (int second = 0; second < 130; ++second)
    {
        clock.minute = static_cast<std::uint16_t>(29 + second / 60);
        timer_set_delta_override(1.0);
        timer_update(false);
        for (auto const* name : {"once", "minute", "clock", "never", "untimed"})
        {
            if (launcher(name).TimeTriggered())
            {
                fired.push_back(std::string(name) + "@" + std::to_string(second));
            }
        }
    }
    timer_set_delta_override(-1.0);
    // the interval fires one test after the accumulated time passes it; the clock once in its minute
    EXPECT_EQ(fired, (std::vector<std::string>{"once@0", "clock@60", "minute@61", "minute@123"}));
    // another hour arms the clock launcher again
    clock.hour = 13;
    EXPECT_FALSE(launcher("clock").TimeTriggered());
    clock.hour = 12;
    clock.minute = 30;
    EXPECT_TRUE(launcher("clock").TimeTriggered());
}

TEST_F(LauncherTest, ConditionComparesTheCell)
{
    read("node -1 0 c1 memcell 0 0 0 Go 1 2 none endmemcell\n"
         "node -1 0 exact eventlauncher 0 0 0 -1 none 0 e1 condition c1 go 1 * end\n"
         "node -1 0 value eventlauncher 0 0 0 -1 none 0 e1 condition c1 * * 2 end\n"
         "node -1 0 wrong eventlauncher 0 0 0 -1 none 0 e1 condition c1 * 3 * end\n");
    // the launcher's text is lower-cased, the comparison is not
    EXPECT_FALSE(launcher("exact").ConditionsMet());
    EXPECT_TRUE(launcher("value").ConditionsMet());
    EXPECT_FALSE(launcher("wrong").ConditionsMet());
    memcell("c1").UpdateValues("go", 0, 0, mask_text);
    EXPECT_TRUE(launcher("exact").ConditionsMet());
}

TEST_F(LauncherTest, KeysWithAndWithoutShift)
{
    read("node -1 0 plain eventlauncher 0 0 0 -1 a 0 e1 end\n"
         "node -1 0 shifted eventlauncher 0 0 0 -1 65 0 e1 end\n");
    EXPECT_FALSE(launcher("plain").KeyTriggered());
    press('A');
    EXPECT_TRUE(launcher("plain").KeyTriggered());
    EXPECT_FALSE(launcher("shifted").KeyTriggered());
    Global.shift_state = true;
    EXPECT_TRUE(launcher("plain").KeyTriggered());
    EXPECT_TRUE(launcher("shifted").KeyTriggered());
}

TEST_F(LauncherTest, RegionLaunchesOnlyOnceTheSimulationHasStarted)
{
    read("event e1 probe 0 none endevent\n"
         "event e2 probe 0 none endevent\n"
         "node -1 0 l eventlauncher 10 0 10 50 none -10000 e1 e2 end\n");
    simulation::is_ready = false;
    simulation::Region->update_launchers();
    EXPECT_TRUE(posted().empty());
    simulation::is_ready = true;
    log_lines log;
    simulation::Region->update_launchers();
    EXPECT_EQ(log.take(), std::vector<std::string>{"Eventlauncher: l"});
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});
    // the command queues the event in the next step
    run_queue_event("e1");
    step(1.0);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"e1", nullptr}}));
}

TEST_F(LauncherTest, ShiftPicksTheSecondEventAndBothTestsMayLaunch)
{
    read("event e1 probe 0 none endevent\n"
         "event e2 probe 0 none endevent\n"
         "node -1 0 both eventlauncher 0 0 0 20 b -10000 e1 e2 end\n"
         "node -1 0 single eventlauncher 0 0 0 20 c 0 e1 end\n"
         "node -1 0 far eventlauncher 100 0 0 20 c -10000 e1 e2 end\n");
    press('B');
    press('C');
    simulation::Region->update_launchers();
    // time and key in the same update; the far one is out of its radius
    EXPECT_EQ(posted(), (std::vector<std::string>{"e1", "e1", "e1"}));
    Global.shift_state = true;
    simulation::Region->update_launchers();
    // with Shift the second event, where there is one
    EXPECT_EQ(posted(), (std::vector<std::string>{"e2", "e1"}));
}

TEST_F(LauncherTest, RangeFromTheCameraOrThePlayersTrain)
{
    read("event e1 probe 0 none endevent\n"
         "event e2 probe 0 none endevent\n"
         "node -1 0 anywhere eventlauncher 900 0 0 -1 none -10000 e1 end\n"
         "node -1 0 train eventlauncher 500 0 0 10 t 0 e1 traintriggered end\n"
         "node -1 0 standing eventlauncher 800 0 0 -1 u 0 e2 traintriggered end\n"
         "node -1 0 beyond eventlauncher 2400 0 0 -1 none -10000 e1 end\n");
    press('T');
    // without a player's train the camera is the reference: the train launcher is 500 m off
    simulation::Region->update_launchers();
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});

    static TDynamicObject player;
    static int orientation = 0;
    auto& hooks = scene::kind_hooks::installed();
    hooks.player_vehicle = []() -> TDynamicObject const* { return &player; };
    hooks.vehicle_ends = [](TDynamicObject const&) { return std::array<glm::dvec3, 2>{{{480, 0, 0}, {505, 0, 0}}}; };
    hooks.vehicle_orientation = [](TDynamicObject const&) { return orientation; };
    // the leading end is the second while the flag is 0: 5 m off
    simulation::Region->update_launchers();
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});
    orientation = 1;
    simulation::Region->update_launchers();
    EXPECT_TRUE(posted().empty());
    // one without a radius fires from anywhere, also while the train stands: the radius is the one given, whatever
    // the train's speed
    press('U');
    simulation::Region->update_launchers();
    EXPECT_EQ(posted(), std::vector<std::string>{"e2"});
    // only the cells within 1000 m of the camera are searched, wherever the train is: now the one beyond 1000 m
    // of the origin fires, the train's not, although the train's leading end is within its radius again
    orientation = 0;
    Global.camera.position = {3000, 0, 0};
    simulation::Region->update_launchers();
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});
}

TEST_F(LauncherTest, GlobalAndRadioLaunchers)
{
    read("event e1 probe 0 none endevent\n"
         "event e2 probe 0 none endevent\n"
         "node -1 0 noon eventlauncher 0 0 0 -1 g 1200 e1 end\n"
         "node -1 0 anywhere eventlauncher 1000 0 1000 -1 radio_call3 0 e2 end\n"
         "node -1 0 near eventlauncher 0 0 0 100 radio_call3 0 e1 end\n"
         "node -1 0 other eventlauncher 0 0 0 -1 radio_call1 0 e1 end\n");
    auto& clock = scenario_clock_instance();
    clock.hour = 12;
    clock.minute = 0;
    press('G');
    step(1.0);
    // the time queues the first event, the key posts it
    EXPECT_EQ(find("e1")->queued(), 1);
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});
    step(1.0);
    launches().clear();

    // a radio call from far off reaches the launcher without a radius, only on its channel
    simulation::Events.trigger_radio_launchers(TEventLauncher::radio_call3, {5000, 0, 5000});
    step(1.0);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"e2", nullptr}}));
    launches().clear();
    simulation::Events.trigger_radio_launchers(TEventLauncher::radio_call3, {10, 0, 10});
    step(1.0);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"e2", nullptr}, {"e1", nullptr}}));
}

TEST_F(LauncherTest, PickedModelLaunchesTheLaunchersOfItsName)
{
    read("event e1 probe 0 none endevent\n"
         "node -1 0 gate eventlauncher 10 0 10 5 none 0 e1 end\n"
         "node -1 0 gate eventlauncher 30 0 10 5 none 0 e1 end\n"
         "node -1 0 other eventlauncher 10 0 10 5 none 0 e1 end\n");
    probe_node model("gate");
    model.area.center = {12, 0, 10};
    log_lines log;
    simulation::Region->launch_matching(model);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Eventlauncher: gate"});
    EXPECT_EQ(posted(), std::vector<std::string>{"e1"});
}

TEST_F(LauncherTest, ExportedWithTheScheduler)
{
    read("node -1 0 l eventlauncher 1 2 3 0 none 805 e1 end\n"
         "node -1 0 r eventlauncher 1 2 3 -1 radio_call1 0 e1 end\n");
    // read together they form a node group, which the group export writes
    std::ostringstream grouped;
    simulation::Events.export_as_text(grouped);
    EXPECT_EQ(grouped.str(), "// events\n// event launchers, basic\n// event launchers, radio driven\n");
    launcher("l").group(0);
    launcher("r").group(0);
    std::ostringstream text;
    simulation::Events.export_as_text(text);
    EXPECT_EQ(text.str(), "// events\n"
                          "// event launchers, basic\n"
                          "node -1 0 l eventlauncher 1 2 3 0 none 805 e1 none end\n"
                          "// event launchers, radio driven\n"
                          "node -1 0 r eventlauncher 1 2 3 -1 \xff 0 e1 none end\n");
}

} // namespace
