#include "application/subsystem_hooks.h"

#include <utility>

namespace app_hooks
{
namespace
{

struct installed_hooks
{
    std::function<bool()> audio_start;
    std::function<void()> region_release;
    std::function<void()> simulation_update;
};

installed_hooks& hooks()
{
    static installed_hooks installed;
    return installed;
}

} // namespace

void set_audio_start(std::function<bool()> start)
{
    hooks().audio_start = std::move(start);
}

bool start_audio()
{
    return hooks().audio_start ? hooks().audio_start() : false;
}

void set_simulation_update(std::function<void()> update)
{
    hooks().simulation_update = std::move(update);
}

void update_simulation()
{
    if (hooks().simulation_update)
        hooks().simulation_update();
}

void set_region_release(std::function<void()> release)
{
    hooks().region_release = std::move(release);
}

void release_region()
{
    if (hooks().region_release)
        hooks().region_release();
}

} // namespace app_hooks
