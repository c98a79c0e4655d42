#include "application/application.h"
#include "application/pokeys.h"
#include "application/standin_modes.h"
#include "core/globals.h"
#include "core/log.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// --- fakes of the hardware ---

// A PoKeys55 board: keeps every request, and answers each with the request's number and what the command gives.
struct fake_board
{
    // False makes the fixture's factory return null and an existing link fail both writes and
    // reads, like a pulled cable.
    bool present = true;
    // False leaves writes working and recorded while reads return 0, so the loss shows only in the
    // missing answers.
    bool answering = true;
    // Counts every read that returned 0, including one made before any request was written.
    int failed_reads = 0;
    std::vector<hid_report> requests;
    std::array<unsigned, 7> analog{}; // 12-bit readings of the analog inputs
    float second_input = 0.f;

    std::vector<std::uint8_t> commands() const
    {
        std::vector<std::uint8_t> sent;
        for (auto const& request : requests)
        {
            // Byte 2 of a request holds the command; byte 0 is 0 and byte 1 is 0xBB. Bytes 3 to 6
            // carry the parameters, byte 7 the request number and byte 8 the checksum.
            sent.push_back(request[2]);
        }
        return sent;
    }
};

class fake_hid : public hid_link
{
public:
    explicit fake_hid(fake_board& board) : board_(board) {}

    bool write(hid_report const& report) override
    {
        if (!board_.present)
        {
            return false;
        }
        board_.requests.push_back(report);
        return true;
    }
    int read(hid_report& report) override
    {
        if (!board_.present || !board_.answering || board_.requests.empty())
        {
            ++board_.failed_reads;
            return 0;
        }
        // The answer belongs to the latest request, so reading twice after one write gives the
        // same report again.
        auto const& request = board_.requests.back();
        report.fill(0);
        report[7] = request[7];
        switch (request[2])
        {
        case 0x00: // serial 0x0102 = 258, version 0x21 = 3.1, build 7
            report[3] = 0x01, report[4] = 0x02, report[5] = 0x21, report[6] = 7;
            break;
        case 0x3a:
            for (int input = 0; input < 7; ++input)
            {
                // Inputs run backwards through the report, high byte first: input 0 is at bytes 21
                // and 22, input 6 at bytes 9 and 10. A reading of 4095 on input 0 gives 0x0F at 21
                // and 0xFF at 22.
                report[21 - 2 * input] = static_cast<std::uint8_t>(board_.analog[input] >> 8);
                report[22 - 2 * input] = static_cast<std::uint8_t>(board_.analog[input] & 0xff);
            }
            break;
        case 0x31:
            // The float goes out in the byte order of the machine, into bytes 3 to 6.
            std::memcpy(report.data() + 3, &board_.second_input, sizeof(float));
            break;
        default:
            break;
        }
        return static_cast<int>(report.size());
    }

private:
    fake_board& board_;
};

// The keyboard's LEDs: what is lit, every change, and whether they were given back.
struct fake_keyboard
{
    std::map<keyboard_led, bool> lit{{keyboard_led::caps_lock, false}, {keyboard_led::scroll_lock, false}};
    std::vector<std::pair<keyboard_led, bool>> changes;
    bool given_back = false;
};

class fake_leds : public keyboard_leds
{
public:
    explicit fake_leds(fake_keyboard& keyboard) : keyboard_(keyboard) {}
    ~fake_leds() override
    {
        // The LEDs are put out directly and not through set(), so giving the keyboard back leaves
        // no entry in the list of changes.
        keyboard_.given_back = true;
        for (auto& [led, on] : keyboard_.lit)
        {
            on = false;
        }
    }
    // at() throws for an LED that is not in the map, which starts with Caps Lock and Scroll Lock.
    bool lit(keyboard_led led) const override { return keyboard_.lit.at(led); }
    void set(keyboard_led led, bool on) override
    {
        keyboard_.lit[led] = on;
        // Every call is recorded, even one that changes nothing, so a needless update shows up as
        // an extra entry.
        keyboard_.changes.emplace_back(led, on);
    }

private:
    fake_keyboard& keyboard_;
};

