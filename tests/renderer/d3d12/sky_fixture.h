// The advanced renderer made offscreen for a test of its sky and environment: on the software rasteriser with validation on, in the content
// folder, the window size and the camera set for the test, the sun and moon placeable; a test ends with no
// validation error logged.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/sky_placement.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

template <int Side>
class sky_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_renderer.init(nullptr));
        m_device = m_renderer.GetBackend()->GetDevice();
    }
    void TearDown() override { EXPECT_EQ(m_lines.count_starting_with("Validation Error"), 0u); }

    // Records the commands into a list, executes it and waits for it.
    template <typename Record>
    void record(Record&& Commands)
    {
        auto list = m_device->create_command_list();
        list->open();
        Commands(*list);
        list->close();
        vulkan_test::run(*m_device, *list);
    }

    // a texel of a four-channel half-float texture read back
    static glm::vec4 half_texel(std::vector<std::uint8_t> const& Bytes, std::uint32_t Width, std::uint32_t X,
                                std::uint32_t Y)
    {
        std::uint16_t halves[4];
        std::memcpy(halves, Bytes.data() + (static_cast<std::size_t>(Y) * Width + X) * 8, 8);
        return {vulkan_test::half_to_float(halves[0]), vulkan_test::half_to_float(halves[1]),
                vulkan_test::half_to_float(halves[2]), vulkan_test::half_to_float(halves[3])};
    }

    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, Side};
    saved_value<int> m_height{Global.height, Side};
    saved_value<camera_record> m_camera{Global.camera, camera_record{}};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    sky_placement m_bodies;
    NvRenderer m_renderer{NvRenderer::device_kind::direct3d12};
    rhi::device* m_device = nullptr;
};
