/*
 * Checks both directions of the panel's serial protocol without a port, by calling the frame
 * functions directly. For output, a cab state, settings and a clock go through
 * uart_frame::build_output, and the resulting bytes are compared by position. For input, a
 * previous and a current payload go through uart_frame::post_commands, and the commands are read
 * back from the shared mailbox. Reading empties that mailbox, so each check sees just what was
 * posted since the one before. Bindings are written to a real file and parsed by a uart_link.
 */
#include "input_fakes.h"
#include "main_loop_test_support.h"

#include "application/uart_link.h"
#include "core/scenario_clock.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using loop_test::player;

// The ids are resolved at compile time from the same command names that the binding files use, so
// the expected records compare ids, not strings.
constexpr command_id mastercontrollerset = command_named("mastercontrollerset");
constexpr command_id secondcontrollerset = command_named("secondcontrollerset");
constexpr command_id trainbrakeset = command_named("trainbrakeset");
constexpr command_id independentbrakeset = command_named("independentbrakeset");
constexpr command_id radiochannelset = command_named("radiochannelset");
constexpr command_id radiovolumeset = command_named("radiovolumeset");
constexpr command_id sandbox = command_named("sandboxactivate");
constexpr command_id batteryenable = command_named("batteryenable");
constexpr command_id batterydisable = command_named("batterydisable");
constexpr command_id pantographraisefront = command_named("pantographraisefront");
constexpr command_id alerteracknowledge = command_named("alerteracknowledge");

// The settings as "kq29.ini" gives them by default.
uart_settings default_settings()
{
    uart_settings settings;
    // The values work in pairs. The first two are the raw ends of the train brake lever. In the
    // output pairs the first value is the full scale of the quantity and the second the raw number
    // it maps to, so a current of 500 with 10000, 65535 gives 500 / 10000 × 65535 = 3276.75.
    // Reordering them changes the meaning of indices used directly below, such as tune[8].
    settings.tune = {0,     65535, 0,     65535,  10,    65535, 10,    65535, 10,
                     65535, 10,    65535, 100000, 65535, 10000, 65535, 150,   65535};
    return settings;
}

// A fixed clock for tests that are not about time: both sides of a comparison get the same date
// bytes, so these cannot cause a difference.
scenario_clock const new_year{.year = 2024, .month = 1, .day = 1};

TEST(uart_output_frame, a_known_state_with_the_default_scaling)
{
    cab_feedback_state state;
    state.speed = 87.6f;
    state.security_cabsignal = true;
    state.hvoltageb = true;
    state.battery = true;
    state.contactors = true;
    state.braking = true;
    state.brake_cylinder_pressure = 3.8f; // 3.8 × 0.1 / 10 × 65535 = 2490.3
    state.brake_pipe_pressure = 5.f;      // 3276.75
    state.main_reservoir_pressure = 8.f;  // 5242.8
    state.high_voltage = 3000.f;          // 3000 / 100000 × 65535 = 1966.05
    state.currents = {500.f, 250.f, 0.f}; // 3276.75, 1638.4, 0
    state.odometer = 1234.5678;           // 12345678 = 0x00BC614E
    state.low_voltage = 110.f;            // 110 / 150 × 65535 = 48059
    state.radio_channel = 3;
    state.pantograph_tank_pressure = 120.f; // 78642, more than the raw full scale
    scenario_clock const clock{
        .year = 2024, .month = 3, .day = 15, .hour = 14, .minute = 37, .second = 21, .millisecond = 456};

    // The last two arguments are the paused flag, which zeroes the speed, and the cab flag, where
    // 1 lights bit 2 of byte 10.
    auto const frame = uart_frame::build_output(state, default_settings(), clock, false, 0);

    // Multi-byte values go low byte first and fractions are cut off, not rounded: 87.6 gives 87,
    // and 3276.75 gives 3276 = 0x0CCC, sent as CC 0C. Month and day count from zero, so March adds
    // 2 and the 15th adds 14 days of 1440 minutes. A value above the raw full scale is held at
    // 65535 instead of wrapping round. Later tests index into this layout: brake cylinder at 11,
    // high voltage at 17.
    uart_frame::output const expected{0xEF, 0xEF, 0xEF, 0xEF,             // preamble
                                      87,   0,                            // speed
                                      0x00,                               // byte 6
                                      0x41,                               // byte 7: high voltage, battery
                                      0x80,                               // byte 8: cab signal
                                      0x01,                               // byte 9: line contactors
                                      0x08,                               // byte 10: braking
                                      0xBA, 0x09,                         // brake cylinder 2490
                                      0xCC, 0x0C,                         // brake pipe 3276
                                      0x7A, 0x14,                         // main reservoir 5242
                                      0xAE, 0x07,                         // high voltage 1966
                                      0xCC, 0x0C, 0x66, 0x06, 0x00, 0x00, // currents 3276, 1638, 0
                                      0xD6, 0x5E,                         // 12 × 2023 + 2 = 24278
                                      0x2D, 0x52,                         // 1440 × 14 + 60 × 14 + 37 = 21037
                                      0xD0, 0x53,                         // 21 × 1000 + 456 = 21456
                                      0x4E, 0x61, 0xBC, 0x00,             // odometer
                                      0xBB, 0xBB,                         // low voltage 48059
                                      3,                                  // radio channel
                                      0xFF, 0xFF,                         // pantograph tank: the raw full scale
                                      0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frame, expected);
}

