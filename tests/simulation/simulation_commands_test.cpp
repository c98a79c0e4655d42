// The simulation's own commands, each posted as a user command and carried through the main loop's frame to the
// simulation, and the frame services around them: the clock's angles and the system memory cells.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/driver.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "application/main_loop.h"
#include "application/player_cab.h"
#include "application/simulation_view.h"
#include "application/standin_modes.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "model/anim_model.h"
#include "physics/vehicle_parameters.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "simulation/system_memcells.h"
#include "tests/simulation/frame_host.h"
#include "tests/simulation/trainset_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// A scenario with the locomotive "a" and the wagons "b" and "c" coupled behind it on track "t", the wagon "far" alone
// near the end of "t", and the house model "tree1" in a node group with "tree2", which events aim at.
class SimulationCommands : public TrainsetScenery
{
protected:
    // copy_file is given no overwrite option and throws when the target exists, so the static
    // counter gives each test of the process its own file name. The drain at the end throws away
    // commands an earlier test left in the shared mailbox, which the first frame would otherwise
    // carry out here.
    SimulationCommands()
    {
        static int tests = 0;
        house = "simhouse" + std::to_string(++tests);
        fs::create_directories("models");
        fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / "models" / "house.t3d", "models/" + house + ".t3d");
        drain();
    }
    // Empties the mailbox again, since it outlives the fixture and would hand this test's
    // leftovers to whatever runs next.
    ~SimulationCommands() override { drain(); }

    void load_consist()
    {
        // Inside the trainset the track comes from the header, so the members give -1 for their
        // place. "a" and "b" carry a 3 after the driver word, while "c", with nothing behind it,
        // carries 0. "far" stands outside the trainset and so names its track and its 480 itself.
        // Only "a" has a driver.
        load_with_tracks("trainset express t 100 0\n"
                         "node -1 0 a dynamic " +
                         loco() +
                         "-1 headdriver 3 0 enddynamic\n"
                         "node -1 0 b dynamic " +
                         wagon() +
                         "-1 nobody 3 0 enddynamic\n"
                         "node -1 0 c dynamic " +
                         wagon() +
                         "-1 nobody 0 0 enddynamic\n"
                         "endtrainset\n"
                         "node -1 0 far dynamic " +
                         wagon() + "t 480 nobody 0 enddynamic\n" + models_text());
    }
    // Both models use this test's copy of the house. "lit" and "turn" aim at tree1 alone and
    // "hide" at both, so that after tree1 is deleted one event still has a target to serve and two
    // have none.
    std::string models_text() const
    {
        return "group\n"
               "node -1 0 tree1 model 30 0 200 0 " +
               house + ".t3d none endmodel\n" + "node -1 0 tree2 model 40 0 200 0 " + house +
               ".t3d none endmodel\n"
               "endgroup\n"
               "event lit lights 0 tree1 1 endevent\n"
               "event hide visible 0 tree1|tree2 false endevent\n"
               "event turn animation 0 tree1 rotate roof 0 90 0 45 endevent\n"
               "event tree1.roof:done multiple 0 none endevent\n";
    }

    // Posts the command for the simulation and runs one frame.
    void post(std::string_view Name, double Param1 = 0.0, double Param2 = 0.0, std::int32_t Action = command_press,
              std::string_view Text = {}, glm::vec3 Location = glm::vec3(0.f, 0.f, 1.f))
    {
        // The place of a name in command_table is taken as its command_id, so the table and the
        // enumeration must keep the same order.
        auto const command = std::find_if(command_table.begin(), command_table.end(),
                                          [&](auto const& Entry) { return Entry.name == Name; });
        // A failed assertion leaves only this function: with an unknown name nothing is posted, no
        // frame runs, and the calling test goes on.
        ASSERT_NE(command, command_table.end()) << Name;
        post_command(static_cast<command_id>(command - command_table.begin()), Param1, Param2, Action, 0, Location,
                     Text);
        // One frame takes the command from the mailbox to the simulation, so callers can check its
        // effect as soon as post returns.
        frame();
    }
    void frame() { main_loop(host).frame(); }

    // A command can wait in two places: posted but not yet batched, or already batched in the
    // recipient's queue. The first call discards the former, the loop the latter. Queues of
    // recipients other than the simulation are left alone.
    static void drain()
    {
        command_mailbox_instance().take_pending();
        queued_command record;
        while (command_mailbox_instance().pop(make_recipient(command_recipient_kind::simulation), record))
        {
        }
    }
    // Seconds counted from the day of the year, so that a jump over midnight still gives the right
    // difference. Day 45 at 13:45:00 gives ((45 * 24 + 13) * 60 + 45) * 60 = 3937500. The year is
    // left out, so two readings compare only within one year.
    static double clock_seconds()
    {
        auto const& clock = scenario_clock_instance();
        return ((clock.year_day * 24.0 + clock.hour) * 60.0 + clock.minute) * 60.0 + clock.second +
               clock.millisecond * 0.001;
    }

    // The model's file name without its extension, which the scenery texts add.
    std::string house;
    frame_host host;
    // These members put the globals back when the fixture goes, so no test sees the settings of
    // another. Those with a second argument also set the starting value: debug mode off, no pause,
    // not ready, free camera. The others only keep what they find.
    saved_value<bool> debug{simulation::debug_mode, false};
    saved_value<std::uint32_t> pause{Global.pause_state, 0u};
    saved_value<bool> ready{simulation::is_ready, false};
    saved_value<bool> free_camera{freefly, true};
    saved_value<std::string> player{Global.humanctrlvehicle};
    saved_value<std::string> weather{Global.weather};
    saved_value<float> temperature{Global.scenario_weather_temperature};
};

