#pragma once

// Replaceable skins and the destination sign.

#include <array>
#include <string>

#include "gfx/material.h"
#include "model/skin_set.h"

class TSubModel;

// Fills the set from a skin text: up to four material names separated by "|", or a texture name n whose files
// n,1 to n,4 (in the texture path) are the skins, n itself being skin 1 when there are none.
void parse_skin_set(skin_set& Set, std::string const& Text);

// The file of the texture or material name: the first of the names texture path + name, name and "textures/" +
// name with the first of the extensions ".mat", ".dds", ".tga", ".ktx", ".png", ".bmp", ".jpg", ".tex" that exists.
// Empty when none does.
std::string find_texture_file(std::string const& Name);

// The destination sign: the sub-model that shows it and what it shows.
struct destination_sign
{
    // the first sub-model of the main model that shows replaceable skin 4, and whether it is self-illuminated;
    // no sign without it
    TSubModel* SignSubModel{nullptr};
    bool SignLit{false};
    material_handle SignMaterial{0};
    material_handle BackgroundMaterial{0};
    std::string background; // the background's texture name
    std::string script;     // the screen script that draws the sign on request, in the vehicle's folder
    std::string instance;   // "name", "type" or anything else: what the request names as its second id
    std::string parameters; // more fields of the request
};

struct skin_fields
{
    skin_set Skins;
    destination_sign DestinationSign;
};
