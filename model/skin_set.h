#pragma once

// Replaceable skins: the materials that a model's sub-models marked with skin 1 to 4 show, chosen per object (a
// vehicle, a scenery model) rather than by the model file.

#include <array>

#include "gfx/material.h"

// Up to four materials and the render-pass flags their translucency gives.
struct skin_set
{
    int SkinFlags{0};
    std::array<material_handle, 4> SkinMaterials{};
    int SkinCount{0}; // skins given, 0 to 4
};
