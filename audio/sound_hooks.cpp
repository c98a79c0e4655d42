#include "audio/sound_hooks.h"

namespace audio
{

listener_state Listener;

sound_vehicle_hooks& vehicle_hooks()
{
    static sound_vehicle_hooks installed;
    return installed;
}

vehicle_frame frame_of(TDynamicObject const& Vehicle)
{
    auto const hook = vehicle_hooks().frame;
    return hook != nullptr ? hook(Vehicle) : vehicle_frame{};
}

bool on_track(TDynamicObject const& Vehicle)
{
    auto const hook = vehicle_hooks().on_track;
    return hook == nullptr || hook(Vehicle);
}

std::int32_t occupied_cab(TDynamicObject const& Vehicle)
{
    auto const hook = vehicle_hooks().occupied_cab;
    return hook != nullptr ? hook(Vehicle) : 0;
}

float soundproofing(TDynamicObject const& Vehicle, int Row, int Column)
{
    auto const hook = vehicle_hooks().soundproofing;
    return hook != nullptr ? hook(Vehicle, Row, Column) : 1.f;
}

} // namespace audio
