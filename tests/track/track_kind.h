// The "track" node kind of the scenery-text harness, read as the scenario loader reads it; after the scenery the
// tracks are bound into a network.
#pragma once

#include "tests/support/scenery_text.h"
#include "track/scenery_nodes.h"
#include "track/track.h"

inline scenery_text::node_kind const track_kind{"track", &read_track_node};
inline scenery_text::post_load_step const tracks_bound{scenery_text::step_tracks,
                                                       [](scene::scratch_data&) { simulation::path_table.init(); }};
