#pragma once

// What the vehicles' sounds need of the driving mode, which is built above the vehicles and keeps it up to date:
// whether the user looks at the driven train from outside. Until the driving mode keeps it the view is not outside.
// The driven train's vehicle itself comes from the cab, through vehicle_cab_hooks::installed().driven_vehicle.

struct vehicle_sound_view
{
    bool outside_view{false};
};

// The one view.
vehicle_sound_view& sound_view();
