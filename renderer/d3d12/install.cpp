#include "renderer/d3d12/install.h"

#include "application/install.h"
#include "application/subsystem_hooks.h"
#include "core/installs.h"
#include "gfx/install.h"
#include "gfx/renderer.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/rhi/rhi.h"
#include "simulation/simulation_state.h"

namespace renderer_d3d12
{

void install()
{
    installs::scope const scope("renderer_d3d12");
    if (!scope.first())
    {
        return;
    }
    application::install();
    gfx::install();
    // The device probe (`hardware_vulkan_device`) is installed once this renderer answers picks and its shadows are
    // clean: until then "gfxrenderer default" keeps to the OpenGL 3.3 renderer.
    auto& renderers = gfx_renderer_factory::get_instance();
    renderers.register_renderer("advanced", &NvRenderer::create_d3d12);
    renderers.register_renderer("advanced_d3d12", &NvRenderer::create_d3d12);
    // a deleted scenery model leaves nothing behind in the gathered scene
    simulation::model_removal_hooks::installed().removing = [](TAnimModel const& Instance) {
        if (auto* const renderer = dynamic_cast<NvRenderer*>(current_renderer.get()); renderer != nullptr)
        {
            renderer->ForgetModel(&Instance);
        }
    };
}

bool hardware_vulkan_device()
{
    for (auto const& adapter : rhi::enumerate_adapters())
    {
        if (!adapter.is_cpu)
        {
            return true;
        }
    }
    return false;
}

} // namespace renderer_d3d12
