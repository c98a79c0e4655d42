// The vehicles' part in the subsystems around them: the operations the AI drivers install for the vehicles, and the
// operations of vehicles that the events, the sounds and the tracks call, installed here from a static initialiser.

#include "audio/sound_hooks.h"
#include "events/event_hooks.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

vehicle_driver_hooks& vehicle_driver_hooks::installed()
{
    static vehicle_driver_hooks hooks;
    return hooks;
}

namespace driver
{

TDynamicObject* vehicle_of(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().vehicle;
    return hook != nullptr ? hook(Driver) : nullptr;
}

int travel_direction(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().travel_direction;
    return hook != nullptr ? hook(Driver) : 0;
}

int speed_table_event_state(TAIDriver const& Driver, TTrack const& Crossing)
{
    auto const hook = vehicle_driver_hooks::installed().speed_table_event_state;
    return hook != nullptr ? hook(Driver, Crossing) : 0;
}

bool is_train_driver(TAIDriver const& Driver)
{
    auto const hook = event_hooks::installed().primary_driver;
    return hook != nullptr && hook(Driver);
}

} // namespace driver

void driver_deleter::operator()(TAIDriver* Driver) const
{
    if (auto const hook = vehicle_driver_hooks::installed().destroy; hook != nullptr && Driver != nullptr)
    {
        hook(Driver);
    }
}

namespace
{

bool install()
{
    auto& events = event_hooks::installed();
    events.vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { return Vehicle.Name; };
    events.own_driver = [](TDynamicObject const& Vehicle) { return Vehicle.OwnDriver.get(); };
    events.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.ControllingDriver; };

    auto& tracks = track_hooks::installed();
    tracks.set_current_track = [](TDynamicObject& Vehicle, TTrack* Track) { Vehicle.CurrentTrack = Track; };
    tracks.move = [](TDynamicObject& Vehicle, double Distance) { Vehicle.Move(Distance); };
    tracks.marked_driver = [](TDynamicObject const& Vehicle) -> TAIDriver*
    {
        auto* own = Vehicle.OwnDriver.get();
        return (own != nullptr && driver::is_train_driver(*own)) ? own : nullptr;
    };
    tracks.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.ControllingDriver; };

    auto& sounds = audio::vehicle_hooks();
    sounds.frame = [](TDynamicObject const& Vehicle) {
        return audio::vehicle_frame{Vehicle.Position, Vehicle.VectorSide, Vehicle.VectorUp, Vehicle.VectorFront};
    };
    sounds.on_track = [](TDynamicObject const& Vehicle) { return Vehicle.Enabled; };
    sounds.occupied_cab = [](TDynamicObject const& Vehicle)
    { return Vehicle.Physics != nullptr ? Vehicle.Physics->CabOccupied : 0; };
    sounds.soundproofing = [](TDynamicObject const& Vehicle, int Row, int Column)
    {
        if (Row < 0 || Row >= static_cast<int>(Vehicle.soundproofing.size()) || Column < 0 ||
            Column >= static_cast<int>(Vehicle.soundproofing[0].size()))
        {
            return 1.f;
        }
        return Vehicle.soundproofing[Row][Column];
    };
    return true;
}

bool const installed = install();

} // namespace

// Referenced by the linker options of the vehicle library so that static links keep this file, and with it the
// installations above.
extern "C" bool kq29_vehicle_hooks_anchor()
{
    return installed;
}
