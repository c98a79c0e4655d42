/*
 * Turns the node records of the track network into objects and registers them. Each reader builds
 * its object from the record's data, lets it read the rest of the text, and moves it into the
 * table of its kind. Tracks and wires then go on to the group and the region, while a power source
 * stops at the table.
 */
#include "track/scenery_nodes.h"

#include <memory>
#include <utility>

#include "core/globals.h"
#include "scene/region.h"
#include "scene/scratch_data.h"
#include "track/track.h"
#include "track/traction.h"

void read_track_node(scene::node_record& Record)
{
    auto track = std::make_unique<TTrack>(Record.data);
    if (!track->ReadDefinition(Record.input, Record.scratchpad.origin()))
    {
        return;
    }
    // Taken before the move, which leaves the pointer null; the steps below need the object
    // itself.
    auto& placed = *track;
    if (!simulation::path_table.insert(std::move(track)))
    {
        Record.report_duplicate("Bad scenario: duplicate track name \"", placed.name());
    }
    Record.join_group(placed);
    place_in_region(placed, *simulation::Region);
}

void read_traction_node(scene::node_record& Record)
{
    if (!Global.loadtraction)
    {
        // The rest of the record still has to be consumed, or the next node would be read from the
        // middle of this one.
        scene::skip_until(Record.input, "endtraction");
        return;
    }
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

void read_power_source_node(scene::node_record& Record)
{
    if (!Global.loadtraction)
    {
        scene::skip_until(Record.input, "end");
        return;
    }
    auto source = std::make_unique<TTractionPowerSource>(Record.data);
    source->ReadDefinition(Record.input);
    // Transformed after the read, since ReadDefinition is given no origin to apply.
    source->area.center = Record.scratchpad.transform(source->area.center);
    auto const& placed = *source;
    if (!simulation::Powergrid.insert(std::move(source)))
    {
        Record.report_duplicate("Bad scenario: duplicate power grid source name \"", placed.name());
    }
}
