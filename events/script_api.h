#pragma once

// The functions that scripts call, exported from the program by name: the module "kq29.events" declares them to the
// foreign-function interface with C types of the same layout (TEvent for an event, TTrack, TIsolated,
// TDynamicObject, TMemCell) and finds them among the program's own symbols. Every handle may be null, and so may
// every text.

#include <span>

#include "events/lua_event.h"

class TIsolated;
class TMemCell;
class TTrack;

// What scriptapi_memcell_read answers: the cell's text (owned by the cell, valid until its text changes) and numbers;
// a null text and zeros for no cell.
struct memcell_values
{
    char const* str;
    double num1;
    double num2;
};

#define KQ29_SCRIPT_API extern "C" __attribute__((visibility("default"), used))

// A Lua event with the name (as given), delays and handler, offered to the scheduler; null when it is refused.
KQ29_SCRIPT_API basic_event* scriptapi_event_create(char const* Name, double Delay, double Randomdelay,
                                                    lua_event::handler_type Handler);
// The first event of the name; null, logged as "lua: missing event: ", when there is none.
KQ29_SCRIPT_API basic_event* scriptapi_event_find(char const* Name);
// The event's name, owned by the event.
KQ29_SCRIPT_API char const* scriptapi_event_getname(basic_event* Event);
// Queues the event with the activator (or none) and the extra delay.
KQ29_SCRIPT_API void scriptapi_event_dispatch(basic_event* Event, TDynamicObject* Activator, double Delay);
// The track of the name; null, logged as "lua: missing track: ", when there is none.
KQ29_SCRIPT_API TTrack* scriptapi_track_find(char const* Name);
// At least one vehicle occupies the track.
KQ29_SCRIPT_API bool scriptapi_track_isoccupied(TTrack* Track);
// The isolated section of the name; a name no section has yet gets a new, empty section.
KQ29_SCRIPT_API TIsolated* scriptapi_isolated_find(char const* Name);
// The section's occupancy counter is above 0.
KQ29_SCRIPT_API bool scriptapi_isolated_isoccupied(TIsolated* Isolated);
// The train name of the vehicle's own AI driver, owned by the driver; null without one.
KQ29_SCRIPT_API char const* scriptapi_train_getname(TDynamicObject* Vehicle);
// A command for the vehicle: to its own AI driver when it has one, else to its physics; at the location (0, 0, 0).
KQ29_SCRIPT_API void scriptapi_dynobj_putvalues(TDynamicObject* Vehicle, char const* Text, double Num1, double Num2);
// The memory cell of the name; null, logged as "lua: missing memcell: ", when there is none.
KQ29_SCRIPT_API TMemCell* scriptapi_memcell_find(char const* Name);
KQ29_SCRIPT_API memcell_values scriptapi_memcell_read(TMemCell* Cell);
// Assigns the text and both numbers.
KQ29_SCRIPT_API void scriptapi_memcell_update(TMemCell* Cell, char const* Text, double Num1, double Num2);
// A uniform number between a and b from the simulation's random engine.
KQ29_SCRIPT_API double scriptapi_random(double A, double B);
// "lua: log: " and the text, to the main log; or to the error log and with it the main log.
KQ29_SCRIPT_API void scriptapi_writelog(char const* Text);
KQ29_SCRIPT_API void scriptapi_writeerrorlog(char const* Text);

// Every script function by its exported name, for the script host (events::install() hands them to it).
struct script_function
{
    char const* name;
    void const* address;
};
std::span<script_function const> script_functions();
