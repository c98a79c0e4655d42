// The "eventlauncher" node kind of the scenery-text harness, read as the scenario loader reads it; after reading
// (and after the events), the scheduler binds the launchers.
#pragma once

#include "events/event_scheduler.h"
#include "events/scenery_nodes.h"
#include "tests/support/scenery_text.h"

inline scenery_text::node_kind const launcher_kind{"eventlauncher", &read_launcher_node};
inline scenery_text::post_load_step const launchers_bound{scenery_text::step_launchers, [](scene::scratch_data&)
                                                          { simulation::Events.init_launchers(); }};
