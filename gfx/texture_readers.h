#pragma once

// The texture file readers: DDS, KTX, TGA, the system's own raw ".tex" format, and PNG, BMP and JPEG through
// stb_image. Each turns the bytes of a whole file into the image data a texture uploads. Pure data code: no OpenGL,
// no file system; problems are written to the log, and every size a file declares is checked against the bytes that
// are really there before anything is read or allocated from it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What a reader fills in.
struct texture_image
{
    std::vector<std::uint8_t> pixels; // all mip levels one after the other, largest first; row 0 first
    int width{0};
    int height{0};
    int mipmap_count{0};
    int format{0};     // OpenGL format of the pixel data, or its compressed internal format
    int components{0}; // GL_RGBA, GL_RGB, GL_RG, GL_RED
    int type{0x1401};  // GL_UNSIGNED_BYTE
};

struct texture_read_settings
{
    std::string_view name; // the texture's name, for messages
    int size_limit{4096};  // the largest width and height the DDS, KTX and TGA readers keep
    bool dds_upper_origin{false};
};

namespace texture_readers
{

// Each gives true and fills `image` when the file could be read; on false `image` is left as it was.
bool read_dds(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings);
bool read_ktx(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings);
bool read_tga(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings);
bool read_tex(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings);
// PNG, BMP and JPEG
bool read_stb(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings);

// Turns the block-compressed levels of a DXT1, DXT3 or DXT5 image upside down in place, from the level of
// `width` × `height` on; stops at the end of the data.
void flip_dxt_levels(std::vector<std::uint8_t>& pixels, int format, int width, int height, int mipmap_count);

} // namespace texture_readers
