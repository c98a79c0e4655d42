#pragma once

// What the vehicle table's step keeps per vehicle: the pantographs' contact with the overhead wire and the level of
// the load.

#include <vector>

#include "scene/kind_hooks.h"

struct vehicle_table_fields
{
    // 0 front, 1 rear, as the physics object's: each pantograph's base in the vehicle's frame (along VectorFront, up
    // VectorUp, across VectorSide), its head and its working height as the pantograph update keeps them, and the
    // wire in contact with its height above the base as the contact update and the region's wire search find them
    std::vector<scene::pantograph_contact> Pantographs;
    float LoadLevelOffset{0.f}; // m the load model sinks by as the load goes
};