class recording_port : public port_io
{
public:
    // The list belongs to the fixture, so the last write made during Shutdown can be checked after
    // the port object is destroyed.
    explicit recording_port(std::vector<std::pair<int, int>>& writes) : writes_(writes) {}
    void out(std::uint16_t address, std::uint16_t value) override { writes_.emplace_back(address, value); }

private:
    std::vector<std::pair<int, int>>& writes_;
};

class feedback : public testing::Test
{
protected:
    void SetUp() override
    {
        Global.debuglog = 0;
        log_service_start();
        // The factories capture the fixture by pointer and hand out objects that refer to its
        // members. They must not be called, nor their objects used, once the fixture is gone.
        PoKeys::SetDevices({
            .keyboard = [this] { return std::make_unique<fake_leds>(keyboard); },
            .parallel_port = [this](int address) -> std::unique_ptr<port_io>
            {
                // Noted before the presence is checked, so the address is known even when opening
                // fails.
                opened_address = address;
                return port_present ? std::make_unique<recording_port>(port_writes) : nullptr;
            },
            .pokeys55 = [this]() -> std::unique_ptr<hid_link>
            { return board.present ? std::make_unique<fake_hid>(board) : nullptr; },
        });
        Global.pause_state = 0;
    }
    void TearDown() override
    {
        // Shutdown comes first, while the mode and the devices are still in place and the records
        // they refer to still exist. Some tests have already shut down by then, so a second call
        // has to do no harm.
        PoKeys::Shutdown();
        PoKeys::ModeSet(0, 0);
        // Drops the factories, which hold a pointer to this fixture.
        PoKeys::SetDevices({});
        Global.pause_state = 0;
        Global.calibratein = {};
        Global.calibrateout = {};
        // Coefficient 1 is the linear one, so 1.0 there with zeros elsewhere passes a value
        // through unchanged. With all zeros every output would stay at 0.
        for (auto& channel : Global.calibrateout)
        {
            channel[1] = 1.0;
        }
        Global.calibrateoutmaxvalues = {};
        Global.calibrateoutdebuginfo = -1;
        Global.pwm = {0, 1, 2, 3, 4, 5, 6};
        log_service_drain();
        Global.debuglog = 3;
    }

    // Mode 4 with the board found; the requests of the opening are dropped.
    void open_board()
    {
        PoKeys::ModeSet(4, 0);
        PoKeys::Init();
        PoKeys::Open();
        // ASSERT_NE leaves the function with a plain return, which is why this helper has to
        // return void.
        ASSERT_NE(PoKeys::Device(), nullptr);
        board.requests.clear();
    }

    // Polls until the condition holds, 30 frames at the most; false when it did not come.
    template <typename Condition>
    static bool poll_until(Condition condition)
    {
        for (int frame = 0; frame < 30; ++frame)
        {
            // The poll comes before the check, so a condition that already holds still costs one
            // frame.
            PoKeys::Poll(0.0);
            if (condition())
            {
                return true;
            }
        }
        return false;
    }

    fake_board board;
    fake_keyboard keyboard;
    std::vector<std::pair<int, int>> port_writes;
    bool port_present = true;
    int opened_address = -1;
};

// --- the PoKeys55 board ---

