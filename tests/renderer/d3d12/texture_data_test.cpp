// Reading texture files into mip levels: block-compressed DDS files, TGA files, pictures with their mip chain, and
// the size limit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/d3d12/texture_data.h"
#include "tests/gfx/texture_files.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

using namespace d3d12_texture_files;
using rhi::pixel_format;

// The name set here is the one the expected log lines quote, so it has to change together with
// `malformed` and the TGA message.
texture_data_settings linear()
{
    texture_data_settings settings;
    settings.name = "textures/t";
    return settings;
}

texture_data_settings srgb()
{
    auto settings = linear();
    settings.srgb = true;
    return settings;
}

bool read_dds(texture_levels& out, bytes const& file, texture_data_settings const& settings = linear())
{
    return texture_data::read_dds(out, file.data(), file.size(), settings);
}

// Matches any part of a line, so a test can give just the fragment it cares about and whatever
// else the logger puts on the line does not matter.
bool has_line(std::vector<std::string> const& lines, std::string const& text)
{
    for (auto const& line : lines)
    {
        if (line.find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

std::string const malformed = "Bad texture: file \"textures/t\" is malformed and holds no texture data.";

TEST(texture_dds, levels_follow_each_other_from_the_header)
{
    dds_description d;
    d.width = 256;
    d.height = 64;
    d.mip_count = 7;
    auto const file = dds_file(d);
    texture_levels texture;
    ASSERT_TRUE(read_dds(texture, file));
    EXPECT_EQ(texture.width, 256u);
    EXPECT_EQ(texture.height, 64u);
    EXPECT_EQ(texture.format, pixel_format::bc1_unorm);
    EXPECT_FALSE(texture.has_alpha);
    // BC1 packs 4 x 4 pixels into 8 bytes, with sides rounded up to whole blocks. Level 0 is 64 x
    // 16 blocks, 8192 bytes with a pitch of 64 * 8 = 512; the last level, 4 x 1 pixels, still
    // takes one block of 8.
    std::vector<std::size_t> const sizes{8192, 2048, 512, 128, 32, 16, 8};
    std::vector<std::int32_t> const pitches{512, 256, 128, 64, 32, 16, 8};
    ASSERT_EQ(texture.levels.size(), sizes.size());
    // The level data starts after the 4-byte magic and the 124-byte header. The running offset
    // shows that the levels lie back to back without padding.
    std::size_t offset = 128;
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        EXPECT_EQ(texture.levels[i].bytes.size(), sizes[i]) << i;
        EXPECT_EQ(texture.levels[i].row_pitch, pitches[i]) << i;
        EXPECT_EQ(texture.levels[i].bytes, std::string(file.begin() + offset, file.begin() + offset + sizes[i])) << i;
        offset += sizes[i];
    }
    // 128 bytes of header and 10936 of levels account for the whole file, so the seven levels
    // leave nothing unread.
    EXPECT_EQ(offset, file.size());
}

TEST(texture_dds, a_pixel_still_fills_a_block_and_zero_reads_as_one)
{
    dds_description d;
    d.width = 1;
    d.height = 1;
    d.fourcc = code("DXT5");
    d.block_bytes = 16;
    d.mip_count = 1;
    auto file = dds_file(d);
    // Offsets into the file count the 4-byte magic, so the mip count, at 24 in the header, is at
    // 28 here. A count of zero means the one level that is always there.
    put_u32(file, 28, 0); // no mip count
    texture_levels texture;
    ASSERT_TRUE(read_dds(texture, file));
    ASSERT_EQ(texture.levels.size(), 1u);
    EXPECT_EQ(texture.levels[0].bytes.size(), 16u);
    EXPECT_EQ(texture.levels[0].row_pitch, 16);

    // Height is at offset 12 and width at 16. The file still holds a single 16-byte block, which
    // is just enough for 4 x 1, so the edit needs no more data.
    put_u32(file, 12, 0); // no height either: 4 wide reads as 4 × 1, one block
    put_u32(file, 16, 4);
    ASSERT_TRUE(read_dds(texture, file));
    EXPECT_EQ(texture.width, 4u);
    EXPECT_EQ(texture.height, 1u);
    EXPECT_EQ(texture.levels[0].bytes.size(), 16u);
}

TEST(texture_dds, a_mip_count_beyond_the_chain_is_cut_to_it)
{
    dds_description d;
    d.width = 8;
    d.height = 2;
    d.mip_count = 4; // 8 × 2, 4 × 1, 2 × 1, 1 × 1
    auto file = dds_file(d);
    // The file is built for four levels, so trusting the count would read past its data. The
    // larger values also cover counts beyond the bits of a 32-bit side and one that turns negative
    // when taken as signed.
    for (std::uint32_t count : {5u, 33u, 0xFFFFFFFFu})
    {
        put_u32(file, 28, count);
        texture_levels texture;
        ASSERT_TRUE(read_dds(texture, file)) << count;
        EXPECT_EQ(texture.levels.size(), 4u) << count;
    }
}

TEST(texture_dds, alpha_comes_from_the_blocks_of_level_zero)
{
    struct row
    {
        char const* what;
        std::uint32_t dxgi;
        bytes first_block; // the rest of the blocks of level 0, and all of level 1, have no alpha
        bool alpha;
    };
    // Both BC3 alpha end points are 255 and the indices are zero, so every texel is opaque. The
    // BC3 rows lower one end point each, since either of them can bring in alpha.
    bytes const bc3_opaque{255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes const bc2_opaque(16, 0xFF);
    // A BC7 block's mode is the position of the lowest set bit of its first byte: 0x02 is mode 1,
    // 0x08 mode 3, 0x10 mode 4 and 0x40 mode 6. Modes 0 to 3 store no alpha and modes 4 to 7 can;
    // a zero byte sets no mode bit and counts as no alpha.
    bytes const bc7_mode1{0x02, 0};
    std::vector<row> const rows{
        {"BC3 end points 255 and 255", 77, bc3_opaque, false},
        {"BC3 first end point lower", 77, {254, 255, 0}, true},
        {"BC3 second end point lower", 78, {255, 0, 0}, true},
        {"BC2 all alpha bytes 0xFF", 74, bc2_opaque, false},
        {"BC2 one alpha byte lower", 75, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0}, true},
        {"BC7 mode 1", 98, bc7_mode1, false},
        {"BC7 mode 3", 98, {0x08, 0}, false},
        {"BC7 mode 4", 98, {0x10, 0}, true},
        {"BC7 mode 6", 99, {0x40, 0xFF}, true},
        {"BC7 reserved block", 98, {0x00, 0}, false},
        {"BC1 never", 71, {0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"BC5 never", 83, {0, 0}, false},
    };
    for (auto const& r : rows)
    {
        bool const bc1 = r.dxgi == 71;
        dds_description d;
        d.width = 8;
        d.height = 8;
        d.mip_count = 2;
        d.fourcc = code("DX10");
        d.dxgi = r.dxgi;
        d.block_bytes = bc1 ? 8 : 16;
        // The filler has to be opaque in the row's own encoding, or it would turn alpha on by
        // itself and hide what the case block does. The BC1 and BC5 rows take the BC3 filler, as
        // their formats never report alpha.
        bytes const& plain = r.dxgi == 74 || r.dxgi == 75 ? bc2_opaque : r.dxgi >= 98 ? bc7_mode1 : bc3_opaque;
        auto file = dds_file(d, plain);
        // the last block of level 0 carries the case; level 1 shows a lower end point that is never looked at
        std::size_t const last_block = 148 + 3 * d.block_bytes;
        // An 8 x 8 level has four blocks, and the case goes into the fourth, so a reader that
        // stops at the first block fails the rows with alpha. The data starts at 148, after the
        // magic, the header and the 20-byte extension header: with 16-byte blocks the fourth is at
        // 196. Shorter cases overwrite only the block's first bytes.
        std::copy(r.first_block.begin(), r.first_block.end(), file.begin() + static_cast<std::ptrdiff_t>(last_block));
        if (!bc1)
        {
            // Level 1 starts after the four blocks of level 0, at 212. The bytes 0x40 and 0 mean
            // alpha in each of the encodings checked: a lower end point in BC3, a lower alpha byte
            // in BC2 and mode 6 in BC7. An opaque row would therefore fail if level 1 were looked
            // at.
            file[148 + 4 * d.block_bytes] = 0x40;
            file[148 + 4 * d.block_bytes + 1] = 0;
        }
        texture_levels texture;
        ASSERT_TRUE(read_dds(texture, file)) << r.what;
        EXPECT_EQ(texture.has_alpha, r.alpha) << r.what;
    }
}

TEST(texture_dds, the_binding_chooses_between_srgb_and_linear)
{
    struct row
    {
        std::uint32_t fourcc;
        std::uint32_t dxgi;
        std::uint32_t block_bytes;
        pixel_format linear_format;
        pixel_format srgb_format;
    };
    // The settings pick the sRGB variant and the file's own marking is ignored: 72 and 99 read as
    // linear when linear is asked for. BC4, BC5 and BC6H have no sRGB variant, so both columns are
    // the same. DXT2 and DXT4 share their block layout with DXT3 and DXT5 and map to the same
    // formats.
    std::vector<row> const rows{
        {code("DX10"), 72, 8, pixel_format::bc1_unorm, pixel_format::bc1_unorm_srgb}, // marked sRGB in the file
        {code("DX10"), 71, 8, pixel_format::bc1_unorm, pixel_format::bc1_unorm_srgb},
        {code("DXT1"), 0, 8, pixel_format::bc1_unorm, pixel_format::bc1_unorm_srgb},
        {code("DXT2"), 0, 16, pixel_format::bc2_unorm, pixel_format::bc2_unorm_srgb},
        {code("DXT3"), 0, 16, pixel_format::bc2_unorm, pixel_format::bc2_unorm_srgb},
        {code("DXT4"), 0, 16, pixel_format::bc3_unorm, pixel_format::bc3_unorm_srgb},
        {code("DXT5"), 0, 16, pixel_format::bc3_unorm, pixel_format::bc3_unorm_srgb},
        {code("ATI1"), 0, 8, pixel_format::bc4_unorm, pixel_format::bc4_unorm},
        {code("BC4U"), 0, 8, pixel_format::bc4_unorm, pixel_format::bc4_unorm},
        {code("BC4S"), 0, 8, pixel_format::bc4_snorm, pixel_format::bc4_snorm},
        {code("ATI2"), 0, 16, pixel_format::bc5_unorm, pixel_format::bc5_unorm},
        {code("BC5U"), 0, 16, pixel_format::bc5_unorm, pixel_format::bc5_unorm},
        {code("BC5S"), 0, 16, pixel_format::bc5_snorm, pixel_format::bc5_snorm},
        {code("DX10"), 95, 16, pixel_format::bc6h_ufloat, pixel_format::bc6h_ufloat},
        {code("DX10"), 96, 16, pixel_format::bc6h_sfloat, pixel_format::bc6h_sfloat},
        {code("DX10"), 99, 16, pixel_format::bc7_unorm, pixel_format::bc7_unorm_srgb},
    };
    for (auto const& r : rows)
    {
        dds_description d;
        d.fourcc = r.fourcc;
        d.dxgi = r.dxgi;
        d.block_bytes = r.block_bytes;
        auto const file = dds_file(d);
        texture_levels texture;
        ASSERT_TRUE(read_dds(texture, file, linear())) << r.dxgi << " " << r.fourcc;
        EXPECT_EQ(texture.format, r.linear_format) << r.dxgi << " " << r.fourcc;
        // Level 0 of the default description is a single block, so its byte count shows directly
        // which block size the reader chose for the format.
        EXPECT_EQ(texture.levels[0].bytes.size(), r.block_bytes);
        ASSERT_TRUE(read_dds(texture, file, srgb()));
        EXPECT_EQ(texture.format, r.srgb_format) << r.dxgi << " " << r.fourcc;
    }
}

TEST(texture_dds, other_files_are_refused_and_leave_the_texture_alone)
{
    struct row
    {
        char const* what;
        dds_description d;
    };
    // Each row starts from the default description, which reads successfully, and changes only
    // what its lambda sets, so the refusal can be put down to that change.
    auto with = [](auto change)
    {
        dds_description d;
        change(d);
        return d;
    };
    std::vector<row> const rows{
        {"32-bit uncompressed", with([](dds_description& d) { d.fourcc = 0; d.block_bytes = 64; })},
        {"an unknown FourCC", with([](dds_description& d) { d.fourcc = code("RXGB"); })},
        {"a numeric D3D format", with([](dds_description& d) { d.fourcc = 113; })},
        {"BC6H without the extension header", with([](dds_description& d) { d.fourcc = code("BC6H"); })},
        {"an uncompressed DXGI format", with([](dds_description& d) { d.fourcc = code("DX10"); d.dxgi = 28; })},
        {"a cube map of five faces", with([](dds_description& d) { d.caps2 = 0x200 | 0x7C00; })},
        {"a cube map of one face", with([](dds_description& d) { d.caps2 = 0x200 | 0x400; })},
    };
    for (auto const& r : rows)
    {
        auto const file = dds_file(r.d);
        texture_levels texture;
        // A marker value: if a refused read had already stored the size from the header, the 7
        // would be gone.
        texture.width = 7;
        ASSERT_FALSE(read_dds(texture, file)) << r.what;
        EXPECT_EQ(texture.width, 7u) << r.what;
        EXPECT_TRUE(texture.levels.empty()) << r.what;
    }
    // a whole cube map gives the levels of its first face; so does a volume with a stray cube bit
    for (std::uint32_t caps2 : {0x200u | 0xFC00u, 0x200u | 0x400u | 0x200000u})
    {
        // The six face bits run from 0x400 to 0x8000 and make up 0xFC00, so 0x7C00 above lacks one
        // of them. In the second value the volume bit 0x200000 takes precedence, and the single
        // face bit that would be refused on a cube map does no harm.
        dds_description d;
        d.caps2 = caps2;
        auto const file = dds_file(d);
        texture_levels texture;
        EXPECT_TRUE(read_dds(texture, file)) << caps2;
    }
    // A wrong magic and an empty file. The data pointer of an empty vector may be null, so the
    // size has to be checked before the magic is read.
    bytes const not_dds{'D', 'D', 'S', '!', 0, 0, 0, 0};
    texture_levels texture;
    EXPECT_FALSE(read_dds(texture, not_dds));
    EXPECT_FALSE(read_dds(texture, bytes{}));
}

TEST(texture_dds, files_shorter_than_their_header_says_are_refused_with_a_line)
{
    dds_description d;
    d.width = 64;
    d.height = 64;
    d.mip_count = 7;
    // The 64 x 64 BC1 chain takes 2048, 512, 128, 32, 8, 8 and 8 bytes. Leaving out the last level
    // makes the file 8 bytes shorter than its header promises.
    d.levels_written = 6; // the 1 × 1 level is missing
    dds_description extended = d;
    extended.fourcc = code("DX10");
    extended.dxgi = 71;
    auto const whole = dds_file(d);
    auto const whole_extended = dds_file(extended);
    // Taking 9 bytes off the end removes the 8 bytes of the 2 x 2 level and one byte of the 4 x 4
    // level before it. The plain header needs 128 bytes and the extended one 148, so cuts at 100
    // and 140 land inside them.
    std::vector<std::pair<char const*, bytes>> const files{
        {"a level missing", whole},
        {"one byte short of a level", bytes(whole.begin(), whole.end() - 9)},
        {"the header cut", bytes(whole.begin(), whole.begin() + 100)},
        {"the extension header cut", bytes(whole_extended.begin(), whole_extended.begin() + 140)},
    };
    for (auto const& [what, file] : files)
    {
        // A fresh capture for each file, so a line logged for an earlier file cannot satisfy the
        // check for this one.
        log_lines log;
        texture_levels texture;
        EXPECT_FALSE(read_dds(texture, file)) << what;
        // Several complete levels come before the gap, and none of them may be left in the output
        // when the read fails.
        EXPECT_TRUE(texture.levels.empty()) << what;
        EXPECT_TRUE(has_line(log.take(), malformed)) << what;
    }
}

TEST(texture_dds, a_size_beyond_the_device_is_refused_before_any_level_is_read)
{
    dds_description d;
    d.width = 65535;
    d.height = 65535;
    d.mip_count = 32;
    d.levels_written = 1;
    d.width = 4; // write one small block only, then claim the huge size
    d.height = 4;
    auto file = dds_file(d);
    // The limit has to be checked before sizes are worked out: rounding this side up to blocks in
    // 32 bits wraps, as 0xFFFFFFFF + 3 gives 2 and so no blocks at all, and the small file would
    // then seem long enough.
    put_u32(file, 12, 0xFFFFFFFF);
    put_u32(file, 16, 0xFFFFFFFF);
    log_lines log;
    texture_levels texture;
    EXPECT_FALSE(read_dds(texture, file));
    // The settings name no limit here, so 16384 is the default of `max_dimension`.
    EXPECT_TRUE(has_line(log.take(), "more than the largest texture of the device (16384)"));
}

bool read_tga(texture_levels& out, bytes const& file, texture_data_settings const& settings = linear())
{
    return texture_data::read_tga(out, file.data(), file.size(), settings);
}

TEST(texture_tga, run_length_grey_gives_opaque_grey_and_a_long_run_is_cut)
{
    auto file = tga_header(10, 3, 2, 8);
    // The high bit of a packet byte marks a run and the low seven bits hold the count less one.
    // 0x81 repeats 0x40 twice, 0x00 copies one pixel, and 0xFF asks for a run of 128 where only
    // three of the six pixels are left. The run has to end with the picture, not write past it.
    file.insert(file.end(), {0x81, 0x40, 0x00, 0x90, 0xFF, 0xC0}); // two of 0x40, one 0x90, then 64 of 0xC0
    texture_levels texture;
    ASSERT_TRUE(read_tga(texture, file));
    EXPECT_EQ(texture.format, pixel_format::rgba8_unorm);
    EXPECT_FALSE(texture.has_alpha);
    ASSERT_EQ(texture.levels.size(), 1u);
    // Grey is widened to four channels, so a row is 3 * 4 = 12 bytes although the file stores one
    // byte a pixel.
    EXPECT_EQ(texture.levels[0].row_pitch, 12);
    std::string const expected{"\x40\x40\x40\xFF\x40\x40\x40\xFF\x90\x90\x90\xFF"
                               "\xC0\xC0\xC0\xFF\xC0\xC0\xC0\xFF\xC0\xC0\xC0\xFF",
                               24};
    EXPECT_EQ(texture.levels[0].bytes, expected);
}

TEST(texture_tga, pixels_turn_from_bgr_to_rgb_in_file_order)
{
    struct row
    {
        char const* what;
        bytes file;
        std::string pixels;
        bool alpha;
    };
    auto file = [](std::uint8_t type, std::uint8_t bits, bytes data, std::uint8_t descriptor = 0)
    {
        auto out = tga_header(type, 2, 1, bits);
        // Byte 17 is the image descriptor, whose bit 0x20 says that the first row is the top one.
        // The reader keeps file order either way, and the top-origin row below expects the same
        // pixels as the plain one.
        out[17] = descriptor;
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    auto with_id = file(2, 24, {9, 9, 1, 2, 3, 4, 5, 6});
    // Byte 0 of the header is the length of the image ID. If it were ignored, the two 9s would be
    // taken for the first pixel's blue and green.
    with_id[0] = 2; // two bytes of image ID before the pixels
    // 24-bit pixels get an alpha of 255. Alpha is looked for only in run-length data: there 200
    // (0xC8) turns `has_alpha` on and all 255 leaves it off, while raw 32-bit pixels keep their
    // alpha bytes 4 and 8 without setting it. The colour-mapped type succeeds with every byte
    // zero, alpha included.
    std::vector<row> const rows{
        {"raw 24-bit", file(2, 24, {1, 2, 3, 4, 5, 6}), "\x03\x02\x01\xFF\x06\x05\x04\xFF", false},
        {"raw 24-bit, top origin", file(2, 24, {1, 2, 3, 4, 5, 6}, 0x20), "\x03\x02\x01\xFF\x06\x05\x04\xFF", false},
        {"raw 24-bit after an image ID", with_id, "\x03\x02\x01\xFF\x06\x05\x04\xFF", false},
        {"raw 32-bit keeps alpha, has-alpha stays off", file(2, 32, {1, 2, 3, 4, 5, 6, 7, 8}),
         std::string("\x03\x02\x01\x04\x07\x06\x05\x08", 8), false},
        {"run-length 32-bit with alpha", file(10, 32, {0x01, 1, 2, 3, 200, 5, 6, 7, 255}),
         std::string("\x03\x02\x01\xC8\x07\x06\x05\xFF", 8), true},
        {"run-length 32-bit opaque", file(10, 32, {0x81, 1, 2, 3, 255}),
         std::string("\x03\x02\x01\xFF\x03\x02\x01\xFF", 8), false},
        {"a colour-mapped type stays zero", file(1, 24, {1, 2, 3, 4, 5, 6}), std::string(8, '\0'), false},
    };
    for (auto const& r : rows)
    {
        texture_levels texture;
        ASSERT_TRUE(read_tga(texture, r.file)) << r.what;
        EXPECT_EQ(texture.levels[0].bytes, r.pixels) << r.what;
        EXPECT_EQ(texture.has_alpha, r.alpha) << r.what;
    }
    texture_levels texture;
    ASSERT_TRUE(read_tga(texture, rows[0].file, srgb()));
    EXPECT_EQ(texture.format, pixel_format::srgba8_unorm);
}

TEST(texture_tga, bad_headers_and_short_files_are_refused)
{
    struct row
    {
        char const* what;
        bytes file;
        // Whether a log line is expected. A zero side or an unsupported pixel size is refused
        // silently; a file that is too short or a picture that is too large is reported.
        bool line;
    };
    auto header = [](std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t bits, std::size_t extra)
    {
        auto out = tga_header(type, w, h, bits);
        out.resize(out.size() + extra, 0x7F);
        return out;
    };
    // The sizes sit just past what is allowed: 4 x 4 at 24 bits needs 48 bytes and gets 47. The
    // filler 0x7F reads as a packet of 128 literal pixels with one byte behind it, and the image
    // ID claims 200 bytes where one follows. 65535 x 65535 at 4 bytes is 17179344900, which does
    // not fit in 32 bits.
    std::vector<row> const rows{
        {"no width", header(2, 0, 4, 24, 64), false},
        {"no height", header(2, 4, 0, 24, 64), false},
        {"16-bit pixels", header(2, 2, 2, 16, 64), false},
        {"shorter than a header", bytes(10, 0), true},
        {"raw pixels missing", header(2, 4, 4, 24, 47), true},
        {"run-length packets missing", header(10, 4, 4, 8, 2), true},
        {"an image ID past the end", [&] { auto f = header(2, 1, 1, 8, 1); f[0] = 200; return f; }(), true},
        {"65535 × 65535", header(2, 65535, 65535, 32, 16), true},
    };
    for (auto const& r : rows)
    {
        log_lines log;
        texture_levels texture;
        EXPECT_FALSE(read_tga(texture, r.file)) << r.what;
        EXPECT_TRUE(texture.levels.empty()) << r.what;
        auto const lines = log.take();
        // Only the start of the message is compared, so the row does not say which reason was
        // logged. The equality also fails when a silent refusal starts to log.
        EXPECT_EQ(has_line(lines, "Bad texture: file \"textures/t\""), r.line) << r.what;
    }
}

TEST(texture_picture, a_picture_gets_a_full_chain_row_zero_at_the_bottom)
{
    auto const png = png_file(300, 20, 3);
    texture_levels texture;
    ASSERT_TRUE(texture_data::read_picture(texture, png.data(), png.size(), linear()));
    EXPECT_FALSE(texture.has_alpha);
    EXPECT_EQ(texture.format, pixel_format::rgba8_unorm);
    // Each side is halved and rounded down but never goes below 1, and the chain ends when both
    // are 1: 75 x 5 becomes 37 x 2, and from 18 x 1 on only the width shrinks.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> const sizes{{300, 20}, {150, 10}, {75, 5}, {37, 2}, {18, 1},
                                                                     {9, 1},    {4, 1},    {2, 1},  {1, 1}};
    ASSERT_EQ(texture.levels.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        auto const [w, h] = sizes[i];
        EXPECT_EQ(texture.levels[i].row_pitch, static_cast<std::int32_t>(w * 4)) << i;
        EXPECT_EQ(texture.levels[i].bytes.size(), w * h * 4) << i;
    }
    // the top row of the picture (y = 0) is the last row of level 0
    auto const& level0 = texture.levels[0].bytes;
    // The picture's red is its x and its green its y. Pixel 5 of the last stored row therefore has
    // red 5 and green 0, while the first stored row has green 19, from the bottom of the picture.
    std::size_t const last_row = 19 * 300 * 4;
    EXPECT_EQ(static_cast<std::uint8_t>(level0[last_row + 5 * 4 + 0]), 5);
    EXPECT_EQ(static_cast<std::uint8_t>(level0[last_row + 5 * 4 + 1]), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(level0[5 * 4 + 1]), 19);
    EXPECT_EQ(static_cast<std::uint8_t>(level0[5 * 4 + 3]), 255);
    // a smaller level averages its rows: green in the middle of the picture's 0 to 19
    auto const& level1 = texture.levels[1].bytes;
    // Row 5 of level 1 covers two rows near the picture's middle, with green about 8 and 9. The
    // tolerance of 2 leaves room for the filter and its rounding, yet a row taken from either end
    // would miss it.
    int const green = static_cast<std::uint8_t>(level1[5 * 150 * 4 + 1]);
    EXPECT_NEAR(green, 9.5, 2.0);

    auto const with_alpha = png_file(4, 4, 4);
    // The output still holds the nine levels of the first picture. Expecting three afterwards (4,
    // 2, 1) shows that a successful read replaces the old levels and does not append to them.
    ASSERT_TRUE(texture_data::read_picture(texture, with_alpha.data(), with_alpha.size(), srgb()));
    EXPECT_TRUE(texture.has_alpha);
    EXPECT_EQ(texture.format, pixel_format::srgba8_unorm);
    EXPECT_EQ(texture.levels.size(), 3u);
    // alpha is not weighted or gamma-decoded: a constant 128 stays 128 down the chain
    EXPECT_EQ(static_cast<std::uint8_t>(texture.levels[2].bytes[3]), 128);
}

TEST(texture_picture, a_picture_beyond_the_device_is_refused_before_decoding)
{
    auto const png = png_file(40, 8, 3);
    auto settings = linear();
    // A lowered limit makes a small picture too large, so the test needs no huge file. The height
    // of 8 fits, which shows that one side over the limit is enough.
    settings.max_dimension = 32;
    log_lines log;
    texture_levels texture;
    EXPECT_FALSE(texture_data::read_picture(texture, png.data(), png.size(), settings));
    EXPECT_TRUE(has_line(log.take(), "40 x 8 pixels, more than the largest texture of the device (32)"));
}

texture_levels chain_of(std::uint32_t width, std::uint32_t height, std::size_t levels)
{
    texture_levels texture;
    texture.width = width;
    texture.height = height;
    texture.levels.resize(levels);
    for (std::size_t i = 0; i < levels; ++i)
    {
        // The pitch serves as a tag holding the level's original index, so that after the
        // reduction the first remaining level tells how many were dropped. The levels have no
        // bytes, as the reduction is tested on sizes and level counts alone.
        texture.levels[i].row_pitch = static_cast<std::int32_t>(i);
    }
    return texture;
}

TEST(texture_size_limit, top_levels_go_until_the_limit_shifted_by_the_bias_holds)
{
    struct row
    {
        std::uint32_t width, height;
        std::size_t levels;
        std::uint32_t max_size;
        int bias;
        std::uint32_t new_width, new_height;
        std::size_t new_levels;
    };
    // The limit in force is the maximum shifted right by the bias: 4096 >> 2 = 1024 drops one
    // level of 2048. With 256 the 2048 x 512 chain loses three levels, 12 to 9. In the last row
    // the limit is 0, which no size can meet, so levels go until one is left, and the height stays
    // at 1.
    std::vector<row> const rows{
        {2048, 2048, 12, 4096, 2, 1024, 1024, 11},
        {2048, 2048, 12, 4096, 0, 2048, 2048, 12},
        {2048, 2048, 12, 4096, 34, 1024, 1024, 11}, // the bias counts modulo 32
        {2048, 512, 12, 256, 0, 256, 64, 9},
        {2048, 2048, 1, 256, 0, 2048, 2048, 1},     // one level is never reduced
        {2048, 2048, 3, 256, 0, 512, 512, 1},       // nor the last
        {4, 1, 3, 0, 31, 1, 1, 1},
    };
    for (auto const& r : rows)
    {
        auto texture = chain_of(r.width, r.height, r.levels);
        texture_data::limit_size(texture, r.max_size, r.bias);
        EXPECT_EQ(texture.width, r.new_width) << r.width << " " << r.max_size << " " << r.bias;
        EXPECT_EQ(texture.height, r.new_height);
        ASSERT_EQ(texture.levels.size(), r.new_levels);
        // Checks that levels came off the top: going from 12 to 11, the first one left must carry
        // tag 1. Cutting the small end would leave tag 0.
        EXPECT_EQ(texture.levels[0].row_pitch, static_cast<std::int32_t>(r.levels - r.new_levels));
    }
}

TEST(texture_load, readers_in_turn_then_the_size_limit)
{
    texture_levels texture;
    dds_description d;
    d.width = 16;
    d.height = 16;
    d.mip_count = 5;
    auto const dds = dds_file(d);
    // The limit of 8 applies after reading: the 16 x 16 level goes and four of the five stay.
    ASSERT_TRUE(texture_data::load(texture, dds.data(), dds.size(), ".png", linear(), 8, 0));
    EXPECT_EQ(texture.format, pixel_format::bc1_unorm); // the contents decide, not the extension
    EXPECT_EQ(texture.width, 8u);
    EXPECT_EQ(texture.levels.size(), 4u);

    auto const png = png_file(16, 16, 4);
    // The bias lowers the limit to 4096 >> 1 = 2048, still far above 16, so the whole chain from
    // 16 to 1 remains.
    ASSERT_TRUE(texture_data::load(texture, png.data(), png.size(), ".png", linear(), 4096, 1));
    EXPECT_EQ(texture.levels.size(), 5u);

    // a 32-bit uncompressed DDS file no reader takes: no levels, no size
    d.fourcc = 0;
    d.block_bytes = 64;
    auto const uncompressed = dds_file(d);
    // The output still holds the PNG's levels at this point. Unlike `read_dds` alone, which leaves
    // its output as it was, a failed `load` has to clear it, so a caller never sees the previous
    // texture's data after a failure.
    EXPECT_FALSE(texture_data::load(texture, uncompressed.data(), uncompressed.size(), ".dds", linear(), 4096, 0));
    EXPECT_TRUE(texture.levels.empty());
    EXPECT_EQ(texture.width, 0u);

    // a TGA the picture decoder does not take (an image type it does not know) comes to the own reader, which
    // leaves its one level zero-filled and never reduces it
    auto tga = tga_header(5, 4, 4, 24);
    // 48 bytes are the 4 x 4 pixels at 3 bytes each, so the file is long enough and only its image
    // type is out of the ordinary.
    tga.resize(tga.size() + 48, 0x20);
    // The limit of 1 would reduce a full chain to its smallest level, but a single level has
    // nothing below it to fall back on and stays 4 wide.
    ASSERT_TRUE(texture_data::load(texture, tga.data(), tga.size(), ".tga", linear(), 1, 0));
    EXPECT_EQ(texture.levels.size(), 1u);
    EXPECT_EQ(texture.width, 4u);
    // The same bytes under another extension are refused. A TGA file has no signature at its
    // start, so here the extension decides whether the TGA reader is tried, whereas a DDS file is
    // known by its contents.
    EXPECT_FALSE(texture_data::load(texture, tga.data(), tga.size(), ".bmp", linear(), 4096, 0));
}

// Files of another writer: what ImageMagick makes is read as it decodes it.
TEST(texture_load, files_written_by_imagemagick)
{
    temp_folder folder{"kq29-d3d12-textures-"};
    auto const path = [&](char const* name) { return folder.path() / name; };
    auto const contents = [&](char const* name)
    {
        auto const text = read_file(path(name));
        return bytes(text.begin(), text.end());
    };
    // The four mipmaps asked for come on top of the base level, so five levels are expected below:
    // 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    texture_files::imagemagick("-size 16x8 plasma:fractal -define dds:compression=dxt1 -define dds:mipmaps=4",
                               path("a.dds"));
    // No mipmaps, and a gradient that fades to transparent, so that the DXT5 blocks really carry
    // alpha for the `has_alpha` check.
    texture_files::imagemagick("-size 8x8 gradient:red-none -define dds:compression=dxt5 -define dds:mipmaps=0",
                               path("b.dds"));
    // The same size with and without run-length packets, so both paths of the TGA reader are
    // compared with an independent decoder.
    texture_files::imagemagick("-size 9x7 gradient:red-blue -type TrueColor -compress RLE", path("c.tga"));
    texture_files::imagemagick("-size 9x7 gradient:green-white -type TrueColor -compress None", path("d.tga"));
    texture_files::imagemagick("-size 10x6 gradient:yellow-navy -depth 8", path("e.png"));

    texture_levels texture;
    auto dds = contents("a.dds");
    ASSERT_TRUE(read_dds(texture, dds));
    EXPECT_EQ(texture.format, pixel_format::bc1_unorm);
    EXPECT_EQ(texture.levels.size(), 5u);
    // 16 x 8 pixels are 4 x 2 blocks of 8 bytes.
    EXPECT_EQ(texture.levels[0].bytes.size(), 4u * 2 * 8);
    dds = contents("b.dds");
    ASSERT_TRUE(read_dds(texture, dds, srgb()));
    EXPECT_EQ(texture.format, pixel_format::bc3_unorm_srgb);
    EXPECT_TRUE(texture.has_alpha);

    for (char const* name : {"c.tga", "d.tga"})
    {
        auto const tga = contents(name);
        ASSERT_TRUE(read_tga(texture, tga)) << name;
        // stored bottom row first, and kept in that order
        auto const expected = texture_files::flip_rows(texture_files::imagemagick_rgba(path(name)), 9, 7);
        EXPECT_EQ(texture.levels[0].bytes, std::string(expected.begin(), expected.end())) << name;
    }
    auto const png = contents("e.png");
    ASSERT_TRUE(texture_data::load(texture, png.data(), png.size(), ".png", linear(), 4096, 0));
    // The picture reader puts the bottom row first, so the reference is flipped before comparing.
    // PNG is lossless, which allows an exact match. The sides 10 x 6, 5 x 3, 2 x 1 and 1 x 1 make
    // the four levels.
    auto const expected = texture_files::flip_rows(texture_files::imagemagick_rgba(path("e.png")), 10, 6);
    EXPECT_EQ(texture.levels[0].bytes, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(texture.levels.size(), 4u);
}

} // namespace
