// The back-end's parts that need no device: the HDR10 record and where the device's messages go.
#include <gtest/gtest.h>

#include "renderer/d3d12/backend.h"
#include "tests/support/log_lines.h"

namespace
{

// Checks the conversion of an output profile and light levels into the integer fields of the HDR10
// record, then the filtering of device messages by severity. Both run on plain values with no
// window or device. In the first row the larger of 200 and 600 nits gives 600 * 10000 = 6000000.
TEST(hdr10_metadata, mastering_maximum_is_the_larger_luminance_in_units_of_a_ten_thousandth_nit)
{
    struct row
    {
        float ui_nits;
        float scene_nits;
        std::uint32_t expected;
    };
    // Either luminance may be the larger one; 80.5 shows that the fraction survives the scaling,
    // and two zeros stay 0.
    for (auto const& entry : {row{200.f, 600.f, 6000000u}, row{1000.f, 400.f, 10000000u}, row{80.5f, 80.f, 805000u},
                              row{0.f, 0.f, 0u}})
    {
        VeOutputProfile profile;
        profile.ui_nits = entry.ui_nits;
        profile.scene_nits = entry.scene_nits;
        auto const record = MakeHdr10Metadata(profile, 2000.f, 500.f);
        EXPECT_EQ(record.max_mastering_luminance, entry.expected) << entry.ui_nits << " " << entry.scene_nits;
        // 10 units are 0.001 nit, the same for every profile, even one whose maximum is 0.
        EXPECT_EQ(record.min_mastering_luminance, 10u);
        EXPECT_EQ(record.max_content_light_level, 2000u);
        EXPECT_EQ(record.max_frame_average_light_level, 500u);
    }
    // BT.2020 primaries and the D65 white point, in units of 0.00002
    auto const record = MakeHdr10Metadata({}, 0.f, 0.f);
    // For example, red x is 35400 * 0.00002 = 0.708.
    EXPECT_EQ(record.red, (std::array<std::uint16_t, 2>{35400, 14600}));
    EXPECT_EQ(record.green, (std::array<std::uint16_t, 2>{8500, 39850}));
    EXPECT_EQ(record.blue, (std::array<std::uint16_t, 2>{6550, 2300}));
    EXPECT_EQ(record.white, (std::array<std::uint16_t, 2>{15635, 16450}));
}

TEST(hdr10_metadata, light_levels_are_truncated_to_sixteen_bits)
{
    // 65543.9 loses its fraction and keeps the low sixteen bits: 65543 - 65536 = 7. The negative
    // level gives 0, not a wrapped 65533.
    auto const record = MakeHdr10Metadata({}, 65536.f + 7.9f, -3.f);
    EXPECT_EQ(record.max_content_light_level, 7u);
    EXPECT_EQ(record.max_frame_average_light_level, 0u);
}

TEST(renderer_messages, information_and_warnings_go_to_the_log_errors_to_the_error_log)
{
    NvRendererMessageCallback callback;
    log_lines const lines;
    callback.message(rhi::message_severity::info, "device info");
    callback.message(rhi::message_severity::warning, "device warning");
    callback.message(rhi::message_severity::error, "device error");
    callback.message(rhi::message_severity::fatal, "device fatal");
    // 9 matches none of the four severities above; comparing the whole list below proves that it
    // leaves no line.
    callback.message(static_cast<rhi::message_severity>(9), "dropped");
    auto const logged = lines.take();
    EXPECT_EQ(logged, (std::vector<std::string>{"device info", "device warning", "device error", "device fatal"}));
}

} // namespace
