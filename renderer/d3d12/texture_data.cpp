/*
 * Turns the bytes of a texture file into mip levels, trying one reader after another until one
 * accepts them. The entry point is load: the DDS reader copies block-compressed levels as they are
 * stored, the picture reader decodes through stb_image and filters a chain down to one texel, and
 * the TGA reader expands its pixels into a single RGBA level. After that limit_size drops top
 * levels that are too large. Each reader builds its result in a local and moves it to the output
 * as its last step, so a refusal leaves nothing half filled for the next reader.
 */
#include "renderer/d3d12/texture_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include <stb_image.h>
#include <stb_image_resize.h>

#include "core/log.h"
#include "gfx/texture_file_info.h"
#include "gfx/texture_readers.h"

namespace texture_data
{

namespace
{

using rhi::pixel_format;

std::string quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

void report_malformed(std::string_view name)
{
    write_log("Bad texture: file " + quoted(name) + " is malformed and holds no texture data.", log_type::texture);
}

void report_too_large(std::string_view name, std::uint32_t width, std::uint32_t height, std::uint32_t limit)
{
    write_log("Bad texture: file " + quoted(name) + " is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the largest texture of the device (" + std::to_string(limit) + ").",
              log_type::texture);
}

// DDS header fields and marks
constexpr std::size_t dds_header_end = 128;
// The magic takes 4 bytes and the header 124, which makes 128; the DX10 extension adds five 32-bit
// values, so its pixel data begins at 148.
constexpr std::size_t dds_extended_header_end = 148;
constexpr std::uint32_t dds_depth_flag = 0x800000;
constexpr std::uint32_t dds_fourcc_flag = 0x4;
constexpr std::uint32_t dds_cube_map = 0x200;
// Six bits, one for each face of a cube.
constexpr std::uint32_t dds_all_faces = 0xFC00;
constexpr std::uint32_t dds_volume = 0x200000;

// Names the way a block is examined for alpha; formats marked none are not examined, and their
// has_alpha stays false.
enum class alpha_test
{
    none,
    bc2,
    bc3,
    bc7
};

struct dds_format
{
    std::uint32_t dxgi;
    pixel_format linear;
    pixel_format srgb;
    // Size of one 4 x 4 block, from which read_dds derives row pitch and level size.
    std::uint32_t block_bytes;
    alpha_test alpha;
};

// The DXGI number only selects the format family. Where a family has an sRGB form, both of its
// numbers lead to the same pair, because the caller's srgb setting makes the choice and not the
// file. BC4, BC5 and BC6H have no sRGB form and repeat the same format in both columns.
constexpr std::array<dds_format, 14> dds_formats{{
    {71, pixel_format::bc1_unorm, pixel_format::bc1_unorm_srgb, 8, alpha_test::none},
    {72, pixel_format::bc1_unorm, pixel_format::bc1_unorm_srgb, 8, alpha_test::none},
    {74, pixel_format::bc2_unorm, pixel_format::bc2_unorm_srgb, 16, alpha_test::bc2},
    {75, pixel_format::bc2_unorm, pixel_format::bc2_unorm_srgb, 16, alpha_test::bc2},
    {77, pixel_format::bc3_unorm, pixel_format::bc3_unorm_srgb, 16, alpha_test::bc3},
    {78, pixel_format::bc3_unorm, pixel_format::bc3_unorm_srgb, 16, alpha_test::bc3},
    {80, pixel_format::bc4_unorm, pixel_format::bc4_unorm, 8, alpha_test::none},
    {81, pixel_format::bc4_snorm, pixel_format::bc4_snorm, 8, alpha_test::none},
    {83, pixel_format::bc5_unorm, pixel_format::bc5_unorm, 16, alpha_test::none},
    {84, pixel_format::bc5_snorm, pixel_format::bc5_snorm, 16, alpha_test::none},
    {95, pixel_format::bc6h_ufloat, pixel_format::bc6h_ufloat, 16, alpha_test::none},
    {96, pixel_format::bc6h_sfloat, pixel_format::bc6h_sfloat, 16, alpha_test::none},
    {98, pixel_format::bc7_unorm, pixel_format::bc7_unorm_srgb, 16, alpha_test::bc7},
    {99, pixel_format::bc7_unorm, pixel_format::bc7_unorm_srgb, 16, alpha_test::bc7},
}};

// The DXGI format a legacy FourCC code stands for; 0 for codes of formats this renderer does not take.
std::uint32_t dxgi_of_fourcc(std::uint32_t code)
{
    struct row
    {
        std::uint32_t code;
        std::uint32_t dxgi;
    };
    // DXT2 and DXT4 differ from DXT3 and DXT5 only in having premultiplied alpha; they share their
    // entries here, so that difference is not passed on.
    static constexpr std::array<row, 11> rows{{
        {fourcc("DXT1"), 71},
        {fourcc("DXT2"), 74},
        {fourcc("DXT3"), 74},
        {fourcc("DXT4"), 77},
        {fourcc("DXT5"), 77},
        {fourcc("ATI1"), 80},
        {fourcc("BC4U"), 80},
        {fourcc("BC4S"), 81},
        {fourcc("ATI2"), 83},
        {fourcc("BC5U"), 83},
        {fourcc("BC5S"), 84},
    }};
    for (auto const& entry : rows)
    {
        if (entry.code == code)
        {
            return entry.dxgi;
        }
    }
    // No row of dds_formats has the number 0, so accepted_format turns this into a refusal.
    return 0;
}

// The pointer refers to the constant table and stays valid for the whole run; null means the
// format is not taken.
dds_format const* accepted_format(std::uint32_t dxgi)
{
    for (auto const& entry : dds_formats)
    {
        if (entry.dxgi == dxgi)
        {
            return &entry;
        }
    }
    return nullptr;
}

bool block_has_alpha(alpha_test test, std::uint8_t const* block)
{
    switch (test)
    {
    case alpha_test::bc2:
        // The first 8 bytes of a BC2 block hold sixteen 4-bit alpha values, so a fully opaque
        // block has 0xFF in all of them.
        return std::any_of(block, block + 8, [](std::uint8_t byte) { return byte != 0xFF; });
    case alpha_test::bc3:
        // Looks at the two alpha endpoints of the block and not at the indices that follow them.
        return block[0] != 255 || block[1] != 255;
    // Modes 4 to 7 are the ones that store alpha. A first byte of 0x20 has five zero bits below
    // its lowest set bit, so it is mode 5 and counts; 0x08 is mode 3 and does not.
    case alpha_test::bc7:
        // the mode is the count of zero bits below the lowest set bit; a first byte of 0 is a reserved block
        return block[0] != 0 && std::countr_zero(block[0]) >= 4;
    case alpha_test::none:
        break;
    }
    return false;
}

} // namespace

std::uint32_t full_chain(std::uint32_t width, std::uint32_t height)
{
    // The bit width equals floor(log2) + 1: 256 x 64 gives 9 levels, 5 x 3 gives 3 (5 x 3, 2 x 1,
    // 1 x 1). The 1 makes an empty size count as one level.
    return static_cast<std::uint32_t>(std::bit_width(std::max({width, height, 1u})));
}

bool read_dds(texture_levels& out, std::uint8_t const* bytes, std::size_t size, texture_data_settings const& settings)
{
    // The size test comes first, so the four bytes of the magic exist when they are read. A file
    // without the magic is refused in silence, as it may be a picture or TGA file.
    if (bytes == nullptr || size < 4 || load_u32(bytes) != fourcc("DDS "))
    {
        return false;
    }
    if (size < dds_header_end)
    {
        report_malformed(settings.name);
        return false;
    }
    auto const header_flags = load_u32(bytes + 8);
    // Sizes and the mip count may be 0 in the header and are then taken as 1, so the level
    // arithmetic below has at least one level of one texel.
    auto const height = std::max(load_u32(bytes + 12), 1u);
    auto const width = std::max(load_u32(bytes + 16), 1u);
    auto const mip_count = std::max(load_u32(bytes + 28), 1u);
    auto const format_flags = load_u32(bytes + 80);
    auto const code = load_u32(bytes + 84);
    auto const caps2 = load_u32(bytes + 112);

    bool const extended = (format_flags & dds_fourcc_flag) != 0 && code == fourcc("DX10");
    std::uint32_t dxgi = 0;
    std::size_t offset = dds_header_end;
    if (extended)
    {
        // The check for 128 bytes does not cover the extension, so a DX10 file is checked again
        // before its first extended field is read.
        if (size < dds_extended_header_end)
        {
            report_malformed(settings.name);
            return false;
        }
        dxgi = load_u32(bytes + 128);
        offset = dds_extended_header_end;
        // a volume (dimension 3D), array or cube file gives the levels of its first image, read as a 2D texture
    }
    else
    {
        // uncompressed layouts (bit masks) give no format this renderer takes
        if ((format_flags & dds_fourcc_flag) != 0)
        {
            dxgi = dxgi_of_fourcc(code);
        }
        bool const volume = (header_flags & dds_depth_flag) != 0 || (caps2 & dds_volume) != 0;
        // A legacy cube map passes only with all six faces present. Its faces are stored one after
        // another, each with its own mips, so reading on from the header yields the levels of the
        // first face.
        if (!volume && (caps2 & dds_cube_map) != 0 && (caps2 & dds_all_faces) != dds_all_faces)
        {
            return false;
        }
    }
    auto const* const format = accepted_format(dxgi);
    if (format == nullptr)
    {
        return false;
    }
    // Comes before any level is copied, and bounds the sizes that go into the arithmetic below.
    if (width > settings.max_dimension || height > settings.max_dimension)
    {
        report_too_large(settings.name, width, height, settings.max_dimension);
        return false;
    }
    // a count beyond the full chain names levels of no pixels
    auto const levels = std::min(mip_count, full_chain(width, height));

    texture_levels result;
    result.width = width;
    result.height = height;
    result.format = settings.srgb ? format->srgb : format->linear;
    result.levels.reserve(levels);
    // Kept in 64 bits and never beyond size: it starts at a header end already checked and moves
    // only past levels that were found to fit.
    std::uint64_t position = offset;
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        // Rounds up to whole 4 x 4 blocks. A level 10 texels wide takes (10 + 3) / 4 = 3 blocks,
        // and the 2 x 2 and 1 x 1 levels still take one block each.
        std::uint64_t const across = (std::max(width >> level, 1u) + 3) / 4;
        std::uint64_t const down = (std::max(height >> level, 1u) + 3) / 4;
        std::uint64_t const pitch = across * format->block_bytes;
        std::uint64_t const bytes_of_level = pitch * down;
        // Compares with the bytes left instead of adding to position, so a huge level cannot wrap
        // the sum; since position never passes size, the subtraction cannot wrap either.
        if (bytes_of_level > size - position)
        {
            report_malformed(settings.name);
            return false;
        }
        auto const* const start = reinterpret_cast<char const*>(bytes + position);
        result.levels.push_back({static_cast<std::int32_t>(pitch), std::string(start, start + bytes_of_level)});
        position += bytes_of_level;
    }
    // Only level 0 is searched, and the first block with alpha settles it. The step of 16 bytes is
    // right because each format with an alpha test has 16-byte blocks.
    if (format->alpha != alpha_test::none)
    {
        auto const& first = result.levels.front().bytes;
        auto const* const data = reinterpret_cast<std::uint8_t const*>(first.data());
        for (std::size_t block = 0; block + 16 <= first.size(); block += 16)
        {
            if (block_has_alpha(format->alpha, data + block))
            {
                result.has_alpha = true;
                break;
            }
        }
    }
    out = std::move(result);
    return true;
}

