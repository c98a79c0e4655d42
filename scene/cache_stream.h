#pragma once

// The byte forms of the region cache: a writer that appends little-endian fields to a buffer, and a reader that
// takes them from the bytes of a whole file and checks every field, count and string against the bytes that are
// really left, so that a damaged or cut file stops the reading with cache_damaged instead of reading past its end.
//
// Fields: u32, f32 and f64 as they are stored in memory on the little-endian machines the program runs on; a bool
// as two bytes (1 true, 0 false; only 1 reads as true); a string as its bytes and a NUL; an area as its centre (3 f64)
// and its radius (f32); a colour as 4 f32. Vertices are 8 f32 (position relative to an origin, normal, texture
// coordinates), each followed by 4 f32 of userdata where a record says so.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "gfx/vertex.h"

static_assert(std::endian::native == std::endian::little, "the region cache is read and written as it lies in memory");

namespace scene
{

// The bytes of a cache file do not hold what their fields say.
class cache_damaged : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class cache_writer
{
public:
    explicit cache_writer(std::string& Output) : m_output(Output) {}

    template <typename Value>
    requires std::is_arithmetic_v<Value>
    void put(Value Number) { m_output.append(reinterpret_cast<char const*>(&Number), sizeof(Number)); }
    void put_u32(std::uint32_t Number) { put(Number); }
    void put_bool(bool Flag) { put(static_cast<std::uint16_t>(Flag ? 1 : 0)); }
    // Up to a NUL the text may hold, so that a reader stays in step with the fields that follow.
    void put_string(std::string_view Text);
    template <typename Vector>
    void put_vector(Vector const& Components)
    {
        for (int n = 0; n < Vector::length(); ++n)
        {
            put(Components[n]);
        }
    }
    void put_dvec3(glm::dvec3 const& Vector) { put_vector(Vector); }
    void put_colour(glm::vec4 const& Colour) { put_vector(Colour); }
    // Each vertex relative to the origin in single precision, with its userdata after it when the list is given.
    void put_vertices(std::span<world_vertex const> Vertices, glm::dvec3 const& Origin,
                      std::span<gfx::vertex_userdata const> Userdata);

    // Bytes written so far; a place to go back to with patch_u32.
    std::size_t size() const { return m_output.size(); }
    void patch_u32(std::size_t Position, std::uint32_t Number)
    {
        std::memcpy(m_output.data() + Position, &Number, sizeof(Number));
    }

private:
    std::string& m_output;
};

class cache_reader
{
public:
    explicit cache_reader(std::span<char const> Bytes) : m_cursor(Bytes.data()), m_end(Bytes.data() + Bytes.size()) {}

    template <typename Value>
    requires std::is_arithmetic_v<Value> Value take(char const* What)
    {
        Value number;
        std::memcpy(&number, advance(sizeof(number), What), sizeof(number));
        return number;
    }
    std::uint32_t take_u32(char const* What) { return take<std::uint32_t>(What); }
    bool take_bool(char const* What) { return take<std::uint16_t>(What) == 1; }
    std::string take_string(char const* What);
    template <typename Vector>
    Vector take_vector(char const* What)
    {
        Vector components;
        for (int n = 0; n < Vector::length(); ++n)
        {
            components[n] = take<typename Vector::value_type>(What);
        }
        return components;
    }
    glm::dvec3 take_dvec3(char const* What) { return take_vector<glm::dvec3>(What); }
    glm::vec4 take_colour(char const* What) { return take_vector<glm::vec4>(What); }
    // A count of records of at least Size bytes each; more than the bytes left can hold is damage.
    std::uint32_t take_count(std::size_t Size, char const* What);
    // Count vertices (and their userdata, when asked) appended to the lists, moved from Origin-relative single
    // precision back to world positions.
    void take_vertices(std::uint32_t Count, glm::dvec3 const& Origin, bool With_userdata,
                       std::vector<world_vertex>& Vertices, std::vector<gfx::vertex_userdata>& Userdata);

    std::size_t left() const { return static_cast<std::size_t>(m_end - m_cursor); }

private:
    // The next Size bytes, taken; cache_damaged when fewer are left.
    char const* advance(std::size_t Size, char const* What)
    {
        if (Size > left())
        {
            throw cache_damaged(std::string("cut short in ") + What);
        }
        char const* const taken = m_cursor;
        m_cursor += Size;
        return taken;
    }

    char const* m_cursor;
    char const* m_end;
};

// Bytes of a vertex in the cache, without and with its userdata.
inline constexpr std::size_t cached_vertex_size = 32;
inline constexpr std::size_t cached_userdata_size = 16;

} // namespace scene
