// The "sound" node kind of the scenery-text harness, read as the scenario loader reads it:
//
//     node <range> <range min> <name> sound <x> <y> <z> <inline definition of one file> endsound
#pragma once

#include "scene/scenery_nodes.h"
#include "scene/sound_table.h"
#include "tests/support/scenery_text.h"

// the scenario's sound table, which the tests empty between their sceneries
inline simulation::sound_table& sound_nodes = simulation::Sounds;

inline scenery_text::node_kind const sound_kind{"sound", &scene::read_sound_node};