// The timer's fixed step for the scope: every frame simulates that much time.
class fixed_step
{
public:
    // The override is global and holds until the destructor passes -1.0, which ends it. Two of
    // these must not overlap, because the first to go would end the override for both.
    explicit fixed_step(double Seconds) { timer_set_delta_override(Seconds); }
    ~fixed_step() { timer_set_delta_override(-1.0); }
    // A copy would end the override when it is destroyed, while the original's scope still runs.
    fixed_step(fixed_step const&) = delete;
    fixed_step& operator=(fixed_step const&) = delete;
};

// What the vehicle table's passes were asked to do: the force passes, and each full update's sub-step and total time.
struct step_record
{
    // Counts calls, not sub-steps: each sub-step adds one for every vehicle.
    int forces{0};
    // One pair per call: the sub-step's length first, the whole frame's time second.
    std::vector<std::pair<double, double>> full;
};

// The operations below capture nothing, so they can reach their record only through something
// static. It lives on between frames and has to be reset before each measurement.
step_record& recorded_steps()
{
    static step_record record;
    return record;
}

// None of the three touches its vehicle, so what gets recorded is purely how the table divides the
// frame. The middle pass answers a fixed 0.0 and is not counted.
simulation::vehicle_table::step_operations const recording_steps{
    [](TDynamicObject&, double) { ++recorded_steps().forces; },
    [](TDynamicObject&, double) { return 0.0; },
    [](TDynamicObject&, double Dt, double StepTime) { recorded_steps().full.emplace_back(Dt, StepTime); },
};

// The number of steps is the frame time over 0.01, rounded up, and the step is the frame time over
// that number. A frame of 0.037 gives 3.7, so 4 steps of 0.00925 each; one of 0.005 stays a single
// step.
TEST_F(SimulationCommands, AFrameIsSimulatedInEqualStepsOfAtMostTenMilliseconds)
{
    load_consist();
    // Swapped in after loading and put back at the end of the test, so only the measured frames
    // run on the recording passes.
    saved_value<simulation::vehicle_table::step_operations> const steps{simulation::Vehicles.steps, recording_steps};
    struct frame_case
    {
        double frame;
        int steps;
        double step;
    };
    // 0.07 / 0.01 is a little above 7 in double precision: 8 steps
    for (auto const& c : {frame_case{0.005, 1, 0.005}, frame_case{0.01, 1, 0.01}, frame_case{0.037, 4, 0.00925},
                          frame_case{0.05, 5, 0.01}, frame_case{0.07, 8, 0.00875}, frame_case{0.1, 10, 0.01}})
    {
        SCOPED_TRACE(c.frame);
        recorded_steps() = {};
        fixed_step const step(c.frame);
        frame();
        std::size_t const vehicles = simulation::Vehicles.size();
        // The forces are computed anew in every sub-step: with the four vehicles loaded here, the
        // frame of 0.037 makes 4 * 4 = 16 calls.
        EXPECT_EQ(recorded_steps().forces, c.steps * static_cast<int>(vehicles));
        // This has to stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(recorded_steps().full.size(), vehicles) << "one full update of each vehicle a frame";
        EXPECT_NEAR(recorded_steps().full.front().first, c.step, 1e-12);
        EXPECT_NEAR(recorded_steps().full.front().second, c.frame, 1e-12);
    }
}

TEST_F(SimulationCommands, AFrameMovesARollingWagonByTheFramesTimeOfTravel)
{
    load_with_tracks("trainset roll t 100 36\n"
                     "node -1 0 w dynamic " +
                     wagon() + "-1 nobody 0 0 enddynamic\nendtrainset\n");
    auto& w = vehicle("w");
    ASSERT_NEAR(std::abs(w.Physics->Velocity), 10.0, 1e-6) << "36 km/h";
    for (double const time : {0.05, 0.037, 0.005, 0.1})
    {
        SCOPED_TRACE(time);
        fixed_step const step(time);
        // Read again for each frame, because the frames before have already slowed the wagon a
        // little. The absolute value is taken since the sign tells only the direction of travel.
        double const speed = std::abs(w.Physics->Velocity);
        double const before = along(w);
        frame();
        // over 0.1 s the rolling resistance takes off less than a millimetre
        EXPECT_NEAR(std::abs(along(w) - before), speed * time, 1e-3);
    }
}

