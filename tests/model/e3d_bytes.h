#pragma once

// Binary model files assembled byte by byte in tests: chunks, sub-model records and vertex and index data, so that a
// test can state exactly what a file holds, broken files included.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace e3d_bytes
{

inline std::string u16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string u32(std::uint32_t value)
{
    return u16(value & 0xFFFF) + u16(value >> 16);
}

inline std::string i32(std::int32_t value)
{
    return u32(static_cast<std::uint32_t>(value));
}

inline std::string f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
}

inline std::string floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float const value : values)
    {
        bytes += f32(value);
    }
    return bytes;
}

// A chunk with the length that covers its header and content.
inline std::string chunk(std::string_view tag, std::string const& content)
{
    return std::string(tag) + u32(static_cast<std::uint32_t>(content.size() + 8)) + content;
}

// The fields of a sub-model record that tests set; the rest keep the values a writer would give a plain mesh.
struct record
{
    std::int32_t next{-1};
    std::int32_t child{-1};
    std::int32_t type{4};
    std::int32_t name{-1};
    std::int32_t animation{0};
    std::uint32_t flags{0x10};
    std::int32_t transform{-1};
    std::int32_t vertexCount{0};
    std::int32_t firstVertex{0};
    std::int32_t texture{-1};
    float selfIllumination{-1.f};
    float specular{0.f};
    float cosFalloff{0.5f};
    std::int32_t indexCount{0};
    std::int32_t firstIndex{0};

    // the record in `size` bytes (256 for "SUB0", 320 for "SUB1")
    std::string bytes(std::size_t size = 256) const
    {
        std::string out = i32(next) + i32(child) + i32(type) + i32(name) + i32(animation) + u32(flags) +
                          i32(transform) + i32(vertexCount) + i32(firstVertex) + i32(texture) + f32(1.f) +
                          f32(selfIllumination) + floats({1, 1, 1, 1}) + floats({1, 1, 1, 1}) +
                          floats({specular, specular, specular, 1}) + floats({1, 1, 1, 1}) + f32(0.f) + f32(1.0e8f) +
                          f32(0.f) + f32(40.f) + f32(80.f) + u32(0) + i32(0) + f32(100.f) + f32(cosFalloff) +
                          f32(0.3f) + f32(0.f) + i32(indexCount) + i32(firstIndex);
        out.resize(size, '\0');
        return out;
    }
};

inline std::string records(std::vector<record> const& list, std::size_t size = 256, char version = '0')
{
    std::string content;
    for (auto const& item : list)
    {
        content += item.bytes(size);
    }
    return chunk(std::string("SUB") + version, content);
}

// NUL-terminated names, one after another.
inline std::string names(std::initializer_list<std::string_view> list)
{
    std::string content;
    for (auto const name : list)
    {
        content += std::string(name) + '\0';
    }
    return content;
}

inline std::string identity_transforms(int count)
{
    std::string content;
    for (int n = 0; n < count; ++n)
    {
        content += floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    return chunk("TRA0", content);
}

// Plain vertices without tangents ("VNT0"): position, normal along +z, texture coordinates.
inline std::string plain_vertex(float x, float y, float u, float v)
{
    return floats({x, y, 0.f, 0.f, 0.f, 1.f, u, v});
}

inline std::string indices1(std::initializer_list<int> list)
{
    std::string content;
    for (int const index : list)
    {
        content += static_cast<char>(index);
    }
    return chunk("IDX1", content);
}

// The whole file: "E3D0" around the chunks.
inline std::string file(std::initializer_list<std::string> chunks)
{
    std::string content;
    for (auto const& part : chunks)
    {
        content += part;
    }
    return chunk("E3D0", content);
}

// The tags of the chunks inside the file's main chunk, in order; stops at the first length that does not fit.
inline std::vector<std::string> inner_tags(std::string const& bytes)
{
    std::vector<std::string> tags;
    auto const length_at = [&](std::size_t at)
    {
        std::uint32_t value = 0;
        for (int n = 3; n >= 0; --n)
        {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + 4 + static_cast<std::size_t>(n)]);
        }
        return value;
    };
    if (bytes.size() < 8)
    {
        return tags;
    }
    std::size_t const end = std::min<std::size_t>(bytes.size(), length_at(0));
    for (std::size_t at = 8; at + 8 <= end;)
    {
        std::uint32_t const length = length_at(at);
        if (length < 8 || at + length > end)
        {
            break;
        }
        tags.push_back(bytes.substr(at, 4));
        at += length;
    }
    return tags;
}

} // namespace e3d_bytes
