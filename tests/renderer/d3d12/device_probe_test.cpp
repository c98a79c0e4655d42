// The device probe this renderer installs into the start-up's choice of "gfxrenderer default", with the Vulkan
// devices given by the test: the advanced renderer on a graphics device of real hardware, the OpenGL 3.3 renderer
// otherwise, one log line of the decision; a renderer asked for by name is taken as asked.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/application.h"
#include "application/subsystem_hooks.h"
#include "core/globals.h"
#include "renderer/d3d12/install.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"

namespace
{

using rhi::adapter_kind;

std::vector<rhi::adapter_info> devices_of(std::vector<adapter_kind> const& Kinds)
{
    std::vector<rhi::adapter_info> devices;
    for (auto const kind : Kinds)
    {
        devices.push_back({"device", kind == adapter_kind::cpu, kind});
    }
    return devices;
}

TEST(device_probe, default_takes_the_advanced_renderer_on_a_graphics_device_of_real_hardware_only)
{
    // the probe the program's start-up asks is this renderer's
    ASSERT_TRUE(app_hooks::installed().hardware_vulkan_device);
    saved_value const devices{renderer_d3d12::probed_adapters()};
    saved_value const setting{Global.gfxrenderer};
    saved_value const direct3d12{Global.renderer_direct3d12};
    saved_value const legacy{Global.renderer_legacy};
    char const* const found = "renderer: a Vulkan graphics device was found, drawing with the advanced renderer";
    char const* const none = "renderer: no Vulkan graphics device of real hardware (none, or only a software one), "
                             "drawing with the OpenGL 3.3 renderer";
    struct
    {
        char const* setting;
        std::vector<adapter_kind> kinds;
        char const* renderer;
        char const* line; // the one log line of the decision, "" for none
    } const cases[]{
        {"default", {adapter_kind::discrete_gpu}, "advanced", found},
        {"default", {adapter_kind::integrated_gpu}, "advanced", found},
        {"default", {adapter_kind::virtual_gpu}, "advanced", found},
        {"default", {adapter_kind::cpu, adapter_kind::discrete_gpu}, "advanced", found},
        {"default", {adapter_kind::cpu}, "modern", none},
        {"default", {adapter_kind::other}, "modern", none},
        {"default", {}, "modern", none},
        {"advanced", {}, "advanced", ""},
        {"advanced", {adapter_kind::cpu}, "advanced", ""},
        {"modern", {adapter_kind::discrete_gpu}, "modern", ""},
        {"legacy", {adapter_kind::discrete_gpu}, "legacy", ""},
    };
    for (auto const& c : cases)
    {
        auto const given = devices_of(c.kinds);
        renderer_d3d12::probed_adapters() = [given] { return given; };
        // the flags as the settings reader leaves them for the name
        Global.gfxrenderer = c.setting;
        Global.renderer_direct3d12 = Global.gfxrenderer == "advanced";
        Global.renderer_legacy = Global.gfxrenderer == "legacy";
        log_lines const log;
        settle_default_renderer();
        auto const trace = std::string(c.setting) + " with " + std::to_string(c.kinds.size()) + " device(s), the first " +
                           std::to_string(c.kinds.empty() ? -1 : static_cast<int>(c.kinds.front()));
        EXPECT_EQ(chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy), c.renderer) << trace;
        auto const lines = log.take();
        auto const decisions = std::count_if(lines.begin(), lines.end(),
                                             [](std::string const& Line) { return Line.starts_with("renderer: "); });
        EXPECT_EQ(decisions, *c.line != '\0' ? 1 : 0) << trace;
        if (*c.line != '\0')
        {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.line)), 1) << trace;
        }
    }
}

} // namespace
