/*
 * Holds the binary stream readers and writers to a fixture packed independently, and to short byte
 * strings spelled out by hand. `write_fields` and `read_fields` go through the same fields in the
 * same order, and that order is also the layout of the fixture. Writing must give the fixture byte
 * for byte, reading must give the values back and stop exactly at its end, and each shorter cut
 * must leave the stream failed. A field that is added, moved or changed therefore has to change in
 * the writer, the reader and the fixture together.
 */
#include "core/binary_stream.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>

namespace
{

// fields.bin is written by data/binary_stream/make_fields.py with Python's
// struct.pack, from the same values as below.
std::string expected_bytes()
{
    // The macro has to be a string literal, since it is joined to the literal after it.
    auto const path = KQ29_TEST_DATA_DIR "/binary_stream/fields.bin";
    // ASSERT_TRUE needs a function returning void, so a missing file is only recorded here and the
    // function goes on to return what `read_file` gives.
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    return read_file(path);
}

// Element [column][row] is (4 * column + row) / 2, so m[1][2] is 3.0 and the last one 7.5. All
// sixteen differ, so a swap of rows and columns would show, and all are exact in a float.
glm::mat4 counting_matrix()
{
    glm::mat4 m;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            m[column][row] = (column * 4 + row) * 0.5f;
        }
    }
    return m;
}

void write_fields(std::ostream& s)
{
    stream_write_u8(s, 0xAB);
    stream_write_u16(s, 0xBEEF);
    // Only the low 16 bits go out, so -2 becomes 0xFFFE, the value `read_fields` expects.
    stream_write_u16(s, -2);
    stream_write_u32(s, 258);
    stream_write_i32(s, -123456);
    stream_write_u64(s, 0x0123456789ABCDEFull);
    stream_write_i64(s, -1);
    stream_write_f32(s, 1.0f);
    stream_write_f32(s, -0.15625f);
    stream_write_f64(s, 3.141592653589793);
    stream_write_f64(s, -1e300);
    stream_write_bool16(s, true);
    stream_write_bool16(s, false);
    stream_write_cstring(s, "");
    stream_write_cstring(s, "models/loco.e3d");
    // Bytes above 0x7F must pass unchanged, with no conversion of the character set.
    stream_write_cstring(s, "\xA3\xF3\x64\x9F");
    stream_write_dvec3(s, {1.5, -2.25, 1e10});
    stream_write_uvec3(s, {1, 2, 3});
    stream_write_uvec4(s, {0xFFFFFFFFu, 0, 7, 258});
    stream_write_mat4f(s, counting_matrix());
}

// Reads the fields back in the writer's order; `check` compares the values.
void read_fields(std::istream& s, bool check)
{
    const auto u8 = stream_read_u8(s);
    const auto u16a = stream_read_u16(s);
    const auto u16b = stream_read_u16(s);
    const auto u32 = stream_read_u32(s);
    // Signed fields are read as unsigned and cast: -123456 is stored as 4294843840, which the cast
    // turns back.
    const auto i32 = static_cast<std::int32_t>(stream_read_u32(s));
    const auto u64 = stream_read_u64(s);
    const auto i64 = static_cast<std::int64_t>(stream_read_u64(s));
    const auto f32a = stream_read_f32(s);
    const auto f32b = stream_read_f32(s);
    const auto f64a = stream_read_f64(s);
    const auto f64b = stream_read_f64(s);
    const auto on = stream_read_bool16(s);
    const auto off = stream_read_bool16(s);
    const auto empty = stream_read_cstring(s);
    const auto name = stream_read_cstring(s);
    const auto polish = stream_read_cstring(s);
    glm::dvec3 position;
    stream_read_dvec3(s, position);
    glm::uvec3 triple;
    stream_read_uvec3(s, triple);
    glm::uvec4 quad;
    stream_read_uvec4(s, quad);
    glm::mat4 matrix;
    stream_read_mat4f(s, matrix);
    // All reads come before this point, so a call without checks still runs through the whole
    // layout; on a cut stream only the stream state matters to the caller.
    if (!check)
    {
        return;
    }
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16a, 0xBEEF);
    EXPECT_EQ(u16b, 0xFFFE);
    EXPECT_EQ(u32, 258u);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_EQ(i64, -1);
    // Exact comparison is right for the floating-point fields, as their bits are stored and not a
    // rounded text.
    EXPECT_EQ(f32a, 1.0f);
    EXPECT_EQ(f32b, -0.15625f);
    EXPECT_EQ(f64a, 3.141592653589793);
    EXPECT_EQ(f64b, -1e300);
    EXPECT_TRUE(on);
    EXPECT_FALSE(off);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(name, "models/loco.e3d");
    EXPECT_EQ(polish, "\xA3\xF3\x64\x9F");
    EXPECT_EQ(position, glm::dvec3(1.5, -2.25, 1e10));
    EXPECT_EQ(triple, glm::uvec3(1, 2, 3));
    EXPECT_EQ(quad, glm::uvec4(0xFFFFFFFFu, 0, 7, 258));
    EXPECT_EQ(matrix, counting_matrix());
}

// Takes a plain function pointer, which a lambda converts to only while it captures nothing.
std::string bytes_of(void (*write)(std::ostream&))
{
    std::ostringstream s;
    write(s);
    return s.str();
}

} // namespace

TEST(BinaryStream, WritesTheBytesOfStructPack)
{
    const auto expected = expected_bytes();
    ASSERT_FALSE(expected.empty());
    std::ostringstream s;
    write_fields(s);
    EXPECT_EQ(s.str(), expected);
}

