/*
 * Feeds text commands with two numeric values to a driver and checks the state each leaves behind:
 * current order, standing bit, stop reason, shunting speed, radio channels and timetable. The
 * tests share a fixture that puts one locomotive on a straight track, and they go through
 * HandleCommand, whose result says whether the command was taken. Orders are first cleared or set
 * up, because the effect of a command depends on the order in force. The timetable test also
 * writes scenery and sound files, since what it checks depends on which files exist.
 */
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "core/globals.h"
#include "tests/ai/line_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/restored.h"
#include "tests/support/wave_file.h"

namespace
{

namespace fs = std::filesystem;

// One vehicle, "loco", at 500 on a track of 2000 with nothing coupled to it. Commands that would
// uncouple wagons therefore take their path for a lone engine.
class Commands : public LineTest
{
protected:
    Commands()
    {
        line_scenery line;
        line.track("a", 2000);
        read_line(line, line_scenery::vehicle("loco", "series", "a", 500));
    }
    static TAIDriver& driver() { return *find("loco").OwnDriver; }
    // Looks from slot 1 onward, so an order held in slot 0 does not count. It ignores the current
    // position and would also report the order in force, which is why the caller first checks that
    // this is a different one.
    static bool queued(TAIDriver const& Driver, std::int32_t Order)
    {
        return std::find(Driver.Orders.begin() + 1, Driver.Orders.end(), Order) != Driver.Orders.end();
    }
};

TEST_F(Commands, VelocityShuntingAndOrderCommands)
{
    // the order before, the command with its values, and what it leaves
    struct
    {
        std::int32_t order;
        bool engine_ready;
        char const* command;
        double value1;
        double value2;
        bool taken;
        std::int32_t current;
        bool stand;
        std::int32_t stop_reason;
    } const cases[] = {
        // a stop for a train keeps its order and its reason
        {Obey_train, true, "SetVelocity", 0, 0, true, Obey_train, true, stop_command},
        // a velocity while shunting makes a train of it, preparing the engine first
        {Shunt, false, "SetVelocity", 40, 40, true, Prepare_engine, false, stop_none},
        {Shunt, true, "SetVelocity", 40, 40, true, Obey_train, false, stop_none},
        // with nothing coupled there is nothing to uncouple: the driver stands, joining
        {Obey_train, true, "Shunt", 0, 0, true, Shunt, true, stop_joining},
        {Shunt, true, "Shunt", -3, 0, true, Obey_train, true, stop_off},
        {Shunt, true, "Loose_shunt", -3, 0, true, Bank, true, stop_off},
        {Shunt, true, "Obey_train", 0, 0, true, Obey_train, false, stop_off},
        {Obey_train, true, "SetSignal", 3, 1, false, Obey_train, false, stop_off},
        {Obey_train, true, "Unknown_command", 3, 1, false, Obey_train, false, stop_off},
    };
    for (auto const& c : cases)
    {
        auto& d = driver();
        // One driver serves all the rows, so whatever a row checks is reset first. Otherwise the
        // standing bit 0x80 set by the first row would still be set in the second, which expects
        // it clear.
        d.OrdersClear();
        d.OrderNext(c.order);
        d.EngineReady = c.engine_ready;
        // Starting from stop_off shows which commands leave the reason alone: a row expecting
        // stop_off passes if nothing wrote it, while "SetVelocity" 40 has to change it to
        // stop_none.
        d.StopReason = stop_off;
        d.DriveFlags &= ~0x80;
        EXPECT_EQ(d.HandleCommand(c.command, c.value1, c.value2, nullptr, stop_command), c.taken) << c.command;
        EXPECT_EQ(d.CurrentOrder(), c.current) << c.command << " " << c.value1;
        EXPECT_EQ((d.DriveFlags & 0x80) != 0, c.stand) << c.command << " " << c.value1;
        EXPECT_EQ(d.StopReason, c.stop_reason) << c.command << " " << c.value1;
        // Preparing the engine must not lose the order that asked for it: after "SetVelocity" 40
        // with the engine not ready, Obey_train has to wait in the list behind Prepare_engine.
        if (c.current == Prepare_engine)
        {
            EXPECT_TRUE(queued(d, Obey_train));
        }
    }
}

TEST_F(Commands, ShuntVelocityAndJumps)
{
    auto& d = driver();
    d.EngineReady = true;
    d.OrdersClear();
    // A value of 1.5 becomes the allowed velocity but not the shunting speed, which stands at 40.
    // The later -25 does set the shunting speed, by its magnitude, to 25.
    EXPECT_TRUE(d.HandleCommand("ShuntVelocity", 1.5, 0, nullptr, stop_command));
    EXPECT_EQ(d.ShuntSpeed, 40.0);
    EXPECT_EQ(d.CurrentOrder(), Shunt);
    EXPECT_EQ(d.VelocityAllowed, 1.5);
    EXPECT_TRUE(d.HandleCommand("ShuntVelocity", -25, 0, nullptr, stop_command));
    EXPECT_EQ(d.ShuntSpeed, 25.0);

    d.OrdersClear();
    d.OrderPush(Shunt);
    d.OrderPush(Obey_train);
    // With Shunt and Obey_train pushed, 0 leads to position 1. A target of 64 is still reported as
    // taken but leaves the position at 1, and -1 ends on Obey_train, the order pushed last.
    EXPECT_TRUE(d.HandleCommand("Jump_to_order", 0, 0, nullptr, stop_command));
    EXPECT_EQ(d.OrderPos, 1);
    EXPECT_TRUE(d.HandleCommand("Jump_to_order", 64, 0, nullptr, stop_command));
    EXPECT_EQ(d.OrderPos, 1);
    EXPECT_TRUE(d.HandleCommand("Jump_to_order", -1, 0, nullptr, stop_command));
    EXPECT_EQ(d.CurrentOrder(), Obey_train);
}

// Converting a double that is not finite or does not fit the integer type is undefined behaviour
// in C++, so the driver has to bound such values before the cast. The loop ignores the results;
// the checks after it look at what two of the commands stored.
TEST_F(Commands, ValuesFromOutsideBecomeIntegersOnlyWhenFinite)
{
    auto& d = driver();
    struct
    {
        char const* command;
        double value1;
        double value2;
    } const cases[] = {{"SetLights", 1e300, -1e300}, {"SetLights", NAN, INFINITY}, {"Radio_channel", 1e12, 0},
                       {"SetSignal", 1e300, 1}, {"SetSignal", -33, 1}, {"Jump_to_order", NAN, 0},
                       {"Shunt", -1e300, 0}, {"Loose_shunt", -5, 1e300}};
    d.AIControl = true;
    for (auto const& c : cases)
    {
        d.HandleCommand(c.command, c.value1, c.value2, nullptr, stop_command);
    }
    // 1e12 is far above 2147483647, the largest 32-bit integer, so the channel stops at that limit
    // instead of wrapping.
    EXPECT_EQ(d.RadioChannel, std::numeric_limits<std::int32_t>::max());
    // -33 rounded and taken modulo 32 is bit 31
    EXPECT_NE(static_cast<std::uint32_t>(d.DriveFlags) & 0x80000000u, 0u);
}

TEST_F(Commands, ANewTimetable)
{
    // Puts the global scenery path back when the test ends, so that later tests do not inherit
    // this one's folder.
    restored<std::string> folder(Global.scenery_path);
    Global.scenery_path = "scenery/";
    fs::create_directories("scenery");
    fs::create_directories("sounds");
    auto& d = driver();
    {
        log_lines log;
        // "none" clears the timetable without looking for a file, hence no loading error in the
        // log. Each block has its own log_lines, so its counts leave out the other block's
        // messages.
        EXPECT_TRUE(d.HandleCommand("Timetable:none", 60, 0, nullptr, stop_command));
        EXPECT_EQ(d.Timetable.train_number, "none");
        EXPECT_EQ(d.TableDirection, 0);
        EXPECT_EQ(log.count_starting_with("New timetable for loco: none"), 1u);
        EXPECT_EQ(log.count_starting_with("Cannot load timetable file "), 0u);
    }
    {
        log_lines log;
        d.HandleCommand("Timetable:4711", 0, 0, nullptr, stop_command);
        EXPECT_EQ(log.count_starting_with("Missed timetable: 4711"), 1u);
        EXPECT_EQ(log.count_starting_with("Cannot load timetable file 4711"), 1u);
    }
    // a timetable with only a radio message
    write_file("scenery/91345.txt", read_file(fs::path(KQ29_TEST_DATA_DIR) / "ruled.txt"));
    // 1600 zero bytes make 800 samples of 16 bits, a tenth of a second of silence at 8000 Hz.
    write_file("sounds/91345radio.wav", wave_file(1, 1, 8000, 16, std::string(1600, '\0')));
    // With only the "radio" sound present, the announcement takes over the channel the driver is
    // tuned to, so SoundRadioChannel must come out as 3.
    d.RadioChannel = 3;
    EXPECT_TRUE(d.HandleCommand("Timetable:91345", 0, 0, nullptr, stop_command));
    EXPECT_EQ(d.Timetable.train_number, "91345");
    EXPECT_EQ(d.SoundRadioChannel, 3);
    EXPECT_EQ(d.NextStationName, d.Timetable.NextStationName());
    EXPECT_EQ(find("loco").Destination, "Gdynia");
    // a message of its own for the platform takes precedence
    write_file("sounds/91345.wav", wave_file(1, 1, 8000, 16, std::string(1600, '\0')));
    d.HandleCommand("Timetable:91345", 0, 0, nullptr, stop_command);
    EXPECT_EQ(d.SoundRadioChannel, 0);
    // a number that would leave the data tree finds no sound there
    write_file("91345.txt", read_file(fs::path(KQ29_TEST_DATA_DIR) / "ruled.txt"));
    write_file("91345radio.wav", wave_file(1, 1, 8000, 16, std::string(1600, '\0')));
    // 5 is neither the 3 nor the 0 that the earlier loads left, so finding it unchanged proves
    // that this load did not touch the channel, although the sound file does exist one folder up.
    d.SoundRadioChannel = 5;
    d.HandleCommand("Timetable:../91345", 0, 0, nullptr, stop_command);
    EXPECT_EQ(d.SoundRadioChannel, 5);
}

} // namespace