// The mode is read when the command is carried out: the same post that does nothing at first moves
// the clock once debugtoggle has been released.
TEST_F(SimulationCommands, TimeJumpsWaitForTheDebugModeAndOnlyGoForward)
{
    load_text("");
    double before = clock_seconds();
    post("timejump", 60.0);
    EXPECT_DOUBLE_EQ(clock_seconds(), before) << "debug mode is off";
    post("debugtoggle", 0.0, 0.0, command_press);
    EXPECT_FALSE(simulation::debug_mode) << "the toggle acts on the release";
    post("debugtoggle", 0.0, 0.0, command_release);
    ASSERT_TRUE(simulation::debug_mode);

    struct jump
    {
        char const* command;
        double param;
        std::int32_t action;
        double seconds;
    };
    // A press and a repeat both jump, a release does not. The large and the small jump bring their
    // own 1200 and 300 seconds although the parameter is 0. Negative, NaN and infinite parameters
    // leave the clock where it was.
    for (auto const& row :
         {jump{"timejump", 60.0, command_press, 60.0}, jump{"timejump", 30.0, command_repeat, 30.0},
          jump{"timejump", 30.0, command_release, 0.0}, jump{"timejumplarge", 0.0, command_press, 1200.0},
          jump{"timejumpsmall", 0.0, command_press, 300.0}, jump{"timejump", -60.0, command_press, 0.0},
          jump{"timejump", std::nan(""), command_press, 0.0}, jump{"timejump", INFINITY, command_press, 0.0}})
    {
        SCOPED_TRACE(std::string(row.command) + " " + std::to_string(row.param));
        // The jumps add up from row to row, so each is measured from the clock just before it.
        before = clock_seconds();
        post(row.command, row.param, 0.0, row.action);
        EXPECT_NEAR(clock_seconds() - before, row.seconds, 1e-6);
    }
}

// The reasons for a pause are separate bits of one state, and the simulation is unpaused only when
// all are clear. With the start-up bit set a release clears it and sets nothing; without it a
// release flips the user bit.
TEST_F(SimulationCommands, PauseToggleFirstClearsTheStartUpPauseAndTheFocusSetsItsOwnBit)
{
    load_text("");
    Global.pause_state = simulation::pause_startup;
    post("pausetoggle", 0.0, 0.0, command_press);
    EXPECT_EQ(Global.pause_state, simulation::pause_startup) << "the toggle acts on the release";
    post("pausetoggle", 0.0, 0.0, command_release);
    EXPECT_EQ(Global.pause_state, 0u);
    post("pausetoggle", 0.0, 0.0, command_release);
    EXPECT_EQ(Global.pause_state, simulation::pause_user);

    // The parameter works in the inverse sense: 0 sets the focus bit and 1 clears it. The user bit
    // must come through both unchanged, or regaining the focus would end a pause the user asked
    // for.
    post("focuspauseset", 0.0);
    EXPECT_EQ(Global.pause_state, simulation::pause_user | simulation::pause_focus);
    post("focuspauseset", 1.0);
    EXPECT_EQ(Global.pause_state, simulation::pause_user);
    post("pausetoggle", 0.0, 0.0, command_release);
    EXPECT_EQ(Global.pause_state, 0u);
}

// The settings and the cell feed each other: a command changes the settings and the cell shows
// them a frame later, while a write to the cell changes the settings once the simulation is ready.
// In the cell the first value is the overcast and the second the fog distance, the reverse of the
// command's parameters.
TEST_F(SimulationCommands, WeatherGoesToTheWeatherCellAndWhatAScriptWritesThereComesBackClamped)
{
    load_text("");
    post("setweather", 1200.0, 0.95);
    EXPECT_FLOAT_EQ(Global.fog_end, 1200.f);
    EXPECT_FLOAT_EQ(Global.overcast, 0.95f);
    EXPECT_EQ(Global.weather, "overcast:");
    frame(); // the refresh of the next frame
    auto* cell = simulation::Memory.find("__simulation.weather");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text(), "overcast:");
    EXPECT_FLOAT_EQ(static_cast<float>(cell->Value1()), 0.95f);
    EXPECT_FLOAT_EQ(static_cast<float>(cell->Value2()), 1200.f);

    // before the start (the frames of this host's driving mode set it) the cell only follows the settings
    cell->UpdateValues("", 1.5, 0.0, mask_value_1);
    // With the flag off, the 1.5 just written to the cell must not reach the settings, so the
    // overcast stays at 0.95.
    simulation::is_ready = false;
    simulation::refresh_system_memcells();
    EXPECT_FLOAT_EQ(Global.overcast, 0.95f);

    simulation::is_ready = true;
    frame();
    struct write
    {
        std::uint32_t mask;
        double value;
        float overcast;
        float fog;
    };
    // The overcast is held within 0 to 2 and the fog within 10 to 25000. The rows build on each
    // other: the overcast of 0 from the third row remains in the last two, and the fog keeps its
    // 1200 until the fourth.
    for (auto const& row : {write{mask_value_1, 1.5, 1.5f, 1200.f}, write{mask_value_1, 3.0, 2.f, 1200.f},
                            write{mask_value_1, -1.0, 0.f, 1200.f}, write{mask_value_2, 5.0, 0.f, 10.f},
                            write{mask_value_2, 1e6, 0.f, 25000.f}})
    {
        SCOPED_TRACE(row.value);
        // The same number is passed for both values, and the mask decides which one the cell
        // takes. The other must keep its setting, which each row checks too.
        cell->UpdateValues("", row.value, row.value, row.mask);
        frame();
        EXPECT_FLOAT_EQ(Global.overcast, row.overcast);
        EXPECT_FLOAT_EQ(Global.fog_end, row.fog);
        EXPECT_FLOAT_EQ(static_cast<float>(cell->Value1()), row.overcast) << "the cell shows what was taken";
    }
    EXPECT_EQ(Global.weather, "clear:");

    // a parameter that is no number changes nothing
    post("setweather", std::nan(""), 1.0);
    post("settemperature", 1.0, INFINITY);
    EXPECT_FLOAT_EQ(Global.fog_end, 25000.f);
    EXPECT_FLOAT_EQ(Global.overcast, 0.f);
    // The second parameter of settemperature is the overcast, so this one command changes both
    // settings.
    post("settemperature", -12.0, 1.0);
    EXPECT_FLOAT_EQ(Global.scenario_weather_temperature, -12.f);
    EXPECT_FLOAT_EQ(Global.overcast, 1.f);
}

