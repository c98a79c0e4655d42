// The records exchanged with the companion program: every layout the simulator sends, every request it answers, the
// switch that guards the requests acting on the simulation, and records that do not hold what their code needs.
#include "fake_simulation.h"
#include "main_loop_test_support.h"

#include "application/external_messaging.h"
#include "application/standin_modes.h"
#include "core/globals.h"
#include "core/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace loop_test;
using bytes = std::vector<std::uint8_t>;

// Takes every record handed to it; refuses them while `accepting` is false, as a missing companion does.
class recording_transport : public external_messaging::transport
{
public:
    // Copies the bytes before returning, since the span merely lends them and the tests read
    // `records` later. The result tells the sender whether the record was taken, and the "sent"
    // line in the log depends on it.
    bool deliver(std::span<std::uint8_t const> record) override
    {
        if (accepting)
        {
            records.emplace_back(record.begin(), record.end());
        }
        return accepting;
    }
    bool accepting = true;
    std::vector<bytes> records;
};

// --- reading what was sent ---

std::uint32_t u32_at(bytes const& record, std::size_t offset)
{
    // EXPECT notes the failure but goes on, so the check below still has to keep the reads inside
    // the record. A field past the end then reads as 0.
    EXPECT_LE(offset + 4, record.size());
    if (offset + 4 > record.size())
    {
        return 0;
    }
    // Joins the bytes lowest first whatever the host's own order: 4b 51 32 39 gives 0x3932514b.
    // The top byte is widened to unsigned before its shift, because 0x80 or more moved up by 24
    // does not fit the int it would be promoted to.
    return record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
           static_cast<std::uint32_t>(record[offset + 3]) << 24;
}
std::int32_t i32_at(bytes const& record, std::size_t offset)
{
    return static_cast<std::int32_t>(u32_at(record, offset));
}
float f32_at(bytes const& record, std::size_t offset)
{
    std::uint32_t const bits = u32_at(record, offset);
    float value;
    // Copies the bit pattern instead of converting the number: 0x3e800000 reads as 0.25.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
// the NUL-terminated text at the offset
std::string text_at(bytes const& record, std::size_t offset)
{
    std::string text;
    // The size bound ends a text whose NUL is missing at the end of the record, so a broken record
    // gives a wrong text and not a read past the vector.
    for (; offset < record.size() && record[offset] != 0; ++offset)
    {
        text += static_cast<char>(record[offset]);
    }
    return text;
}
int code_of(bytes const& record)
{
    // The first four bytes are checked both as a little-endian number and as characters, which
    // pins their order; the signed code follows at offset 4.
    EXPECT_EQ(u32_at(record, 0), 0x3932514bu) << "no magic";
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "KQ29");
    return i32_at(record, 4);
}
// A text record: its code, and its text after checking the length byte, the NUL and the size.
std::pair<int, std::string> text_record(bytes const& record)
{
    EXPECT_GE(record.size(), 10u);
    if (record.size() < 10)
    {
        // Even an empty text needs 8 header bytes, a length byte and a NUL, ten in all. Code -1
        // matches none of the codes the tests expect.
        return {-1, {}};
    }
    std::size_t const length = record[8];
    EXPECT_EQ(record.size(), length + 10);
    EXPECT_EQ(record.back(), 0);
    // Takes no more than what follows offset 9, so a length byte that is too large fails the size
    // check above without reading outside the record.
    return {code_of(record), std::string(record.begin() + 9, record.begin() + 9 + std::min(length, record.size() - 9))};
}

// --- building requests ---

struct request
{
    // Writes the 8-byte header; the calls chained after it append their field and return the
    // request, so the order of the chain is the order of the bytes. For example,
    // request(5).i32(2).i32(0).f32(1.f) makes 8 + 4 + 4 + 4 = 20 bytes.
    explicit request(std::int32_t code) { i32(0x3932514b).i32(code); }
    request& u8(std::uint8_t value)
    {
        data.push_back(value);
        return *this;
    }
    request& i32(std::int32_t value)
    {
        // Lowest byte first, the order u32_at reads. The shift works on the unsigned value, so -13
        // goes out as f3 ff ff ff.
        for (int shift = 0; shift < 32; shift += 8)
        {
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
        }
        return *this;
    }
    request& f32(float value)
    {
        std::int32_t bits;
        // Sends the bits of the float unchanged, which also lets a test send NaN.
        std::memcpy(&bits, &value, sizeof(bits));
        return i32(bits);
    }
    // the length byte, the characters and a NUL
    request& text(std::string const& text)
    {
        // The cast keeps the low 8 bits of the size, so the length byte is right for texts of up
        // to 255 characters.
        u8(static_cast<std::uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return u8(0);
    }
    // Lends the builder's own bytes, so a temporary request can be passed straight to receive()
    // and lives until that call ends. A record that is needed longer has to be copied into a
    // `bytes`.
    operator bytes const&() const { return data; }
    bytes data;
};

class external_messaging_test : public environment
{
protected:
    // Global, the transport and the view outlast a test, so they get the same start values here:
    // the switch on, no pause, and a day angle of 90, which the time fields of the records show as
    // 90 / 360 = 0.25. A test that needs other values changes them after this.
    void SetUp() override
    {
        environment::SetUp();
        external_messaging::set_transport(&sent);
        set_simulation_view(&world);
        Global.multiplayer = 1;
        Global.pause_state = 0;
        Global.day_angle = 90.0;
        Global.version_text = "21.0 (test)";
        Global.sceneryfile = "demo.scn";
    }
    void TearDown() override
    {
        // `sent` and `world` are members of the fixture and are destroyed with it, so both
        // pointers have to be cleared before that.
        external_messaging::set_transport(nullptr);
        set_simulation_view(nullptr);
        Global.multiplayer = 0;
        Global.pause_state = 0;
        Global.day_angle = 0.0;
        environment::TearDown();
    }

