// The "traction" and "tractionpowersource" node kinds of the scenery-text harness, read the way the scenario loader
// reads them: a wire piece reads its definition with the innermost origin and goes into the overhead table, the open
// node group and the region; a power source reads its own, has its location placed by the origin and rotation and
// goes into the power-source table. After the tracks the overhead network is bound.
#pragma once

#include <memory>

#include "scene/region.h"
#include "tests/support/scenery_text.h"
#include "track/traction.h"

inline void read_traction_node(scenery_text::node_record& Record)
{
    auto wire = std::make_unique<TTraction>(Record.data);
    wire->ReadDefinition(Record.input, Record.scratchpad.origin());
    auto& placed = *wire;
    if (!simulation::Traction.insert(std::move(wire)))
    {
        Record.report_duplicate("Bad scenario: duplicate traction piece name \"", placed.name());
    }
    Record.join_group(placed);
    place_in_region(placed, *simulation::Region);
}

inline void read_power_source_node(scenery_text::node_record& Record)
{
    auto source = std::make_unique<TTractionPowerSource>(Record.data);
    source->ReadDefinition(Record.input);
    source->area.center = Record.scratchpad.transform(source->area.center);
    auto const& placed = *source;
    if (!simulation::Powergrid.insert(std::move(source)))
    {
        Record.report_duplicate("Bad scenario: duplicate power grid source name \"", placed.name());
    }
}

inline scenery_text::node_kind const traction_kinds[] = {{"traction", &read_traction_node},
                                                         {"tractionpowersource", &read_power_source_node}};
inline scenery_text::post_load_step const traction_bound{scenery_text::step_traction,
                                                         [](scene::scratch_data&) { simulation::Traction.init(); }};
