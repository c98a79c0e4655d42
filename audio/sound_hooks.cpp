/*
 * Holds the listener state and the installed vehicle operations, and wraps each operation in a
 * function that reads its hook at call time and gives a neutral answer while the hook is null.
 */
#include "audio/sound_hooks.h"

#include "core/installs.h"

namespace audio
{

listener_state Listener;

sound_vehicle_hooks& sound_vehicle_hooks::installed()
{
    static sound_vehicle_hooks hooks;
    static installs::fillers const filled_by{"vehicle"};
    filled_by.check();
    return hooks;
}

vehicle_frame frame_of(TDynamicObject const& Vehicle)
{
    auto const hook = sound_vehicle_hooks::installed().frame;
    return hook != nullptr ? hook(Vehicle) : vehicle_frame{};
}

bool on_track(TDynamicObject const& Vehicle)
{
    auto const hook = sound_vehicle_hooks::installed().on_track;
    // A missing hook must answer true, since false makes sound_source::update() stop the sound.
    return hook == nullptr || hook(Vehicle);
}

std::int32_t occupied_cab(TDynamicObject const& Vehicle)
{
    auto const hook = sound_vehicle_hooks::installed().occupied_cab;
    return hook != nullptr ? hook(Vehicle) : 0;
}

float soundproofing(TDynamicObject const& Vehicle, int Row, int Column)
{
    auto const hook = sound_vehicle_hooks::installed().soundproofing;
    return hook != nullptr ? hook(Vehicle, Row, Column) : 1.f;
}

} // namespace audio