TEST_F(feedback, a_request_carries_its_number_and_checksum)
{
    PoKeys55Device device([this] { return std::make_unique<fake_hid>(board); });
    ASSERT_TRUE(device.Find());
    // The number is raised before it is sent, so the request below carries 5.
    device.request_number = 4;
    ASSERT_TRUE(device.Write(0x40, 22, 1, 0));
    ASSERT_EQ(board.requests.size(), 1u);
    auto const& request = board.requests[0];
    // The sum is 187 + 64 + 22 + 1 + 5 = 279, and 279 - 256 = 23, which is 0x17.
    std::vector<std::uint8_t> const head(request.begin(), request.begin() + 9);
    // (0xBB + 0x40 + 22 + 1 + 0 + 0 + 5) mod 256
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 0xBB, 0x40, 22, 1, 0, 0, 5, 0x17}));
    EXPECT_TRUE(std::all_of(request.begin() + 9, request.end(), [](std::uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(device.last_command, 0x40);
}

TEST_F(feedback, the_exchange_sends_pwm_reads_both_inputs_and_sends_the_analog_output)
{
    PoKeys55Device device([this] { return std::make_unique<fake_hid>(board); });
    ASSERT_TRUE(device.Find());
    // Values 0 to 5 travel in the PWM request and value 6 in the analog output request. 4095,
    // 0x123 and 0xABC have differing bytes, so a swapped byte order would be noticed.
    device.analog_outputs = {1, 2, 3, 4095, 0, 0x123, 0xABC};
    board.analog = {4095, 0, 2048, 0, 0, 0, 1};
    board.second_input = 0.75f;

    // Four requests in six calls mean that at least two calls send nothing, yet each must still
    // report success.
    for (int call = 0; call < 6; ++call)
    {
        EXPECT_TRUE(device.Cycle(false)) << call;
    }
    EXPECT_EQ(board.commands(), (std::vector<std::uint8_t>{0xCB, 0x3A, 0x31, 0x41}));
    EXPECT_EQ(device.step, 0);

    auto const& pwm = board.requests[0];
    EXPECT_EQ(pwm[3], 1);
    EXPECT_EQ(pwm[9], 0x3F);
    // Channel n starts at byte 10 + 4 * n, four bytes with the lowest first. Channel 3 is
    // therefore at byte 22, where 4095 reads FF 0F 00 00.
    EXPECT_EQ(std::vector<std::uint8_t>(pwm.begin() + 10, pwm.begin() + 14), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(pwm.begin() + 22, pwm.begin() + 26),
              (std::vector<std::uint8_t>{0xFF, 0x0F, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(pwm.begin() + 30, pwm.begin() + 38),
              (std::vector<std::uint8_t>{0x23, 0x01, 0, 0, 0x00, 0x10, 0, 0})); // channel 5, then the period 4096
    auto const& analog_output = board.requests[3];
    EXPECT_EQ(analog_output[3], 42);
    // The 12-bit value is sent left-aligned in two bytes: 0xABC gives its upper eight bits as
    // 0xAB, and its lower four, shifted up, as 0xC0.
    EXPECT_EQ(analog_output[4], 0xAB);
    EXPECT_EQ(analog_output[5], 0xC0);

    // Readings 0 to 6 are divided by 4095, so they lie between 0 and 1. Entry 7 is the float of
    // the second input, taken as it came.
    EXPECT_FLOAT_EQ(device.analog_inputs[0], 1.f);
    EXPECT_FLOAT_EQ(device.analog_inputs[1], 0.f);
    EXPECT_FLOAT_EQ(device.analog_inputs[2], 2048.f / 4095.f);
    EXPECT_FLOAT_EQ(device.analog_inputs[6], 1.f / 4095.f);
    EXPECT_FLOAT_EQ(device.analog_inputs[7], 0.75f);
}

TEST_F(feedback, opening_mode_4_names_the_board_and_writes_every_output)
{
    PoKeys::ModeSet(4, 0);
    PoKeys::Init();
    log_lines const lines;
    PoKeys::Open();
    EXPECT_EQ(lines.take(), (std::vector<std::string>{"Found PoKeys55 #258 v3.1.7"}));
    auto const commands = board.commands();
    ASSERT_EQ(commands.size(), 16u); // the identity, then the 15 outputs
    // Outputs are written in the order of their bits: bit 0 goes to output 22 in the first request
    // after the identity, bit 14 to output 15 in the last.
    EXPECT_EQ(board.requests[1][3], 22);
    EXPECT_EQ(board.requests[15][3], 15);
}

TEST_F(feedback, a_board_that_stops_answering_pauses_the_simulation_until_it_answers_again)
{
    open_board();
    board.answering = false;
    EXPECT_TRUE(poll_until([] { return Global.pause_state == 8; }));
    // poll_until stops in the frame that sets the pause, so this is the exact number of failed
    // reads it takes.
    EXPECT_EQ(board.failed_reads, 10);

    board.answering = true;
    EXPECT_TRUE(poll_until([] { return Global.pause_state == 0; }));
}

TEST_F(feedback, an_unplugged_board_is_looked_for_until_it_comes_back)
{
    open_board();
    board.present = false; // neither writes nor reads go through, and it is not found again
    EXPECT_TRUE(poll_until([] { return Global.pause_state == 8; }));
    EXPECT_EQ(board.failed_reads, 10);
    // The condition is turned round: false here means that the pause held through all 30 frames.
    EXPECT_FALSE(poll_until([] { return Global.pause_state != 8; }));

    board.present = true;
    EXPECT_TRUE(poll_until([] { return Global.pause_state == 0; }));
}

TEST_F(feedback, analog_outputs_through_channel_full_scale_and_calibration)
{
    open_board();
    Global.calibrateout[2] = {0.1, 0.5, 0, 0, 0, 0};
    Global.calibrateoutmaxvalues[2] = 10.0;
    // Only the chosen channel logs its steps; the -1 restored in TearDown matches no channel.
    Global.calibrateoutdebuginfo = 2;
    log_lines const lines;
    PoKeys::AnalogOut(2, 12.0); // cut to 10, a fraction of 1.0: 0.1 + 0.5 = 0.6
    // 0.6 * 4095 = 2457.
    EXPECT_EQ(PoKeys::Device()->analog_outputs[2], 2457);
    EXPECT_EQ(lines.take(), (std::vector<std::string>{"CalibrateOutDebugInfo: oryginal=12.000000", " cutted=10.000000",
                                                      " fraction=1.000000", " calibrated=0.600000"}));

    // a full scale of 0 sends the value unscaled
    Global.calibrateoutmaxvalues[2] = 0.0;
    PoKeys::AnalogOut(2, 0.5); // 0.1 + 0.25
    // 0.35 * 4095 = 1433.25, kept as 1433.
    EXPECT_EQ(PoKeys::Device()->analog_outputs[2], 1433);

    // the "pwm" table picks the channel of an output; outputs outside 0 to 6 do nothing
    Global.pwm[0] = 6;
    PoKeys::AnalogOut(0, 1.0);
    EXPECT_EQ(PoKeys::Device()->analog_outputs[6], 4095);
    EXPECT_EQ(PoKeys::Device()->analog_outputs[0], 0);
    PoKeys::AnalogOut(7, 1.0);
    PoKeys::AnalogOut(-1, 1.0);
    // a result that no integer holds gives 0
    Global.calibrateout[3] = {std::numeric_limits<double>::infinity(), 0, 0, 0, 0, 0};
    // The constant coefficient makes the result infinite. Converting such a double to an integer
    // is undefined in C++, so it has to be caught before the conversion.
    PoKeys::AnalogOut(3, 1.0);
    EXPECT_EQ(PoKeys::Device()->analog_outputs[3], 0);
}

TEST_F(feedback, analog_inputs_by_their_calibration)
{
    EXPECT_EQ(PoKeys::AnalogIn(0), -1.f); // no board
    open_board();
    // all coefficients 0 by default: constants
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(0), 0.25f);
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(1), 0.f);
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(2), 0.f);
    // inputs without a calibration
    EXPECT_EQ(PoKeys::AnalogIn(6), -1.f);
    // Inputs 6 and 7 do have readings on the device, but without a calibration they give the same
    // -1 as a missing board.
    EXPECT_EQ(PoKeys::AnalogIn(7), -1.f);
    EXPECT_EQ(PoKeys::AnalogIn(-1), -1.f);

    // Coefficients stand in order of rising power: input 0 gets 2x, input 1 the constant 1, input
    // 3 x squared.
    Global.calibratein[0] = {0, 2, 0, 0, 0, 0};
    Global.calibratein[1] = {1, 0, 0, 0, 0, 0};
    Global.calibratein[3] = {0, 0, 1, 0, 0, 0};
    PoKeys::Device()->analog_inputs[0] = 0.5f;
    PoKeys::Device()->analog_inputs[3] = 0.5f;
    // 2 * 0.5 = 1, and (1 + 2) * 0.125 = 0.375. The same formula with a calibrated 0 gives the
    // 0.25 seen above.
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(0), (1.f + 2.f) * 0.125f);
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(1), 0.1f);
    // 0.5 squared is 0.25, with no further scaling for this input.
    EXPECT_FLOAT_EQ(PoKeys::AnalogIn(3), 0.25f);
}

