#pragma once

// Replaceable skins and the destination sign.

#include <array>
#include <string>

#include "gfx/material.h"

class TSubModel;

// The replaceable skins of a model: up to four materials and the render-pass flags their translucency gives.
struct skin_set
{
    int SkinFlags{0};
    std::array<material_handle, 4> SkinMaterials{};
    int SkinCount{0}; // skins given, 0 to 4
};

// Fills the set from the skin text of an appearance file or a vehicle entry.
void parse_skin_set(skin_set& Set, std::string const& Text);

struct skin_fields
{
    skin_set Skins;
    // the first sub-model of the main model that shows replaceable skin 4, the destination sign, and whether it is
    // self-illuminated
    TSubModel* DestinationSignSubModel{nullptr};
    bool DestinationSignLit{false};
};
