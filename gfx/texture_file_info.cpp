/*
 * Turns the leading bytes of a DDS or KTX file into a texture_file_info, then uses that
 * description to locate images in the same bytes. parse_texture_header picks a reader by the first
 * four bytes. The reader maps the file's own format code to a row of one shared table, from which
 * the size functions take block and pixel sizes. The layout functions follow the order flag set by
 * the reader, because DDS stores one mip chain after another while KTX stores one level after
 * another. Sizes saturate, so a sum too large for 64 bits fails the bounds check in fill_subimage.
 */
#include "gfx/texture_file_info.h"

#include <algorithm>
#include <limits>

// clang-format off
std::array<texture_format_entry, texture_format_count> const texture_format_table{{
    {"BC1", 4, 4, 4, 8, 1, 1, false, 0x83F1},
    {"BC2", 8, 4, 4, 16, 1, 1, true, 0x83F2},
    {"BC3", 8, 4, 4, 16, 1, 1, true, 0x83F3},
    {"BC4", 4, 4, 4, 8, 1, 1, false, 0x8C70},
    {"BC5", 8, 4, 4, 16, 1, 1, false, 0x8C72},
    {"BC6H", 8, 4, 4, 16, 1, 1, false, 0x8E8E},
    {"BC7", 8, 4, 4, 16, 1, 1, true, 0x8E8C},
    {"ETC1", 4, 4, 4, 8, 1, 1, false, 0x8D64},
    {"ETC2", 4, 4, 4, 8, 1, 1, false, 0x9274},
    {"ETC2A", 8, 4, 4, 16, 1, 1, true, 0x9278},
    {"ETC2A1", 4, 4, 4, 8, 1, 1, true, 0x9276},
    {"PTC12", 2, 8, 4, 8, 2, 2, false, 0x8C01},
    {"PTC14", 4, 4, 4, 8, 2, 2, false, 0x8C00},
    {"PTC12A", 2, 8, 4, 8, 2, 2, true, 0x8C03},
    {"PTC14A", 4, 4, 4, 8, 2, 2, true, 0x8C02},
    {"PTC22", 2, 8, 4, 8, 2, 2, true, 0x9137},
    {"PTC24", 4, 4, 4, 8, 2, 2, true, 0x9138},
    {"ATC", 4, 4, 4, 8, 1, 1, false, 0x8C92},
    {"ATCE", 8, 4, 4, 16, 1, 1, false, 0x8C93},
    {"ATCI", 8, 4, 4, 16, 1, 1, false, 0x87EE},
    {"ASTC4x4", 8, 4, 4, 16, 1, 1, true, 0x93B0},
    {"ASTC5x5", 6, 5, 5, 16, 1, 1, true, 0x93B2},
    {"ASTC6x6", 4, 6, 6, 16, 1, 1, false, 0x93B4},
    {"ASTC8x5", 4, 8, 5, 16, 1, 1, true, 0x93B5},
    {"ASTC8x6", 3, 8, 6, 16, 1, 1, false, 0x93B6},
    {"ASTC10x5", 3, 10, 5, 16, 1, 1, false, 0x93B8},
    {"<unknown>", 0, 0, 0, 0, 0, 0, false, 0},
    {"A8", 8, 1, 1, 1, 1, 1, true, 0x1906},
    {"R8", 8, 1, 1, 1, 1, 1, false, 0x8229},
    {"RGBA8", 32, 1, 1, 4, 1, 1, true, 0x8058},
    {"RGBA8S", 32, 1, 1, 4, 1, 1, true, 0x8F97},
    {"RG16", 32, 1, 1, 4, 1, 1, false, 0x822C},
    {"RGB8", 24, 1, 1, 3, 1, 1, false, 0x8051},
    {"R16", 16, 1, 1, 2, 1, 1, false, 0x822A},
    {"R32F", 32, 1, 1, 4, 1, 1, false, 0x822E},
    {"R16F", 16, 1, 1, 2, 1, 1, false, 0x822D},
    {"RG16F", 32, 1, 1, 4, 1, 1, false, 0x822F},
    {"RG16S", 32, 1, 1, 4, 1, 1, false, 0x8F99},
    {"RGBA16F", 64, 1, 1, 8, 1, 1, true, 0x881A},
    {"RGBA16", 64, 1, 1, 8, 1, 1, true, 0x805B},
    {"BGRA8", 32, 1, 1, 4, 1, 1, true, 0x80E1},
    {"RGB10A2", 32, 1, 1, 4, 1, 1, true, 0x8059},
    {"RG11B10F", 32, 1, 1, 4, 1, 1, false, 0x8C3A},
    {"RG8", 16, 1, 1, 2, 1, 1, false, 0x822B},
    {"RG8S", 16, 1, 1, 2, 1, 1, false, 0x8F95},
}};
// clang-format on

