/*
 * Holds one shared set of optional operations that subsystems fill through installed(). The static
 * wrappers test an operation before running it, because calling an empty std::function throws; an
 * empty one yields false or does nothing.
 */
#include "application/subsystem_hooks.h"

#include "core/installs.h"

app_hooks& app_hooks::installed()
{
    static app_hooks hooks;
    static installs::fillers const filled_by{"audio", "scene", "vehicle", "simulation", "renderer_d3d12"};
    filled_by.check();
    return hooks;
}

bool app_hooks::start_audio()
{
    auto const& start = installed().audio_start;
    return start ? start() : false;
}

bool app_hooks::has_hardware_vulkan_device()
{
    auto const& probe = installed().hardware_vulkan_device;
    return probe ? probe() : false;
}

void app_hooks::update_simulation()
{
    if (auto const& update = installed().simulation_update)
    {
        update();
    }
}

void app_hooks::release_region()
{
    if (auto const& release = installed().region_release)
    {
        release();
    }
}
