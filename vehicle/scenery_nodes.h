#pragma once

// The vehicle records of a scenery text and the trainsets around them. A vehicle standing alone names its own track,
// offset and velocity; the vehicles between "trainset" and "endtrainset" share the trainset's track and velocity,
// are laid out one behind the other from the trainset's offset, coupled with the values their records give, and the
// driver in charge gets the trainset's timetable. The scenery reader and the tests' scenery-text harness call these
// alike.
//
//     node <range max> <range min> <name> dynamic <folder> <skin> <type> [<track>] <offset> <driver>
//         [<coupling>] [<velocity>] <load count> [<load type>] [<any> <destination>] enddynamic
//     trainset <name> <track> <offset> <velocity> ... endtrainset
//
// (the track and velocity only outside a trainset, the coupling only inside one).

#include <memory>

#include "scene/node_record.h"

class TDynamicObject;
class cParser;

// Reads a vehicle record and puts the vehicle on its track; a vehicle inside a trainset joins its list. Null when the
// track does not exist (reported) or the vehicle cannot be loaded; the rest of the record is skipped then.
std::unique_ptr<TDynamicObject> deserialize_dynamic(scene::node_record& Record);
// The vehicle into the vehicle table (a taken name is reported) with a smoke source for each smoke mark of its
// model; a rail vehicle with head or tail lamps at an end also into the light array.
void read_dynamic_node(scene::node_record& Record);

// "trainset": opens a trainset, closing an open one first (reported). In the scenario's own file a trainset the
// launcher replaced is skipped and its replacement read in its place.
void read_trainset(cParser& Input, scene::scratch_data& Scratchpad);
// "endtrainset": couples the trainset's vehicles, hands the timetable to its driver and lights its end; an empty or
// unopened trainset is reported.
void end_trainset(cParser& Input, scene::scratch_data& Scratchpad);
