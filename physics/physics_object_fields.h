// What the physics object is: its type and name, its category and kinds, the
// occupied cab, and the coupler and neighbour at each end.
#pragma once

#include <array>
#include <string>

#include "physics/coupler_fields.h"

struct physics_object_fields
{
    std::string TypeFolder;                      // the folder the definition was read from
    std::string TypeName;                        // the definition file is TypeName + ".fiz"
    std::string Name;                            // the vehicle's name
    int Category = 1;                            // 1 train, 2 road, 3 unimog, 4 ship, 8 airplane
    int TrainType = 0;                           // type-specific behaviour bits
    int EngineType = 0;                          // engine kind, 0 none
    int CabOccupied = 0;                         // 1 front, -1 rear, 0 none
    int SoundFlags = 0;                          // one-shot sounds the vehicle sound plays and clears
    std::array<int, 2> EndLights{};              // light bits lit at each end, as the couplers
    std::array<TCoupler, 2> Couplers;            // 0 the front end, 1 the rear end
    std::array<TConsistNeighbour, 2> Neighbours; // per end, as the couplers
};
