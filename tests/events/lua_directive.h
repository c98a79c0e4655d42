// The "lua" directive of the scenery-text harness, read as the scenario loader reads it.
#pragma once

#include "events/scenery_records.h"
#include "tests/support/scenery_text.h"

inline scenery_text::directive const lua_directive{"lua", [](cParser& Input, scene::scratch_data&)
                                                   { read_lua_record(Input); }};
