// The answers of the screen worker as the simulator reads them: the worker runs downloaded code, so an answer that
// breaks the format in any one way is refused whole, with the reason the simulator logs after "Bad screen worker: ".

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "python/link/screen_link.h"

namespace
{

// made, one error line "a", a picture of 2 x 1 pixels, one command "c"; the offsets of its fields below
screen_link::answer sample_answer()
{
    screen_link::answer answer;
    answer.made = true;
    answer.lines = {{true, "a"}};
    answer.width = 2;
    answer.height = 1;
    answer.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    answer.commands = {"c"};
    return answer;
}
// Byte 0 is the message kind. Counts, sizes and sides take four bytes, kinds and flags one: the
// line's size at 7 is followed by "a" at 11, the width at 12, the height at 16, the picture size
// at 20, eight pixel bytes from 24 to 31, the command count at 32, the name's size at 36 and "c"
// at 40. A change to the format or to the sample moves these offsets.
constexpr std::size_t made_at = 1, line_count_at = 2, line_kind_at = 6, line_size_at = 7, width_at = 12,
                      picture_size_at = 20, pixels_at = 24, command_count_at = 32, command_size_at = 36;

// Writes the lowest byte first: 8193 becomes the bytes 01 20 00 00. It overwrites and does not
// grow the text, so At + 4 must not pass its end.
void put_u32(std::string& Bytes, std::size_t At, std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
    {
        Bytes[At + i] = static_cast<char>((Value >> (8 * i)) & 0xff);
    }
}

TEST(screen_link_answer, the_sample_answer_is_read_back_as_it_was_written)
{
    auto const bytes = screen_link::encode(sample_answer());
    ASSERT_EQ(bytes.size(), 41u);
    auto const read = screen_link::decode_answer(bytes);
    ASSERT_TRUE(read.message) << read.reason;
    EXPECT_EQ(read.message->lines, sample_answer().lines);
    EXPECT_EQ(read.message->pixels, sample_answer().pixels);
    EXPECT_EQ(read.message->commands, sample_answer().commands);
    // Encoding again also compares the fields not looked at one by one: made, width and height.
    EXPECT_EQ(screen_link::encode(*read.message), bytes);
}

// 4097 lines or a text of 1048577 bytes would run past the end as well, but the bound is the
// reason given, so it has to be checked first. Eight lines need at least 40 bytes, five for the
// kind and size of each, and only 35 follow the count.
TEST(screen_link_answer, an_answer_malformed_in_one_way_is_refused_whole_with_its_reason)
{
    struct
    {
        char const* what;
        std::function<void(std::string&)> change;
        char const* reason;
    } const cases[] = {
        {"more picture bytes than its sides hold",
         [](std::string& Bytes)
         {
             // The size and the bytes are changed together, so the fields behind the picture still
             // line up and only the 2 x 1 sides, good for 8 bytes, disagree.
             put_u32(Bytes, picture_size_at, 12);
             Bytes.insert(pixels_at + 8, 4, '\x09');
         },
         "a picture of 12 bytes for 2 x 1 pixels"},
        {"fewer picture bytes than its sides hold",
         [](std::string& Bytes)
         {
             put_u32(Bytes, picture_size_at, 4);
             Bytes.erase(pixels_at + 4, 4);
         },
         "a picture of 4 bytes for 2 x 1 pixels"},
        {"picture bytes past the end", [](std::string& Bytes) { Bytes.resize(pixels_at + 4); },
         "picture runs past the end"},
        {"a side of none", [](std::string& Bytes) { put_u32(Bytes, width_at, 0); },
         "a picture of 0 x 1 pixels, not 1 to 8192 a side"},
        {"a side too long", [](std::string& Bytes) { put_u32(Bytes, width_at, 8193); },
         "a picture of 8193 x 1 pixels, not 1 to 8192 a side"},
        {"flag byte 2 for the renderer made", [](std::string& Bytes) { Bytes[made_at] = 2; },
         "renderer made is 2, neither 0 nor 1"},
        {"flag byte 2 for a line's kind", [](std::string& Bytes) { Bytes[line_kind_at] = 2; },
         "log line kind is 2, neither 0 nor 1"},
        {"a byte after the message", [](std::string& Bytes) { Bytes.push_back('\0'); }, "1 bytes after the message"},
        {"a line count past the message's end", [](std::string& Bytes) { put_u32(Bytes, line_count_at, 8); },
         "log line count 8 runs past the end"},
        {"a line count above the bound", [](std::string& Bytes) { put_u32(Bytes, line_count_at, 4097); },
         "log line count 4097 is more than 4096"},
        {"a line's text longer than the bound", [](std::string& Bytes) { put_u32(Bytes, line_size_at, (1 << 20) + 1); },
         "log line of 1048577 bytes is longer than 1048576"},
        {"a command count past the message's end", [](std::string& Bytes) { put_u32(Bytes, command_count_at, 2); },
         "command count 2 runs past the end"},
        {"a command name past the message's end", [](std::string& Bytes) { put_u32(Bytes, command_size_at, 2); },
         "command name runs past the end"},
        {"the kind of another message", [](std::string& Bytes) { Bytes[0] = screen_link::kind_ready; },
         "message kind 1 where 3 was due"},
    };
    for (auto const& row : cases)
    {
        // Encoded afresh for each row, so one row's damage is not carried into the next.
        auto bytes = screen_link::encode(sample_answer());
        row.change(bytes);
        auto const read = screen_link::decode_answer(bytes);
        EXPECT_FALSE(read.message) << row.what;
        EXPECT_EQ(read.reason, row.reason) << row.what;
    }
}

} // namespace