TEST_F(SimulationCommands, TheTimeAndDateCellsFollowTheClockAndTheSeason)
{
    load_text("");
    // Fractions are dropped: day 45.4 becomes 45, and 825.2 minutes become 13:45.
    post("setdatetime", 45.4, 13 * 60 + 45.2);
    // the cells take the keywords of the frame before, which the environment set after them
    frame();
    frame();
    // A reference, not a copy, so the checks further down see the clock after each later command.
    auto const& clock = scenario_clock_instance();
    EXPECT_EQ(clock.year_day, 45);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 45);
    auto const* time = simulation::Memory.find("__simulation.time");
    auto const* date = simulation::Memory.find("__simulation.date");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(time->Text(), "day:");
    EXPECT_EQ(time->Value1(), 13.0);
    EXPECT_EQ(time->Value2(), 45.0);
    EXPECT_EQ(date->Text(), "winter:");
    EXPECT_EQ(date->Value1(), 45.0);

    // out of range the day stays in the year and the minutes in the day
    struct moment
    {
        double day;
        double minutes;
        int year_day;
        int hour;
        int minute;
    };
    // Day 1000 is held to the last day of the clock's own year, so the expected value depends on
    // whether that is a leap year.
    int const last_day = scenario_clock::is_leap(clock.year) ? 366 : 365;
    // Day and minutes are limited separately: day 0 becomes 1 and -5 minutes become 0:00, while
    // 5000 minutes stop at 1439, which is 23:59, and do not run over into another day. The last
    // row is within range and passes through unchanged.
    for (auto const& row :
         {moment{0.0, -5.0, 1, 0, 0}, moment{1000.0, 5000.0, last_day, 23, 59}, moment{200.0, 600.0, 200, 10, 0}})
    {
        SCOPED_TRACE(row.day);
        post("setdatetime", row.day, row.minutes);
        EXPECT_EQ(clock.year_day, row.year_day);
        EXPECT_EQ(clock.hour, row.hour);
        EXPECT_EQ(clock.minute, row.minute);
    }
    EXPECT_EQ(Global.season, "summer:");
    // A day that is no number refuses the command as a whole, so day 200 of the last row stands.
    post("setdatetime", std::nan(""), 0.0);
    EXPECT_EQ(clock.year_day, 200);
}

// The day angle is 360 degrees over 86400 seconds, one degree for every 240 seconds: 13:45:30.5 is
// 49530.5 seconds, so 206.377083 degrees. Each digit turns its wheel by 36 degrees: the 45 minutes
// give 5 * 36 = 180 for the units and 4 * 36 = 144 for the tens.
TEST_F(SimulationCommands, TheClockTurnsTheDayAngleAndTheDigitAngles)
{
    struct time_of_day
    {
        int hour;
        int minute;
        int second;
        int millisecond;
        double day_angle;
        std::array<float, 6> digits; // second, minute, hour: units, tens
    };
    auto& clock = scenario_clock_instance();
    // A copy, because the rows write straight into the shared clock. It is put back after the
    // loop.
    scenario_clock const kept = clock;
    for (auto const& row : {time_of_day{13, 45, 30, 500, 206.377083, {0, 108, 180, 144, 108, 36}},
                            time_of_day{0, 0, 0, 0, 0.0, {0, 0, 0, 0, 0, 0}},
                            time_of_day{23, 59, 59, 999, 359.999996, {324, 180, 324, 180, 108, 72}}})
    {
        SCOPED_TRACE(row.hour);
        clock.hour = static_cast<std::uint16_t>(row.hour);
        clock.minute = static_cast<std::uint16_t>(row.minute);
        clock.second = static_cast<std::uint16_t>(row.second);
        clock.millisecond = static_cast<std::uint16_t>(row.millisecond);
        simulation::publish_clock();
        EXPECT_NEAR(Global.day_angle, row.day_angle, 5e-7);
        // Exact comparison works because the angles are whole multiples of 36, which a float holds
        // without rounding. The milliseconds turn only the day angle, not the digits.
        EXPECT_EQ(Global.clock_digit_angles, row.digits);
    }
    clock = kept;
}

TEST_F(SimulationCommands, AnInsertedModelGetsItsLauncherAndDeletingItDisarmsTheLauncher)
{
    load_text("");
    // The part of the text before the colon becomes the model's name. Its place comes from the
    // command's location, as the text itself carries only zeros there.
    post("insertmodel", 0.0, 0.0, command_press, "tree1:node -1 0 0 0 0 0 " + house + ".t3d none endmodel",
         glm::vec3(100.f, 0.f, 300.f));
    auto* model = simulation::Instances.find("tree1");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->area.center, glm::dvec3(100.0, 0.0, 300.0));
    // The launcher is found by the model's name with "_snd" added. It keeps its radius squared,
    // hence 0.8 * 0.8 below.
    auto* launcher = simulation::Events.basic_launchers().find("tree1_snd");
    ASSERT_NE(launcher, nullptr);
    EXPECT_DOUBLE_EQ(launcher->squared_radius(), 0.8 * 0.8);
    EXPECT_EQ(launcher->interval(), TEventLauncher::once);
    EXPECT_TRUE(launcher->train_triggered());
    EXPECT_EQ(launcher->first_event_name(), "obstacle_collision");
    EXPECT_EQ(launcher->location(), glm::dvec3(100.0, 0.0, 300.0));

    // Deleting empties the slot and does not shorten the table, so whoever iterates over the
    // instances has to expect null entries.
    auto const slots = simulation::Instances.size();
    post("deletemodel", 0.0, 0.0, command_press, "tree1");
    EXPECT_EQ(simulation::Instances.find("tree1"), nullptr);
    EXPECT_EQ(simulation::Instances.size(), slots) << "the slot stays, empty";
    EXPECT_EQ(std::count(simulation::Instances.begin(), simulation::Instances.end(), nullptr), 1);
    // The launcher is not removed with its model: it stays in its table with a radius of 0, which
    // is why the pointer from before the deletion can still be read here.
    EXPECT_EQ(launcher->squared_radius(), 0.0);

    // nothing is left to delete
    post("deletemodel", 0.0, 0.0, command_press, "tree1");
    // Still a single empty slot: deleting an unknown name finds nothing and changes nothing.
    EXPECT_EQ(std::count(simulation::Instances.begin(), simulation::Instances.end(), nullptr), 1);
}

