#pragma once

// The sub-model animations: wheels, doors, steps, mirrors, pantographs and wipers.

#include <array>
#include <vector>

#include "vehicle/animation.h"

class TSubModel;

struct animation_fields
{
    std::array<int, anim_kind::count> AnimationCounts{}; // records of each kind, from "animations:"
    int AnimationTotal{0};
    // every record, kind 0 first and kind 9 last; sized once by the appearance loader and never resized
    std::vector<TAnim> Animations;
    // the storage that the animation records of kinds with several sub-models reach by slot number, one
    // sub-model per slot; made by the appearance loader, freed with the vehicle
    std::vector<TSubModel*> AnimationSlots;
    TAnim* PantographAnims{nullptr}; // the first pantograph record in Animations; null without one
    TAnim* WiperAnims{nullptr};      // the first wiper record
    std::vector<double> WiperStates; // one per wiper, 0..1
};
