// The "model" node kind of the scenery-text harness, read as the scenario loader reads it.
#pragma once

#include "scene/scenery_nodes.h"
#include "tests/support/scenery_text.h"

inline scenery_text::node_kind const model_kind{"model", &scene::read_model_node};