bool read_tga(texture_levels& out, std::uint8_t const* bytes, std::size_t size, texture_data_settings const& settings)
{
    constexpr std::size_t header_size = 18;
    if (bytes == nullptr || size < header_size)
    {
        report_malformed(settings.name);
        return false;
    }
    std::uint32_t const width = load_u16(bytes + 12);
    std::uint32_t const height = load_u16(bytes + 14);
    // Bits per pixel divided by 8: 8 gives 1 (grey), 24 gives 3 and 32 gives 4, while 16 gives 2
    // and is refused.
    std::uint32_t const pixel_bytes = (bytes[16] >> 3) & 31;
    if (width == 0 || height == 0 || (pixel_bytes != 1 && pixel_bytes != 3 && pixel_bytes != 4))
    {
        return false;
    }
    if (width > settings.max_dimension || height > settings.max_dimension)
    {
        report_too_large(settings.name, width, height, settings.max_dimension);
        return false;
    }
    // Widened before the multiplication, so the product is not formed in 32 bits.
    std::size_t const pixels = static_cast<std::size_t>(width) * height;
    // The first header byte is the length of an identification field that sits between the header
    // and the data.
    std::size_t position = header_size + bytes[0];
    std::uint8_t const image_type = bytes[2];
    // the fewest bytes that can hold the picture: every pixel raw, or run-length packets of 128 pixels each
    std::size_t const least = image_type == 2    ? pixels * pixel_bytes
                              : image_type == 10 ? (pixels + 127) / 128 * (1 + pixel_bytes)
                                                 : 0;
    // Stops a short file that declares a large picture before its pixels are allocated. A
    // run-length picture of 300 pixels at 3 bytes needs at least 3 packets of 4 bytes, so 12
    // bytes. Testing position first keeps the subtraction from wrapping.
    if (position > size || least > size - position)
    {
        report_malformed(settings.name);
        return false;
    }

    texture_levels result;
    result.width = width;
    result.height = height;
    result.format = settings.srgb ? pixel_format::srgba8_unorm : pixel_format::rgba8_unorm;
    result.levels.push_back({static_cast<std::int32_t>(width * 4), std::string(pixels * 4, '\0')});
    auto* const target = reinterpret_cast<std::uint8_t*>(result.levels.front().bytes.data());

    // one pixel from the file at `position`, as RGBA; false when the file ends first
    auto read_pixel = [&](std::array<std::uint8_t, 4>& pixel)
    {
        if (pixel_bytes > size - position)
        {
            return false;
        }
        // Starting from opaque white means that the formats without an alpha byte come out with
        // alpha 255.
        pixel = {0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(pixel.data(), bytes + position, pixel_bytes);
        position += pixel_bytes;
        if (pixel_bytes == 1)
        {
            // Grey fills all three colour channels.
            pixel[1] = pixel[0];
            pixel[2] = pixel[0];
        }
        else
        {
            // TGA stores blue first; exchanging the first and third bytes gives RGBA order.
            std::swap(pixel[0], pixel[2]);
        }
        return true;
    };
    std::array<std::uint8_t, 4> pixel{};
    if (image_type == 2)
    {
        for (std::size_t index = 0; index < pixels; ++index)
        {
            read_pixel(pixel); // the size was checked above
            std::memcpy(target + index * 4, pixel.data(), 4);
        }
    }
    else if (image_type == 10)
    {
        std::size_t written = 0;
        while (written < pixels)
        {
            // Another packet is still needed here, so running out of bytes means that the file is
            // cut short.
            if (position >= size)
            {
                report_malformed(settings.name);
                return false;
            }
            std::uint8_t const packet = bytes[position++];
            // The low seven bits hold the count less one and the top bit marks a repeat: 0x85 is
            // one pixel repeated 6 times, 0x05 is 6 separate pixels. The limit cuts a packet that
            // runs past the last pixel, so the copy stays inside the target.
            std::size_t const count = std::min<std::size_t>((packet & 0x7F) + 1, pixels - written);
            bool const repeated = (packet & 0x80) != 0;
            for (std::size_t index = 0; index < count; ++index)
            {
                // A repeat packet reads its pixel once and writes it again for the rest of the
                // run; a raw packet reads a new pixel every time.
                if ((index == 0 || !repeated) && !read_pixel(pixel))
                {
                    report_malformed(settings.name);
                    return false;
                }
                if ((index == 0 || !repeated) && pixel_bytes == 4 && pixel[3] != 255)
                {
                    result.has_alpha = true;
                }
                std::memcpy(target + (written + index) * 4, pixel.data(), 4);
            }
            written += count;
        }
    }
    out = std::move(result);
    return true;
}

bool read_picture(texture_levels& out, std::uint8_t const* bytes, std::size_t size,
                  texture_data_settings const& settings)
{
    constexpr int gl_rgba = 0x1908;
    texture_image image;
    texture_read_settings read_settings;
    read_settings.name = settings.name;
    {
        // bytes that are no picture at all are refused without a message: another reader may take them
        int width = 0;
        int height = 0;
        int channels = 0;
        // stb_image takes the length as an int, so a larger buffer is refused before the cast
        // could change its value.
        if (bytes == nullptr || size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
            stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) == 0)
        {
            return false;
        }
        // The size comes from the picture's header alone, so an oversized picture is refused
        // before it is decoded.
        if (static_cast<std::uint32_t>(width) > settings.max_dimension ||
            static_cast<std::uint32_t>(height) > settings.max_dimension)
        {
            report_too_large(settings.name, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                             settings.max_dimension);
            return false;
        }
    }
    if (!texture_readers::read_stb(image, bytes, size, read_settings) || image.width <= 0 || image.height <= 0)
    {
        return false;
    }
    texture_levels result;
    result.width = static_cast<std::uint32_t>(image.width);
    result.height = static_cast<std::uint32_t>(image.height);
    // Follows from the component format the decoder reports; the alpha values themselves are not
    // examined, so a fully opaque RGBA picture counts as having alpha.
    result.has_alpha = image.components == gl_rgba;
    result.format = settings.srgb ? pixel_format::srgba8_unorm : pixel_format::rgba8_unorm;
    auto const chain = full_chain(result.width, result.height);
    result.levels.reserve(chain);
    // The pitch is four bytes per pixel whatever the component format, so the decoded pixels have
    // to be RGBA; the resize below reads them with the same pitch.
    result.levels.push_back({image.width * 4, std::string(image.pixels.begin(), image.pixels.end())});
    auto level_width = result.width;
    auto level_height = result.height;
    for (std::uint32_t level = 1; level < chain; ++level)
    {
        // Halves rounding down but never below 1, which matches full_chain: 5 x 3 goes to 2 x 1
        // and then 1 x 1, where the loop ends.
        auto const next_width = std::max(level_width / 2, 1u);
        auto const next_height = std::max(level_height / 2, 1u);
        texture_level next{static_cast<std::int32_t>(next_width * 4),
                           std::string(static_cast<std::size_t>(next_width) * next_height * 4, '\0')};
        // Each level is filtered from the one just above it and not from level 0. The reference is
        // used only until the push_back below, which makes the new level the last one.
        auto const& previous = result.levels.back();
        // colour only: alpha is neither a weight nor gamma-encoded
        stbir_resize_uint8_generic(reinterpret_cast<unsigned char const*>(previous.bytes.data()),
                                   static_cast<int>(level_width), static_cast<int>(level_height), previous.row_pitch,
                                   reinterpret_cast<unsigned char*>(next.bytes.data()), static_cast<int>(next_width),
                                   static_cast<int>(next_height), next.row_pitch, 4, 3,
                                   STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_WRAP, STBIR_FILTER_MITCHELL,
                                   settings.srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
        result.levels.push_back(std::move(next));
        level_width = next_width;
        level_height = next_height;
    }
    out = std::move(result);
    return true;
}

// Sizes are halved by the same rule that built the chain, so width and height still describe the
// level that ends up first.
void limit_size(texture_levels& texture, std::uint32_t max_size, int bias)
{
    // The mask keeps the shift below 32, where it is defined. A max_size of 4096 with bias 1 gives
    // a limit of 2048; a bias of -1 shifts by 31.
    auto const limit = max_size >> (static_cast<unsigned>(bias) & 31u);
    std::size_t drop = 0;
    auto width = texture.width;
    auto height = texture.height;
    // With a limit of 1024, a full chain from 4096 x 1024 loses two levels and starts at 1024 x
    // 256. The count test keeps the last level even when it is still too large, and leaves an
    // empty list alone.
    while (texture.levels.size() - drop >= 2 && (width > limit || height > limit))
    {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        ++drop;
    }
    texture.levels.erase(texture.levels.begin(), texture.levels.begin() + static_cast<std::ptrdiff_t>(drop));
    texture.width = width;
    texture.height = height;
}

bool load(texture_levels& out, std::uint8_t const* bytes, std::size_t size, std::string_view type,
          texture_data_settings const& settings, std::uint32_t max_size, int bias)
{
    // Clears whatever the caller's object held, so old levels cannot outlive a refusal.
    out = {};
    // The readers run in this order and stop at the first that accepts. The TGA reader comes last
    // and only for ".tga" because TGA has no magic at its start: its header test could accept
    // bytes of some other kind.
    bool const read = read_dds(out, bytes, size, settings) || read_picture(out, bytes, size, settings) ||
                      (type == ".tga" && read_tga(out, bytes, size, settings));
    if (!read)
    {
        out = {};
        return false;
    }
    // Runs after every reader, but a TGA file read by read_tga has a single level and so keeps its
    // size.
    limit_size(out, max_size, bias);
    return true;
}

} // namespace texture_data
