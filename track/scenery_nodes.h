#pragma once

// The node records of the track network: tracks, overhead wire pieces and their power sources. Each reader takes the
// record after its head (scene/node_record.h), makes the object, registers it and places it; the scenery reader and
// the tests' scenery-text harness call them alike. Tracks and wires take the innermost origin but no rotation.

#include "scene/node_record.h"

// A track: into the track table (a taken name is reported), the open group and the region with its end points.
void read_track_node(scene::node_record& Record);
// An overhead wire piece, likewise; skipped up to "endtraction" while "loadtraction" is off.
void read_traction_node(scene::node_record& Record);
// A power source: its location turned and moved by the scratchpad, into the power-source table (a taken name is
// reported); skipped up to "end" while "loadtraction" is off.
void read_power_source_node(scene::node_record& Record);
