#pragma once

// Installs what the advanced renderer brings: the renderer "advanced" (also "advanced_d3d12") in the renderer
// registry. A second call does nothing.

namespace renderer_d3d12
{

void install();

} // namespace renderer_d3d12
