// The "traction" and "tractionpowersource" node kinds of the scenery-text harness, read as the scenario loader reads
// them; after the tracks the overhead network is bound.
#pragma once

#include "tests/support/scenery_text.h"
#include "track/scenery_nodes.h"
#include "track/traction.h"

inline scenery_text::node_kind const traction_kinds[] = {{"traction", &read_traction_node},
                                                         {"tractionpowersource", &read_power_source_node}};
inline scenery_text::post_load_step const traction_bound{scenery_text::step_traction,
                                                         [](scene::scratch_data&) { simulation::Traction.init(); }};
