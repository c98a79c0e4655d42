// The screenshot's file name and its OpenEXR file, read back with the EXR library.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>
#include <tinyexr.h>

#include "renderer/d3d12/screenshot.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/scratch_folder.h"

namespace
{

// The local time is UTC while the guard lives.
class utc_time
{
public:
    // Members are initialised before the constructor body runs, so TZ already reads UTC when tzset
    // reloads the C library's zone data.
    utc_time() { ::tzset(); }
    ~utc_time() { ::tzset(); }

private:
    vulkan_test::environment_guard m_zone{"TZ", "UTC"};
};

TEST(screenshot_name, vehicle_scenery_and_local_time_in_plain_file_name_characters)
{
    utc_time const utc;
    struct row
    {
        char const* vehicle;
        char const* scenery;
        std::time_t time;
        char const* name;
    };
    for (auto const& r : {
             row{"kq29-101", "demo.scn", 0, "kq29-101@demo.scn_19700101_000000.exr"},
             // without a player train the name starts with the separator
             row{"", "demo.scn", 86400 + 3600 + 61, "@demo.scn_19700102_010101.exr"},
             // no folder part: the shot stays in the working folder
             row{"", "sub/x.scn", 0, "@sub_x.scn_19700101_000000.exr"},
             row{"a\\b/c", "..\\..\\up.scn", 0, "a_b_c@.._.._up.scn_19700101_000000.exr"},
         })
    {
        auto const name = screenshot::FileName(r.vehicle, r.scenery, r.time);
        ASSERT_TRUE(name.has_value()) << r.name;
        EXPECT_EQ(*name, r.name);
        // Equal only if the path library finds no directory part in the name on the platform
        // running the test.
        EXPECT_EQ(std::filesystem::path(*name).filename().string(), *name);
    }
    // a time without a calendar date gives no name
    EXPECT_FALSE(screenshot::FileName("", "td.scn", std::numeric_limits<std::time_t>::max()).has_value());
}

// Fills the planes row by row, with a different formula for each channel so that swapped channels,
// rows or columns show up. At x = 2, y = 1 red is 0.5, green 100 and blue -3/7, which has no exact
// half value and is rounded here, before anything is written.
screenshot::HalfImage gradient(std::uint32_t Width, std::uint32_t Height)
{
    screenshot::HalfImage image;
    image.width = Width;
    image.height = Height;
    for (std::uint32_t y = 0; y < Height; ++y)
    {
        for (std::uint32_t x = 0; x < Width; ++x)
        {
            image.red.push_back(glm::packHalf1x16(static_cast<float>(x) * .25f));
            image.green.push_back(glm::packHalf1x16(static_cast<float>(y) * 100.f));
            image.blue.push_back(glm::packHalf1x16(-static_cast<float>(x + y) / 7.f));
        }
    }
    return image;
}

// The unequal, odd sides of 13 and 7 would expose a mix-up of width and height.
TEST(screenshot_file, half_planes_round_trip_as_uncompressed_bgr_scan_lines)
{
    temp_folder const folder;
    auto const path = (folder.path() / "shot.exr").string();
    auto const written = gradient(13, 7);
    std::string error;
    ASSERT_TRUE(screenshot::WriteExr(path, written, error)) << error;

    EXRVersion version;
    ASSERT_EQ(ParseEXRVersionFromFile(&version, path.c_str()), TINYEXR_SUCCESS);
    EXPECT_FALSE(version.tiled);
    EXRHeader header;
    InitEXRHeader(&header);
    char const* message = nullptr;
    ASSERT_EQ(ParseEXRHeaderFromFile(&header, &version, path.c_str(), &message), TINYEXR_SUCCESS);
    EXPECT_EQ(header.compression_type, TINYEXR_COMPRESSIONTYPE_NONE);
    ASSERT_EQ(header.num_channels, 3);
    std::vector<std::string> names;
    for (int channel = 0; channel < 3; ++channel)
    {
        names.emplace_back(header.channels[channel].name);
        EXPECT_EQ(header.pixel_types[channel], TINYEXR_PIXELTYPE_HALF);
        // Must be set between parsing the header and loading the pixels: it keeps the samples as
        // 16-bit halves, which the cast in the plane lambda relies on.
        header.requested_pixel_types[channel] = TINYEXR_PIXELTYPE_HALF;
    }
    // The position in this list is also the index into the loaded planes, so 0 is blue, 1 green
    // and 2 red below.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "G", "R"}));
    EXRImage image;
    InitEXRImage(&image);
    ASSERT_EQ(LoadEXRImageFromFile(&image, &header, path.c_str(), &message), TINYEXR_SUCCESS);
    ASSERT_EQ(image.width, 13);
    ASSERT_EQ(image.height, 7);
    auto const plane = [&](int Channel) {
        auto const* halves = reinterpret_cast<std::uint16_t const*>(image.images[Channel]);
        // Copies the 91 samples as raw bits, so the comparisons are exact, with no float
        // tolerance.
        return std::vector<std::uint16_t>(halves, halves + 13 * 7);
    };
    EXPECT_EQ(plane(0), written.blue);
    EXPECT_EQ(plane(1), written.green);
    EXPECT_EQ(plane(2), written.red);
    // Has to come after the comparisons, since the plane lambda reads from the image's buffers.
    FreeEXRImage(&image);
    FreeEXRHeader(&header);
    // no temporary file is left beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(screenshot_file, what_cannot_be_written_says_why_and_leaves_no_file)
{
    temp_folder const folder;
    std::string error;
    auto const missing = (folder.path() / "no such folder" / "shot.exr").string();
    EXPECT_FALSE(screenshot::WriteExr(missing, gradient(4, 4), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(missing));

    auto uneven = gradient(4, 4);
    // Leaves 15 red samples where 4 by 4 needs 16, while green and blue stay complete.
    uneven.red.pop_back();
    // Without this, the message from the missing folder would satisfy the next check on its own.
    error.clear();
    auto const path = (folder.path() / "shot.exr").string();
    EXPECT_FALSE(screenshot::WriteExr(path, uneven, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(screenshot::WriteExr(path, screenshot::HalfImage{}, error));
    // Covers both the uneven and the default-constructed image, as they share this path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(screenshot_file, rgba_rows_with_padding_become_planes_without_alpha)
{
    // two rows of three texels, 32 bytes a row
    std::vector<std::uint16_t> texels(2 * 16, 0xFFFF);
    for (std::uint16_t y = 0; y < 2; ++y)
    {
        for (std::uint16_t x = 0; x < 3; ++x)
        {
            // A row is 16 halves: 12 for three texels and 4 of padding that keep 0xFFFF. Texel x =
            // 2 of row 1 starts at 16 + 8 = 24 and gets red 112.
            auto* texel = &texels[y * 16 + x * 4];
            texel[0] = static_cast<std::uint16_t>(100 + x + 10 * y);
            texel[1] = static_cast<std::uint16_t>(200 + x + 10 * y);
            texel[2] = static_cast<std::uint16_t>(300 + x + 10 * y);
            texel[3] = 7;
        }
    }
    // The row pitch is passed in bytes, 32, not in halves or texels. Neither the alpha value 7 nor
    // the 0xFFFF padding may turn up in the planes.
    auto const image = screenshot::FromRgba16(texels.data(), 32, 3, 2);
    EXPECT_EQ(image.red, (std::vector<std::uint16_t>{100, 101, 102, 110, 111, 112}));
    EXPECT_EQ(image.green, (std::vector<std::uint16_t>{200, 201, 202, 210, 211, 212}));
    EXPECT_EQ(image.blue, (std::vector<std::uint16_t>{300, 301, 302, 310, 311, 312}));
}

} // namespace
