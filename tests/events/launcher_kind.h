// The "eventlauncher" node kind of the scenery-text harness, read the way the scenario loader reads it: the location
// comes first, the launcher reads its definition and is then moved by the innermost origin and rotation; it goes
// into the scheduler's radio or basic launchers and the open node group, and then to the scheduler's global
// launchers when it is a clock launcher without a radius, or into the region unless it is radio driven. After
// reading (and after the events), the scheduler binds the launchers.
#pragma once

#include <memory>

#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "scene/region.h"
#include "tests/support/scenery_text.h"

inline void read_launcher_node(scenery_text::node_record& Record)
{
    glm::dvec3 location{0.0};
    Record.input.fetchTokens(3, true, scenery_text::delimiters);
    Record.input.takeDouble(location.x).takeDouble(location.y).takeDouble(location.z);
    auto launcher = std::make_unique<TEventLauncher>(Record.data);
    launcher->ReadDefinition(Record.input);
    launcher->area.center = Record.scratchpad.transform(location);
    auto& placed = *launcher;
    auto& table = placed.IsRadioDriven() ? simulation::Events.radio_launchers() : simulation::Events.basic_launchers();
    if (!table.insert(std::move(launcher)))
    {
        Record.report_duplicate("Bad scenario: duplicate event launcher name \"", placed.name());
    }
    Record.join_group(placed);
    if (placed.IsGlobal())
    {
        simulation::Events.add_global_launcher(&placed);
    }
    else if (!placed.IsRadioDriven())
    {
        simulation::Region->insert(&placed, placed);
    }
}

inline scenery_text::node_kind const launcher_kind{"eventlauncher", &read_launcher_node};
inline scenery_text::post_load_step const launchers_bound{scenery_text::step_launchers, [](scene::scratch_data&)
                                                          { simulation::Events.init_launchers(); }};
