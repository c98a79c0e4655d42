// The "track" node kind of the scenery-text harness, read the way the scenario loader reads it: the track is made
// from the node head, reads its definition with the innermost origin, and, unless it was left out, goes into the
// track table, the open node group and the region. After the scenery the tracks are bound into a network.
#pragma once

#include <memory>

#include "scene/region.h"
#include "tests/support/scenery_text.h"
#include "track/track.h"

inline void read_track_node(scenery_text::node_record& Record)
{
    auto track = std::make_unique<TTrack>(Record.data);
    if (!track->ReadDefinition(Record.input, Record.scratchpad.origin()))
    {
        return;
    }
    auto& placed = *track;
    if (!simulation::path_table.insert(std::move(track)))
    {
        Record.report_duplicate("Bad scenario: duplicate track name \"", placed.name());
    }
    Record.join_group(placed);
    place_in_region(placed, *simulation::Region);
}

inline scenery_text::node_kind const track_kind{"track", &read_track_node};
inline scenery_text::post_load_step const tracks_bound{scenery_text::step_tracks,
                                                       [](scene::scratch_data&) { simulation::path_table.init(); }};