TEST_F(feedback, bits_already_set_send_nothing)
{
    open_board();
    {
        log_lines const lines;
        PoKeys::BitsSet(1);
        EXPECT_EQ(lines.take(), (std::vector<std::string>{"PoKeys::BitsSet: mask: 1 iBits: 1"}));
    }
    ASSERT_EQ(board.requests.size(), 1u);
    EXPECT_EQ(board.requests[0][2], 0x40);
    EXPECT_EQ(board.requests[0][3], 22);
    EXPECT_EQ(board.requests[0][4], 1);

    log_lines const lines;
    PoKeys::BitsSet(1);
    PoKeys::BitsClear(2); // not set
    EXPECT_TRUE(lines.take().empty());
    EXPECT_EQ(board.requests.size(), 1u);

    // only the bits that change are sent
    PoKeys::BitsSet(1 | 1 << 14);
    // The shift binds tighter than the or, so the mask is bits 0 and 14. Bit 0 was already set, so
    // the call before sent bit 14 alone; this one clears both, in rising order.
    PoKeys::BitsClear(1 | 1 << 14);
    ASSERT_EQ(board.requests.size(), 4u);
    EXPECT_EQ((std::vector<int>{board.requests[1][3], board.requests[1][4]}), (std::vector<int>{15, 1}));
    EXPECT_EQ((std::vector<int>{board.requests[2][3], board.requests[2][4]}), (std::vector<int>{22, 0}));
    EXPECT_EQ((std::vector<int>{board.requests[3][3], board.requests[3][4]}), (std::vector<int>{15, 0}));
}

