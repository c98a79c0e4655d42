// The texture file readers, fed with files that ImageMagick made or that the tests put together byte by byte.
#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/texture_file_info.h"
#include "gfx/texture_formats.h"
#include "gfx/texture_manager.h"
#include "gfx/texture_readers.h"
#include "tests/gfx/texture_files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

using namespace texture_files;

namespace
{

// Textures read from files in a scratch folder, with the settings the readers follow put back afterwards.
class texture_readers_test : public ::testing::Test
{
protected:
    // Runs after the folder member is built, so the directory is made inside the scratch folder.
    // The tests write their files there before they ask the store for them.
    texture_readers_test() { std::filesystem::create_directory("textures"); }
    ~texture_readers_test() override
    {
        Global.texture_size_limit = m_limit;
        Global.ddsupperorigin = m_upper_origin;
    }

    // The texture made for "textures/<file>"; its data has been read.
    opengl_texture& load(std::string const& file)
    {
        auto const handle = textures.create(file);
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_NE(handle, null_texture_handle) << file;
        return textures.texture(handle);
    }

    scratch_folder folder{"kq29-texture-readers-"};
    texture_manager textures;

private:
    // Saved before the test body runs. The limit and the origin are read while a file is loaded,
    // so tests set them before calling load().
    int m_limit{Global.texture_size_limit};
    bool m_upper_origin{Global.ddsupperorigin};
};

// One picture for ImageMagick to make and what the reader must report for it. The format is the
// layout of the bytes, the components tell whether there is alpha: an opaque TGA is GL_BGRA with
// GL_RGB.
struct picture_case
{
    std::string file;
    std::string arguments; // for ImageMagick
    int width;
    int height;
    // Counts the full-size level too: "dds:mipmaps=3" gives 4.
    int mipmaps;
    int format;
    int components;
    int tolerance;                          // of the pixels against ImageMagick's decode
    // Left empty where the file is used as written; the test checks for that before calling it.
    std::function<void(bytes&)> patch = {}; // applied to the file ImageMagick wrote
};

// ImageMagick writes 8-bit grey pictures as grey types 3 and 11; as true colour (2 and 10) they hold the same bytes
void as_true_colour(bytes& file)
{
    // Byte 2 of a TGA header is the image type. Whatever is not 11 becomes 2, so this fits just
    // the two grey types.
    file[2] = file[2] == 11 ? 10 : 2;
}

void top_origin(bytes& file)
{
    // Bit 5 of the TGA descriptor byte says that the first row in the file is the top one. The
    // pixel bytes stay where they are, so the patched file shows the picture upside down.
    file[17] |= 0x20;
}

// row 0 of a texture first, as RGBA, from what the reader made
bytes decoded_pixels(opengl_texture const& texture)
{
    auto const& image = texture.data;
    if (image.format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT || image.format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
    {
        // Both formats use 4 × 4 blocks; the last argument says whether the blocks carry the DXT5
        // alpha part.
        return decode_dxt(image.pixels, image.width, image.height, image.format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    }
    // Cuts off whatever follows the first level. The cast comes before the multiplication so that
    // the product is not computed in int.
    bytes first_level(image.pixels.begin(),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(image.width) * image.height * 4);
    return image.format == GL_BGRA ? bgra_to_rgba(first_level) : first_level;
}

TEST_F(texture_readers_test, pictures_made_by_imagemagick_load_with_their_sizes_formats_levels_and_pixels)
{
    // Alpha rises from 0 at the left edge towards full at the right, so mirrored columns or a lost
    // channel would show in the comparison.
    std::string const alpha_ramp = " -alpha set -channel A -fx 'i/w' +channel";
    // A 16 × 16 DDS has 5 levels: 16, 8, 4, 2 and 1. The rows of "rgbarle.tga" are 200 pixels
    // wide, more than the 128 that one TGA packet can hold, so a row takes several packets. JPEG
    // is lossy and decoders round differently, hence its tolerance of 6.
    std::vector<picture_case> const cases{
        {"dxt1.dds", "-size 16x8 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=3", 16, 8, 4,
         GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, 0},
        {"dxt5.dds", "-size 16x16 gradient:red-blue" + alpha_ramp + " -define dds:compression=dxt5", 16, 16, 5,
         GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, 0},
        {"grey.tga", "-size 5x3 gradient:white-black -type Grayscale", 5, 3, 1, GL_BGRA, GL_RGB, 0, as_true_colour},
        {"greyrle.tga", "-size 5x3 gradient:white-black -type Grayscale -compress RLE", 5, 3, 1, GL_BGRA, GL_RGB, 0,
         as_true_colour},
        {"rgb.tga", "-size 5x3 gradient:red-blue -type TrueColor", 5, 3, 1, GL_BGRA, GL_RGB, 0},
        {"rgbrle.tga", "-size 5x3 gradient:red-blue -type TrueColor -compress RLE", 5, 3, 1, GL_BGRA, GL_RGB, 0},
        {"rgbtop.tga", "-size 5x3 gradient:red-blue -type TrueColor", 5, 3, 1, GL_BGRA, GL_RGB, 0, top_origin},
        {"rgba.tga", "-size 5x3 gradient:red-blue" + alpha_ramp + " -type TrueColorAlpha", 5, 3, 1, GL_BGRA, GL_RGBA,
         0},
        {"rgbarle.tga", "-size 200x3 gradient:red-blue" + alpha_ramp + " -type TrueColorAlpha -compress RLE", 200, 3, 1,
         GL_BGRA, GL_RGBA, 0},
        {"alpha.png", "-size 7x5 gradient:red-blue" + alpha_ramp + " -depth 8", 7, 5, 1, GL_RGBA, GL_RGBA, 0},
        {"plain.bmp", "-size 7x5 gradient:yellow-green -type TrueColor", 7, 5, 1, GL_RGBA, GL_RGB, 0},
        {"photo.jpg", "-size 16x16 gradient:gray20-gray80 -quality 95", 16, 16, 1, GL_RGBA, GL_RGB, 6},
    };
    for (auto const& picture : cases)
    {
        SCOPED_TRACE(picture.file);
        auto const path = folder.path() / "textures" / picture.file;
        imagemagick(picture.arguments, path);
        if (picture.patch)
        {
            // Patched before the first load, since the store keeps the data it has read under this
            // name.
            auto file = read_bytes(path);
            picture.patch(file);
            write_bytes(path, file);
        }
        auto const& texture = load(picture.file);
        ASSERT_EQ(texture.data_state, texture_data_state::loaded);
        EXPECT_EQ(texture.width(), picture.width);
        EXPECT_EQ(texture.height(), picture.height);
        EXPECT_EQ(texture.data.mipmap_count, picture.mipmaps);
        EXPECT_EQ(texture.data.format, picture.format);
        EXPECT_EQ(texture.data.components, picture.components);
        EXPECT_EQ(texture.has_alpha(), picture.components == GL_RGBA);

        // Decoded from the file after patching, so ImageMagick and the reader interpret the same
        // header. For "rgbtop.tga" both have to honour the changed origin.
        auto expected = imagemagick_rgba(path);
        // DDS levels keep the file's row order; the others put the bottom row first
        if (picture.format != GL_COMPRESSED_RGBA_S3TC_DXT1_EXT && picture.format != GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
        {
            expected = flip_rows(expected, picture.width, picture.height);
        }
        // Tolerance 0 demands identical bytes in all four channels.
        EXPECT_LE(largest_difference(decoded_pixels(texture), expected), picture.tolerance);
    }
}

TEST_F(texture_readers_test, ktx_files_hold_etc2_with_alpha_and_nothing_else)
{
    // four levels of an 8 × 8 image, each byte telling its level
    std::vector<bytes> levels{bytes(64, 0x10), bytes(16, 0x11), bytes(16, 0x12), bytes(16, 0x13)};
    // The length 8 is passed because the text contains zero bytes; without it the string would end
    // after "key". These key and value bytes sit between header and levels and must not turn up in
    // the pixels.
    auto const etc2a = ktx_file(0x9278, 8, 8, levels, std::string("key\0val\0", 8));
    write_bytes("textures/etc2a.ktx", etc2a);

    auto const& texture = load("etc2a.ktx");
    ASSERT_EQ(texture.data_state, texture_data_state::loaded);
    EXPECT_EQ(texture.width(), 8);
    EXPECT_EQ(texture.height(), 8);
    EXPECT_EQ(texture.data.mipmap_count, 4);
    EXPECT_EQ(texture.data.format, GL_COMPRESSED_RGBA8_ETC2_EAC);
    EXPECT_EQ(texture.data.components, GL_RGBA);
    bytes all;
    for (auto const& level : levels)
    {
        // The expected pixels are the bare levels, 64 + 16 + 16 + 16 = 112 bytes, without the size
        // field that precedes each level in the file.
        all.insert(all.end(), level.begin(), level.end());
    }
    EXPECT_EQ(texture.data.pixels, all);

    // with a limit of 4 the first level stays in the file
    Global.texture_size_limit = 4;
    // The same content under a new name: "etc2a" is already loaded, and asking for it again would
    // return that texture without reading under the new limit.
    write_bytes("textures/small.ktx", etc2a);
    auto const& small = load("small.ktx");
    EXPECT_EQ(small.width(), 4);
    EXPECT_EQ(small.data.mipmap_count, 3);
    // The 8 × 8 level took 64 bytes, so the kept data starts there, with the 4 × 4 level.
    EXPECT_EQ(small.data.pixels, bytes(all.begin() + 64, all.end()));
    // Raised again within the test, so that the 8 × 8 files below are not affected by the small
    // limit.
    Global.texture_size_limit = 4096;

    struct refused
    {
        std::string file;
        bytes content;
        std::string message;
    };
    auto bad_identifier = etc2a;
    bad_identifier[5] = 'Q';
    // Two kinds of refusal: "bc1" and "etc2" have formats the header parser knows but the reader
    // does not take, while an unknown format or a damaged identifier already stops the parser.
    std::vector<refused> const cases{
        {"bc1.ktx", ktx_file(0x83F1, 8, 8, {bytes(32, 0)}), "Bad texture: currently unsupported KTX type"},
        {"etc2.ktx", ktx_file(0x9274, 8, 8, {bytes(32, 0)}), "Bad texture: currently unsupported KTX type"},
        {"unknown.ktx", ktx_file(0x1234, 8, 8, {bytes(32, 0)}), "Bad texture: KTX parsing failed"},
        {"identifier.ktx", bad_identifier, "Bad texture: KTX parsing failed"},
    };
    for (auto const& file : cases)
    {
        SCOPED_TRACE(file.file);
        write_bytes("textures/" + file.file, file.content);
        log_lines lines;
        auto const& texture = load(file.file);
        EXPECT_EQ(texture.data_state, texture_data_state::failed);
        EXPECT_EQ(lines.count_starting_with(file.message), 1u);
    }
}

TEST_F(texture_readers_test, levels_and_pictures_larger_than_the_limit_are_left_out)
{
    // a 4096 × 4096 DXT5 file with all 13 levels, each level's bytes telling its number
    auto file = dds_header(fourcc("DXT5"), 4096, 4096, 13);
    // Level 12 has size 1, the last value used; halving gives 0 only as the loop ends.
    for (std::uint32_t level = 0, size = 4096; level < 13; ++level, size /= 2)
    {
        // Growing the vector fills the new bytes with the level number, so the first and last byte
        // of the result tell which levels were kept.
        file.resize(file.size() + dxt_chain_size(size, size, 1, 16), static_cast<std::uint8_t>(level));
    }
    write_bytes("textures/large.dds", file);
    Global.texture_size_limit = 1024;
    {
        log_lines lines;
        auto const& texture = load("large.dds");
        ASSERT_EQ(texture.data_state, texture_data_state::loaded);
        EXPECT_EQ(texture.width(), 1024);
        EXPECT_EQ(texture.height(), 1024);
        // Levels 0 (4096) and 1 (2048) exceed 1024 and are skipped, each with its own log line,
        // which leaves levels 2 to 12.
        EXPECT_EQ(texture.data.mipmap_count, 11);
        EXPECT_EQ(texture.data.pixels.size(), dxt_chain_size(1024, 1024, 11, 16));
        EXPECT_EQ(texture.data.pixels.front(), 2);
        EXPECT_EQ(texture.data.pixels.back(), 12);
        EXPECT_EQ(lines.count_starting_with("Texture pixelcount exceeds specified limits, skipping mipmap level"), 2u);
    }

    // a 3000 × 1000 TGA is halved once, each pixel the sum of the quarters of a 2 × 2 block
    bytes tga(18, 0);
    tga[2] = 2;
    // TGA sizes are 16-bit, low byte first: 3000 is 0xB8, 0x0B and 1000 is 0xE8, 0x03.
    tga[12] = 3000 & 0xFF;
    tga[13] = 3000 >> 8;
    tga[14] = 1000 & 0xFF;
    tga[15] = 1000 >> 8;
    tga[16] = 32;
    // The value depends on column, row and channel, so taking a neighbour's or another channel's
    // byte generally changes the result.
    auto source = [](int x, int y, int c) { return static_cast<std::uint8_t>((x * 7 + y * 13 + c * 50) % 256); };
    for (int y = 0; y < 1000; ++y)
    {
        for (int x = 0; x < 3000; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                tga.push_back(source(x, y, c));
            }
        }
    }
    write_bytes("textures/wide.tga", tga);
    // Only the width is above 2048, yet both sides are halved, which keeps the proportions: 3000 ×
    // 1000 becomes 1500 × 500.
    Global.texture_size_limit = 2048;
    log_lines lines;
    auto const& texture = load("wide.tga");
    ASSERT_EQ(texture.data_state, texture_data_state::loaded);
    EXPECT_EQ(texture.width(), 1500);
    EXPECT_EQ(texture.height(), 500);
    EXPECT_EQ(lines.count_starting_with("Texture pixelcount exceeds specified limits, downsampling data"), 1u);
    // The first pixel, one inside and the last one, where a wrong row length or a block read past
    // the edge would show.
    for (auto const& [x, y] : {std::pair{0, 0}, std::pair{17, 3}, std::pair{1499, 499}})
    {
        for (int c = 0; c < 4; ++c)
        {
            // Each value is divided before the sum, so the fractions are lost one by one. At (0,
            // 0) in channel 0 the block holds 0, 7, 13 and 20, giving 0 + 1 + 3 + 5 = 9, while
            // dividing the sum of 40 would give 10. The result is at most 4 × 63 = 252 and fits a
            // byte.
            int const expected = source(2 * x, 2 * y, c) / 4 + source(2 * x + 1, 2 * y, c) / 4 +
                                 source(2 * x, 2 * y + 1, c) / 4 + source(2 * x + 1, 2 * y + 1, c) / 4;
            EXPECT_EQ(texture.data.pixels[(static_cast<std::size_t>(y) * 1500 + x) * 4 + c], expected);
        }
    }
}

TEST_F(texture_readers_test, upper_origin_turns_dxt_levels_upside_down)
{
    // a 4 × 12 DXT1 level: three block rows of one block each
    bytes blocks;
    for (std::uint8_t row = 0; row < 3; ++row)
    {
        // A DXT1 block is two little-endian 16-bit colours and then one index byte for each pixel
        // row. The low colour bytes carry the block row's number, and the four index bytes differ,
        // so both moved blocks and reversed rows can be recognised.
        bytes const block{static_cast<std::uint8_t>(0x10 + row),
                          0xF8,
                          static_cast<std::uint8_t>(0x20 + row),
                          0x07,
                          0x1B,
                          0xE4,
                          0x4E,
                          0xB1};
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    auto file = dds_header(fourcc("DXT1"), 4, 12, 1);
    file.insert(file.end(), blocks.begin(), blocks.end());
    write_bytes("textures/tall.dds", file);
    // Has to be set before load(), because the flip happens while the file is read.
    Global.ddsupperorigin = true;
    auto const& texture = load("tall.dds");
    ASSERT_EQ(texture.data_state, texture_data_state::loaded);
    bytes const reversed{0xB1, 0x4E, 0xE4, 0x1B};
    auto const& flipped = texture.data.pixels;
    // the outer block rows change places; every block's four pixel rows are reversed, the middle one's too
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        // The first block row now holds the tag of the last, 0x12, and the middle one keeps 0x11.
        EXPECT_EQ(flipped[8 * row], 0x10 + (2 - row));
        EXPECT_EQ(flipped[8 * row + 2], 0x20 + (2 - row));
        EXPECT_EQ(bytes(flipped.begin() + 8 * row + 4, flipped.begin() + 8 * row + 8), reversed);
    }
    // The same result checked through the decoder: flipping blocks and then decoding must equal
    // decoding and then flipping pixels.
    EXPECT_EQ(decode_dxt(flipped, 4, 12, false), flip_rows(decode_dxt(blocks, 4, 12, false), 4, 12));

    // DXT5 alpha rows too, in every level: decoded, the picture is the same upside down
    auto const dxt5 = folder.path() / "textures" / "mips.dds";
    imagemagick("-size 16x8 plasma:fractal -seed 5 -alpha set -channel A -fx 'rand()' +channel "
                "-define dds:compression=dxt5",
                dxt5);
    auto const original = read_bytes(dxt5);
    // The DDS header takes 128 bytes; the function works on the bare levels.
    bytes levels(original.begin() + 128, original.end());
    // Called directly and changing the vector in place, so this part does not depend on the global
    // setting. The five levels are 16 × 8, 8 × 4, 4 × 2, 2 × 1 and 1 × 1.
    texture_readers::flip_dxt_levels(levels, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, 8, 5);
    EXPECT_EQ(decode_dxt(levels, 16, 8, true),
              flip_rows(decode_dxt(bytes(original.begin() + 128, original.end()), 16, 8, true), 16, 8));
    // The first level is 4 × 2 blocks of 16 bytes, 128 in all. In the original file the header
    // comes on top, so the second level starts at 256.
    bytes second_level(levels.begin() + 128, levels.end());
    bytes original_second(original.begin() + 256, original.end());
    EXPECT_EQ(decode_dxt(second_level, 8, 4, true), flip_rows(decode_dxt(original_second, 8, 4, true), 8, 4));
}

TEST_F(texture_readers_test, malformed_files_fail_cleanly_and_loading_goes_on)
{
    // A file that the search finds but the reader must refuse. An empty message means that just
    // the failed-load line is checked.
    struct malformed
    {
        std::string file;
        bytes content;
        std::string message; // besides the failed-load line
    };
    auto truncated_dds = dds_header(fourcc("DXT1"), 16, 16, 5);
    // The header still announces 5 levels, but the data ends after the 128 bytes of the 16 × 16
    // one.
    truncated_dds.resize(128 + dxt_chain_size(16, 16, 1, 8)); // the first level only
    auto huge_tex = bytes{'R', 'G', 'B', 'A'};
    // 65535 × 65535 × 4 is about 17 GB and does not fit 32 bits, so the comparison with the 8
    // pixel bytes present needs wider arithmetic.
    put_u32(huge_tex, 4, 65535);
    put_u32(huge_tex, 8, 65535);
    huge_tex.resize(20, 0x55);
    bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    auto truncated_tga = tga;
    // 4 × 4 pixels of 3 bytes need 48 bytes; 10 are there.
    truncated_tga.resize(18 + 10);
    auto truncated_rle = tga;
    truncated_rle[2] = 10;
    truncated_rle.insert(truncated_rle.end(), {0x0F, 1, 2, 3, 4, 5, 6}); // 16 raw pixels promised, 2 there
    auto long_id = tga;
    // The first byte is the length of an identification text before the pixels, which here would
    // reach 200 bytes past the end of the file.
    long_id[0] = 200;
    auto huge_rle = tga;
    huge_rle[2] = 10;
    // 65535 × 65535 pixels are claimed, but the single packet 0xFF is a run of 128. Run-length
    // data can be shorter than the picture, so the file size alone does not settle how much it
    // holds.
    huge_rle[12] = huge_rle[13] = huge_rle[14] = huge_rle[15] = 0xFF;
    huge_rle.insert(huge_rle.end(), {0xFF, 1, 2, 3});
    auto bad_ktx = ktx_file(0x9278, 8, 8, {bytes(64, 0)});
    bad_ktx[1] = 'X';
    auto short_ktx = ktx_file(0x9278, 8, 8, {bytes(64, 0), bytes(16, 0)});
    // Cuts the last level from 16 bytes to 8 while its size field still says 16.
    short_ktx.resize(short_ktx.size() - 8);
    // The beginning shared by the messages that name the file. The failed-load line starts
    // differently, so it is not counted along with them.
    std::string const truncated = "Bad texture: file \"textures/";
    // a BMP header of 20000 × 20000 pixels in a file of a few bytes
    imagemagick("-size 2x2 xc:red -type TrueColor", folder.path() / "small.bmp");
    auto huge_bmp = read_bytes(folder.path() / "small.bmp");
    // Width and height are 32-bit fields at bytes 18 and 22 of a BMP file; the rest of the small
    // picture stays as ImageMagick wrote it.
    put_u32(huge_bmp, 18, 20000);
    put_u32(huge_bmp, 22, 20000);

    // The names must differ without their extension, because the store drops it: "truncated.tga"
    // would find the record of "truncated.dds" and not be read. Hence names such as "truncated2"
    // and "short2".
    std::vector<malformed> const cases{
        {"truncated.dds", truncated_dds, truncated},
        {"empty.dds", dds_header(fourcc("DXT5"), 16, 16, 1), "Bad texture: file \"textures/empty\" is malformed"},
        {"header.dds", bytes(truncated_dds.begin(), truncated_dds.begin() + 100), ""},
        {"dx10.dds", dds_header(fourcc("DX10"), 4, 4, 1), ""},
        {"ati2.dds", dds_header(fourcc("ATI2"), 4, 4, 1), ""},
        {"nomips.dds", dds_header(fourcc("DXT1"), 4, 4, 0), "Texture \"textures/nomips\" has no mipmaps"},
        {"huge.tex", huge_tex, truncated},
        {"kind.tex", bytes{'R', 'G', 'B', '5', 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3},
         "Bad texture: unrecognized TEX texture sub-format: RGB5"},
        {"short.tex", bytes{'R', 'G', 'B'}, ""},
        {"truncated2.tga", truncated_tga, truncated},
        {"truncatedrle.tga", truncated_rle, truncated},
        {"longid.tga", long_id, truncated},
        {"hugerle.tga", huge_rle, truncated},
        {"identifier.ktx", bad_ktx, "Bad texture: KTX parsing failed"},
        {"short2.ktx", short_ktx, truncated},
        {"hugepicture.bmp", huge_bmp, truncated},
        {"broken.png", bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}, ""},
    };
    for (auto const& file : cases)
    {
        SCOPED_TRACE(file.file);
        write_bytes("textures/" + file.file, file.content);
        log_lines lines;
        auto const handle = textures.create(file.file);
        // The file exists, so the handle is valid even though the content is refused; the failure
        // shows in the data state.
        ASSERT_NE(handle, null_texture_handle);
        auto const& texture = textures.texture(handle);
        EXPECT_EQ(texture.data_state, texture_data_state::failed);
        EXPECT_EQ(texture.native_handle(), 0u);
        // The log uses the name without extension. Cutting at the first dot works because these
        // file names have just one.
        std::string const name = "textures/" + file.file.substr(0, file.file.find('.'));
        EXPECT_EQ(lines.count_starting_with("Bad texture: failed to load texture \"" + name + "\""), 1u);
        if (!file.message.empty())
        {
            EXPECT_EQ(lines.count_starting_with(file.message), 1u);
        }
    }
    // and the next texture loads
    imagemagick("-size 4x4 xc:red", folder.path() / "textures" / "after.png");
    // Loaded by the same store that has just refused the files above, so a failure must leave
    // nothing behind that blocks later reads.
    EXPECT_EQ(load("after.png").data_state, texture_data_state::loaded);
}

TEST(texture_file_header, dds_and_ktx_headers_give_format_size_levels_and_image_positions)
{
    scratch_folder folder{"kq29-texture-headers-"};
    imagemagick("-size 16x8 gradient:red-blue -alpha set -define dds:compression=dxt5", folder.path() / "dxt5.dds");
    imagemagick("-size 8x4 gradient:red-blue -alpha set -define dds:compression=none", folder.path() / "bgra.dds");
    auto const dxt5 = read_bytes(folder.path() / "dxt5.dds");
    auto const bgra = read_bytes(folder.path() / "bgra.dds");

    texture_file_info info;
    ASSERT_TRUE(parse_texture_header(info, dxt5.data(), dxt5.size()));
    EXPECT_EQ(texture_format_table[info.format].name, "BC3");
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(info.mipmap_count, 5u);
    EXPECT_EQ(info.data_offset, 128u);
    // Compared for equality, so an additional flag such as srgb or cube_map would fail here as
    // well.
    EXPECT_EQ(info.flags, texture_file_info::alpha | texture_file_info::dds_order);
    texture_subimage image;
    // The last three arguments are layer, face and level. Level 1 follows the 128-byte header and
    // the 128 bytes of level 0; at 8 × 4 it is one row of two 16-byte blocks, so size and pitch
    // are both 32.
    ASSERT_TRUE(info.subimage(image, dxt5.data(), dxt5.size(), 0, 0, 1));
    EXPECT_EQ(image.data - dxt5.data(), 128 + 128);
    EXPECT_EQ(image.width, 8u);
    EXPECT_EQ(image.size, 32u);
    EXPECT_EQ(image.pitch, 32u);
    // With one byte less the last level is no longer complete, and the call must say so instead of
    // giving a pointer past the end.
    EXPECT_FALSE(info.subimage(image, dxt5.data(), dxt5.size() - 1, 0, 0, 4));

    // uncompressed layouts come from the pixel masks
    ASSERT_TRUE(parse_texture_header(info, bgra.data(), bgra.size()));
    EXPECT_EQ(texture_format_table[info.format].name, "BGRA8");
    EXPECT_EQ(info.bits_per_pixel, 32);

    // the DX10 extension: DXGI format, array size, images after 148 bytes
    auto extended = dds_header(fourcc("DX10"), 8, 8, 1);
    // The extension adds 20 bytes after the 128 of the basic header, with the format at its start
    // and the array size 12 bytes in.
    put_u32(extended, 128, 99); // BC7 in sRGB
    put_u32(extended, 140, 3);
    // An 8 × 8 BC7 image is 4 blocks of 16 bytes, 64 in all, and there are three layers of it.
    extended.resize(148 + 3 * 64);
    ASSERT_TRUE(parse_texture_header(info, extended.data(), extended.size()));
    EXPECT_EQ(texture_format_table[info.format].name, "BC7");
    EXPECT_EQ(info.layers, 3u);
    EXPECT_EQ(info.data_offset, 148u);
    EXPECT_NE(info.flags & texture_file_info::srgb, 0u);
    ASSERT_TRUE(info.subimage(image, extended.data(), extended.size(), 2, 0, 0));
    EXPECT_EQ(image.data - extended.data(), 148 + 2 * 64);

    // a cube map needs all six faces
    auto cube = dds_header(fourcc("DXT1"), 4, 4, 1);
    // 0x200 marks a cube map, and the bits from 0x400 to 0x8000 stand for one face each. Here two
    // of the six are set; 0xFC00 below sets them all.
    put_u32(cube, 112, 0x200 | 0x400 | 0x800);
    EXPECT_FALSE(parse_texture_header(info, cube.data(), cube.size()));
    put_u32(cube, 112, 0x200 | 0xFC00);
    cube.resize(128 + 6 * 8);
    ASSERT_TRUE(parse_texture_header(info, cube.data(), cube.size()));
    ASSERT_TRUE(info.subimage(image, cube.data(), cube.size(), 0, 5, 0));
    // A 4 × 4 DXT1 face is a single 8-byte block, so face 5 starts 40 bytes into the data.
    EXPECT_EQ(image.data - cube.data(), 128 + 5 * 8);

    // KTX: each level starts with its size; faces and levels are padded to four bytes
    auto rgb_cube = ktx_file(0x1907, 1, 1, {bytes(3, 0xAA)}, "12345678");
    // Byte 52 of the KTX header is the number of faces. The helper wrote one, so the count is
    // changed and the file lengthened by hand.
    put_u32(rgb_cube, 52, 6);
    // Header, key and value data, the size field of the level, then six faces of 3 bytes padded to
    // 4: 100 bytes.
    rgb_cube.resize(64 + 8 + 4 + 6 * 4);
    ASSERT_TRUE(parse_texture_header(info, rgb_cube.data(), rgb_cube.size()));
    EXPECT_EQ(texture_format_table[info.format].name, "RGB8");
    EXPECT_EQ(info.data_offset, 72u);
    EXPECT_EQ(info.key_value_size, 8u);
    EXPECT_NE(info.flags & texture_file_info::cube_map, 0u);
    ASSERT_TRUE(info.subimage(image, rgb_cube.data(), rgb_cube.size(), 0, 3, 0));
    EXPECT_EQ(image.data - rgb_cube.data(), 72 + 4 + 3 * 4);
    // The padding byte counts for the position of the next face but not for the size of this one.
    EXPECT_EQ(image.size, 3u);

    auto const etc2a = ktx_file(0x9278, 8, 8, {bytes(64, 1), bytes(16, 2)});
    ASSERT_TRUE(parse_texture_header(info, etc2a.data(), etc2a.size()));
    ASSERT_TRUE(info.subimage(image, etc2a.data(), etc2a.size(), 0, 0, 1));
    // Header, size field of level 0, its 64 bytes, size field of level 1: the image starts at byte
    // 136.
    EXPECT_EQ(image.data - etc2a.data(), 64 + 4 + 64 + 4);
    EXPECT_EQ(image.width, 4u);

    // what the checks refuse
    auto wrong_faces = etc2a;
    // KTX allows 1 face or 6, nothing between.
    put_u32(wrong_faces, 52, 2);
    auto past_end = etc2a;
    // The length of the key and value data. Added to the 64 header bytes in 32 bits it would wrap
    // round to 48 and seem to lie inside the file.
    put_u32(past_end, 60, 0xFFFFFFF0);
    auto wrong_endianness = etc2a;
    // A KTX file holds 0x04030201 here; the reversed value marks a file written in the other byte
    // order.
    put_u32(wrong_endianness, 12, 0x01020304);
    auto no_texture_caps = dds_header(fourcc("DXT1"), 4, 4, 1);
    put_u32(no_texture_caps, 108, 0);
    // The last two are too short: one byte less than a DDS header, and less than the four-byte
    // mark at its start.
    for (auto const& refused : {wrong_faces, past_end, wrong_endianness, no_texture_caps,
                                bytes(dxt5.begin(), dxt5.begin() + 127), bytes{'D', 'D', 'S'}})
    {
        EXPECT_FALSE(parse_texture_header(info, refused.data(), refused.size()));
    }
}

TEST(texture_format_tables, upload_formats_by_data_and_hint)
{
    struct upload_case
    {
        int data_format;
        int components;
        int hint;
        int internal_format;
    };
    // Hint 0 gives the same sRGB result as GL_SRGB_ALPHA. Components without alpha give a format
    // without alpha, and a hint can drop channels (RGB data as GL_RG8) but not add any: red data
    // stays GL_R8 under an RGB hint. Compressed data keeps its block format, so the hint just
    // chooses between linear and sRGB; DXT5 with a GL_RED hint stays DXT5. 0 means that there is
    // no entry.
    for (auto const& upload : std::vector<upload_case>{
             {GL_RGBA, GL_RGBA, 0, GL_SRGB8_ALPHA8},
             {GL_BGRA, GL_RGB, GL_SRGB_ALPHA, GL_SRGB8},
             {GL_BGRA, GL_RGBA, GL_RGBA, GL_RGBA8},
             {GL_RGB, GL_RGB, GL_RG, GL_RG8},
             {GL_RED, GL_RED, GL_RGB, GL_R8},
             {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, GL_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},
             {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_RED, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
             {GL_COMPRESSED_RGBA8_ETC2_EAC, GL_RGBA, GL_SRGB_ALPHA, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC},
             // no row for data read back in an sRGB compressed format, no column for other hints
             {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_SRGB_ALPHA, 0},
             {GL_RGBA, GL_RGBA, GL_DEPTH_COMPONENT, 0},
         })
    {
        EXPECT_EQ(texture_formats::upload_format(upload.data_format, upload.components, upload.hint),
                  upload.internal_format)
            << std::hex << upload.data_format << " " << upload.components << " " << upload.hint;
    }
    EXPECT_EQ(texture_formats::compressed_substitute(GL_SRGB8_ALPHA8), GL_COMPRESSED_SRGB_ALPHA);
    EXPECT_EQ(texture_formats::compressed_substitute(GL_R8), GL_COMPRESSED_RED);
    // Already compressed formats have no substitute, which 0 reports.
    EXPECT_EQ(texture_formats::compressed_substitute(GL_COMPRESSED_RGBA8_ETC2_EAC), 0);
    EXPECT_EQ(texture_formats::block_size(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT), 8);
    EXPECT_EQ(texture_formats::block_size(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC), 16);
    // 0 tells that the format is not stored in blocks, so check for it before dividing by the
    // result.
    EXPECT_EQ(texture_formats::block_size(GL_RGBA8), 0);
}

} // namespace
