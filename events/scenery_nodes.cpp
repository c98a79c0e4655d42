/*
 * Turns scenery text into memory cells and event launchers and registers them. A reader builds the
 * object, moves its location through the scratchpad, hands ownership to a simulation table and
 * then links the same object into groups and the region by reference.
 */
#include "events/scenery_nodes.h"

#include <memory>
#include <utility>

#include <glm/vec3.hpp>

#include "core/parser.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/region.h"
#include "scene/scratch_data.h"

void read_memcell_node(scene::node_record& Record)
{
    auto cell = std::make_unique<TMemCell>(Record.data);
    cell->ReadDefinition(Record.input);
    cell->area.center = Record.scratchpad.transform(cell->area.center);
    // Taken before the move, since the unique_ptr may be empty after it.
    auto& placed = *cell;
    if (!simulation::Memory.insert(std::move(cell)))
    {
        // No return follows, so a cell with a taken name still goes on to the group and region.
        Record.report_duplicate("Bad scenario: duplicate memory cell name \"", placed.name());
    }
    Record.join_group(placed);
    simulation::Region->insert(&placed, placed);
}

std::unique_ptr<TEventLauncher> deserialize_eventlauncher(cParser& Input, scene::scratch_data const& Scratchpad,
                                                          scene::node_data const& Data)
{
    glm::dvec3 location{0.0};
    Input.fetchTokens(3, true, scene::scenery_delimiters);
    Input.takeDouble(location.x).takeDouble(location.y).takeDouble(location.z);
    auto launcher = std::make_unique<TEventLauncher>(Data);
    launcher->ReadDefinition(Input);
    // Set after ReadDefinition, so the record's location is the one that stands.
    launcher->area.center = Scratchpad.transform(location);
    return launcher;
}

void read_launcher_node(scene::node_record& Record)
{
    auto launcher = deserialize_eventlauncher(Record.input, Record.scratchpad, Record.data);
    auto& placed = *launcher;
    // The launcher must have read its body by now, as that decides the table.
    auto& table = placed.IsRadioDriven() ? simulation::Events.radio_launchers() : simulation::Events.basic_launchers();
    if (!table.insert(std::move(launcher)))
    {
        Record.report_duplicate("Bad scenario: duplicate event launcher name \"", placed.name());
    }
    if (placed.IsGlobal())
    {
        simulation::Events.add_global_launcher(&placed);
        return;
    }
    Record.join_group(placed);
    if (!placed.IsRadioDriven())
    {
        simulation::Region->insert(&placed, placed);
    }
}