TEST(BinaryStream, ReadsBackWhatStructPackWrote)
{
    // The stream state is tested before `peek`, because `peek` at the end sets eofbit and `good`
    // would then be false. Together the two checks show that no byte is left over and none was
    // missing.
    std::istringstream s(expected_bytes());
    read_fields(s, true);
    EXPECT_TRUE(s.good());
    EXPECT_EQ(s.peek(), std::char_traits<char>::eof());
}

TEST(BinaryStream, SmallEncodings)
{
    // 258 is 1 * 256 + 2, so the low byte 02 comes first. The lengths are given because a string
    // built from the bare literal would end at its first zero byte.
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_u32(s, 258); }), std::string("\x02\x01\x00\x00", 4));
    // 1.0f has the bits 0x3F800000, again written low byte first.
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_f32(s, 1.0f); }), std::string("\x00\x00\x80\x3F", 4));
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_bool16(s, true); }), std::string("\x01\x00", 2));
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_cstring(s, ""); }), std::string(1, '\0'));
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_i64(s, -1); }), std::string(8, '\xFF'));
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_u64(s, std::numeric_limits<std::uint64_t>::max()); }),
              std::string(8, '\xFF'));
    // 0x12345 does not fit in 16 bits; the 1 on top is dropped and 0x2345 is written.
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_u16(s, 0x12345); }), std::string("\x45\x23", 2));
    EXPECT_EQ(bytes_of([](std::ostream& s) { stream_write_i32(s, -2); }),
              bytes_of([](std::ostream& s) { stream_write_u32(s, 0xFFFFFFFEu); }));

    // The three values are 2, 1 and 256. Only 1 reads as true, so a reader that tested for nonzero
    // would fail here.
    std::istringstream bools(std::string("\x02\x00\x01\x00\x00\x01", 6));
    EXPECT_FALSE(stream_read_bool16(bools));
    EXPECT_TRUE(stream_read_bool16(bools));
    EXPECT_FALSE(stream_read_bool16(bools)); // 256
}

TEST(BinaryStream, EmptyStringConsumesOneByte)
{
    std::istringstream s(std::string("\0x", 2));
    EXPECT_EQ(stream_read_cstring(s), "");
    // The terminator is consumed with the empty string; were it left behind, the next field would
    // start one byte early.
    EXPECT_EQ(s.get(), 'x');
}

TEST(BinaryStream, StringWithNulIsWrittenUpToIt)
{
    std::stringstream s;
    // The view is five bytes long with a zero in the middle. If all of it were written, the reader
    // would stop at that zero and take 'c' (99) for the next field instead of 7.
    stream_write_cstring(s, std::string_view("ab\0cd", 5));
    stream_write_u8(s, 7);
    EXPECT_EQ(s.str(), std::string("ab\0\x07", 4));
    EXPECT_EQ(stream_read_cstring(s), "ab");
    EXPECT_EQ(stream_read_u8(s), 7);
}

TEST(BinaryStream, DoubleMatrixIsReadAsFloats)
{
    std::stringstream s;
    for (int i = 0; i < 16; ++i)
    {
        stream_write_f64(s, i + 0.1);
    }
    // A marker right behind the matrix, to show that the reader takes sixteen doubles, 16 * 8 =
    // 128 bytes, and nothing more.
    stream_write_u8(s, 0x5A);
    glm::mat4 m;
    stream_read_mat4d(s, m);
    EXPECT_EQ(s.tellg(), 128);
    EXPECT_EQ(m[0], glm::vec4(0.1f, 1.1f, 2.1f, 3.1f));
    EXPECT_EQ(m[3][3], 15.1f);
    EXPECT_EQ(stream_read_u8(s), 0x5A);
}

TEST(BinaryStream, TruncatedStreamFailsCleanly)
{
    const auto bytes = expected_bytes();
    // every cut of the fixture reads without fault and leaves the stream failed
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        // The length stops one short of the full size, so at least the last byte of the closing
        // matrix is missing in each round.
        std::istringstream s(bytes.substr(0, length));
        read_fields(s, false);
        EXPECT_TRUE(s.fail()) << "cut at " << length;
    }

    // Three of four bytes give 0 and not the partial value 0x102.
    std::istringstream partial(std::string("\x02\x01\x00", 3));
    EXPECT_EQ(stream_read_u32(partial), 0u);
    EXPECT_TRUE(partial.fail());

    // Without a terminator the characters up to the end are still returned, but the stream fails
    // and later reads give 0.
    std::istringstream unterminated("name");
    EXPECT_EQ(stream_read_cstring(unterminated), "name");
    EXPECT_TRUE(unterminated.fail());
    EXPECT_EQ(stream_read_u16(unterminated), 0u);

    // Twelve bytes fill three components of four; the fourth must come out as 0 although `v` is
    // given no value here.
    std::istringstream short_vector(std::string(12, '\x01'));
    glm::uvec4 v;
    stream_read_uvec4(short_vector, v);
    EXPECT_EQ(v, glm::uvec4(0x01010101u, 0x01010101u, 0x01010101u, 0));
    EXPECT_TRUE(short_vector.fail());
}

TEST(BinaryStream, WriterOnFailedStreamWritesNothing)
{
    std::ostringstream s;
    // The stream fails before the first write, so not even the leading fields may reach the
    // buffer.
    s.setstate(std::ios::failbit);
    write_fields(s);
    EXPECT_TRUE(s.str().empty());
}
