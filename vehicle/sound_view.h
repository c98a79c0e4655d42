#pragma once

// What the vehicles' sounds need of the driving mode, which is built above the vehicles and keeps it up to date: the
// vehicle of the driven train the user's cab is in, and whether the user looks at it from outside. Until the driving
// mode keeps it no train is driven and the view is not outside.

class TDynamicObject;

struct vehicle_sound_view
{
    TDynamicObject const* driven_vehicle{nullptr};
    bool outside_view{false};
};

// The one view.
vehicle_sound_view& sound_view();
