#pragma once

// Installs what the advanced renderer brings: the renderer "advanced" (also "advanced_d3d12") in the renderer
// registry, and its device probe into the start-up's choice of "gfxrenderer default" (app_hooks): the advanced
// renderer where Vulkan offers a graphics device of real hardware, else the OpenGL 3.3 renderer. A second call does
// nothing.

#include <functional>
#include <vector>

#include "renderer/d3d12/rhi/rhi.h"

namespace renderer_d3d12
{

void install();

// Whether Vulkan offers a device that is real hardware: a discrete, integrated or virtual graphics device. A CPU
// device such as lavapipe does not count, nor a device of no kind Vulkan names.
bool hardware_vulkan_device();

// The devices the probe looks at: Vulkan's own list (rhi::enumerate_adapters) unless a test gives another.
std::function<std::vector<rhi::adapter_info>()>& probed_adapters();

} // namespace renderer_d3d12
