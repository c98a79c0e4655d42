// Scenery text with the real "track" node kind: every input is read as a whole scenery, its track records made into
// tracks with their shapes, isolated sections and rail profiles, placed in the region, and let go afterwards.

#include "tests/support/scenery_text_fuzz.h"
#include "tests/track/track_kind.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/track.h"

namespace
{

scenery_text::after_input const tracks_released{[]()
                                                {
                                                    // the region has gone already; nothing points at the tracks
                                                    simulation::path_table.clear();
                                                    TIsolated::DeleteAll();
                                                    // every profile name an input looked up stays in the table
                                                    // otherwise, whether its file exists or not
                                                    rail_profiles.clear();
                                                    rail_profile_index.clear();
                                                }};

} // namespace