TEST(uart_output_frame, speed_follows_the_tacho_scale_and_is_zero_while_paused)
{
    cab_feedback_state state;
    state.speed = 87.6f;
    auto settings = default_settings();
    // The scale is applied before the fraction is cut: 87.6 × 1.5 = 131.4 gives 131, whereas
    // scaling the already cut 87 would give 130.
    settings.tachoscale = 1.5f;
    auto const& clock = new_year;

    auto running = uart_frame::build_output(state, settings, clock, false, 0);
    EXPECT_EQ(running[4], 131); // 131.4
    EXPECT_EQ(running[5], 0);
    auto paused = uart_frame::build_output(state, settings, clock, true, 0);
    EXPECT_EQ(paused[4], 0);
    EXPECT_EQ(paused[5], 0);
}

// Lights one lamp at a time and compares the whole frame with a dark one, so a flag that lands on
// the wrong bit, or touches a second one, fails the test.
TEST(uart_output_frame, each_lamp_and_flag_lights_its_own_bit)
{
    struct lamp
    {
        // A pointer to member lets one loop set a different flag of a fresh state for each row of
        // the table.
        bool cab_feedback_state::*field;
        std::size_t byte;
        int bit;
    };
    using s = cab_feedback_state;
    std::vector<lamp> const lamps{
        {&s::voltbrake, 6, 0},
        {&s::vent_ovld, 6, 1},
        {&s::highcurrent, 6, 2},
        {&s::main_pipe_lock, 6, 4},
        {&s::reverser_forward, 6, 5},
        {&s::reverser_backward, 6, 6},
        {&s::hvoltageb, 7, 0},
        {&s::left_door_permit, 7, 1},
        {&s::left_doors_open, 7, 2},
        {&s::right_door_permit, 7, 3},
        {&s::right_doors_open, 7, 4},
        {&s::door_step, 7, 5},
        {&s::battery, 7, 6},
        {&s::radiomessage, 7, 7},
        {&s::trainheating, 8, 0},
        {&s::resistors, 8, 1},
        {&s::slippery, 8, 2},
        {&s::security_aware, 8, 6},
        {&s::security_cabsignal, 8, 7},
        {&s::contactors, 9, 0},
        {&s::conv_ovld, 9, 2},
        {&s::diff_relay, 9, 3},
        {&s::motor_ovld, 9, 4},
        {&s::mainbreaker, 9, 5},
        {&s::comp_ovld, 9, 6},
        {&s::braking, 10, 3},
        {&s::motor_current, 10, 4},
        {&s::radiostop, 10, 5},
        {&s::springbrakeactive, 10, 6},
        {&s::alerter_sounding, 10, 7},
    };
    auto const& clock = new_year;
    auto const dark = uart_frame::build_output(cab_feedback_state{}, default_settings(), clock, false, 0);
    for (auto const& [field, byte, bit] : lamps)
    {
        cab_feedback_state state;
        state.*field = true;
        auto expected = dark;
        // Plain assignment is enough because the flag bytes 6 to 10 are zero in the dark frame.
        // Bit 6 of byte 7, the battery, makes that byte 0x40.
        expected[byte] = static_cast<std::uint8_t>(1u << bit);
        EXPECT_EQ(uart_frame::build_output(state, default_settings(), clock, false, 0), expected)
            << "byte " << byte << " bit " << bit;
    }
    // the rear cab, from the link
    auto expected = dark;
    expected[10] = 0x04;
    EXPECT_EQ(uart_frame::build_output(cab_feedback_state{}, default_settings(), clock, false, 1), expected);
    // converter off has no place in the frame
    cab_feedback_state converter;
    // The frame must stay equal to the dark one, so setting this flag may not light a neighbouring
    // bit.
    converter.converteroff = true;
    EXPECT_EQ(uart_frame::build_output(converter, default_settings(), clock, false, 0), dark);
}

