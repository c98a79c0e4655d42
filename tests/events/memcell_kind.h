// The "memcell" node kind of the scenery-text harness, read as the scenario loader reads it; after reading, the
// table binds its cells.
#pragma once

#include "events/memcell.h"
#include "events/scenery_nodes.h"
#include "tests/support/scenery_text.h"

inline scenery_text::node_kind const memcell_kind{"memcell", &read_memcell_node};
inline scenery_text::post_load_step const memcells_bound{scenery_text::step_memcells,
                                                         [](scene::scratch_data&) { simulation::Memory.init(); }};
