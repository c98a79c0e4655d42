/*
 * Registers this renderer with the rest of the program by filling in registries and hooks that
 * other modules read later. `install` runs the application and graphics installs before it sets
 * its own entries, and its scope guard lets only the first call through. The hardware probe goes
 * in as a function pointer, so adapters are listed when the probe is called, not at installation.
 */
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
    app_hooks::installed().hardware_vulkan_device = &hardware_vulkan_device;
    auto& renderers = gfx_renderer_factory::get_instance();
    renderers.register_renderer("advanced", &NvRenderer::create_d3d12);
    renderers.register_renderer("advanced_d3d12", &NvRenderer::create_d3d12);
    // a deleted scenery model leaves nothing behind in the gathered scene
    simulation::model_removal_hooks::installed().removing = [](TAnimModel const& Instance) {
        // The current renderer may be absent or of another class; the cast then gives null and
        // there is nothing to forget.
        if (auto* const renderer = dynamic_cast<NvRenderer*>(current_renderer.get()); renderer != nullptr)
        {
            renderer->ForgetModel(&Instance);
        }
    };
}

bool hardware_vulkan_device()
{
    auto const& adapters = probed_adapters();
    // Both branches return a list by value, and the loop keeps that temporary alive until it ends.
    for (auto const& adapter : adapters ? adapters() : rhi::enumerate_adapters())
    {
        switch (adapter.kind)
        {
        case rhi::adapter_kind::discrete_gpu:
        case rhi::adapter_kind::integrated_gpu:
        case rhi::adapter_kind::virtual_gpu:
            return true;
        case rhi::adapter_kind::cpu:
        case rhi::adapter_kind::other:
            break;
        }
    }
    return false;
}

std::function<std::vector<rhi::adapter_info>()>& probed_adapters()
{
    static std::function<std::vector<rhi::adapter_info>()> adapters;
    return adapters;
}

} // namespace renderer_d3d12