TEST_F(feedback, no_board_found)
{
    board.present = false;
    PoKeys::ModeSet(4, 0);
    PoKeys::Init();
    log_lines const lines;
    PoKeys::Open();
    EXPECT_EQ(lines.take(), (std::vector<std::string>{"PoKeys not found!"}));
    EXPECT_EQ(PoKeys::Device(), nullptr);
    PoKeys::BitsSet(3);
    PoKeys::Poll(0.0);
    PoKeys::AnalogOut(0, 1.0);
    EXPECT_EQ(PoKeys::AnalogIn(0), -1.f);
    // A board that was never found does not pause the simulation, unlike one that is lost after
    // opening.
    EXPECT_EQ(Global.pause_state, 0u);
}

// --- keyboard LEDs ---

TEST_F(feedback, mode_1_lights_caps_lock_for_the_cab_signal_or_the_alerter_and_scroll_lock_for_the_resistors)
{
    using enum keyboard_led;
    PoKeys::ModeSet(1, 0);
    PoKeys::Init();
    PoKeys::Open();
    auto const caps = [&] { return keyboard.lit[caps_lock]; };
    auto const scroll = [&] { return keyboard.lit[scroll_lock]; };

    PoKeys::BitsSet(1);
    EXPECT_TRUE(caps());
    PoKeys::BitsSet(2);
    PoKeys::BitsClear(1);
    EXPECT_TRUE(caps()); // bit 1 keeps it lit
    PoKeys::BitsClear(2);
    EXPECT_FALSE(caps());
    EXPECT_FALSE(scroll());

    PoKeys::BitsSet(4);
    EXPECT_TRUE(scroll());
    PoKeys::BitsSet(8 | 1 << 14); // no LED for the others
    // Setting bit 1 while bit 0 already lit Caps Lock left no entry: the LED is only touched when
    // its state changes.
    EXPECT_EQ(keyboard.changes,
              (std::vector<std::pair<keyboard_led, bool>>{{caps_lock, true}, {caps_lock, false}, {scroll_lock, true}}));
    // In this mode Port() returns the count of Scroll Lock updates instead of an address. Only the
    // single change of bit 2 has counted so far.
    EXPECT_EQ(PoKeys::Port(), 1); // Scroll Lock updates

    // Lights Caps Lock again, so that Shutdown has something to put out on both LEDs.
    PoKeys::BitsSet(1);
    PoKeys::Shutdown();
    EXPECT_EQ(PoKeys::Bits(), 0u);
    EXPECT_TRUE(keyboard.given_back);
    EXPECT_FALSE(caps());
    EXPECT_FALSE(scroll());
}

