#pragma once

// The CPU side of the advanced renderer's textures: the mip levels read from a texture file, ready to be written to
// the GPU unchanged. Readers for block-compressed DDS files, uncompressed and run-length TGA files, and the pictures
// stb_image decodes (PNG, BMP, JPEG), which get a full mip chain made here. Pure data code: no device, no file
// system; every length, count and index a file declares is checked against its bytes before anything is copied or
// allocated from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/d3d12/rhi/rhi.h"

struct texture_level
{
    std::int32_t row_pitch = 0; // bytes of one row (of blocks, for the block-compressed formats)
    std::string bytes;
};

struct texture_levels
{
    std::uint32_t width = 0; // of level 0
    std::uint32_t height = 0;
    rhi::pixel_format format = rhi::pixel_format::unknown;
    bool has_alpha = false;
    std::vector<texture_level> levels; // level 0 first
};

struct texture_data_settings
{
    std::string_view name;             // the texture's name, for messages
    bool srgb = false;                 // the texture is bound as colour: the sRGB member of its format
    std::uint32_t max_dimension = 16384; // the device's largest 2D texture; larger files are refused
};

namespace texture_data
{

// Levels of a full chain for a level 0 of `width` × `height`: floor(log2(max(width, height))) + 1.
std::uint32_t full_chain(std::uint32_t width, std::uint32_t height);

// True when the file is a DDS file of an accepted block-compressed format whose levels all lie in the file; then
// `out` is filled. On false `out` is untouched; a DDS file whose levels run past its end writes the "Bad texture"
// line, other refusals are silent (another reader may take the file).
bool read_dds(texture_levels& out, std::uint8_t const* bytes, std::size_t size, texture_data_settings const& settings);
// Uncompressed (type 2) and run-length (type 10) true-colour or grey TGA files, one RGBA level in file order.
bool read_tga(texture_levels& out, std::uint8_t const* bytes, std::size_t size, texture_data_settings const& settings);
// What stb_image decodes, flipped so that row 0 is the bottom of the picture, with a full mip chain.
bool read_picture(texture_levels& out, std::uint8_t const* bytes, std::size_t size,
                  texture_data_settings const& settings);

// Drops top levels while width or height exceeds `max_size` >> `bias` (the bias taken modulo 32) and a level
// would remain; a texture of one level is never reduced.
void limit_size(texture_levels& texture, std::uint32_t max_size, int bias);

// The whole of loading the bytes of a file of the type (its extension with the dot, lower case): the DDS reader,
// then stb_image, then for ".tga" the TGA reader; then the size limit. False, with `out` without levels, when no
// reader takes the file.
bool load(texture_levels& out, std::uint8_t const* bytes, std::size_t size, std::string_view type,
          texture_data_settings const& settings, std::uint32_t max_size, int bias);

// The four GL internal formats of sRGB colour (GL_SRGB8 to GL_SRGB8_ALPHA8 and their neighbours).
constexpr bool is_srgb_hint(int hint)
{
    return hint >= 35904 && hint <= 35907;
}

} // namespace texture_data
