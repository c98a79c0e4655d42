// Scenery "sound" nodes in the scenery-text harness, read as the scenario loader reads them:
//
//     node <range> <range min> <name> sound <x> <y> <z> <inline definition of one file> endsound
//
// make a source placed "external" with the node's upper range as its range, at the node's position moved by the
// scenery's origin and rotation, named after the node, kept in sound_nodes and placed in the region.
#pragma once

#include <memory>

#include "audio/sound_source.h"
#include "scene/sound_table.h"
#include "tests/support/scenery_text.h"

// the scenario's sound table, which the tests empty between their sceneries
inline simulation::sound_table& sound_nodes = simulation::Sounds;

inline void read_sound_node(scenery_text::node_record& Record)
{
    auto sound = std::make_unique<sound_source>(sound_placement::external, static_cast<float>(Record.data.range_max));
    sound->offset(glm::vec3(Record.scratchpad.transform(parser_read_dvec3(Record.input))));
    sound->name(Record.data.name);
    sound->deserialize(Record.input, 0);
    for (auto token = Record.input.readString(); !token.empty() && token != "endsound";
         token = Record.input.readString())
    {
    }
    auto* placed = sound.get();
    sound_nodes.insert(std::move(sound));
    simulation::Region->insert(placed);
}

inline scenery_text::node_kind const sound_kind{"sound", &read_sound_node};
