#pragma once

// The node records of the events' objects: memory cells and event launchers. Each reader takes the record after its
// head (scene/node_record.h), makes the object, registers it and places it; the scenery reader and the tests'
// scenery-text harness call them alike.
//
//     node <range max> <range min> <name> memcell <x> <y> <z> <text> <number 1> <number 2> <track> endmemcell
//     node <range max> <range min> <name> eventlauncher <x> <y> <z> <launcher body> end

#include <memory>

#include "scene/node_record.h"

class TEventLauncher;
class cParser;

// A memory cell: its location turned and moved by the scratchpad, into the memory-cell table (a taken name is
// reported), the open group and the region.
void read_memcell_node(scene::node_record& Record);

// The location of a launcher record, then its body; placed by the scratchpad.
std::unique_ptr<TEventLauncher> deserialize_eventlauncher(cParser& Input, scene::scratch_data const& Scratchpad,
                                                          scene::node_data const& Data);
// An event launcher: into the scheduler's radio or other launchers (a taken name is reported); a global one (a
// clock launcher without a radius) to the scheduler's global launchers and nowhere else; any other joins the open
// group and, unless radio driven, the region.
void read_launcher_node(scene::node_record& Record);
