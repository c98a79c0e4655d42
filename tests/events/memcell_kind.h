// The "memcell" node kind of the scenery-text harness, read the way the scenario loader reads it: the cell is made
// from the node head, reads its definition, is moved by the innermost origin and rotation, and goes into the
// memory-cell table, the open node group and the region. After reading, the table binds its cells.
#pragma once

#include <memory>

#include "events/memcell.h"
#include "scene/region.h"
#include "tests/support/scenery_text.h"

inline void read_memcell_node(scenery_text::node_record& Record)
{
    auto cell = std::make_unique<TMemCell>(Record.data);
    cell->ReadDefinition(Record.input);
    cell->area.center = Record.scratchpad.transform(cell->area.center);
    auto& placed = *cell;
    if (!simulation::Memory.insert(std::move(cell)))
    {
        Record.report_duplicate("Bad scenario: duplicate memory cell name \"", placed.name());
    }
    Record.join_group(placed);
    simulation::Region->insert(&placed, placed);
}

inline scenery_text::node_kind const memcell_kind{"memcell", &read_memcell_node};
inline scenery_text::post_load_step const memcells_bound{scenery_text::step_memcells,
                                                         [](scene::scratch_data&) { simulation::Memory.init(); }};