TEST(uart_output_frame, values_no_integer_holds_give_no_undefined_bytes)
{
    cab_feedback_state state;
    // Far beyond what the four odometer bytes can hold. Converting such a floating-point value
    // straight to an integer is undefined in C++, so it has to be bounded first. The bytes it
    // produces are not compared here.
    state.odometer = 1e300;
    state.high_voltage = std::numeric_limits<float>::quiet_NaN();
    auto settings = default_settings();
    settings.tune[8] = 0.f; // a full scale of 0: brake cylinder 0 / 0
    // Both cases end in not-a-number, the brake cylinder through 0 / 0 and the high voltage
    // directly, and must be sent as zero.
    auto const frame = uart_frame::build_output(state, settings, new_year, false, 0);
    EXPECT_EQ(frame[11], 0);
    EXPECT_EQ(frame[17], 0);
    EXPECT_EQ(frame[18], 0);
}

// --- the input frame ---

class uart_input : public loop_test::environment
{
protected:
    // The bindings of a binding file, read by a link.
    std::vector<uart_input_binding> bindings(std::string const& text)
    {
        // Goes through the real parser, so the tests cover the file syntax too. The file stays in
        // the current folder after the call. load_bindings must return true even for a file with
        // broken lines, since the test of such lines uses this helper as well.
        write_file(uart_bindings_file, text);
        uart_link link;
        EXPECT_TRUE(link.load_bindings());
        return link.bindings();
    }

    // Builds a payload with the given pins on, eight pins to a byte with the lowest pin in the
    // lowest bit: pin 9 is bit 1 of byte 1, and pin 127 is bit 7 of byte 15. The pin number is not
    // checked, so it must lie between 0 and 127.
    static uart_frame::payload pins(std::initializer_list<int> on)
    {
        uart_frame::payload payload{};
        for (int pin : on)
        {
            payload[pin / 8] |= static_cast<std::uint8_t>(1u << (pin % 8));
        }
        return payload;
    }

    // Takes the pending commands out of the mailbox, so a second call without new posts returns an
    // empty list. Call it once per step and compare the whole result.
    static std::vector<posted> train() { return records_of(command_mailbox_instance().take_pending()[player]); }

    // pins only: no analog feature
    static uart_settings pins_only()
    {
        auto settings = default_settings();
        // Levers post on every frame, changed or not, and would add records to each expected list.
        // The two radio features need no switching off, being off by default.
        settings.features.main = settings.features.scnd = settings.features.train = settings.features.local = false;
        return settings;
    }
};

