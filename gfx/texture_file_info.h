#pragma once

// What the headers of DDS and KTX files say about their images, and where each image lies in the file. Pure data
// code: nothing here touches OpenGL or the file system, and every position is checked against the bytes given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One pixel format a DDS or KTX file may hold.
struct texture_format_entry
{
    std::string_view name;
    int bits_per_pixel;
    int block_width;
    int block_height;
    int block_bytes;
    int min_blocks_x; // a level never holds fewer blocks than these
    int min_blocks_y;
    bool has_alpha;
    int gl_internal_format; // the OpenGL internal format by which KTX files name it
};

// Formats 0 to 25 are block-compressed, 26 marks their end, 27 to 44 are uncompressed.
inline constexpr int texture_format_compressed_end = 26;
inline constexpr int texture_format_count = 45;
inline constexpr int texture_format_none = texture_format_count;
extern std::array<texture_format_entry, texture_format_count> const texture_format_table;

// Indices of the formats the readers name.
namespace texture_format
{
inline constexpr int bc1 = 0;
inline constexpr int bc2 = 1;
inline constexpr int bc3 = 2;
inline constexpr int etc2 = 8;
inline constexpr int etc2a = 9;
} // namespace texture_format

struct texture_subimage
{
    std::uint8_t const* data{nullptr};
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::uint64_t size{0};  // bytes
    std::uint64_t pitch{0}; // bytes of one row (of blocks, for compressed formats)
};

struct texture_file_info
{
    enum flag : std::uint32_t
    {
        cube_map = 1,
        srgb = 2,
        alpha = 4,
        dds_order = 8,
        ktx_order = 16,
    };

    std::uint64_t data_offset{0}; // bytes from the start of the file to the first image
    std::uint64_t data_size{0};   // the file's bytes from there on
    int format{texture_format_none};
    std::uint32_t flags{0};
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::uint32_t depth{1};
    std::uint32_t layers{1};
    std::uint32_t mipmap_count{0};
    int bits_per_pixel{0};
    std::uint64_t key_value_offset{0}; // KTX only
    std::uint64_t key_value_size{0};

    // The image of the layer, face (cube maps) or depth slice (others) and mip level. False, with `out` untouched,
    // when the indices are out of range or the image does not lie wholly inside the `size` bytes of the file.
    bool subimage(texture_subimage& out, std::uint8_t const* bytes, std::size_t size, std::uint32_t layer,
                  std::uint32_t face, std::uint32_t level) const;

    // Bytes of one image of a level `width` × `height` pixels in this file's format, and of one of its rows.
    std::uint64_t image_size(std::uint32_t width, std::uint32_t height) const;
    std::uint64_t row_pitch(std::uint32_t width) const;
    // Bytes of the whole of one level in KTX order, from its image-size word to the end of its padding, when the
    // level starts at `offset`.
    std::uint64_t ktx_level_span(std::uint64_t offset, std::uint32_t width, std::uint32_t height) const;

    // Walks the images of layer 0, face 0, slice 0 level by level, each step costing the same whatever the level.
    struct level_walk
    {
        std::uint64_t offset{0}; // where the current level starts
        std::uint32_t level{0};
        std::uint32_t width{0};
        std::uint32_t height{0};
    };
    level_walk first_level() const { return {data_offset, 0, width, height}; }
    // The image of the walk's level, as subimage gives it for layer 0, face 0; false when it is not wholly in the file.
    bool level_image(level_walk const& walk, texture_subimage& out, std::uint8_t const* bytes, std::size_t size) const;
    // Moves the walk on to the next level.
    void next_level(level_walk& walk) const;
};

// Reads the header of a DDS or KTX file; true when it passes every check and `info` is filled.
bool parse_texture_header(texture_file_info& info, std::uint8_t const* bytes, std::size_t size);

// Sums and products of sizes read from files: they stop at the largest value instead of wrapping, which no real
// file size reaches.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);

// Little-endian unsigned 32-bit value at the pointer; the caller has checked that four bytes are there.
inline std::uint32_t load_u32(std::uint8_t const* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}
inline std::uint16_t load_u16(std::uint8_t const* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
// The four characters of a FourCC code as the little-endian value a header holds.
constexpr std::uint32_t fourcc(char const (&code)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24);
}
