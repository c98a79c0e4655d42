#pragma once

// The vehicle's sounds: engine, wheels, brakes, couplers, doors and the rest.

#include <vector>

#include "audio/sound_source.h"

// A point of the vehicle that clatters over rail joints.
struct wheel_clatter_point
{
    double distance{0.0}; // m travelled since the last joint, within the joint spacing
    double offset{0.0};   // m along the vehicle
    sound_source sound{sound_placement::external, 50.f};
};

// The sounds of one pantograph.
struct pantograph_sounds
{
    sound_source raise{sound_placement::external, 50.f};
    sound_source lower{sound_placement::external, 50.f};
};

struct sound_fields
{
    std::vector<wheel_clatter_point> ClatterPoints;  // sorted by offset
    std::vector<pantograph_sounds> PantographSounds; // one pair per pantograph record
};