    // Static, so that lambdas without a capture can call it.
    static void receive(bytes const& record) { external_messaging::receive(record); }

    // The lines that end as the messages' own lines do, with the time before the code cut off: "0 version rcvd".
    static std::vector<std::string> link_lines(std::vector<std::string> const& lines)
    {
        std::vector<std::string> result;
        for (auto const& line : lines)
        {
            // Other lines, such as "AI command: SetVelocity", are left out. A test that allows no
            // line of any kind therefore looks at the log itself and not at this result.
            if (line.ends_with(" rcvd") || line.ends_with(" sent"))
            {
                // the time text of the classic locale has a fixed length: drop it and its blank
                std::string const time = local_time_text();
                // The size check keeps a line shorter than the time text as it is, since substr
                // throws when asked to start past the end.
                result.push_back(line.size() > time.size() + 1 ? line.substr(time.size() + 1) : line);
            }
        }
        return result;
    }

    // Adds a vehicle with an AI driver and puts it into the driven cab, which makes it the one
    // that "*" in a request picks. Its name has 8 characters, and the expected size of the answer
    // to request 13 counts on that.
    fake_vehicle& driven_vehicle()
    {
        auto& vehicle = world.add_vehicle("ep07-123", true);
        driven_cab().driven = &vehicle;
        return vehicle;
    }

