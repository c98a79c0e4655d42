#pragma once

// The scenery records that the events read, after their keyword has been taken. The scenery reader and the
// scenery-text harness of the tests both read them here.

class cParser;

namespace scene
{
struct scratch_data;
}

// "event" <name> <type> ... "endevent": the event is made by its kind and reads the rest of its definition; when the
// scheduler keeps it, it joins the innermost open node group, otherwise it goes. An unknown type (which make_event
// reports) is skipped up to and including "endevent".
void read_event_record(cParser& Input, scene::scratch_data& Scratchpad);

// "lua" <file>: the next token, case kept, names a script below the scenery folder, which runs at once.
void read_lua_record(cParser& Input);