TEST_F(feedback, mode_2_swaps_the_bits_of_the_two_leds)
{
    using enum keyboard_led;
    PoKeys::ModeSet(2, 0);
    PoKeys::Init();
    PoKeys::Open();
    PoKeys::BitsSet(1);
    EXPECT_FALSE(keyboard.lit[caps_lock]);
    EXPECT_TRUE(keyboard.lit[scroll_lock]);
    PoKeys::BitsSet(2);
    EXPECT_TRUE(keyboard.lit[caps_lock]);
    PoKeys::BitsSet(4);
    // Bit 2 has no LED in this mode, so the two changes from bits 0 and 1 remain the only ones.
    EXPECT_EQ(keyboard.changes.size(), 2u);
}

TEST_F(feedback, an_odd_count_of_scroll_lock_updates_is_evened_at_shutdown)
{
    using enum keyboard_led;
    PoKeys::ModeSet(1, 0);
    PoKeys::BitsSet(4); // before opening, which starts the count again
    PoKeys::Init();
    PoKeys::Open();
    PoKeys::Shutdown(); // the bit goes out: one update
    // The first entry is Open showing the bit that was already set, the second is Shutdown
    // clearing it. The count is then odd, which brings the extra on and off; the LED still ends
    // dark.
    EXPECT_EQ(keyboard.changes,
              (std::vector<std::pair<keyboard_led, bool>>{
                  {scroll_lock, true}, {scroll_lock, false}, {scroll_lock, true}, {scroll_lock, false}}));
}

// --- the parallel port ---

