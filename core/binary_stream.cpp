/*
 * Moves fixed-width values between streams and memory by shifting bytes according to their
 * position, so the machine's own byte order does not enter the result. Two templates do this work,
 * and the scalar functions pick the width and turn signed and floating-point values to and from
 * unsigned integers of that width. Vectors and matrices are built from the scalar functions in a
 * fixed component order. Nothing is remembered between calls except the stream's own position and
 * state, so a reader has to repeat its writer's sequence of widths.
 */
#include "core/binary_stream.h"

#include <bit>
#include <cstddef>

namespace
{

// Reads exactly N bytes and assembles them least significant first; zero when
// the stream ends before all of them are read.
template <typename Unsigned>
Unsigned read_le(std::istream& s)
{
    constexpr std::size_t size = sizeof(Unsigned);
    unsigned char bytes[size];
    s.read(reinterpret_cast<char*>(bytes), size);
    // A short read sets failbit as well as eofbit, so reads after it extract nothing and also end
    // here. The partly filled array is dropped rather than assembled into a wrong number.
    if (static_cast<std::size_t>(s.gcount()) != size)
    {
        return 0;
    }
    Unsigned value = 0;
    for (std::size_t k = 0; k < size; ++k)
    {
        // The inner cast widens the byte before the shift, since a byte promoted to int could not
        // be shifted by 32 or more. The outer one narrows the promoted result for the small types.
        // Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
        value |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[k]) << (8 * k));
    }
    return value;
}

template <typename Unsigned>
void write_le(std::ostream& s, Unsigned value)
{
    constexpr std::size_t size = sizeof(Unsigned);
    char bytes[size];
    for (std::size_t k = 0; k < size; ++k)
    {
        // The shift brings byte k to the bottom and the cast drops what lies above it: 0x1234 is
        // stored as 34, then 12.
        bytes[k] = static_cast<char>(static_cast<unsigned char>(value >> (8 * k)));
    }
    s.write(bytes, size);
}

} // namespace

std::uint8_t stream_read_u8(std::istream& s)
{
    return read_le<std::uint8_t>(s);
}

std::uint16_t stream_read_u16(std::istream& s)
{
    return read_le<std::uint16_t>(s);
}

std::uint32_t stream_read_u32(std::istream& s)
{
    return read_le<std::uint32_t>(s);
}

std::uint64_t stream_read_u64(std::istream& s)
{
    return read_le<std::uint64_t>(s);
}

float stream_read_f32(std::istream& s)
{
    // The bits are kept and the value is not converted: 0x3F800000 becomes 1.0, not 1065353216.0.
    return std::bit_cast<float>(read_le<std::uint32_t>(s));
}

double stream_read_f64(std::istream& s)
{
    return std::bit_cast<double>(read_le<std::uint64_t>(s));
}

bool stream_read_bool16(std::istream& s)
{
    return read_le<std::uint16_t>(s) == 1;
}

std::string stream_read_cstring(std::istream& s)
{
    std::string text;
    text.reserve(32);
    char c;
    // The character is looked at only after a successful get. If the text ends without a NUL, the
    // failed stream is the one sign that it was cut off.
    while (s.get(c) && c != '\0')
    {
        text.push_back(c);
    }
    return text;
}

void stream_read_dvec3(std::istream& s, glm::dvec3& v)
{
    v.x = stream_read_f64(s);
    v.y = stream_read_f64(s);
    v.z = stream_read_f64(s);
}

void stream_read_uvec3(std::istream& s, glm::uvec3& v)
{
    v.x = stream_read_u32(s);
    v.y = stream_read_u32(s);
    v.z = stream_read_u32(s);
}

void stream_read_uvec4(std::istream& s, glm::uvec4& v)
{
    v.x = stream_read_u32(s);
    v.y = stream_read_u32(s);
    v.z = stream_read_u32(s);
    v.w = stream_read_u32(s);
}

void stream_read_mat4f(std::istream& s, glm::mat4& m)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            m[column][row] = stream_read_f32(s);
        }
    }
}

void stream_read_mat4d(std::istream& s, glm::mat4& m)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            m[column][row] = static_cast<float>(stream_read_f64(s));
        }
    }
}

void stream_write_u8(std::ostream& s, std::uint8_t value)
{
    write_le<std::uint8_t>(s, value);
}

void stream_write_u16(std::ostream& s, int value)
{
    // The conversion wraps modulo 65536: 65537 is written as 1, and -1 as 65535.
    write_le<std::uint16_t>(s, static_cast<std::uint16_t>(value));
}

void stream_write_u32(std::ostream& s, std::uint32_t value)
{
    write_le<std::uint32_t>(s, value);
}

void stream_write_i32(std::ostream& s, std::int32_t value)
{
    // The cast keeps the two's complement bits, so -1 goes out as four FF bytes.
    write_le<std::uint32_t>(s, static_cast<std::uint32_t>(value));
}

void stream_write_u64(std::ostream& s, std::uint64_t value)
{
    write_le<std::uint64_t>(s, value);
}

void stream_write_i64(std::ostream& s, std::int64_t value)
{
    write_le<std::uint64_t>(s, static_cast<std::uint64_t>(value));
}

void stream_write_f32(std::ostream& s, float value)
{
    write_le<std::uint32_t>(s, std::bit_cast<std::uint32_t>(value));
}

void stream_write_f64(std::ostream& s, double value)
{
    write_le<std::uint64_t>(s, std::bit_cast<std::uint64_t>(value));
}

void stream_write_bool16(std::ostream& s, bool value)
{
    write_le<std::uint16_t>(s, value ? 1 : 0);
}

void stream_write_cstring(std::ostream& s, std::string_view text)
{
    const auto end = text.find('\0');
    if (end != std::string_view::npos)
    {
        text = text.substr(0, end);
    }
    s.write(text.data(), static_cast<std::streamsize>(text.size()));
    // An empty text still writes this byte, so it takes one byte in the stream.
    s.put('\0');
}

void stream_write_dvec3(std::ostream& s, const glm::dvec3& v)
{
    stream_write_f64(s, v.x);
    stream_write_f64(s, v.y);
    stream_write_f64(s, v.z);
}

void stream_write_uvec3(std::ostream& s, const glm::uvec3& v)
{
    stream_write_u32(s, v.x);
    stream_write_u32(s, v.y);
    stream_write_u32(s, v.z);
}

void stream_write_uvec4(std::ostream& s, const glm::uvec4& v)
{
    stream_write_u32(s, v.x);
    stream_write_u32(s, v.y);
    stream_write_u32(s, v.z);
    stream_write_u32(s, v.w);
}

void stream_write_mat4f(std::ostream& s, const glm::mat4& m)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            stream_write_f32(s, m[column][row]);
        }
    }
}
