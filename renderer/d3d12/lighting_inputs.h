#pragma once

// What the lighting reads of passes that are not made yet, as neutral stand-ins in the renderer's registry under the
// names the real passes publish: white ambient occlusion and contact shadows, black environment cubes and an empty
// split-sum table, a clear aerial-perspective table (nothing scattered in, everything let through), no shadow
// cascades, and empty Forward+ light lists. The renderer registers them before any pass is initialised, so a pass
// that publishes the real resource under the same name replaces its stand-in; its row here goes with it.

#include <string_view>

class NvRenderer;

namespace lighting_inputs
{

// The registry names of the ambient-occlusion and contact-shadow results the deferred lighting reads.
inline constexpr char const* ambient_occlusion = "ssao_output_ao";
inline constexpr char const* contact_shadows = "contact_shadows_output";

// False when a stand-in cannot be made.
bool RegisterStandIns(NvRenderer& Renderer);

} // namespace lighting_inputs
