// Texture files made in code for the tests, the benchmarks and the fuzzing seeds of the advanced renderer's texture
// loading: DDS files of block-compressed levels, TGA files raw or run-length, PNG pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace d3d12_texture_files
{

using bytes = std::vector<std::uint8_t>;

inline void put_u32(bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint32_t code(char const (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

struct dds_description
{
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mip_count = 1;
    std::uint32_t fourcc = code("DXT1"); // 0: no FourCC flag (a bit-mask layout of 32 bits)
    std::uint32_t dxgi = 0;              // with fourcc "DX10"
    std::uint32_t caps2 = 0;
    std::uint32_t block_bytes = 8;
    std::uint32_t levels_written = 0; // 0: as many as mip_count says
};

// The header, then each level's blocks; every block is a copy of `block` (cut or padded with its last byte).
inline bytes dds_file(dds_description const& d, bytes const& block = {})
{
    bool const extended = d.fourcc == code("DX10");
    bytes out(extended ? 148 : 128, 0);
    put_u32(out, 0, code("DDS "));
    put_u32(out, 4, 124);
    put_u32(out, 8, 0x1007 | (d.mip_count > 1 ? 0x20000u : 0u));
    put_u32(out, 12, d.height);
    put_u32(out, 16, d.width);
    put_u32(out, 28, d.mip_count);
    put_u32(out, 76, 32);
    if (d.fourcc != 0)
    {
        put_u32(out, 80, 0x4);
        put_u32(out, 84, d.fourcc);
    }
    else
    {
        put_u32(out, 80, 0x41); // RGB with alpha
        put_u32(out, 88, 32);
        put_u32(out, 92, 0x00FF0000);
        put_u32(out, 96, 0x0000FF00);
        put_u32(out, 100, 0x000000FF);
        put_u32(out, 104, 0xFF000000);
    }
    put_u32(out, 108, 0x1000);
    put_u32(out, 112, d.caps2);
    if (extended)
    {
        put_u32(out, 128, d.dxgi);
        put_u32(out, 132, 3);
        put_u32(out, 140, 1);
    }
    auto const levels = d.levels_written != 0 ? d.levels_written : d.mip_count;
    std::uint8_t counter = 0;
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        std::uint32_t const w = std::max(d.width >> level, 1u);
        std::uint32_t const h = std::max(d.height >> level, 1u);
        std::size_t const blocks = static_cast<std::size_t>((w + 3) / 4) * ((h + 3) / 4);
        for (std::size_t b = 0; b < blocks; ++b)
        {
            for (std::uint32_t i = 0; i < d.block_bytes; ++i)
            {
                // without a block given, bytes that tell the levels apart
                out.push_back(block.empty() ? counter++ : block[std::min<std::size_t>(i, block.size() - 1)]);
            }
        }
    }
    return out;
}

// A TGA header of the image type; the caller appends the pixel data.
inline bytes tga_header(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t bits)
{
    bytes out(18, 0);
    out[2] = type;
    out[12] = static_cast<std::uint8_t>(width);
    out[13] = static_cast<std::uint8_t>(width >> 8);
    out[14] = static_cast<std::uint8_t>(height);
    out[15] = static_cast<std::uint8_t>(height >> 8);
    out[16] = bits;
    return out;
}

// A PNG of `width` × `height` with `channels` (3 or 4); the pixel of column x, row y (top row first) holds x, y,
// x + y and, with 4 channels, 128.
inline bytes png_file(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            auto* const p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
            if (channels == 4)
            {
                p[3] = 128;
            }
        }
    }
    bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size)
        {
            auto* const target = static_cast<bytes*>(context);
            auto const* const from = static_cast<std::uint8_t const*>(data);
            target->insert(target->end(), from, from + size);
        },
        &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

} // namespace d3d12_texture_files
