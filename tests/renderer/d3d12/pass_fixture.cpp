/*
 * Starts a renderer for each test, moves float pictures to and from its textures, and fails the
 * test if validation errors were logged. SetUp must succeed before anything else here is used,
 * since the device pointer is null until then. Uploads and read-backs each record and run a list
 * of their own through the same helper. Both take their texel layout from one pair of format
 * helpers, so a picture comes back as it went in, apart from half-float rounding and channels the
 * format lacks.
 */
#include "tests/renderer/d3d12/pass_fixture.h"

#include <cstring>

#include <glm/gtc/packing.hpp>

namespace pass_test
{

void offscreen_renderer::SetUp()
{
    // A failed assertion leaves SetUp with both pointers still null; gtest then skips the test
    // body but still calls TearDown, which uses neither.
    ASSERT_TRUE(m_renderer.init(nullptr));
    m_backend = m_renderer.GetBackend();
    m_device = m_backend->GetDevice();
}

void offscreen_renderer::TearDown()
{
    std::size_t errors = 0;
    for (auto const& line : m_lines.take())
    {
        // The count rises only for lines that begin with the prefix. With five errors, three are
        // printed and the check below reports 5.
        if (line.rfind("Validation Error", 0) == 0 && ++errors <= 3)
        {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(errors, 0u);
}

namespace
{

std::uint32_t channels_of(rhi::pixel_format Format)
{
    switch (Format)
    {
    case rhi::pixel_format::r32_float:
    case rhi::pixel_format::r16_float:
        return 1;
    case rhi::pixel_format::rg32_float:
    case rhi::pixel_format::rg16_float:
        return 2;
    // Unlisted formats count as four channels, so a new one- or two-channel format needs its own
    // case.
    default:
        return 4;
    }
}

bool is_half(rhi::pixel_format Format)
{
    // Formats not named here are handled as 32-bit floats per channel.
    return Format == rhi::pixel_format::rgba16_float || Format == rhi::pixel_format::rg16_float ||
           Format == rhi::pixel_format::r16_float;
}

} // namespace

rhi::texture_handle offscreen_renderer::make_texture(image const& Picture, rhi::pixel_format Format, bool Uav)
{
    rhi::texture_desc desc;
    desc.width = Picture.width;
    desc.height = Picture.height;
    desc.format = Format;
    desc.is_uav = Uav;
    desc.debug_name = "test picture";
    auto texture = m_device->create_texture(desc);
    upload(texture, Picture);
    return texture;
}

void offscreen_renderer::upload(rhi::texture_handle const& Texture, image const& Picture)
{
    auto const format = Texture->desc().format;
    auto const channels = channels_of(format);
    auto const bytes = is_half(format) ? 2u : 4u;
    std::vector<std::uint8_t> data(Picture.texels.size() * channels * bytes);
    for (std::size_t texel = 0; texel < Picture.texels.size(); ++texel)
    {
        for (std::uint32_t channel = 0; channel < channels; ++channel)
        {
            auto const value = Picture.texels[texel][static_cast<int>(channel)];
            // Texels are packed without gaps: in rgba16_float, channel 2 of texel 5 starts at byte
            // (5 * 4 + 2) * 2 = 44.
            auto* target = &data[(texel * channels + channel) * bytes];
            if (is_half(format))
            {
                auto const half = glm::packHalf1x16(value);
                std::memcpy(target, &half, 2);
            }
            else
            {
                std::memcpy(target, &value, 4);
            }
        }
    }
    run([&](rhi::command_list& List) {
        List.write_texture(Texture, 0, 0, data.data(), static_cast<std::size_t>(Picture.width) * channels * bytes);
    });
}

image offscreen_renderer::read(rhi::texture_handle const& Texture, std::uint32_t Mip)
{
    auto desc = Texture->desc();
    // A 64-wide texture gives 8 at mip 3; at mip 7 the shift gives 0, hence the floor of 1.
    auto const width = std::max(desc.width >> Mip, 1u);
    auto const height = std::max(desc.height >> Mip, 1u);
    desc.width = width;
    desc.height = height;
    desc.mip_levels = 1;
    desc.is_uav = false;
    desc.is_render_target = false;
    auto staging = m_device->create_staging_texture(desc, rhi::cpu_access::read);
    run([&](rhi::command_list& List) { List.copy_texture(staging, 0, 0, Texture, 0, Mip); });
    std::size_t pitch = 0;
    auto const* mapped = static_cast<std::uint8_t const*>(m_device->map_staging_texture(staging, 0, 0, pitch));
    image result(width, height);
    auto const channels = channels_of(desc.format);
    auto const bytes = is_half(desc.format) ? 2u : 4u;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            for (std::uint32_t channel = 0; channel < channels; ++channel)
            {
                // Rows are stepped by the mapped pitch, which may exceed the packed row size.
                auto const* source = mapped + y * pitch + (x * channels + channel) * bytes;
                float value = 0.f;
                if (bytes == 2)
                {
                    std::uint16_t half = 0;
                    std::memcpy(&half, source, 2);
                    value = glm::unpackHalf1x16(half);
                }
                else
                {
                    std::memcpy(&value, source, 4);
                }
                result.at(x, y)[static_cast<int>(channel)] = value;
            }
        }
    }
    m_device->unmap_staging_texture(staging);
    return result;
}

} // namespace pass_test
