// The "dynamic" node kind and the "trainset" / "endtrainset" records of the scenery-text harness, read as the
// scenario loader reads them.
#pragma once

#include "tests/support/scenery_text.h"
#include "vehicle/scenery_nodes.h"

namespace vehicle_entry
{

inline scenery_text::node_kind const dynamic_kind{"dynamic", &read_dynamic_node};
inline scenery_text::directive const trainset_directives[] = {{"trainset", &read_trainset},
                                                              {"endtrainset", &end_trainset}};

} // namespace vehicle_entry
