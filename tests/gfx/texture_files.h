// Texture files for the texture tests: headers assembled byte by byte, pictures made and decoded by ImageMagick,
// and a decoder of DXT blocks to compare compressed pixels with.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/texture_file_info.h"
#include "tests/support/files.h"

namespace texture_files
{

using bytes = std::vector<std::uint8_t>;

inline void put_u32(bytes& out, std::size_t offset, std::uint32_t value)
{
    if (out.size() < offset + 4)
    {
        out.resize(offset + 4);
    }
    for (int index = 0; index < 4; ++index)
    {
        out[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

// The 128 bytes of a DDS file holding block-compressed levels of the FourCC.
inline bytes dds_header(std::uint32_t code, std::uint32_t width, std::uint32_t height, std::uint32_t mipmaps)
{
    bytes out(128, 0);
    put_u32(out, 0, fourcc("DDS "));
    put_u32(out, 4, 124);
    put_u32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000); // caps, height, width, pixel format, mipmaps, size
    put_u32(out, 12, height);
    put_u32(out, 16, width);
    put_u32(out, 28, mipmaps);
    put_u32(out, 76, 32);
    put_u32(out, 80, 0x4); // FourCC
    put_u32(out, 84, code);
    put_u32(out, 108, 0x1000 | 0x400000 | 0x8); // texture, mipmaps, complex
    return out;
}

// Bytes of the chain of DXT levels from width × height down, `mipmaps` levels.
inline std::size_t dxt_chain_size(std::uint32_t width, std::uint32_t height, std::uint32_t mipmaps, int block_bytes)
{
    std::size_t total = 0;
    for (std::uint32_t level = 0; level < mipmaps; ++level)
    {
        total += ((std::max(width, 1u) + 3) / 4) * ((std::max(height, 1u) + 3) / 4) * block_bytes;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

// A KTX 1 file with the levels given, each one image (one layer, one face), padded as the format wants.
inline bytes ktx_file(std::uint32_t internal_format, std::uint32_t width, std::uint32_t height,
                      std::vector<bytes> const& levels, std::string const& key_values = {})
{
    bytes out{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    put_u32(out, 12, 0x04030201);
    put_u32(out, 16, 0);               // glType: compressed
    put_u32(out, 20, 1);               // glTypeSize
    put_u32(out, 24, 0);               // glFormat
    put_u32(out, 28, internal_format); // glInternalFormat
    put_u32(out, 32, 0x1908);          // glBaseInternalFormat GL_RGBA
    put_u32(out, 36, width);
    put_u32(out, 40, height);
    put_u32(out, 44, 0);
    put_u32(out, 48, 0);
    put_u32(out, 52, 1);
    put_u32(out, 56, static_cast<std::uint32_t>(levels.size()));
    put_u32(out, 60, static_cast<std::uint32_t>(key_values.size()));
    out.insert(out.end(), key_values.begin(), key_values.end());
    for (auto const& level : levels)
    {
        bytes size;
        put_u32(size, 0, static_cast<std::uint32_t>(level.size()));
        out.insert(out.end(), size.begin(), size.end());
        out.insert(out.end(), level.begin(), level.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

inline void write_bytes(std::filesystem::path const& path, bytes const& content)
{
    write_file(path, std::string(content.begin(), content.end()));
}

// A ".tex" file of the size, every byte 0x80.
inline bytes tex_file(std::uint32_t width, std::uint32_t height, bool alpha)
{
    bytes out{'R', 'G', 'B', static_cast<std::uint8_t>(alpha ? 'A' : ' ')};
    put_u32(out, 4, width);
    put_u32(out, 8, height);
    out.resize(12 + std::size_t{width} * height * (alpha ? 4 : 3), 0x80);
    return out;
}

// The file with its folders, by default a texture with alpha.
inline void put(std::filesystem::path const& path, bytes const& content = tex_file(4, 4, true))
{
    if (path.has_parent_path())
    {
        std::filesystem::create_directories(path.parent_path());
    }
    write_bytes(path, content);
}

inline bytes read_bytes(std::filesystem::path const& path)
{
    auto const text = read_file(path);
    return {text.begin(), text.end()};
}

// Runs a command and gives what it wrote; throws when it fails.
inline bytes command_output(std::string const& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
    {
        throw std::runtime_error("cannot run " + command);
    }
    bytes out;
    std::array<std::uint8_t, 65536> buffer{};
    while (std::size_t const read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    {
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
    }
    if (pclose(pipe.release()) != 0)
    {
        throw std::runtime_error("failed: " + command);
    }
    return out;
}

// Makes a picture with ImageMagick: `arguments` between "convert" and the output file.
inline void imagemagick(std::string const& arguments, std::filesystem::path const& output)
{
    std::string const command = "convert " + arguments + " '" + output.string() + "'";
    if (std::system(command.c_str()) != 0)
    {
        throw std::runtime_error("failed: " + command);
    }
}

// ImageMagick's own decode of the first image of the file as RGBA bytes, top row first. ImageMagick keeps the rows of
// a TGA file in their stored order and notes where the first one belongs; turned upright, top comes first.
inline bytes imagemagick_rgba(std::filesystem::path const& file)
{
    return command_output("convert '" + file.string() + "[0]' -auto-orient -depth 8 rgba:-");
}

// RGBA bytes with the rows in the other order.
inline bytes flip_rows(bytes const& rgba, int width, int height)
{
    bytes out(rgba.size());
    std::size_t const row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
    {
        std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    return out;
}

// The largest difference between two byte lists of the same length; 256 when the lengths differ.
inline int largest_difference(bytes const& a, bytes const& b)
{
    if (a.size() != b.size())
    {
        return 256;
    }
    int largest = 0;
    for (std::size_t index = 0; index < a.size(); ++index)
    {
        largest = std::max(largest, std::abs(int{a[index]} - int{b[index]}));
    }
    return largest;
}

// Decodes the first level of DXT1 (8-byte blocks) or DXT5 (16-byte blocks) data into RGBA, block row 0 first.
inline bytes decode_dxt(bytes const& data, int width, int height, bool dxt5)
{
    bytes out(static_cast<std::size_t>(width) * height * 4, 0);
    int const block_bytes = dxt5 ? 16 : 8;
    int const blocks_x = (width + 3) / 4;
    int const blocks_y = (height + 3) / 4;
    auto expand = [](std::uint16_t c)
    {
        int const r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        return std::array<int, 3>{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    };
    for (int by = 0; by < blocks_y; ++by)
    {
        for (int bx = 0; bx < blocks_x; ++bx)
        {
            std::uint8_t const* block = data.data() + (by * blocks_x + bx) * block_bytes;
            std::array<int, 16> alpha{};
            alpha.fill(255);
            if (dxt5)
            {
                int const a0 = block[0], a1 = block[1];
                std::array<int, 8> values{a0, a1};
                for (int i = 2; i < 8; ++i)
                {
                    values[i] = a0 > a1 ? ((8 - i) * a0 + (i - 1) * a1) / 7
                                        : (i < 6 ? ((6 - i) * a0 + (i - 1) * a1) / 5 : (i == 6 ? 0 : 255));
                }
                std::uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                {
                    bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
                }
                for (int p = 0; p < 16; ++p)
                {
                    alpha[p] = values[(bits >> (3 * p)) & 7];
                }
                block += 8;
            }
            std::uint16_t const c0 = static_cast<std::uint16_t>(block[0] | (block[1] << 8));
            std::uint16_t const c1 = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
            auto const e0 = expand(c0), e1 = expand(c1);
            std::array<std::array<int, 4>, 4> colours{};
            for (int c = 0; c < 3; ++c)
            {
                colours[0][c] = e0[c];
                colours[1][c] = e1[c];
                if (c0 > c1 || dxt5)
                {
                    colours[2][c] = (2 * e0[c] + e1[c]) / 3;
                    colours[3][c] = (e0[c] + 2 * e1[c]) / 3;
                }
                else
                {
                    colours[2][c] = (e0[c] + e1[c]) / 2;
                    colours[3][c] = 0;
                }
            }
            colours[0][3] = colours[1][3] = colours[2][3] = 255;
            colours[3][3] = (c0 > c1 || dxt5) ? 255 : 0;
            std::uint32_t const indices = static_cast<std::uint32_t>(block[4]) | (block[5] << 8) | (block[6] << 16) |
                                          (static_cast<std::uint32_t>(block[7]) << 24);
            for (int p = 0; p < 16; ++p)
            {
                int const x = bx * 4 + p % 4, y = by * 4 + p / 4;
                if (x >= width || y >= height)
                {
                    continue;
                }
                auto const& colour = colours[(indices >> (2 * p)) & 3];
                std::uint8_t* pixel = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                for (int c = 0; c < 3; ++c)
                {
                    pixel[c] = static_cast<std::uint8_t>(colour[c]);
                }
                pixel[3] = static_cast<std::uint8_t>(dxt5 ? alpha[p] : colour[3]);
            }
        }
    }
    return out;
}

// BGRA pixels as RGBA.
inline bytes bgra_to_rgba(bytes pixels)
{
    for (std::size_t index = 0; index + 3 < pixels.size(); index += 4)
    {
        std::swap(pixels[index], pixels[index + 2]);
    }
    return pixels;
}

} // namespace texture_files
