// The "lua" directive of the scenery-text harness, read the way the scenario loader reads it: the next token, case
// kept, names a script below the scenery folder, which runs at once.
#pragma once

#include "core/globals.h"
#include "events/basic_event.h"
#include "events/lua_host.h"
#include "tests/support/scenery_text.h"

inline void read_lua(cParser& Input, scene::scratch_data&)
{
    Lua.run_file(Global.scenery_path + Input.readString(false, event_delimiters));
}

inline scenery_text::directive const lua_directive{"lua", &read_lua};
