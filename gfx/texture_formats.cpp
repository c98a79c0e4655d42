/*
 * Answers questions about OpenGL texture formats from constant tables and a switch: bytes per
 * block, the internal format to upload with, a compressed replacement and the number of
 * components. The functions share no changing state and can be called in any order. Each returns 0
 * for a format it does not list, so callers need to test for 0 before using the result.
 */
#include "gfx/texture_formats.h"

#include <array>
#include <utility>

#include <epoxy/gl.h>

namespace texture_formats
{

namespace
{

constexpr std::array<std::pair<int, int>, 8> block_sizes{{
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 16},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 8},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 16},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 16},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
}};

// the columns of the upload table, in order
constexpr std::array<int, 6> hints{GL_SRGB_ALPHA, GL_SRGB, GL_RGBA, GL_RGB, GL_RG, GL_RED};

// One kind of source data: the key is a compressed format or, for plain pixels, a component layout
// such as GL_RGB.
struct upload_row
{
    int key;
    std::array<int, 6> internal_format; // by hint, in the order of `hints`
};

// Outside the sRGB columns a row adds no channels that the data lacks: GL_RG data with hint
// GL_RGBA stays GL_RG8. The sRGB columns give GL_SRGB8 even for GL_RG and GL_RED.
constexpr std::array<upload_row, 8> upload_table{{
    {GL_COMPRESSED_RGBA8_ETC2_EAC,
     {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC,
      GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC}},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
     {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
      GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
     {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
      GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT}},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
     {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
      GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}},
    {GL_RGBA, {GL_SRGB8_ALPHA8, GL_SRGB8, GL_RGBA8, GL_RGB8, GL_RG8, GL_R8}},
    {GL_RGB, {GL_SRGB8, GL_SRGB8, GL_RGB8, GL_RGB8, GL_RG8, GL_R8}},
    {GL_RG, {GL_SRGB8, GL_SRGB8, GL_RG8, GL_RG8, GL_RG8, GL_R8}},
    {GL_RED, {GL_SRGB8, GL_SRGB8, GL_R8, GL_R8, GL_R8, GL_R8}},
}};

constexpr std::array<std::pair<int, int>, 6> substitutes{{
    {GL_SRGB8_ALPHA8, GL_COMPRESSED_SRGB_ALPHA},
    {GL_SRGB8, GL_COMPRESSED_SRGB},
    {GL_RGBA8, GL_COMPRESSED_RGBA},
    {GL_RGB8, GL_COMPRESSED_RGB},
    {GL_RG8, GL_COMPRESSED_RG},
    {GL_R8, GL_COMPRESSED_RED},
}};

template <class Table_>
int lookup(Table_ const& table, int key)
{
    for (auto const& [from, to] : table)
    {
        if (from == key)
        {
            return to;
        }
    }
    // Zero can mark a miss because neither table holds it as a value.
    return 0;
}

} // namespace

int block_size(int format)
{
    return lookup(block_sizes, format);
}

int upload_format(int data_format, int components, int hint)
{
    // Compressed data is matched by its own format, and components is then ignored.
    int const key = is_compressed(data_format) ? data_format : components;
    if (hint == 0)
    {
        // No hint means the first column, so GL_RGB data gives GL_SRGB8.
        hint = GL_SRGB_ALPHA;
    }
    for (auto const& row : upload_table)
    {
        if (row.key != key)
        {
            continue;
        }
        for (std::size_t column = 0; column < hints.size(); ++column)
        {
            if (hints[column] == hint)
            {
                return row.internal_format[column];
            }
        }
        // Keys are unique, so an unlisted hint fails here without trying other rows.
        return 0;
    }
    return 0;
}

// The results are generic compressed formats, which leave the choice of the actual one to the
// driver. A format that is already compressed is not listed and gives 0.
int compressed_substitute(int internal_format)
{
    return lookup(substitutes, internal_format);
}

// Channel order and sRGB encoding do not change the count; compressed formats fall to the default.
int component_count(int format)
{
    switch (format)
    {
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB8:
    case GL_SRGB8:
        return 3;
    case GL_RG:
    case GL_RG8:
        return 2;
    case GL_RED:
    case GL_R8:
        return 1;
    default:
        return 0;
    }
}

} // namespace texture_formats