TEST_F(uart_input, impulse_toggle_and_value_pins_post_on_change)
{
    // The comment and the blank line make no binding, tabs separate fields as well as spaces do,
    // and the kind is read without regard to case, so six lines give four bindings.
    auto const bound = bindings("// the panel's switches\n"
                                "0 impulse sandboxactivate\n"
                                "\n"
                                "9 toggle batteryenable batterydisable\n"
                                "17\tTOGGLE\tpantographraisefront\n"
                                "127 value alerteracknowledge\n");
    ASSERT_EQ(bound.size(), 4u);
    auto const settings = pins_only();

    uart_frame::payload const off{};
    auto const on = pins({0, 9, 17, 127});
    // The previous payload comes before the current one, and pins post on the difference between
    // them. Swapping the two would turn each press into a release.
    uart_frame::post_commands(bound, off, on, settings);
    EXPECT_EQ(train(), (std::vector<posted>{{sandbox, command_press},
                                            {batteryenable, command_press},
                                            {pantographraisefront, command_press},
                                            {alerteracknowledge, command_press}}));

    // nothing changed: nothing posted
    uart_frame::post_commands(bound, on, on, settings);
    EXPECT_TRUE(train().empty());

    // all off again: the impulse releases, the toggle posts its second command, the toggle with one command posts
    // nothing, the value posts again
    uart_frame::post_commands(bound, on, off, settings);
    EXPECT_EQ(train(),
              (std::vector<posted>{
                  {sandbox, command_release}, {batterydisable, command_press}, {alerteracknowledge, command_press}}));
}

// The same payload is passed as previous and current, which shows that levers, unlike pins, do not
// wait for a change.
TEST_F(uart_input, levers_post_their_values_on_every_frame)
{
    auto settings = default_settings(); // main, scnd, train, local
    uart_frame::payload payload{};
    payload[6] = 7;                       // master controller
    // Controller bytes are signed, so 0xFE is -2 and not 254.
    payload[7] = 0xFE;                    // second controller -2
    // The lever is two bytes, low byte first: FF 7F is 0x7FFF = 32767. The expected quotient below
    // is computed in float because the records are compared exactly.
    payload[8] = 0xFF, payload[9] = 0x7F; // train brake 32767 of 65535, in single precision
    payload[10] = 0, payload[11] = 0;     // independent brake 0
    uart_frame::post_commands({}, payload, payload, settings);
    EXPECT_EQ(train(), (std::vector<posted>{{mastercontrollerset, command_press, 7.0},
                                            {secondcontrollerset, command_press, -2.0},
                                            {trainbrakeset, command_press, 32767.f / 65535.f},
                                            {independentbrakeset, command_press, 0.0}}));

    // a lever whose two ends are one value divides by nothing: 0
    settings.features.main = settings.features.scnd = settings.features.local = false;
    // These two are the train brake's ends. With both at 100 the range is zero, and the command
    // must still be posted, with the finite value 0.
    settings.tune[0] = settings.tune[1] = 100.f;
    uart_frame::post_commands({}, payload, payload, settings);
    EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 0.0}}));
}

TEST_F(uart_input, master_controller_as_a_percentage)
{
    auto settings = pins_only();
    settings.features.main = true;
    settings.mainpercentage = true;
    // The percentage is turned into a position using the controller of the driven cab, so the cab
    // needs its number of positions before the frame is posted. With 9 positions, 50 % must post
    // the whole position 5, while the cab's demand keeps the exact 0.5.
    loop_test::driven_cab().controlled = vehicle_controls{.main_controller_positions = 9};
    uart_frame::payload payload{};
    payload[6] = 50;
    uart_frame::post_commands({}, payload, payload, settings);
    EXPECT_EQ(train(), (std::vector<posted>{{mastercontrollerset, command_press, 5.0}}));
    EXPECT_EQ(loop_test::driven_cab().controller_demand, 0.5);

    // at 1 % and below the raw byte goes
    payload[6] = 1;
    // The demand still follows the percentage here, 0.01, although the posted command carries the
    // raw 1.
    uart_frame::post_commands({}, payload, payload, settings);
    EXPECT_EQ(train(), (std::vector<posted>{{mastercontrollerset, command_press, 1.0}}));
    EXPECT_EQ(loop_test::driven_cab().controller_demand, 0.01);
}