    recording_transport sent;
    fake_simulation world;
};

TEST_F(external_messaging_test, text_records_carry_a_length_byte_the_text_and_a_nul)
{
    external_messaging::send_text("track_12", 8);
    external_messaging::send_text("", 9);
    external_messaging::send_text(std::string(300, 'x'), 10); // cut for its length byte
    ASSERT_EQ(sent.records.size(), 3u);
    EXPECT_EQ(text_record(sent.records[0]), std::make_pair(8, std::string("track_12")));
    // 8 header bytes, the length byte, 8 characters and the NUL. The longest text a record can
    // carry has 255 characters, as the third one shows.
    EXPECT_EQ(sent.records[0].size(), 18u);
    EXPECT_EQ(text_record(sent.records[1]), std::make_pair(9, std::string()));
    EXPECT_EQ(text_record(sent.records[2]), std::make_pair(10, std::string(255, 'x')));
}

TEST_F(external_messaging_test, requests_for_the_version_and_the_scenery_are_answered_and_logged)
{
    auto const lines = logged_by(
        [&]
        {
            receive(request(0));
            receive(request(1));
        });
    ASSERT_EQ(sent.records.size(), 2u);
    EXPECT_EQ(text_record(sent.records[0]), std::make_pair(0, std::string("21.0 (test)")));
    EXPECT_EQ(text_record(sent.records[1]), std::make_pair(1, std::string("demo.scn")));
    // A request leaves its "rcvd" line before the "sent" line of its answer, and the latter quotes
    // the text that went out.
    EXPECT_EQ(link_lines(lines),
              (std::vector<std::string>{"0 version rcvd", "0 21.0 (test) sent", "1 scenery rcvd", "1 demo.scn sent"}));
    // each line begins with the local time as "%c" writes it
    ASSERT_FALSE(lines.empty());
    std::istringstream time(lines.front().substr(0, local_time_text().size()));
    // The classic locale makes the parser expect the day and month names in the form the log uses,
    // whatever locale the process runs in. get_time sets the fail bit when the text does not
    // match.
    time.imbue(std::locale::classic());
    std::tm parsed{};
    time >> std::get_time(&parsed, "%c");
    EXPECT_FALSE(time.fail()) << lines.front();
}

TEST_F(external_messaging_test, nothing_is_logged_as_sent_when_no_companion_takes_the_record)
{
    sent.accepting = false;
    auto const lines = logged_by([] { external_messaging::send_text("track_12", 8); });
    // A refused record is dropped without a line, so a "sent" line means that the transport took
    // it.
    EXPECT_TRUE(link_lines(lines).empty());
}

TEST_F(external_messaging_test, event_record_holds_both_names)
{
    external_messaging::send_texts("sem_a", "ep07");
    external_messaging::send_texts("sem_b", "");
    ASSERT_EQ(sent.records.size(), 2u);
    auto const& both = sent.records[0];
    EXPECT_EQ(code_of(both), 2);
    // Each name comes as a length byte, its characters and a NUL: 8 + (1 + 5 + 1) + (1 + 4 + 1) =
    // 21 bytes, which puts the second length at offset 15 and its text at 16.
    ASSERT_EQ(both.size(), 12u + 5 + 4);
    EXPECT_EQ(both[8], 5);
    EXPECT_EQ(text_at(both, 9), "sem_a");
    EXPECT_EQ(both[10 + 5], 4);
    EXPECT_EQ(text_at(both, 11 + 5), "ep07");
    EXPECT_EQ(both.back(), 0);
    auto const& alone = sent.records[1];
    // An empty second name still sends its length byte and its NUL, both 0, so the layout stays
    // the same and the record has 17 bytes.
    ASSERT_EQ(alone.size(), 12u + 5);
    EXPECT_EQ(alone[15], 0);
    EXPECT_EQ(alone[16], 0);
}

TEST_F(external_messaging_test, code_records_carry_their_value_and_code_5_the_time_and_the_pause)
{
    // Differs from the 3 sent as the value, so that swapping the fields at offsets 8 and 16 would
    // show.
    Global.pause_state = 5;
    external_messaging::send_code(5, 3);
    external_messaging::send_code(9, -4);
    ASSERT_EQ(sent.records.size(), 2u);
    auto const& pause = sent.records[0];
    // Code 5 is the longer record: after the value at 8 it adds the part of the day at 12 and the
    // pause state at 16. Code 9 ends after its value, at 12 bytes.
    ASSERT_EQ(pause.size(), 20u);
    EXPECT_EQ(code_of(pause), 5);
    EXPECT_EQ(i32_at(pause, 8), 3);
    EXPECT_FLOAT_EQ(f32_at(pause, 12), 0.25f);
    EXPECT_EQ(u32_at(pause, 16), 5u);
    auto const& other = sent.records[1];
    ASSERT_EQ(other.size(), 12u);
    EXPECT_EQ(code_of(other), 9);
    EXPECT_EQ(i32_at(other, 8), -4);
}

TEST_F(external_messaging_test, vehicle_state_record_has_every_field_at_its_offset)
{
    auto& vehicle = world.add_vehicle("ep07-123");
    auto& s = vehicle.physics;
    // Three different coordinates and a negative speed make a swapped axis or a lost sign visible.
    s.physics_position = {-10.0, 20.0, 3.5};
    s.speed = -12.5;
    s.wheel_rotation_speed = 2.0;
    s.wheel_diameter = 1.25;
    s.track_acceleration = 0.5;
    s.lateral_acceleration = 0.25;
    s.vertical_acceleration = -0.125;
    s.longitudinal_acceleration = 99.0; // not in the record
    s.odometer = 1234.0;
    s.brake_pipe_pressure = 0.5;
    s.main_pipe_pressure = 0.75;
    s.brake_cylinder_pressure = 0.375;
    s.main_reservoir_pressure = 0.8;
    s.motor_current = 640.0;
    s.controls.main_controller_position = 17;
    s.controls.second_controller_position = 3;
    s.main_controller_actual = 16;
    s.second_controller_actual = 2;
    s.compressor_running = true;     // bit 2
    s.doors[1].fully_closed = false; // bit 5
    s.door_commands_blocked = true;  // bit 7
    // Elements 1 to 3 go out at offsets 116, 120 and 124. The first element, 1.0, is expected in
    // none of the fields checked below.
    s.current_indicators = {1.0, 11.0, 22.0, 33.0};
    s.horn = 2;
    s.traction_voltage = 3000.0;
    vehicle.pantographs = {1.5, 0.75}; // two pantographs: the third and fourth read -2

    external_messaging::send_vehicle_state(vehicle);
    ASSERT_EQ(sent.records.size(), 1u);
    auto const& r = sent.records[0];
    // The fixed fields take 136 bytes, then come the length byte, the name and its NUL, so the
    // size grows with the name: 136 + 1 + 8 + 1 = 146.
    ASSERT_EQ(r.size(), 138u + 8);
    EXPECT_EQ(code_of(r), 7);
    struct float_field
    {
        std::size_t offset;
        float value;
    };
    for (auto const [offset, value] : {float_field{12, 0.25f},
                                       {16, -10.f},
                                       {20, 20.f},
                                       {24, 3.5f},
                                       {28, -12.5f},
                                       {40, 0.5f},
                                       {44, 0.25f},
                                       {48, -0.125f},
                                       {52, 1234.f},
                                       {56, 0.5f},
                                       {60, 0.75f},
                                       {64, 0.375f},
                                       {68, 0.8f},
                                       {72, 640.f},
                                       {100, 1.5f},
                                       {104, 0.75f},
                                       {108, -2.f},
                                       {112, -2.f},
                                       {116, 11.f},
                                       {120, 22.f},
                                       {124, 33.f},
                                       {132, 3000.f}})
    {
        EXPECT_FLOAT_EQ(f32_at(r, offset), value) << "offset " << offset;
    }
    // wheel rotation speed times pi times the wheel diameter
    EXPECT_FLOAT_EQ(f32_at(r, 32), static_cast<float>(2.0 * 3.14159265358979 * 1.25));
    struct int_field
    {
        std::size_t offset;
        std::int64_t value;
    };
    // The flags at offset 96 are 4 + 32 + 128 = 164 for bits 2, 5 and 7. The door bit works in
    // reverse, being set while the door is not fully closed.
    for (auto const [offset, value] :
         {int_field{8, 32}, {36, 0}, {76, 17}, {80, 3}, {84, 16}, {88, 2}, {92, 2}, {96, 0b1010'0100}, {128, 2}})
    {
        EXPECT_EQ(i32_at(r, offset), value) << "offset " << offset;
    }
    EXPECT_EQ(r[136], 8);
    EXPECT_EQ(text_at(r, 137), "ep07-123");
    EXPECT_EQ(r.back(), 0);
}

TEST_F(external_messaging_test, occupancy_list_is_1992_bytes_with_filler_after_the_driven_vehicles)
{
    auto& first = world.add_vehicle("a_very_long_vehicle_name", true);
    first.place = {100.5, 2.0, -300.25};
    first.ai->state_value = -7;
    first.ai->train_name = "train_with_a_long_name";
    first.isolated = "iso_1";
    // Stands between the two driven vehicles, so that an entry or a gap left for it would move
    // "sm42" away from entry 1.
    world.add_vehicle("uncontrolled");
    auto& second = world.add_vehicle("sm42", true);
    second.ai->train_name = "12345";

    auto const lines = logged_by([] { external_messaging::send_occupancy_list(); });
    ASSERT_EQ(sent.records.size(), 1u);
    auto const& r = sent.records[0];
    // 8 header bytes and 31 entries of 64 bytes, 8 + 1984, however many vehicles there are.
    ASSERT_EQ(r.size(), 1992u);
    EXPECT_EQ(code_of(r), 12);
    // Within an entry the vehicle name is at 0, the position at 16, 20 and 24, the driver's state
    // at 28, the isolated section at 32 and the train name at 48; the texts have 16 bytes each.
    // Entry 1 starts at 8 + 64 = 72.
    auto const entry = [](int index) { return 8u + 64u * static_cast<unsigned>(index); };
    // names are cut to 15 characters and their NUL
    EXPECT_EQ(text_at(r, entry(0)), "a_very_long_veh");
    EXPECT_EQ(r[entry(0) + 15], 0);
    EXPECT_FLOAT_EQ(f32_at(r, entry(0) + 16), 100.5f);
    EXPECT_FLOAT_EQ(f32_at(r, entry(0) + 20), 2.f);
    EXPECT_FLOAT_EQ(f32_at(r, entry(0) + 24), -300.25f);
    EXPECT_EQ(i32_at(r, entry(0) + 28), -7);
    EXPECT_EQ(text_at(r, entry(0) + 32), "iso_1");
    EXPECT_EQ(text_at(r, entry(0) + 48), "train_with_a_lo");
    // the vehicle without a driver has no entry
    EXPECT_EQ(text_at(r, entry(1)), "sm42");
    // A driven vehicle with no section sends an empty text, which differs from the "none" of an
    // unused entry.
    EXPECT_EQ(text_at(r, entry(1) + 32), "");
    EXPECT_EQ(text_at(r, entry(1) + 48), "12345");
    // Unused entries are filled with fixed values instead of zeros: "none" in the three texts, 1,
    // 2 and 3 as the position and 0 as the state.
    for (int i = 2; i < 31; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(text_at(r, entry(i)), "none");
        EXPECT_FLOAT_EQ(f32_at(r, entry(i) + 16), 1.f);
        EXPECT_FLOAT_EQ(f32_at(r, entry(i) + 20), 2.f);
        EXPECT_FLOAT_EQ(f32_at(r, entry(i) + 24), 3.f);
        EXPECT_EQ(i32_at(r, entry(i) + 28), 0);
        EXPECT_EQ(text_at(r, entry(i) + 32), "none");
        EXPECT_EQ(text_at(r, entry(i) + 48), "none");
    }
    EXPECT_EQ(link_lines(lines), std::vector<std::string>{"12 obsadzone sent"});
}

TEST_F(external_messaging_test, occupancy_list_holds_at_most_31_vehicles)
{
    for (int i = 0; i < 40; ++i)
    {
        world.add_vehicle("v" + std::to_string(i), true);
    }
    receive(request(12));
    ASSERT_EQ(sent.records.size(), 1u);
    ASSERT_EQ(sent.records[0].size(), 1992u);
    // Entry 30 starts at 8 + 1920 = 1928 and is the last. The list takes the vehicles in their
    // order and stops there, so v31 to v39 are left out and nothing is written past the fixed
    // size.
    EXPECT_EQ(text_at(sent.records[0], 8 + 64 * 30), "v30");
}

TEST_F(external_messaging_test, request_6_lists_the_vehicles_or_sends_the_state_of_one)
{
    driven_vehicle();
    world.add_vehicle("sm42-1");

    // An empty name asks for all vehicles, with or without a driver. They come as one text record
    // each, and a record with "none" closes the list.
    auto const lines = logged_by([] { receive(request(6).text("")); });
    ASSERT_EQ(sent.records.size(), 3u);
    EXPECT_EQ(text_record(sent.records[0]), std::make_pair(6, std::string("ep07-123")));
    EXPECT_EQ(text_record(sent.records[1]), std::make_pair(6, std::string("sm42-1")));
    EXPECT_EQ(text_record(sent.records[2]), std::make_pair(6, std::string("none")));
    // Two blanks, because the empty name stands between them.
    EXPECT_EQ(link_lines(lines).front(), "6  rcvd");

    sent.records.clear();
    // A name, or "*" for the driven vehicle, brings a single state record of code 7 instead of a
    // list, without a closing "none".
    receive(request(6).text("*"));
    receive(request(6).text("sm42-1"));
    ASSERT_EQ(sent.records.size(), 2u);
    EXPECT_EQ(code_of(sent.records[0]), 7);
    EXPECT_EQ(text_at(sent.records[0], 137), "ep07-123");
    EXPECT_EQ(text_at(sent.records[1], 137), "sm42-1");

    sent.records.clear();
    auto const unknown = logged_by([] { receive(request(6).text("nobody")); });
    EXPECT_TRUE(sent.records.empty());
    // An unknown name is logged as received, but it gets neither a state record nor a "none".
    EXPECT_EQ(link_lines(unknown), std::vector<std::string>{"6 nobody rcvd"});

    // switched off, the request is neither answered nor logged
    Global.multiplayer = 0;
    auto const off = logged_by([] { receive(request(6).text("")); });
    EXPECT_TRUE(sent.records.empty());
    EXPECT_TRUE(link_lines(off).empty());
}

TEST_F(external_messaging_test, request_5_replaces_the_pause_only_with_flag_2_and_the_switch_on)
{
    struct case_
    {
        int multiplayer;
        std::int32_t flags;
        float value;
        std::uint32_t pause;
    };
    // The flag is tested as a bit, so 3 works as well as 2 while 0 leaves the pause alone. The
    // value is cut and not rounded, which turns 4.9 into 4. In the last case the switch is off and
    // the pause keeps its 0.
    for (auto const& c :
         {case_{1, 2, 1.f, 1}, case_{1, 0, 1.f, 0}, case_{1, 3, 4.9f, 4}, case_{1, 2, 0.f, 0}, case_{0, 2, 1.f, 0}})
    {
        SCOPED_TRACE(std::to_string(c.multiplayer) + " " + std::to_string(c.flags));
        Global.multiplayer = c.multiplayer;
        Global.pause_state = 0;
        auto const lines = logged_by([&] { receive(request(5).i32(c.flags).i32(0).f32(c.value)); });
        EXPECT_EQ(Global.pause_state, c.pause);
        // Request 5 is logged even when it changes nothing, unlike requests 3 and 6, which leave
        // no line while the switch is off.
        EXPECT_EQ(link_lines(lines), std::vector<std::string>{"5 params " + std::to_string(c.flags) + " rcvd"});
    }
    EXPECT_TRUE(sent.records.empty());
}

TEST_F(external_messaging_test, codes_that_are_no_requests_and_a_wrong_magic_are_ignored)
{
    driven_vehicle();
    // A copy, because the request is a temporary and its first byte is changed next.
    bytes wrong_magic = request(0);
    wrong_magic[0] = 'X';
    for (bytes const& record : {bytes(request(7)), bytes(request(11).text("iso")), bytes(request(14)),
                                bytes(request(99).text("x")), bytes(request(-1)), bytes(request(-13)), wrong_magic})
    {
        auto const lines = logged_by([&] { receive(record); });
        // Unknown codes and foreign records leave no line at all, while a malformed record of a
        // known request is reported. The message after << is evaluated just when the check fails,
        // so front() is not called on an empty list.
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
    EXPECT_TRUE(sent.records.empty());
    EXPECT_EQ(Global.pause_state, 0u);
}

TEST_F(external_messaging_test, malformed_records_are_dropped_with_one_line_and_never_read_past)
{
    // The names used in the cases below exist here: a free track, an event that request 2 would
    // queue and a vehicle with a driver. A bad record that got through would thus have something
    // to act on.
    world.tracks["t1"] = false;
    world.events["ev"] = {true, false};
    auto& vehicle = driven_vehicle();
    auto cut = [](bytes record, std::size_t size)
    {
        // Can lengthen a record too: cut(request(3), 12) pads the 8-byte header with four zero
        // bytes, which is half of the two floats that request 3 begins with.
        record.resize(size);
        return record;
    };
    auto without_nul = [](bytes record)
    {
        // Leaves the size and the length byte right, so that the NUL alone is at fault.
        record.back() = 'z';
        return record;
    };
    struct case_
    {
        char const* what;
        bytes record;
    };
    // The cuts count from the start of the record. Request 4 with "t1" has 8 + 1 + 2 + 1 = 12
    // bytes, so at 10 it ends after the "t". In request 3 the header, the floats and "go" fill 20
    // bytes, so 25 leaves a length of 8 with four characters behind it. 1e20 and NaN have no
    // 32-bit unsigned value that the pause could take.
    std::vector<case_> const cases{
        {"empty", {}},
        {"three bytes", {'K', 'Q', '2'}},
        {"truncated header", cut(request(0), 7)},
        {"no length byte", request(2)},
        {"length byte past the end", cut(request(4).text("t1"), 10)},
        {"length 200 in a short record", request(2).u8(200).u8('a').u8(0)},
        {"missing NUL", without_nul(request(2).text("ev"))},
        {"missing NUL at the end", cut(request(10).text("iso"), 12)},
        {"request 3 without its vehicle name", request(3).f32(1.f).f32(2.f).text("Jump_to_order")},
        {"request 3 vehicle name past the end", cut(request(3).f32(1.f).f32(2.f).text("go").text("ep07-123"), 25)},
        {"request 3 cut in its values", cut(request(3), 12)},
        {"request 5 shorter than its value", request(5).i32(2).i32(0)},
        {"request 5 with a value too large", request(5).i32(2).i32(0).f32(1e20f)},
        {"request 5 with NaN", request(5).i32(2).i32(0).f32(std::numeric_limits<float>::quiet_NaN())},
        {"request 6 missing NUL", without_nul(request(6).text("*"))},
        {"request 13 without a name", request(13).u8(1)},
        {"request 13 name past the end", cut(request(13).u8(1).text("*"), 11)},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto const lines = logged_by([&] { receive(c.record); });
        // Exactly one line also means no "rcvd" line: the record is checked before it is logged as
        // received. Being fatal, the check guards the reads of lines[0] as well.
        ASSERT_EQ(lines.size(), 1u) << "one line, and no other";
        EXPECT_TRUE(lines[0].starts_with("Bad message: ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with("; dropped")) << lines[0];
    }
    EXPECT_TRUE(sent.records.empty());
    EXPECT_EQ(Global.pause_state, 0u);
    EXPECT_TRUE(vehicle.damage.empty());
    EXPECT_TRUE(vehicle.driver_commands.empty());
    EXPECT_TRUE(pop_all(simulation_recipient).empty());
    // Empties the shared mailbox, so that no command is left waiting for the next test.
    command_mailbox_instance().take_pending();
}

TEST_F(external_messaging_test, request_2_queues_multi_lights_and_duplicated_events_while_switched_on)
{
    // An event is queued when either of its two marks is set. "plain" has neither and "unknown"
    // does not exist, so these two are logged and go no further.
    world.events["multi"] = {true, false};
    world.events["twice"] = {false, true};
    world.events["plain"] = {false, false};
    auto const lines = logged_by(
        [&]
        {
            for (auto const* name : {"multi", "twice", "plain", "unknown"})
            {
                receive(request(2).text(name));
            }
        });
    // Hands over the pushed commands grouped by recipient and leaves nothing pending, so the
    // second call, after the switch is off, shows the result of the last request alone.
    auto const queued = command_mailbox_instance().take_pending();
    ASSERT_EQ(queued.size(), 1u);
    auto const& records = queued.begin()->second;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(queued.begin()->first, simulation_recipient);
    EXPECT_EQ(records[0].command, command_named("queueevent"));
    EXPECT_EQ(records[0].action, command_press);
    EXPECT_EQ(records[0].text, "multi");
    EXPECT_EQ(records[1].text, "twice");
    EXPECT_EQ(link_lines(lines),
              (std::vector<std::string>{"2 multi rcvd", "2 twice rcvd", "2 plain rcvd", "2 unknown rcvd"}));

    Global.multiplayer = 0;
    receive(request(2).text("multi"));
    EXPECT_TRUE(command_mailbox_instance().take_pending().empty());
}

TEST_F(external_messaging_test, request_3_commands_the_ai_driver_of_the_named_vehicle)
{
    auto& driven = world.add_vehicle("ep07", true);
    auto& loose = world.add_vehicle("wagon");
    auto const lines = logged_by(
        [&]
        {
            // The record holds the two values first, then the command and the vehicle name. The
            // wagon has no AI driver and "nobody" is no vehicle, so both requests are logged as
            // received and reach no driver.
            receive(request(3).f32(40.f).f32(-1.5f).text("SetVelocity").text("ep07"));
            receive(request(3).f32(1.f).f32(2.f).text("SetVelocity").text("wagon"));
            receive(request(3).f32(1.f).f32(2.f).text("SetVelocity").text("nobody"));
        });
    EXPECT_EQ(driven.driver_commands, (std::vector<fake_vehicle::driver_command>{{"SetVelocity", 40.0, -1.5}}));
    EXPECT_TRUE(loose.driver_commands.empty());
    // Written when a driver takes the command, hence once for three requests. link_lines() leaves
    // this line out, so it is looked up in the whole log.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AI command: SetVelocity"), 1);
    EXPECT_EQ(link_lines(lines), (std::vector<std::string>{"3 ep07 rcvd", "3 wagon rcvd", "3 nobody rcvd"}));

    Global.multiplayer = 0;
    auto const off = logged_by([&] { receive(request(3).f32(1.f).f32(2.f).text("Jump").text("ep07")); });
    EXPECT_EQ(driven.driver_commands.size(), 1u);
    EXPECT_TRUE(off.empty());
}

TEST_F(external_messaging_test, request_4_answers_only_for_a_free_named_track)
{
    world.tracks = {{"free", false}, {"busy", true}};
    // Silence covers two cases, a busy track and a name that does not exist; an answer means that
    // the track was found and is free.
    for (auto const* name : {"free", "busy", "unknown"})
    {
        receive(request(4).text(name));
    }
    ASSERT_EQ(sent.records.size(), 1u);
    EXPECT_EQ(text_record(sent.records[0]), std::make_pair(4, std::string("free")));
}

TEST_F(external_messaging_test, requests_8_to_10_and_12_report_tracks_sections_and_the_list)
{
    world.tracks = {{"a", true}, {"b", false}, {"c", true}};
    world.sections = {{"iso_free", false}, {"iso_busy", true}};
    auto const lines = logged_by(
        [&]
        {
            receive(request(8));
            receive(request(9));
            receive(request(10).text("iso_busy"));
            receive(request(10).text("nowhere"));
            receive(request(12));
        });
    std::vector<std::pair<int, std::string>> texts;
    // The last record is the list of code 12, which is no text record. Writing i + 1 < size leaves
    // it out and also holds for an empty vector, where size() - 1 would wrap to a huge number.
    for (std::size_t i = 0; i + 1 < sent.records.size(); ++i)
    {
        texts.push_back(text_record(sent.records[i]));
    }
    // Request 8 names the busy tracks and sends no closing entry. Request 9 reports a busy section
    // with code 11 and a free one with code 10, then closes with 10 and "none". Request 10 answers
    // in the same codes for one section, and a name it does not know comes back as free.
    EXPECT_EQ(
        texts,
        (std::vector<std::pair<int, std::string>>{
            {8, "a"}, {8, "c"}, {11, "iso_busy"}, {10, "iso_free"}, {10, "none"}, {11, "iso_busy"}, {10, "nowhere"}}));
    ASSERT_FALSE(sent.records.empty());
    EXPECT_EQ(code_of(sent.records.back()), 12);
    auto const link = link_lines(lines);
    // Counted one by one, because the "sent" lines of the answers stand between the "rcvd" lines.
    EXPECT_EQ(std::count(link.begin(), link.end(), "8 all busy track rcvd"), 1);
    EXPECT_EQ(std::count(link.begin(), link.end(), "9 all busy isolated rcvd"), 1);
    EXPECT_EQ(std::count(link.begin(), link.end(), "10 nowhere rcvd"), 1);
    EXPECT_EQ(std::count(link.begin(), link.end(), "12 obsadzone rcvd"), 1);
}

TEST_F(external_messaging_test, before_a_scenario_runs_the_reports_hold_only_their_closing_entry)
{
    // Takes back the view that SetUp installed, so there are no vehicles, tracks or sections to
    // look up. The requests must still be handled without one.
    set_simulation_view(nullptr);
    receive(request(6).text(""));
    receive(request(8));
    receive(request(9));
    receive(request(10).text("iso"));
    receive(request(6).text("*"));
    receive(request(4).text("t"));
    std::vector<std::pair<int, std::string>> texts;
    for (auto const& record : sent.records)
    {
        texts.push_back(text_record(record));
    }
    // Three of the six requests send nothing: 8 has no closing entry, and 6 with "*" and 4 find no
    // vehicle or track. Request 10 still reports its section as free.
    EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{6, "none"}, {10, "none"}, {10, "iso"}}));
}

TEST_F(external_messaging_test, request_13_applies_the_faults_along_the_train_and_answers_with_the_bits)
{
    // The references taken here are used after further add_vehicle() calls, so fake_simulation has
    // to keep its vehicles at fixed addresses.
    auto& front = world.add_vehicle("front");
    auto& middle = driven_vehicle();
    auto& rear = world.add_vehicle("rear");
    auto& apart = world.add_vehicle("apart");
    middle.ahead = &front;
    middle.behind = &rear;
    // a ring of couplings ends the walk
    front.ahead = &rear;
    // With the ring closed, going ahead from the middle leads to front and then rear, and going
    // behind leads to rear and then front, so both neighbours can be reached from either side.
    rear.behind = &front;

    auto const lines = logged_by([] { receive(request(13).u8(0x21).text("*")); });
    for (auto const* vehicle : {&front, &middle, &rear})
    {
        // A list with a single entry: the faults reach a vehicle once, even though the ring offers
        // two ways to it.
        EXPECT_EQ(vehicle->damage, std::vector<std::uint8_t>{0x21}) << vehicle->vehicle_name;
    }
    EXPECT_TRUE(apart.damage.empty());
    ASSERT_EQ(sent.records.size(), 1u);
    auto const& answer = sent.records[0];
    EXPECT_EQ(code_of(answer), 13);
    // After the header come the fault byte, the length, 8 characters and the NUL, 1 + 1 + 8 + 1 =
    // 11. The answer carries the name of the vehicle found and not the "*" of the request.
    ASSERT_EQ(answer.size(), 8u + 11);
    EXPECT_EQ(answer[8], 0x21);
    EXPECT_EQ(answer[9], 8);
    EXPECT_EQ(text_at(answer, 10), "ep07-123");
    EXPECT_EQ(link_lines(lines), (std::vector<std::string>{"13 * rcvd", "13 ep07-123 sent"}));

    // faults act on the simulation: switched off, the request only logs
    Global.multiplayer = 0;
    receive(request(13).u8(0x02).text("apart"));
    EXPECT_TRUE(apart.damage.empty());
    EXPECT_EQ(sent.records.size(), 1u);
}

TEST_F(external_messaging_test, pause_watch_reports_a_changed_pause_every_20_ms_while_switched_on)
{
    // Created while the pause is still 0, so the first update has enough frame time but nothing to
    // report.
    external_messaging::pause_watch watch;
    watch.update(0.03);
    EXPECT_TRUE(sent.records.empty()) << "no change yet";
    Global.pause_state = 1;
    watch.update(0.01);
    EXPECT_TRUE(sent.records.empty()) << "before 20 ms of frame time";
    // Frame times add up over the calls: 0.01 + 0.015 = 0.025 s passes the 20 ms that 0.01 s alone
    // did not.
    watch.update(0.015);
    ASSERT_EQ(sent.records.size(), 1u);
    EXPECT_EQ(code_of(sent.records[0]), 5);
    EXPECT_EQ(i32_at(sent.records[0], 8), 3);
    EXPECT_EQ(u32_at(sent.records[0], 16), 1u);
    // Long enough for another report, so it is the unchanged pause that keeps the watch quiet: a
    // change is sent once and not repeated.
    watch.update(0.05);
    EXPECT_EQ(sent.records.size(), 1u) << "unchanged";

    Global.multiplayer = 0;
    // A real change from 1 to 0 with enough time after it, which leaves the switch as the one
    // reason for silence.
    Global.pause_state = 0;
    watch.update(0.05);
    EXPECT_EQ(sent.records.size(), 1u) << "switched off";
}

TEST_F(external_messaging_test, the_driving_mode_reports_a_pause_change_after_its_steps)
{
    // Built before the pause changes, so that the 1 set next differs from the state it started
    // with. The clock then moves by the full 20 ms report interval, and a single update() has to
    // bring the record out.
    standin::driver_mode driving;
    Global.pause_state = 1;
    test_clock::advance_ms(20.0);
    driving.update();
    ASSERT_EQ(sent.records.size(), 1u);
    EXPECT_EQ(code_of(sent.records[0]), 5);
    EXPECT_EQ(u32_at(sent.records[0], 16), 1u);
}

} // namespace