namespace
{

// indices of the formats the tables below name
enum format_index : int
{
    // Each value is a row number of texture_format_table, so both lists must keep the same order.
    // The values 0 to 25 are the range that the size functions treat as compressed.
    BC1 = 0,
    BC2,
    BC3,
    BC4,
    BC5,
    BC6H,
    BC7,
    ETC1,
    ETC2,
    ETC2A,
    ETC2A1,
    PTC12,
    PTC14,
    PTC12A,
    PTC14A,
    PTC22,
    PTC24,
    ATC,
    ATCE,
    ATCI,
    ASTC4x4,
    ASTC5x5,
    ASTC6x6,
    ASTC8x5,
    ASTC8x6,
    ASTC10x5,
    // Row 26 is the end marker and has no name here, so the count resumes at 27 and no lookup can
    // yield the marker.
    A8 = 27,
    R8,
    RGBA8,
    RGBA8S,
    RG16,
    RGB8,
    R16,
    R32F,
    R16F,
    RG16F,
    RG16S,
    RGBA16F,
    RGBA16,
    BGRA8,
    RGB10A2,
    RG11B10F,
    RG8,
    RG8S,
};

// KTX internal formats accepted when the format table has no match
constexpr std::array<std::pair<std::uint32_t, int>, 5> ktx_further_formats{{
    {0x803C, A8},    // GL_ALPHA8
    {0x1903, R8},    // GL_RED
    {0x1907, RGB8},  // GL_RGB
    {0x1908, RGBA8}, // GL_RGBA
    {0x83F0, BC1},   // GL_COMPRESSED_RGB_S3TC_DXT1_EXT
}};

// searched in this order; the numeric entries are Direct3D format codes and pixel-format flag values as they stand in
// the FourCC field of some files
constexpr std::array<std::pair<std::uint32_t, int>, 39> dds_fourcc_formats{{
    {fourcc("DXT1"), BC1},
    {fourcc("DXT2"), BC2},
    {fourcc("DXT3"), BC2},
    {fourcc("DXT4"), BC3},
    {fourcc("DXT5"), BC3},
    {fourcc("ATI1"), BC4},
    {fourcc("BC4U"), BC4},
    {fourcc("ATI2"), BC5},
    {fourcc("BC5U"), BC5},
    {fourcc("ETC1"), ETC1},
    {fourcc("ETC2"), ETC2},
    {fourcc("ET2A"), ETC2A},
    {fourcc("PTC2"), PTC12A},
    {fourcc("PTC4"), PTC14A},
    {fourcc("ATC "), ATC},
    {fourcc("ATCE"), ATCE},
    {fourcc("ATCI"), ATCI},
    {fourcc("AS44"), ASTC4x4},
    {fourcc("AS55"), ASTC5x5},
    {fourcc("AS66"), ASTC6x6},
    {fourcc("AS85"), ASTC8x5},
    {fourcc("AS86"), ASTC8x6},
    {fourcc("AS:5"), ASTC10x5},
    {36, RGBA16},
    {113, RGBA16F},
    {0x41, BGRA8},
    {0x20, R8},
    {0x20000, R8},
    {0x2, R8},
    {111, R16F},
    {114, R32F},
    {51, RG8},
    {34, RG16},
    {112, RG16F},
    {20, RGB8},
    {21, BGRA8},
    {36, RGBA16},
    {113, RGBA16F},
    {31, RGB10A2},
}};

// Maps a DXGI format number from the extended DDS header. Linear and sRGB variants share a format:
// 71 and 72 both give BC1, and 72 adds the sRGB flag.
struct dxgi_entry
{
    std::uint32_t dxgi;
    int format;
    bool srgb;
};
constexpr std::array<dxgi_entry, 26> dds_dxgi_formats{{
    {71, BC1, false},      {72, BC1, true},   {74, BC2, false},    {75, BC2, true},      {77, BC3, false},
    {78, BC3, true},       {80, BC4, false},  {83, BC5, false},    {96, BC6H, false},    {98, BC7, false},
    {99, BC7, true},       {61, R8, false},   {56, R16, false},    {54, R16F, false},    {41, R32F, false},
    {49, RG8, false},      {35, RG16, false}, {34, RG16F, false},  {87, BGRA8, false},   {91, BGRA8, true},
    {28, RGBA8, false},    {29, RGBA8, true}, {11, RGBA16, false}, {10, RGBA16F, false}, {24, RGB10A2, false},
    {26, RG11B10F, false},
}};

// Describes a DDS pixel layout by bit count, pixel-format flags and channel masks. A row applies
// only when all six values equal the header's, so the same masks under other flags need a row of
// their own: one set of masks gives RGBA8 with flags 0x41 and RGBA8S with 0x80000.
struct mask_entry
{
    std::uint32_t bits, flags, r, g, b, a;
    int format;
};
constexpr std::array<mask_entry, 13> dds_mask_formats{{
    {8, 0x20000, 0xFF, 0, 0, 0, R8},
    {16, 0x80000, 0xFF, 0xFF00, 0, 0, RG8S},
    {24, 0x40, 0xFF0000, 0xFF00, 0xFF, 0, RGB8},
    {24, 0x40, 0xFF, 0xFF00, 0xFF0000, 0, RGB8},
    {32, 0x40, 0xFF0000, 0xFF00, 0xFF, 0, BGRA8},
    {32, 0x41, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, RGBA8},
    {32, 0x80000, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, RGBA8S},
    {32, 0x40, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, BGRA8},
    {32, 0x41, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, BGRA8},
    {32, 0x41, 0xFF0000, 0xFF00, 0xFF, 0, BGRA8},
    {32, 0x41, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, RGB10A2},
    {32, 0x40, 0xFFFF, 0xFFFF0000, 0, 0, RG16},
    {32, 0x80000, 0xFFFF, 0xFFFF0000, 0, 0, RG16S},
}};

// Compared in two parts: parse_texture_header uses the first four bytes to choose the reader, and
// parse_ktx_header checks the other eight.
constexpr std::array<std::uint8_t, 12> ktx_identifier{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                                      0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Takes 5 to 8 and leaves 8 as it is. The three largest values come back unchanged, since adding 3
// would wrap them to 0 and turn a saturated size into a small one.
std::uint64_t round_up_4(std::uint64_t value)
{
    return value > std::numeric_limits<std::uint64_t>::max() - 3 ? value : (value + 3) & ~std::uint64_t{3};
}

// the header's 32-bit words, counted from offset 4 (after "DDS ")
std::uint32_t dds_word(std::uint8_t const* bytes, int index)
{
    // Word 0 is at byte 4 and word 26 at byte 108. The caller must have checked for 128 bytes,
    // which covers words up to 30.
    return load_u32(bytes + 4 + 4 * index);
}

// Checks the fixed header, then looks for the pixel format by DXGI number, FourCC and channel
// masks. Values gather in a local result that is copied at the end, so a rejected file leaves info
// as it was.
bool parse_dds_header(texture_file_info& info, std::uint8_t const* bytes, std::size_t size)
{
    // 128 is the four magic bytes plus the 124-byte header, whose first word holds its own size.
    // The length test must come first, as the header reads rely on it.
    if (size < 128 || dds_word(bytes, 0) != 124)
    {
        return false;
    }
    std::uint32_t const flags = dds_word(bytes, 1);
    // The height and width flags must both be set, since those two words become the size of the
    // base level.
    if ((flags & 0x2) == 0 || (flags & 0x4) == 0)
    {
        return false;
    }
    if (dds_word(bytes, 18) != 32)
    {
        return false;
    }
    std::uint32_t const pixel_flags = dds_word(bytes, 19);
    std::uint32_t const code = dds_word(bytes, 20);
    texture_file_info result;
    result.data_offset = 128;
    std::uint32_t dxgi = 0;
    bool const extended = code == fourcc("DX10");
    if (extended)
    {
        // The DX10 code announces 20 more header bytes. Their first word is the format number and
        // the fourth the array size, and the images then start at 148.
        if (size < 148)
        {
            return false;
        }
        dxgi = load_u32(bytes + 128);
        result.layers = std::max<std::uint32_t>(1, load_u32(bytes + 128 + 12));
        result.data_offset = 148;
    }
    std::uint32_t const caps = dds_word(bytes, 26);
    std::uint32_t const caps2 = dds_word(bytes, 27);
    if ((caps & 0x1000) == 0)
    {
        return false;
    }
    if ((caps2 & 0x200) != 0)
    {
        // All six face bits are required because face_count assumes six faces for every cube map;
        // with fewer, the computed offsets would not match the file.
        if ((caps2 & 0xFC00) != 0xFC00)
        {
            return false;
        }
        result.flags |= texture_file_info::cube_map;
    }
    // This value stays until a lookup succeeds, and each later lookup runs only while it does. The
    // DXGI number thus outranks the FourCC, which outranks the masks.
    int format = texture_format_none;
    if (extended)
    {
        for (auto const& entry : dds_dxgi_formats)
        {
            if (entry.dxgi == dxgi)
            {
                format = entry.format;
                if (entry.srgb)
                {
                    result.flags |= texture_file_info::srgb;
                }
                break;
            }
        }
    }
    if (format == texture_format_none && (pixel_flags & 0x4) != 0)
    {
        for (auto const& [value, index] : dds_fourcc_formats)
        {
            if (value == code)
            {
                format = index;
                break;
            }
        }
    }
    if (format == texture_format_none)
    {
        // The header's values take the shape of a table row; the final 0 only fills the format
        // field, which is not compared.
        mask_entry const wanted{dds_word(bytes, 21),
                                pixel_flags,
                                dds_word(bytes, 22),
                                dds_word(bytes, 23),
                                dds_word(bytes, 24),
                                dds_word(bytes, 25),
                                0};
        for (auto const& entry : dds_mask_formats)
        {
            if (entry.bits == wanted.bits && entry.flags == wanted.flags && entry.r == wanted.r &&
                entry.g == wanted.g && entry.b == wanted.b && entry.a == wanted.a)
            {
                format = entry.format;
                break;
            }
        }
    }
    // Past this check format is a valid row number, which the table accesses below need.
    if (format == texture_format_none)
    {
        return false;
    }
    result.format = format;
    result.bits_per_pixel = texture_format_table[format].bits_per_pixel;
    result.height = dds_word(bytes, 2);
    result.width = dds_word(bytes, 3);
    // A depth of 0 counts as 1, so that slice_count does not multiply sizes down to nothing. The
    // mip count word is read only when the caps flag for mipmaps is set; otherwise there is one
    // level.
    result.depth = std::max<std::uint32_t>(1, dds_word(bytes, 5));
    result.mipmap_count = (caps & 0x400000) != 0 ? dds_word(bytes, 6) : 1;
    // The table lists BC1 without alpha, so a BC1 file gets the alpha flag only through header
    // flag 0x2.
    if ((pixel_flags & 0x2) != 0 || texture_format_table[format].has_alpha)
    {
        result.flags |= texture_file_info::alpha;
    }
    result.flags |= texture_file_info::dds_order;
    result.data_size = size - result.data_offset;
    info = result;
    return true;
}

// Searches the format table first and the short extra list second. 0x8058 is found in the table as
// RGBA8, while 0x1908 is not and reaches RGBA8 through the list.
int ktx_format(std::uint32_t internal_format)
{
    // Zero must skip the table, because the marker row 26 holds 0 and would match as if it were a
    // format.
    if (internal_format != 0)
    {
        for (int index = 0; index < texture_format_count; ++index)
        {
            if (static_cast<std::uint32_t>(texture_format_table[index].gl_internal_format) == internal_format)
            {
                return index;
            }
        }
    }
    for (auto const& [value, index] : ktx_further_formats)
    {
        if (value == internal_format)
        {
            return index;
        }
    }
    return texture_format_none;
}

bool parse_ktx_header(texture_file_info& info, std::uint8_t const* bytes, std::size_t size)
{
    // 64 bytes hold the identifier, the endianness word and twelve more words, the last at byte
    // 60.
    if (size < 64 || !std::equal(ktx_identifier.begin() + 4, ktx_identifier.end(), bytes + 4))
    {
        return false;
    }
    // load_u32 reads little-endian, so a file in the other byte order shows 0x01020304 here and is
    // refused; nothing below swaps bytes.
    if (load_u32(bytes + 12) != 0x04030201)
    {
        return false;
    }
    // the words after the endianness word, in order
    auto const word = [bytes](int index) { return load_u32(bytes + 16 + 4 * index); };
    int const format = ktx_format(word(3));
    if (format == texture_format_none)
    {
        return false;
    }
    std::uint32_t const faces = word(9);
    // Six faces make a cube map, and 0 is accepted and treated like 1.
    if (faces != 0 && faces != 1 && faces != 6)
    {
        return false;
    }
    texture_file_info result;
    result.key_value_offset = 64;
    result.key_value_size = word(11);
    // Key/value data lies between the header and the images. The sum is made in 64 bits, so a size
    // near the 32-bit limit cannot wrap and slip past the next check.
    result.data_offset = 64 + result.key_value_size;
    // the images must start inside the file
    if (result.data_offset > size)
    {
        return false;
    }
    result.format = format;
    result.bits_per_pixel = texture_format_table[format].bits_per_pixel;
    // KTX stores 0 for a dimension or array that is not used, such as the height of a 1D texture.
    // Raising it to 1 keeps the products right and lets subimage accept index 0.
    result.width = std::max<std::uint32_t>(1, word(5));
    result.height = std::max<std::uint32_t>(1, word(6));
    result.depth = std::max<std::uint32_t>(1, word(7));
    result.layers = std::max<std::uint32_t>(1, word(8));
    result.mipmap_count = std::max<std::uint32_t>(1, word(10));
    if (faces == 6)
    {
        result.flags |= texture_file_info::cube_map;
    }
    if (texture_format_table[format].has_alpha)
    {
        result.flags |= texture_file_info::alpha;
    }
    result.flags |= texture_file_info::ktx_order;
    result.data_size = size - result.data_offset;
    info = result;
    return true;
}

} // namespace

// Tests against the room left above b, because a plain sum would have wrapped before it could be
// compared.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b)
{
    // The zero test guards the division; a product fits exactly when b is at most the maximum
    // divided by a.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a * b;
}

bool parse_texture_header(texture_file_info& info, std::uint8_t const* bytes, std::size_t size)
{
    if (bytes == nullptr || size < 4)
    {
        return false;
    }
    if (load_u32(bytes) == fourcc("DDS "))
    {
        return parse_dds_header(info, bytes, size);
    }
    if (std::equal(ktx_identifier.begin(), ktx_identifier.begin() + 4, bytes))
    {
        return parse_ktx_header(info, bytes, size);
    }
    return false;
}

std::uint64_t texture_file_info::row_pitch(std::uint32_t level_width) const
{
    // A default-constructed object holds texture_format_none, one past the last row, and gets 0
    // here instead of a read outside the table.
    if (format < 0 || format >= texture_format_count)
    {
        return 0;
    }
    auto const& entry = texture_format_table[format];
    if (format < texture_format_compressed_end)
    {
        // blocks count 4 × 4 pixels here, whatever the format's own block
        std::uint64_t const blocks = std::max<std::uint64_t>(entry.min_blocks_x, (std::uint64_t{level_width} + 3) / 4);
        // Ten pixels of BC1 need (10 + 3) / 4 = 3 blocks, 24 bytes. PTC14 has a minimum of two
        // blocks, so even one pixel takes 16 bytes.
        return blocks * static_cast<std::uint64_t>(entry.block_bytes);
    }
    // Bits round up to whole bytes and rows get no further padding: 5 pixels of RGB8 make (120 +
    // 7) / 8 = 15 bytes.
    return (std::uint64_t{level_width} * static_cast<std::uint64_t>(bits_per_pixel) + 7) / 8;
}

// Multiplies the pitch by the rows of blocks or pixels. A 10 × 10 BC1 level takes 24 × 3 = 72
// bytes.
std::uint64_t texture_file_info::image_size(std::uint32_t level_width, std::uint32_t level_height) const
{
    if (format < 0 || format >= texture_format_count)
    {
        return 0;
    }
    if (format < texture_format_compressed_end)
    {
        std::uint64_t const rows =
            std::max<std::uint64_t>(texture_format_table[format].min_blocks_y, (std::uint64_t{level_height} + 3) / 4);
        return saturating_mul(row_pitch(level_width), rows);
    }
    return saturating_mul(row_pitch(level_width), level_height);
}

namespace
{

std::uint32_t face_count(texture_file_info const& info)
{
    return (info.flags & texture_file_info::cube_map) != 0 ? 6 : 1;
}

// A cube map counts as one slice whatever depth the header gave, so faces and slices never both
// multiply an image.
std::uint32_t slice_count(texture_file_info const& info)
{
    return (info.flags & texture_file_info::cube_map) != 0 ? 1 : info.depth;
}

// Stops at 1, so an 8 × 2 image goes on as 4 × 1, 2 × 1 and 1 × 1.
std::uint32_t half(std::uint32_t value)
{
    return std::max<std::uint32_t>(1, value / 2);
}

} // namespace

std::uint64_t texture_file_info::ktx_level_span(std::uint64_t offset, std::uint32_t level_width,
                                                std::uint32_t level_height) const
{
    // every face is padded to four bytes; once the first is, the others start aligned
    std::uint64_t const face_bytes = saturating_mul(slice_count(*this), image_size(level_width, level_height));
    // The subtraction of 1 below needs at least one face in total; both readers ensure it by
    // raising layers to 1 or more.
    std::uint64_t const faces = saturating_mul(layers, face_count(*this));
    std::uint64_t const start = saturating_add(offset, 4);
    // A one-layer 1 × 1 RGB8 cube map level at offset 64 has its first face at 68 to 71, padded to
    // 72. Five more faces of 4 bytes end it at 92, a span of 28.
    std::uint64_t end = round_up_4(saturating_add(start, face_bytes));
    end = saturating_add(end, saturating_mul(faces - 1, round_up_4(face_bytes)));
    return round_up_4(end) - offset;
}

void texture_file_info::next_level(level_walk& walk) const
{
    // The step must be taken before width and height are halved, as it is the size of the level
    // being left. In DDS order it crosses one face, in KTX order the images of all layers and
    // faces.
    std::uint64_t const step = (flags & ktx_order) != 0
                                   ? ktx_level_span(walk.offset, walk.width, walk.height)
                                   : saturating_mul(slice_count(*this), image_size(walk.width, walk.height));
    walk.offset = saturating_add(walk.offset, step);
    walk.level += 1;
    walk.width = half(walk.width);
    walk.height = half(walk.height);
}

namespace
{

bool fill_subimage(texture_file_info const& info, texture_subimage& out, std::uint8_t const* bytes, std::size_t size,
                   std::uint64_t offset, std::uint32_t width, std::uint32_t height)
{
    std::uint64_t const available = size;
    std::uint64_t const image = info.image_size(width, height);
    // The subtraction runs only once offset is known to be within the file, so it cannot wrap. A
    // pass means that out points into the caller's buffer, which must outlive it.
    if (offset > available || image > available - offset)
    {
        return false;
    }
    out.data = bytes + offset;
    out.width = width;
    out.height = height;
    out.size = image;
    out.pitch = info.row_pitch(width);
    return true;
}

} // namespace

// Takes the position from the walk, so going through all levels avoids the restart at level 0 that
// subimage makes. The walk must come from first_level of the same object and move only by
// next_level.
bool texture_file_info::level_image(level_walk const& walk, texture_subimage& out, std::uint8_t const* bytes,
                                    std::size_t size) const
{
    if (bytes == nullptr || walk.level >= mipmap_count)
    {
        return false;
    }
    // a KTX level starts with the size of its images
    std::uint64_t const offset = (flags & ktx_order) != 0 ? saturating_add(walk.offset, 4) : walk.offset;
    return fill_subimage(*this, out, bytes, size, offset, walk.width, walk.height);
}

// DDS nests layer, face, level, slice, while KTX nests level, layer, face, slice. The level's
// offset is therefore found first, and the images ahead of the wanted one are skipped afterwards,
// by whole chains in DDS or by padded faces in KTX.
bool texture_file_info::subimage(texture_subimage& out, std::uint8_t const* bytes, std::size_t size,
                                 std::uint32_t layer, std::uint32_t face, std::uint32_t level) const
{
    std::uint32_t const faces = face_count(*this);
    std::uint32_t const slices = slice_count(*this);
    bool const cube = (flags & cube_map) != 0;
    if (bytes == nullptr || format < 0 || format >= texture_format_count || layer >= layers || level >= mipmap_count ||
        (cube ? face >= faces : face >= slices))
    {
        return false;
    }
    std::uint32_t const slice = cube ? 0 : face;
    std::uint32_t const face_index = cube ? face : 0;
    std::uint64_t const available = size;
    // Counts the faces ahead of the wanted one over all layers: layer 1, face 2 of a cube map
    // array gives 1 × 6 + 2 = 8.
    std::uint64_t const before = saturating_add(saturating_mul(layer, faces), face_index);

    // to the start of the level along the first chain; sizes only grow, so the walk stops once past the file
    level_walk walk = first_level();
    std::uint64_t chain = 0; // DDS order: the bytes of one layer's face with all its levels
    while (walk.level < level && walk.offset <= available)
    {
        next_level(walk);
    }
    if (walk.offset > available)
    {
        return false;
    }
    std::uint64_t offset = walk.offset;
    std::uint64_t const image = image_size(walk.width, walk.height);
    if ((flags & ktx_order) != 0)
    {
        // every face is padded to four bytes
        std::uint64_t const face_bytes = saturating_mul(slices, image);
        offset = saturating_add(offset, 4);
        // The padding must follow the same rule as ktx_level_span: the end of the first face is
        // rounded as a file position, and the later faces add their padded size.
        if (before > 0)
        {
            offset = round_up_4(saturating_add(offset, face_bytes));
            offset = saturating_add(offset, saturating_mul(before - 1, round_up_4(face_bytes)));
        }
    }
    else if (before > 0)
    {
        level_walk end = first_level();
        // mipmap_count comes from the file and may be huge, so the walk also ends once the chain
        // is longer than the file. The chain is then incomplete, but already large enough for
        // fill_subimage to refuse the offset.
        while (end.level < mipmap_count && end.offset - data_offset <= available)
        {
            next_level(end);
        }
        chain = end.offset - data_offset;
        // An 8 × 8 BC1 cube map with two levels has chains of 32 + 8 = 40 bytes. With images from
        // 128, face 2 at level 1 starts at 128 + 32 + 2 × 40 = 240.
        offset = saturating_add(offset, saturating_mul(before, chain));
    }
    // Slices of one face follow each other without padding in both orders.
    offset = saturating_add(offset, saturating_mul(slice, image));
    return fill_subimage(*this, out, bytes, size, offset, walk.width, walk.height);
}
