/*
 * Checks the byte layout of network messages and how the readers treat damaged input. A message is
 * turned into bytes either bare, as a two-byte kind and its fields, or framed, with a four-byte
 * magic and a four-byte payload length in front. The tests compare those bytes with sizes and
 * values worked out by hand, then pass them back through the decoder, the frame reader or the
 * backbuffer reader. Refusals are checked twice, by the returned result and by the number of log
 * lines with a given beginning.
 */
#include "network/message.h"

#include "core/binary_stream.h"
#include "tests/support/log_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{

using namespace network;

std::string framed(message const& m)
{
    std::ostringstream out;
    EXPECT_TRUE(frame_message(m, out));
    return out.str();
}

std::string typed(message const& m)
{
    std::ostringstream out;
    m.serialize_typed(out);
    return out.str();
}

// Skips the four magic bytes and reads the next four as the payload length, which leaves out the
// eight header bytes themselves.
std::uint32_t length_field(std::string const& frame)
{
    std::istringstream in(frame.substr(4, 4));
    return stream_read_u32(in);
}

// A command takes 47 bytes plus the length of its text: 4 + 4 for command and action, 24 for three
// doubles, 2 for the flag, 12 for the location and 1 for the text's NUL. The sizes in the tests
// below rest on this sum, so a new field changes them all.
queued_command sample_command(std::string text = "zz")
{
    queued_command c;
    c.command = 7;
    c.action = command_repeat;
    c.param1 = 0.25;
    c.param2 = -3.0;
    c.time = 0.02;
    c.freefly = true;
    c.location = {1.f, -2.f, 3.5f};
    c.text = std::move(text);
    return c;
}

TEST(network_message, frame_sizes_of_the_smallest_messages)
{
    auto const request = framed(request_command{});
    // An empty request is a kind and a group count, 2 + 4 = 6 bytes of payload, and 14 with the
    // header.
    EXPECT_EQ(request.substr(0, 4), "KQ29");
    EXPECT_EQ(length_field(request), 6u);
    EXPECT_EQ(request.size(), 14u);

    // 8 bytes of header, 2 of kind, three doubles and an empty group count: 8 + 2 + 24 + 4 = 38.
    EXPECT_EQ(framed(frame_info{}).size(), 38u);

    client_hello hello;
    hello.frames_received = 0x01020304;
    auto const bytes = framed(hello);
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(length_field(bytes), 10u);
    // Kind 0, version 2 and the frame count, low byte first. The explicit length 10 is needed
    // because the literal starts with a NUL.
    EXPECT_EQ(bytes.substr(8), std::string("\0\0\2\0\0\0\4\3\2\1", 10));
}

TEST(network_message, command_fields_are_written_in_order)
{
    request_command request;
    auto command = sample_command("");
    command.location = {0.f, 0.f, 0.f};
    request.commands[0x10005].push_back(command);
    auto const body = typed(request);
    // kind, group count, key, command count, 47 bytes of command
    ASSERT_EQ(body.size(), 2u + 4u + 8u + 47u);
    // Skips to the flag, past kind, group count, key and command count, command, action and the
    // three doubles. That is 46 of 61 bytes, leaving 2 + 12 + 1 = 15.
    std::string const tail = body.substr(2 + 4 + 8 + 4 + 4 + 24);
    EXPECT_EQ(tail, std::string("\1\0", 2) + std::string(12, '\0') + std::string(1, '\0'));
}

TEST(network_message, every_kind_comes_back_whole)
{
    server_hello hello;
    hello.seed = 0xdeadbeef;
    hello.start_time = -5;
    hello.scenery = "demo.scn";
    // The cast gives null for a message of another type as well as for a failed decode, so the
    // assertion after it covers both.
    auto const hello_back = std::dynamic_pointer_cast<server_hello>(decode_message(typed(hello)));
    ASSERT_TRUE(hello_back);
    EXPECT_EQ(hello_back->seed, hello.seed);
    EXPECT_EQ(hello_back->start_time, -5);
    EXPECT_EQ(hello_back->scenery, "demo.scn");

    frame_info frame;
    frame.frame_time = 0.016;
    frame.time_step = 0.01;
    frame.checksum = 1234.5;
    // One group with two commands and one with an empty text show that the reader finds where a
    // command ends and the next group starts.
    frame.commands[0x10001] = {sample_command(), sample_command("second")};
    frame.commands[0x80000] = {sample_command("")};
    auto const frame_back = std::dynamic_pointer_cast<frame_info>(decode_message(typed(frame)));
    ASSERT_TRUE(frame_back);
    EXPECT_EQ(frame_back->kind, message_kind::frame_info);
    EXPECT_EQ(frame_back->frame_time, 0.016);
    EXPECT_EQ(frame_back->time_step, 0.01);
    EXPECT_EQ(frame_back->checksum, 1234.5);
    EXPECT_EQ(frame_back->commands, frame.commands);

    client_hello client;
    client.frames_received = 250;
    auto const client_back = std::dynamic_pointer_cast<client_hello>(decode_message(typed(client)));
    ASSERT_TRUE(client_back);
    EXPECT_EQ(client_back->version, 2);
    EXPECT_EQ(client_back->frames_received, 250u);
}

