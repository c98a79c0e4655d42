#pragma once

// What the tests of the renderer's compute passes share: the renderer started offscreen on the software rasteriser
// with validation on (a test ends with no validation error), textures of half floats made from values and read
// back as floats.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace pass_test
{

// An image of RGBA floats, rows from the top.
struct image
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<glm::vec4> texels;

    image() = default;
    image(std::uint32_t Width, std::uint32_t Height, glm::vec4 Fill = glm::vec4(0.f))
        : width(Width), height(Height), texels(static_cast<std::size_t>(Width) * Height, Fill)
    {
    }
    glm::vec4& at(std::uint32_t X, std::uint32_t Y) { return texels[static_cast<std::size_t>(Y) * width + X]; }
    glm::vec4 const& at(std::uint32_t X, std::uint32_t Y) const
    {
        return texels[static_cast<std::size_t>(Y) * width + X];
    }
};

class offscreen_renderer : public ::testing::Test
{
protected:
    static constexpr int side = 64;

    void SetUp() override;
    void TearDown() override;

    // A texture of the format (rgba16_float, rgba32_float, r32_float or rg32_float) holding the image's first
    // channels; a shader resource and unordered access texture unless said otherwise.
    rhi::texture_handle make_texture(image const& Picture, rhi::pixel_format Format = rhi::pixel_format::rgba16_float,
                                     bool Uav = true);
    void upload(rhi::texture_handle const& Texture, image const& Picture);
    // The texture's first mip (or the mip given) as RGBA floats; channels the format lacks read 0.
    image read(rhi::texture_handle const& Texture, std::uint32_t Mip = 0);
    // Records with the function, executes and waits.
    template <typename Record>
    void run(Record&& Function)
    {
        auto list = m_device->create_command_list();
        list->open();
        Function(*list);
        list->close();
        vulkan_test::run(*m_device, *list);
    }

    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, side};
    saved_value<int> m_height{Global.height, side};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    NvRenderer m_renderer{NvRenderer::device_kind::direct3d12};
    NvRendererBackend* m_backend = nullptr;
    rhi::device* m_device = nullptr;
};

} // namespace pass_test