// A model is referred to from its node group, from the targets of events and from the list of
// running animations. Deleting it must clear all three, and each is checked here in turn.
TEST_F(SimulationCommands, ADeletedModelLeavesNothingPointingAtIt)
{
    load_text(models_text());
    auto* tree1 = simulation::Instances.find("tree1");
    auto* tree2 = simulation::Instances.find("tree2");
    ASSERT_NE(tree1, nullptr);
    ASSERT_NE(tree2, nullptr);
    // Kept before the deletion, since the group cannot be asked of the model afterwards.
    auto const group = tree1->group();
    ASSERT_NE(group, 0u);
    auto* turn = simulation::Events.find_event("turn");
    ASSERT_NE(turn, nullptr);
    simulation::Events.add_to_queue(*turn, nullptr); // its roof turns, an active animation
    frame();                                         // the simulation time passes the launch
    simulation::Events.update();
    // Without a running animation at this point, the count of 0 at the end would prove nothing.
    ASSERT_GT(TAnimModel::ActiveContainerCount(), 0u);

    post("deletemodel", 0.0, 0.0, command_press, "tree1");
    ASSERT_EQ(simulation::Instances.find("tree1"), nullptr);
    auto const* members = scene::Groups.nodes(group);
    ASSERT_NE(members, nullptr);
    // From here on tree1 serves only as an address to compare with and is not read through. That
    // tree2 is still there once shows that only the one member left the group.
    EXPECT_EQ(std::count(members->begin(), members->end(), static_cast<scene::basic_node*>(tree1)), 0);
    EXPECT_EQ(std::count(members->begin(), members->end(), static_cast<scene::basic_node*>(tree2)), 1);
    for (char const* name : {"lit", "hide", "turn"})
    {
        for (auto const& target : simulation::Events.find_event(name)->targets())
        {
            EXPECT_NE(target.node, static_cast<scene::basic_node*>(tree1)) << name;
        }
    }
    // the events aimed at it run without it (under the address sanitizer a dangling pointer would be reported)
    for (char const* name : {"lit", "hide", "turn"})
    {
        simulation::Events.add_to_queue(*simulation::Events.find_event(name), nullptr);
    }
    // The events just queued are launched only once the simulation time has passed them, so the
    // update and the frame alternate for a few rounds.
    for (int step = 0; step < 3; ++step)
    {
        simulation::Events.update();
        TAnimModel::UpdateActiveContainers();
        frame();
    }
    EXPECT_FALSE(tree2->visible) << "the other target of the event is still served";
    EXPECT_EQ(TAnimModel::ActiveContainerCount(), 0u);
}