TEST(network_message, a_repeated_recipient_keeps_its_first_group)
{
    // Written by hand because the commands container holds a key once, so serializing a message
    // could not produce the same recipient twice. The field order here must follow the
    // serializer's.
    std::ostringstream out;
    stream_write_u16(out, 3);
    stream_write_u32(out, 2);
    for (auto const& text : {"first", "second"})
    {
        stream_write_u32(out, 0x10002);
        stream_write_u32(out, 1);
        auto const command = sample_command(text);
        stream_write_u32(out, static_cast<std::uint32_t>(command.command));
        stream_write_i32(out, command.action);
        stream_write_f64(out, command.param1);
        stream_write_f64(out, command.param2);
        stream_write_f64(out, command.time);
        stream_write_bool16(out, command.freefly);
        for (float v : {command.location.x, command.location.y, command.location.z})
            stream_write_f32(out, v);
        stream_write_cstring(out, command.text);
    }
    auto const back = std::dynamic_pointer_cast<request_command>(decode_message(out.str()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->commands.size(), 1u);
    ASSERT_EQ(back->commands.at(0x10002).size(), 1u);
    EXPECT_EQ(back->commands.at(0x10002).front().text, "first");
}

TEST(network_message, frames_up_to_the_bound_are_sent_and_the_neighbours_of_a_bigger_one_stay_whole)
{
    // payload: kind, group count, key and count, one command of 47 bytes and its text
    auto sized = [](std::size_t payload)
    {
        auto request = std::make_shared<request_command>();
        // 61 is the payload with an empty text: 2 + 4 + 4 + 4 + 47. A payload of 100000 therefore
        // needs 99939 letters; a value under 61 would wrap around.
        request->commands[0x10001].push_back(sample_command(std::string(payload - 61, 'x')));
        return request;
    };
    std::ostringstream exact;
    ASSERT_TRUE(frame_message(*sized(100000), exact));
    EXPECT_EQ(length_field(exact.str()), 100000u);

    log_lines const log;
    auto const before = std::make_shared<client_hello>();
    auto const after = std::make_shared<server_hello>();
    std::ostringstream stream;
    EXPECT_TRUE(frame_message(*before, stream));
    // The refused message must leave no bytes in the stream, or the reader would meet them where
    // the header of the next frame belongs.
    EXPECT_FALSE(frame_message(*sized(100001), stream));
    EXPECT_TRUE(frame_message(*after, stream));
    std::vector<message_ptr> read;
    ASSERT_TRUE(read_frames(stream.str(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->kind, message_kind::client_hello);
    EXPECT_EQ(read[1]->kind, message_kind::server_hello);
    EXPECT_EQ(log.count_starting_with("net: message too big"), 1u);

    auto const buffer = frame_messages({before, sized(100001), after});
    read.clear();
    ASSERT_TRUE(read_frames(buffer, read));
    EXPECT_EQ(read.size(), 2u);
}

TEST(network_message, frame_headers_are_checked_before_any_body)
{
    auto header = [](char const* magic, std::uint32_t length)
    {
        std::ostringstream out;
        out.write(magic, 4);
        stream_write_u32(out, length);
        return out.str();
    };
    struct case_
    {
        std::string bytes;
        // Signed and 64 bits wide, so that -1 stays distinct from a length of 0xffffffff.
        std::int64_t expected;
    };
    log_lines const log;
    // Lengths from 2, the size of the kind alone, to 100000 pass, both ends included. The headers
    // come without a body, so the answer rests on these eight bytes only.
    for (auto const& c : {case_{header("KQ29", 100000), 100000}, case_{header("KQ29", 2), 2},
                          case_{header("KQ29", 100001), -1}, case_{header("KQ29", 0xffffffff), -1},
                          case_{header("KQ29", 1), -1}, case_{header("KQ28", 10), -1}, case_{"KQ2", -1}})
    {
        EXPECT_EQ(read_frame_header(c.bytes), c.expected) << c.bytes.size();
    }
    EXPECT_EQ(log.count_starting_with("net: Bad frame: "), 5u);
}

TEST(network_message, cut_and_lying_bodies_give_no_message)
{
    frame_info frame;
    frame.commands[0x10001] = {sample_command("text")};
    auto const whole = typed(frame);
    // The 64 zero bytes read as eight empty groups of key and count, so a count of 9 is one more
    // than the body holds. The prefix stands for the three doubles that kind 2 has before its
    // count.
    auto lying_count = [](std::uint16_t kind, std::size_t prefix, std::uint32_t count)
    {
        std::ostringstream out;
        stream_write_u16(out, kind);
        for (std::size_t i = 0; i < prefix; ++i)
            stream_write_f64(out, 0.0);
        stream_write_u32(out, count);
        out << std::string(64, '\0');
        return out.str();
    };
    std::string group_lie;
    {
        std::ostringstream out;
        stream_write_u16(out, 3);
        stream_write_u32(out, 1);
        stream_write_u32(out, 0x10001);
        stream_write_u32(out, 2); // two commands announced, room for one
        // The first 47 zeros make a command with an empty text; the 10 left are too few for a
        // second.
        out << std::string(47 + 10, '\0');
        group_lie = out.str();
    }
    // The scenery is the last field, so the cut removes only its terminator: the end of the data
    // must not pass for the end of the text.
    std::string const nan_text = [] {
        server_hello hello;
        hello.scenery = "abc";
        auto bytes = typed(hello);
        bytes.pop_back(); // the NUL
        return bytes;
    }();
    log_lines const log;
    // Cutting 20 bytes from the 93 of the whole frame leaves 35 of the command's 51, which ends it
    // inside the location.
    std::vector<std::pair<char const*, std::string>> const cases{
        {"empty", ""},
        {"half a kind", std::string("\2", 1)},
        {"unknown kind", std::string("\4\0", 2)},
        {"high kind", std::string("\xff\xff", 2)},
        {"client hello cut", std::string("\0\0\2\0\0\0", 6)},
        {"frame without its numbers", std::string("\2\0", 2)},
        {"frame cut in its last text", whole.substr(0, whole.size() - 1)},
        {"frame cut in a command", whole.substr(0, whole.size() - 20)},
        {"group count past the body", lying_count(3, 0, 9)},
        {"huge group count", lying_count(2, 3, 0xffffffff)},
        {"command count past the body", group_lie},
        {"scenery without its end", nan_text},
    };
    for (auto const& [name, bytes] : cases)
    {
        EXPECT_EQ(decode_message(bytes), nullptr) << name;
    }
    EXPECT_EQ(log.count_starting_with("net: Bad message: "), cases.size());
    // Bytes after a complete message do not make the decoder refuse it.
    EXPECT_NE(decode_message(whole + "trailing"), nullptr);
}

TEST(network_message, backbuffer_records_read_until_the_end)
{
    std::string bytes;
    for (int i = 0; i < 3; ++i)
    {
        frame_info frame;
        frame.checksum = i;
        bytes += typed(frame);
    }
    std::vector<message_ptr> records;
    std::istringstream in(bytes);
    // Records stand back to back without magic or length, 30 bytes for a frame with no commands,
    // so the end of one is known only by reading it.
    ASSERT_TRUE(read_backbuffer_records(in, bytes.size(), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(static_cast<frame_info const&>(*records[2]).checksum, 2.0);

    log_lines const log;
    // The first input ends a byte short in its third record. The second adds a well-formed client
    // hello, which is refused here although the decoder accepts that kind.
    for (auto const& bad : {bytes.substr(0, bytes.size() - 1), bytes + typed(client_hello{})})
    {
        records.clear();
        std::istringstream cut(bad);
        EXPECT_FALSE(read_backbuffer_records(cut, bad.size(), records));
    }
    EXPECT_EQ(log.count_starting_with("net: Bad message: "), 2u);
}

} // namespace
