#pragma once

// Installs what the advanced renderer brings: the renderer "advanced" (also "advanced_d3d12") in the renderer
// registry. A second call does nothing.
//
// Its device probe is not installed into the start-up's choice yet: until this renderer draws the user interface
// and the world, "gfxrenderer default" keeps to the OpenGL 3.3 renderer on every machine, and the advanced renderer
// is drawn with only when asked for by name.

namespace renderer_d3d12
{

void install();

// Whether Vulkan offers a device that is real hardware (a CPU device such as lavapipe does not count).
bool hardware_vulkan_device();

} // namespace renderer_d3d12
