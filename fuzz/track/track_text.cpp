// Scenery text with the real "track" node kind: every input is read as a whole scenery, its track records made into
// tracks with their shapes, isolated sections and rail profiles, placed in the region, bound into a network (ends
// joined, buffer ends marked), drawn into a geometry bank (switches moved, the chunks of plain tracks replaced),
// written back as text, given automatic tracks past the open ends of its first pieces, and let go afterwards. The null
// renderer gives the tracks their materials; a new one for each input keeps its stores small.

#include <sstream>
#include <vector>

#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/support/scenery_text_fuzz.h"
#include "tests/track/track_kind.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/track.h"

namespace
{

// After the binding: what the exporter and a vehicle running off an open end ask of the network.
void export_and_run_off(scene::scratch_data&)
{
    std::vector<TTrack*> read;
    for (auto const& track : simulation::path_table)
    {
        read.push_back(track.get());
    }
    auto const bank = current_renderer->create_geometry_bank();
    for (auto* track : read)
    {
        track->BuildRenderGeometry(bank);
    }
    for (auto* track : read)
    {
        if (track->type == track_switch)
        {
            // its cell has not been drawn: the blades jump, their chunks are replaced
            track->SwitchTo(1);
        }
        track->BuildRenderGeometry(gfx::null_handle);
    }
    std::ostringstream text;
    for (auto* track : read)
    {
        track->export_as_text(text);
    }
    // a few: each automatic track joins the table
    for (std::size_t index = 0; index < read.size() && index < 8; ++index)
    {
        for (int const end : {0, 1})
        {
            if ((end == 0 ? read[index]->prev_track : read[index]->next_track) == nullptr)
            {
                TTrack::CreateAutoTrack(*read[index], end);
            }
        }
    }
}

[[maybe_unused]] bool const renderer_installed = []()
{
    current_renderer = std::make_unique<null_renderer>();
    return true;
}();

scenery_text::post_load_step const network_used{scenery_text::step_tracks + 1, &export_and_run_off};

scenery_text::after_input const tracks_released{[]()
                                                {
                                                    // the region has gone already; nothing points at the tracks
                                                    simulation::path_table.clear();
                                                    TIsolated::DeleteAll();
                                                    // every profile name an input looked up stays in the table
                                                    // otherwise, whether its file exists or not
                                                    rail_profiles.clear();
                                                    rail_profile_index.clear();
                                                    current_renderer = std::make_unique<null_renderer>();
                                                }};

} // namespace
