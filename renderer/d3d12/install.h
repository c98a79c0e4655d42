#pragma once

// Installs what the advanced renderer brings: the renderer "advanced" (also "advanced_d3d12") in the renderer
// registry, and its device probe into the start-up's choice of "gfxrenderer default" (app_hooks). A second call does
// nothing.

namespace renderer_d3d12
{

void install();

// Whether Vulkan offers a device that is real hardware (a CPU device such as lavapipe does not count).
bool hardware_vulkan_device();

} // namespace renderer_d3d12