TEST_F(uart_input, radio_channel_and_volume)
{
    auto settings = pins_only();
    settings.features.radiochannel = true;
    settings.features.radiovolume = true;
    struct case_
    {
        std::uint8_t byte;
        double channel;
        double volume;
    };
    // One byte holds both knobs: the low four bits are the channel and the high four the volume in
    // fifteenths. 0x75 is therefore channel 5 and volume 7 / 15, written as a float product to
    // match the posted value exactly.
    for (auto const& [byte, channel, volume] :
         {case_{0xF3, 3.0, 1.0}, case_{0x75, 5.0, 7 * (1.f / 15.f)}, case_{0x0A, 10.0, 0.0}})
    {
        uart_frame::payload payload{};
        payload[12] = byte;
        uart_frame::post_commands({}, payload, payload, settings);
        EXPECT_EQ(train(), (std::vector<posted>{{radiochannelset, command_press, channel},
                                                {radiovolumeset, command_press, volume}}))
            << static_cast<int>(byte);
    }
}

TEST_F(uart_input, broken_binding_lines_are_logged_and_the_rest_is_read)
{
    std::vector<uart_input_binding> bound;
    auto const lines = logged_by(
        [&]
        {
            // The first three lines are dropped, for an unknown kind or a bad pin. The next three
            // are logged but kept, with -1 in place of each command that is missing or unknown.
            // The last is correct, so seven lines give six messages and four bindings.
            bound = bindings("3 switch sandboxactivate\n"
                             "128 impulse sandboxactivate\n"
                             "x7 impulse sandboxactivate\n"
                             "4 impulse\n"
                             "5 toggle nosuchcommand batterydisable\n"
                             "6 toggle batteryenable\n"
                             "7 value sandboxactivate\n");
        });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Uart binding for input pin 3 specified unknown control type, \"switch\"",
                         "Uart binding for input pin 128 is no pin of the panel's 128",
                         "Uart binding for input pin x7 is no pin of the panel's 128",
                         "Uart binding for input pin 4 didn't specify associated command(s)",
                         "Uart binding for input pin 5 specified unknown command, \"nosuchcommand\"",
                         "Uart binding for input pin 6 didn't specify associated command(s)",
                     }));
    ASSERT_EQ(bound.size(), 4u);
    // Pin 4 comes first because the dropped lines leave no gap in the list.
    EXPECT_EQ(bound[0].pin, 4u);
    EXPECT_EQ(bound[0].on_command, -1);
    EXPECT_EQ(bound[1].pin, 5u);
    EXPECT_EQ(bound[1].on_command, -1);
    // An unknown first command does not stop the second from being read, so this toggle can still
    // post when its pin goes off.
    EXPECT_EQ(bound[1].off_command, batterydisable);
    EXPECT_EQ(bound[2].on_command, batteryenable);
    EXPECT_EQ(bound[2].off_command, -1);
    EXPECT_EQ(bound[3].kind, uart_input_binding::value);
}

// A file that is not there is the case where load_bindings returns false, in contrast to one with
// broken lines. The test needs a current folder in which no binding file has been left.
TEST_F(uart_input, a_missing_binding_file)
{
    uart_link link;
    EXPECT_FALSE(link.load_bindings());
    EXPECT_TRUE(link.bindings().empty());
}

} // namespace