// Any member can be named: the press goes to "b" in the middle and the release to "c" at the end,
// and both reach all three vehicles. "far" is not coupled to them and stays as it was.
TEST_F(SimulationCommands, TheBrakeReleaserFollowsTheActionOnEveryVehicleOfTheConsist)
{
    load_consist();
    auto const releasers = [this]
    {
        std::vector<bool> set;
        for (char const* name : {"a", "b", "c", "far"})
        {
            set.push_back(vehicle(name).Physics->Brake->ReleaserFlag());
        }
        return set;
    };
    post("consistreleaser", 0.0, 0.0, command_press, "b");
    EXPECT_EQ(releasers(), (std::vector<bool>{true, true, true, false}));
    post("consistreleaser", 0.0, 0.0, command_release, "c");
    EXPECT_EQ(releasers(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(SimulationCommands, TheConsistMovesByMetresAndIsPutBackToBackOnAnotherTrack)
{
    load_consist();
    auto& a = vehicle("a");
    auto& b = vehicle("b");
    auto& c = vehicle("c");
    double const a_before = along(a);
    double const c_before = along(c);
    post("trainsetmove", 10.0, 0.0, command_press, "b");
    EXPECT_NEAR(std::abs(along(a) - a_before), 10.0, 1e-6);
    // Compared with their signs, unlike the line above: the vehicles must go the same way, not
    // just equally far.
    EXPECT_NEAR(along(a) - a_before, along(c) - c_before, 1e-6) << "all move together";
    double const moved = along(a);
    post("trainsetmove", std::nan(""), 0.0, command_press, "b");
    EXPECT_DOUBLE_EQ(along(a), moved);

    auto* e = simulation::path_table.find("e");
    ASSERT_NE(e, nullptr);
    // The text holds the vehicle, then the track after a percent sign. Naming the last vehicle
    // still takes the whole consist along.
    post("consistteleport", 0.0, 0.0, command_press, "c%e");
    for (auto const* member : {&a, &b, &c})
    {
        EXPECT_EQ(member->CurrentTrack, e) << member->Name;
    }
    // Back to back, two centres are half of each length apart. The 20.0 between the two wagons
    // makes a wagon 20 m long, so 22.5 fits a locomotive of 25 m: (25 + 20) / 2.
    EXPECT_NEAR(std::abs(along(a) - along(b)), 22.5, 1e-3);
    EXPECT_NEAR(std::abs(along(b) - along(c)), 20.0, 1e-3);
    EXPECT_NE(vehicle("far").CurrentTrack, e);

    // An unknown track leaves the consist where it is.
    post("consistteleport", 0.0, 0.0, command_press, "c%nowhere");
    EXPECT_EQ(c.CurrentTrack, e);
}

TEST_F(SimulationCommands, TheWalksOverTheConsistEndOnARingOfCoupledVehicles)
{
    load_consist();
    // the free ends of the first and the last vehicle coupled to each other
    int front_end = vehicle("b").DirectionFlag;
    // The walk starts at "b" and goes out to one end of the consist; the second walk below takes
    // the opposite direction. The end variable is then used as the index of the free coupler on
    // the vehicle found.
    auto* front = vehicle("b").ConsistEndTracked(front_end, 0);
    int rear_end = 1 - vehicle("b").DirectionFlag;
    auto* rear = vehicle("b").ConsistEndTracked(rear_end, 0);
    ASSERT_NE(front, rear);
    // Each vehicle keeps its own record of its neighbour and its coupler, so the link has to be
    // written on both sides to close the ring. With one side only, a walk in the other direction
    // would still find an end.
    front->Physics->Neighbours[front_end].vehicle = rear;
    front->Physics->Neighbours[front_end].vehicle_end = rear_end;
    front->Physics->Couplers[front_end].CouplingFlags = 1;
    rear->Physics->Neighbours[rear_end].vehicle = front;
    rear->Physics->Neighbours[rear_end].vehicle_end = front_end;
    rear->Physics->Couplers[rear_end].CouplingFlags = 1;

    // The releaser, the reset and the teleport each go over the consist. On a ring no vehicle
    // lacks a neighbour, so a walk that waited for one would never return and the test would hang.
    post("consistreleaser", 0.0, 0.0, command_press, "b");
    for (char const* name : {"a", "b", "c"})
    {
        EXPECT_TRUE(vehicle(name).Physics->Brake->ReleaserFlag()) << name;
    }
    vehicle("c").Physics->Odometer = 3.0;
    post("resetconsist", 0.0, 0.0, command_press, "a");
    EXPECT_EQ(vehicle("c").Physics->Odometer, 0.0);
    EXPECT_EQ(vehicle("c").Physics->Velocity, 1e-6);
    post("consistteleport", 0.0, 0.0, command_press, "a%e");
    EXPECT_EQ(vehicle("c").CurrentTrack, simulation::path_table.find("e"));
    // undone, so that the vehicles part cleanly
    front->Physics->Neighbours[front_end].vehicle = nullptr;
    // Both sides are cleared, in step with how the ring was closed, which leaves the consist with
    // two free ends again.
    front->Physics->Couplers[front_end].CouplingFlags = 0;
    rear->Physics->Neighbours[rear_end].vehicle = nullptr;
    rear->Physics->Couplers[rear_end].CouplingFlags = 0;
}

// The reset takes in the whole consist of the vehicle named, while the compressor and the alarm
// chain are asked of one vehicle.
TEST_F(SimulationCommands, ResetFillAndAlarmChainActOnTheNamedVehicles)
{
    load_consist();
    for (char const* name : {"a", "b", "c"})
    {
        vehicle(name).Physics->Odometer = 12.0;
        vehicle(name).Physics->Velocity = 4.0;
        vehicle(name).Physics->DamageFlags |= damage_derailed | damage_axle;
    }
    vehicle("far").Physics->Odometer = 12.0;
    post("resetconsist", 0.0, 0.0, command_press, "c");
    for (char const* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(vehicle(name).Physics->Odometer, 0.0);
        // The reset leaves a tiny speed of 1e-6, not zero, so comparing with 0 would fail here.
        EXPECT_EQ(vehicle(name).Physics->Velocity, 1e-6);
        // Only the derailment is taken back; the axle damage set along with it stays.
        EXPECT_EQ(vehicle(name).Physics->DamageFlags, damage_axle);
    }
    EXPECT_EQ(vehicle("far").Physics->Odometer, 12.0);

    auto& loco = *vehicle("a").Physics;
    loco.Vv = 0.3; // m³, which the test's definition leaves out
    loco.MainResVolume = 0.0;
    post("fillcompressor", 0.0, 0.0, command_press, "a");
    // The reservoir is filled to eight times its volume, here 8 * 0.3 = 2.4.
    EXPECT_DOUBLE_EQ(loco.MainResVolume, 8.0 * loco.Vv);

    post("pullalarmchain", 0.0, 0.0, command_press, "b");
    EXPECT_TRUE(vehicle("b").Physics->AlarmChainFlag);
    EXPECT_FALSE(vehicle("c").Physics->AlarmChainFlag);
}

// What the drivers' command interpreter is handed while a test runs.
struct handed_command
{
    std::string text;
    double value1;
    double value2;
    // Only whether a location came along; the pointer itself is not kept beyond the call.
    bool located;
    int reason;
};
// Static for the same reason as the step record: the hook that fills it captures nothing. It
// outlives the test, which therefore clears it first.
std::vector<handed_command>& handed()
{
    static std::vector<handed_command> commands;
    return commands;
}

TEST_F(SimulationCommands, AnAICommandGoesToTheVehiclesOwnDriverWithReason8)
{
    load_consist();
    // Saved before the hook is replaced, so the real interpreter is back when the test ends.
    saved_value<vehicle_driver_hooks> hooks{vehicle_driver_hooks::installed()};
    handed().clear();
    vehicle_driver_hooks::installed().handle_command = [](TAIDriver&, std::string const& Text, double Value1,
                                                          double Value2, glm::dvec3 const* Location, int Reason) {
        handed().push_back({Text, Value1, Value2, Location != nullptr, Reason});
    };
    // The text is split at the percent signs into vehicle and command, and what follows a second
    // sign is dropped. Of the three posts only this one arrives: "b" has no driver and the third
    // is a release.
    post("sendaicommand", 5.0, 7.0, command_press, "a%Shunt%ignored");
    post("sendaicommand", 5.0, 7.0, command_press, "b%Shunt"); // no driver of its own
    post("sendaicommand", 5.0, 7.0, command_release, "a%Shunt");
    ASSERT_EQ(handed().size(), 1u);
    EXPECT_EQ(handed()[0].text, "Shunt");
    EXPECT_EQ(handed()[0].value1, 5.0);
    EXPECT_EQ(handed()[0].value2, 7.0);
    EXPECT_TRUE(handed()[0].located);
    EXPECT_EQ(handed()[0].reason, 8);
}

TEST_F(SimulationCommands, SpawningAndDestroyingTrainsetsChangeNothing)
{
    load_consist();
    // Taken by name, so the comparison would also notice vehicles that had changed places. It can
    // be exact because the trainset was loaded at speed 0 and the frames do not move it.
    auto const positions = [this]
    {
        std::vector<glm::dvec3> at;
        for (char const* name : {"a", "b", "c", "far"})
        {
            at.push_back(vehicle(name).Position);
        }
        return at;
    };
    auto const before = positions();
    auto const clock = clock_seconds();
    for (char const* command : {"spawntrainset", "destroytrainset"})
    {
        for (auto action : {command_press, command_repeat, command_release})
        {
            post(command, 1.0, 1.0, action, "a");
        }
    }
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(clock_seconds(), clock);
    EXPECT_EQ(simulation::Vehicles.find("a"), &vehicle("a"));
    EXPECT_EQ(simulation::Trains.size(), 0u);
}

TEST_F(SimulationCommands, EnteringAVehicleMakesItsCabOnceAndAFailureForThePlayersVehicleFallsBackToTheFreeCamera)
{
    load_consist();
    // The point the user aims at, next to "far" and well away from "a".
    auto const near_far = glm::vec3(vehicle("far").Position);

    // Each of the three posts breaks one condition alone: the name, the camera mode or the action.
    // The later press differs from them only in meeting all three, and it makes the cab.
    post("entervehicle", 0.0, 0.0, command_press, "ghostview", near_far);
    freefly = false;
    post("entervehicle", 0.0, 0.0, command_press, "a", near_far);
    freefly = true;
    post("entervehicle", 0.0, 0.0, command_release, "a", near_far);
    EXPECT_EQ(simulation::Trains.size(), 0u) << "ghostview, the cab view, and a release are ignored";

    // named far from where the user points, and found there
    post("entervehicle", 0.0, 0.0, command_press, "a", near_far);
    auto* cab = simulation::Trains.find("a");
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(cab->Vehicle, &vehicle("a"));
    post("entervehicle", 0.0, 0.0, command_repeat, "a", near_far);
    EXPECT_EQ(simulation::Trains.size(), 1u) << "one cab a vehicle";

    // a vehicle that gets no driver gets no cab; for the player's vehicle the user is told and drives none
    saved_value<vehicle_driver_hooks> hooks{vehicle_driver_hooks::installed()};
    // Every vehicle is now refused a driver, which makes the next attempt to enter one fail.
    vehicle_driver_hooks::installed().create = [](TDynamicObject&, bool, bool) -> TAIDriver* { return nullptr; };
    // The failure is reported and the name reset only if the vehicle is the player's own, so "far"
    // is made that first.
    Global.humanctrlvehicle = "far";
    log_lines log;
    post("entervehicle", 0.0, 0.0, command_press, "far", near_far);
    EXPECT_EQ(simulation::Trains.find("far"), nullptr);
    EXPECT_THAT(log.take(), Contains(HasSubstr("Failed to initialize player train, \"far\"")));
    EXPECT_EQ(Global.humanctrlvehicle, "ghostview");
}

// The network peers make their cabs in the same steps and address their commands by these numbers: a cab is numbered
// as it is made, not when a peer first asks, which may be the last made first.
TEST_F(SimulationCommands, CabsAreNumberedInTheOrderTheyAreMade)
{
    load_consist();
    auto& mailbox = command_mailbox_instance();
    for (char const* name : {"a", "far"})
    {
        post_command(command_named("entervehicle"), 0.0, 0.0, command_press, 0, glm::vec3(0.f, 0.f, 1.f), name);
    }
    // Done by hand instead of through a frame, so that both commands are carried out in one pass
    // and no frame comes between the two cabs.
    mailbox.push_batch(mailbox.take_pending());
    simulation::process_commands();
    auto* first = simulation::Trains.find("a");
    auto* last = simulation::Trains.find("far");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // Asked of the later cab first on purpose: if numbers were given on the first request, "far"
    // would get the lower one and the check below would fail.
    auto const last_id = last->NetworkId();
    EXPECT_EQ(first->NetworkId() + 1, last_id);
}

TEST_F(SimulationCommands, ARequestingCabMovesWithinItsConsistAndMakesNoSecondCab)
{
    load_consist();
    post("entervehicle", 0.0, 0.0, command_press, "a");
    auto* cab = simulation::Trains.find("a");
    ASSERT_NE(cab, nullptr);
    auto const id = cab->NetworkId();
    // the train's driver controls the consist, as its consist check has it, and the user drives
    auto& driver = *vehicle("a").OwnDriver;
    for (char const* name : {"a", "b", "c"})
    {
        vehicle(name).ControllingDriver = &driver;
    }
    driver.AIControl = false;
    // The second parameter carries the number of the cab that asks. The other tests leave it at 0
    // and so ask for a new cab.
    post("entervehicle", 0.0, id, command_press, "a");
    EXPECT_EQ(simulation::Trains.size(), 1u) << "it already sits there";
    post("entervehicle", 0.0, id, command_press, "c");
    // The same cab object has moved and the table now lists it under the new vehicle's name. Code
    // that looks a cab up by its old vehicle finds nothing afterwards.
    EXPECT_EQ(cab->Vehicle, &vehicle("c"));
    EXPECT_EQ(simulation::Trains.find("c"), cab);
    EXPECT_EQ(simulation::Trains.find("a"), nullptr);
}

// The views are compared with the vehicles behind them, so what the shell reads has to follow the
// physics directly and not a copy made at loading.
TEST_F(SimulationCommands, TheShellSeesTheLoadedVehiclesAndEventsAndThePlayersCabHandsOutTheSameView)
{
    load_consist();
    frame(); // a step of some time, for the checksum
    std::vector<std::string> names;
    double coordinates = 0.0;
    simulation_tables().for_each_vehicle(
        [&](simulated_vehicle& Vehicle)
        {
            names.push_back(Vehicle.name());
            coordinates += Vehicle.position().x + Vehicle.position().y + Vehicle.position().z;
        });
    // The vehicles come in the order of the scenery text.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "far"}));
    auto* a = simulation_tables().find_vehicle("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position(), vehicle("a").Position);
    // the first vehicle has one neighbour, the next one
    auto* const b = simulation_tables().find_vehicle("b");
    // Exactly one of the two sides is "b"; which one depends on how the vehicle stands, so the
    // test does not fix it. The next line makes sure the other side is empty.
    EXPECT_TRUE((a->coupled_ahead() == b) != (a->coupled_behind() == b));
    EXPECT_TRUE(a->coupled_ahead() == nullptr || a->coupled_behind() == nullptr);
    ASSERT_TRUE(a->driver().has_value());
    EXPECT_FALSE(simulation_tables().find_vehicle("b")->driver().has_value());
    EXPECT_EQ(simulation_tables().find_vehicle("nobody"), nullptr);
    // what the outside links read is the vehicle's physics as it stands
    auto& physics = *vehicle("a").Physics;
    physics.Velocity = 3.5;
    physics.MotorCurrent = 120.0;
    physics.PipePress = 4.5;
    physics.BatterySwitch = true;
    // Only one door is changed, so the two checks below would show it if the sides were mixed up.
    physics.Doors[1].Permit = true;
    auto const state = a->state();
    EXPECT_EQ(state.physics_position, physics.Location);
    EXPECT_EQ(state.speed, 3.5);
    EXPECT_EQ(state.motor_current, 120.0);
    EXPECT_EQ(state.brake_pipe_pressure, 4.5);
    EXPECT_TRUE(state.battery_on);
    EXPECT_FALSE(state.doors[0].permit);
    EXPECT_TRUE(state.doors[1].permit);
    EXPECT_EQ(state.controls.main_controller_positions, physics.MCPN);
    EXPECT_EQ(simulation_tables().track_occupied("t"), true) << "the tracks are the track network's";
    EXPECT_EQ(simulation_tables().track_occupied("e"), false);
    auto const lit = simulation_tables().find_event("go");
    ASSERT_TRUE(lit.has_value());
    EXPECT_TRUE(lit->multi_or_lights);
    EXPECT_FALSE(simulation_tables().find_event("nothing").has_value());

    // the main loop's checksum adds one draw of 1 to 100 to the vehicles' coordinates
    ASSERT_NE(timer_sim_delta(), 0.0);
    // The draw differs from call to call, so only its range can be checked. The small margin
    // allows for rounding in the sum of the coordinates.
    double const checksum = step_checksum();
    EXPECT_GE(checksum - coordinates, 1.0 - 1e-6);
    EXPECT_LE(checksum - coordinates, 100.0 + 1e-6);

    post("entervehicle", 0.0, 0.0, command_press, "a");
    // Put back at the end of the test, so the global does not go on pointing at this test's cab.
    saved_value<TDriverCab*> driven{simulation::PlayerTrain, simulation::Trains.find("a")};
    ASSERT_NE(player_train(), nullptr);
    // The very same object as from the lookup by name, so callers may compare views by address.
    EXPECT_EQ(player_train()->vehicle(), a);
}

} // namespace
