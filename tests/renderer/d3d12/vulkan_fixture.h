#pragma once

// What the tests of the graphics layer share: a device on Mesa's software rasteriser with validation on, whose
// messages are counted (a test ends with none of severity error), the test shaders, and read-back of textures.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/rhi/rhi.h"

namespace vulkan_test
{

// Sets an environment variable for the guard's life.
class environment_guard
{
public:
    environment_guard(char const* Name, char const* Value);
    ~environment_guard();
    environment_guard(environment_guard const&) = delete;
    environment_guard& operator=(environment_guard const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

// The loader sees only lavapipe while the guard lives.
class software_driver
{
public:
    software_driver();

private:
    environment_guard m_driver;
};

std::vector<std::uint32_t> shader_code(std::string const& Entry);
rhi::shader_handle load_shader(rhi::device& Device, std::string const& Entry, rhi::shader_type Type);

// Executes the list and waits for it.
void run(rhi::device& Device, rhi::command_list& List);

// One mip of one slice of the texture (the first unless given), copied out and waited for: rows packed, bytes per
// texel of the format.
std::vector<std::uint8_t> read_back(rhi::device& Device, rhi::texture_handle const& Texture, std::uint32_t Slice = 0,
                                    std::uint32_t Mip = 0);

// The first `Size` bytes of the buffer, copied out and waited for.
std::vector<std::uint8_t> read_back(rhi::device& Device, rhi::buffer_handle const& Buffer, std::size_t Size);

float half_to_float(std::uint16_t Half);

// A 2D texture named "test target", a render target unless told otherwise.
rhi::texture_handle make_target(rhi::device& Device, rhi::pixel_format Format, std::uint32_t Width,
                                std::uint32_t Height, bool RenderTarget = true);

// A configuration of the back-end with the first adapter and output.
inline char const* const backend_config = R"(display:
  hdr_config:
    sdr: {pre_tonemap_exposure: 1, ui_nits: 80, scene_nits: 80, scene_gamma: 2.2}
    hdr: {pre_tonemap_exposure: 1, ui_nits: 200, scene_nits: 600, scene_gamma: 1}
  adapter: 0
  output: 0
lighting: {}
shadows: {resolution: 256, cascades: [10]}
)";

// Keeps the device's error messages.
struct counting_messages final : NvRendererMessageCallback
{
    void message(rhi::message_severity Severity, std::string const& Text) override
    {
        if (Severity >= rhi::message_severity::error)
        {
            errors.push_back(Text);
        }
    }
    std::vector<std::string> errors;
};

class device_test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    rhi::texture_handle target(rhi::pixel_format Format, std::uint32_t Width, std::uint32_t Height,
                               bool RenderTarget = true);

    software_driver m_driver;
    rhi::device_handle m_device;
    std::vector<std::string> m_errors;
    rhi::command_list_handle m_list;
};

} // namespace vulkan_test
