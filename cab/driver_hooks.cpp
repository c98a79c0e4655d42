/*
 * Lets the cab call operations that are supplied from outside, without a null check at each call
 * site. One shared table holds a function pointer per operation; a wrapper reads its pointer
 * through installed() and either forwards the call or gives a fixed fallback. Commands without a
 * hook do nothing, queries answer with a neutral value.
 */
#include "cab/driver_hooks.h"

#include "core/installs.h"
#include "vehicle/dynamic_object.h"

// The table is built on the first call, so an installer may reach it at start-up in whatever
// order. The reference lets assignments change the shared table, and check() runs on those calls
// too.
cab_driver_hooks& cab_driver_hooks::installed()
{
    static cab_driver_hooks hooks;
    static installs::fillers const filled_by{"ai"};
    filled_by.check();
    return hooks;
}

namespace cab_driver
{

bool ai_mode(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().ai_mode;
    return hook != nullptr && hook(Driver);
}

bool ai_mode_of(TDynamicObject const& Vehicle)
{
    return Vehicle.OwnDriver != nullptr && ai_mode(*Vehicle.OwnDriver);
}

void sync_direction(TAIDriver& Driver)
{
    if (auto const hook = cab_driver_hooks::installed().sync_direction)
    {
        hook(Driver);
    }
}

void resync_reverser(TAIDriver& Driver)
{
    if (auto const hook = cab_driver_hooks::installed().resync_reverser)
    {
        hook(Driver);
    }
}

void transfer_to_vehicle(TDynamicObject& From, TDynamicObject& To)
{
    if (auto const hook = cab_driver_hooks::installed().transfer_to_vehicle)
    {
        hook(From, To);
    }
}

void set_ai_control(TAIDriver& Driver, bool AI)
{
    if (auto const hook = cab_driver_hooks::installed().set_ai_control)
    {
        hook(Driver, AI);
    }
}

int radio_channel(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().radio_channel;
    // The fallback lies within the 1 to 10 that set_radio_channel takes.
    return hook != nullptr ? hook(Driver) : 1;
}

void set_radio_channel(TAIDriver& Driver, int Channel)
{
    if (auto const hook = cab_driver_hooks::installed().set_radio_channel)
    {
        hook(Driver, Channel);
    }
}

driver_door_flags door_flags(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().door_flags;
    return hook != nullptr ? hook(Driver) : driver_door_flags{};
}

bool converter_overload(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().converter_overload;
    return hook != nullptr && hook(Driver);
}

float helper_button(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().helper_button;
    // Zero would read as a held position, so no button is expressed by a negative value.
    return hook != nullptr ? hook(Driver) : -1.f;
}

driver_screen_values screen_values(TAIDriver const& Driver)
{
    auto const hook = cab_driver_hooks::installed().screen_values;
    // The fallback's train_ends are two null pointers, so a reader must test them.
    return hook != nullptr ? hook(Driver) : driver_screen_values{};
}

void export_timetable(TAIDriver const& Driver, dictionary_source& Output)
{
    if (auto const hook = cab_driver_hooks::installed().export_timetable)
    {
        hook(Driver, Output);
    }
}

} // namespace cab_driver
