#pragma once

// The node records whose objects the scene graph and the models below it make: scenery models (with the terrain
// containers whose sub-models become static shapes), scenery sounds, and the triangle and line records of static
// geometry. Each reader takes the record after its head (scene/node_record.h), makes the object, registers it in its
// table and its node group and places it in the region; the scenery reader and the tests' scenery-text harness call
// them alike.
//
//     node <range max> <range min> <name> model <x> <y> <z> <angle> <model body> endmodel
//     node <range max> <range min> <name> sound <x> <y> <z> <sound definition> endsound
//     node <range max> <range min> <name> triangles ... endtri       (also triangle_strip, triangle_fan)
//     node <range max> <range min> <name> lines ... endline          (also line_strip, line_loop)

#include <memory>

#include "scene/node_record.h"

class TAnimModel;
class cParser;
class sound_source;

namespace scene
{

// The location (turned and moved by the scratchpad) and angle of a model record, then its body; the model turned
// by the scratchpad's rotation on all three axes. Null when the body cannot be read (its reader reports it).
std::unique_ptr<TAnimModel> deserialize_model(cParser& Input, scratch_data const& Scratchpad, node_data const& Data);
// A scenery model: into the instance table (a taken name is reported), the open group and the region, with a smoke
// source for each smoke mark of its 3D model. With a negative range min it is a terrain container instead: skipped
// whole while the region cache is in use, else its top-level sub-models and their children become shapes placed as
// they are, and the model itself goes.
void read_model_node(node_record& Record);
// Places a model instance in the region by its render and skin flags.
void place_instance(TAnimModel& Instance);

// The location of a sound record, turned and moved by the scratchpad, then its definition up to "endsound": a sound
// placed outside any vehicle with the node's upper range, named after the node.
std::unique_ptr<sound_source> deserialize_sound(cParser& Input, scratch_data const& Scratchpad, node_data const& Data);
// A scenery sound: into the sound table (a taken name is reported) and the region.
void read_sound_node(node_record& Record);

// Static geometry, skipped while the region cache is in use; triangles are also skipped in the switch-trackbed
// includes ("scenery/zwr*.inc") while the tracks build their own trackbeds.
void read_shape_node(node_record& Record);
void read_lines_node(node_record& Record);

} // namespace scene