TEST_F(feedback, mode_3_prepares_the_port_and_writes_the_bits)
{
    struct case_
    {
        int address;
        std::vector<std::pair<int, int>> opening;
    };
    // The first two addresses get a 0 at address + 1026 before the bits, 0xBC00 gets it at address
    // + 6, and 0xD000 gets the bits alone.
    for (auto const& [address, opening] :
         {case_{888, {{888 + 1026, 0}, {888, 5}}}, case_{632, {{632 + 1026, 0}, {632, 5}}},
          case_{0xBC00, {{0xBC06, 0}, {0xBC00, 5}}}, case_{0xD000, {{0xD000, 5}}}})
    {
        // The previous round ended with the 0 written by Shutdown, which would otherwise stand in
        // front of this round's opening.
        port_writes.clear();
        PoKeys::ModeSet(3, address);
        // The bits are kept while no port is open, and Open writes them out, hence the 5 in each
        // expected list. Shutdown clears them, so every round sets them again.
        PoKeys::BitsSet(5); // before opening: nothing to write to yet
        PoKeys::Init();
        log_lines const lines;
        PoKeys::Open();
        EXPECT_EQ(opened_address, address);
        EXPECT_EQ(port_writes, opening) << address;
        EXPECT_EQ(lines.take(), (std::vector<std::string>{"lpt: trying to connect lpt, port " + std::to_string(address),
                                                          "lpt: inpout32 loaded", "lpt: port opened successfully",
                                                          "Feedback Mode 3: InpOut32.dll OK"}));
        // 5 without 4 leaves 1, and the port gets the whole value rather than the changed bit.
        PoKeys::BitsClear(4);
        EXPECT_EQ(port_writes.back(), (std::pair<int, int>{address, 1}));
        PoKeys::Shutdown();
        EXPECT_EQ(port_writes.back(), (std::pair<int, int>{address, 0}));
        EXPECT_EQ(PoKeys::Parallel(), nullptr);
    }
}

TEST_F(feedback, mode_3_without_a_port)
{
    port_present = false;
    PoKeys::ModeSet(3, 888);
    PoKeys::Init();
    log_lines const lines;
    PoKeys::Open();
    EXPECT_EQ(lines.take(),
              (std::vector<std::string>{"lpt: trying to connect lpt, port 888", "lpt: failed to load inpout32"}));
    EXPECT_EQ(PoKeys::Parallel(), nullptr);
    PoKeys::BitsSet(1); // nothing to write to
    EXPECT_TRUE(port_writes.empty());
}

// --- the modes that run the outputs ---

TEST_F(feedback, the_driving_mode_opens_the_outputs_and_shuts_them_down_and_both_modes_poll_them)
{
    PoKeys::ModeSet(3, 888);
    {
        // The inner block ends the life of this mode, and its destructor is what shuts the outputs
        // down.
        standin::driver_mode driving;
        ASSERT_TRUE(driving.init());
        EXPECT_EQ(port_writes, (std::vector<std::pair<int, int>>{{888 + 1026, 0}, {888, 0}}));
        PoKeys::BitsSet(2);
        EXPECT_EQ(port_writes.back(), (std::pair<int, int>{888, 2}));
    }
    EXPECT_EQ(port_writes.back(), (std::pair<int, int>{888, 0}));
    EXPECT_EQ(PoKeys::Parallel(), nullptr);

    // one exchange step with the board in each frame of either mode
    PoKeys::ModeSet(4, 0);
    standin::driver_mode driving;
    ASSERT_TRUE(driving.init());
    // Drops the requests made by init(), so that only those of the two updates remain.
    board.requests.clear();
    driving.update();
    standin::editor_mode editing;
    editing.update();
    // The second mode goes on where the first stopped, so the step of the exchange belongs to the
    // shared device and not to a mode.
    EXPECT_EQ(board.commands(), (std::vector<std::uint8_t>{0xCB, 0x3A}));
}

// --- the settings ---

TEST_F(feedback, the_settings_file_gives_the_mode_and_the_port)
{
    scratch_folder const folder("kq29-feedback-");
    write_file("kq29.ini", "feedbackmode 3\nfeedbackport 888\n");
    application app;
    // The command line holds nothing but the program name, so it cannot supply the mode or the
    // port.
    std::vector<char const*> const arguments{"kq29"};
    ASSERT_EQ(app.parse_command_line(1, arguments.data()), 0);
    EXPECT_EQ(PoKeys::Mode(), 3);
    EXPECT_EQ(PoKeys::Port(), 888);
    // TearDown does not reset these two settings, so the test puts them back itself.
    Global.feedbackmode = 1;
    Global.feedbackport = 0;
}

} // namespace
