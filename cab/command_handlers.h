#pragma once

// The cab's command handlers: every user command addressed to a vehicle ends in one handler, a function of the cab
// and the queued command that moves the cab's controls and works the vehicle. The cab looks each command it takes
// up in one map {command number -> handler} (TDriverCab::CommandHandlers), shared by all cabs and never changed
// once built.
//
// The handlers come in families, one file each (cab/controllers.cpp, ...). A family file defines one function that
// gives its fixed list of {command, handler} pairs; the map is built from the lists of `handler_families`. A new
// family is one more function declared here and one more line in that list (cab/command_intake.cpp). Several
// commands may share a handler (a numbered family reads its index from the command number); a command has one
// handler at most.
//
// Main thread only.

#include <span>
#include <unordered_map>
#include <vector>

#include "application/command_queue.h"

class TDriverCab;

// A handler reacts to the actions it serves and ignores the others; it never fails.
using command_handler = void (*)(TDriverCab& Cab, queued_command const& Command);
using command_handler_map = std::unordered_map<command_id, command_handler>;

namespace cab
{

struct handler_entry
{
    command_id command;
    command_handler handler;
};

// --- the families ---

// The master, secondary and joint controllers and the reverser (cab/controllers.cpp).
std::span<handler_entry const> controller_handlers();
// The doors, the mirrors and the departure signal (cab/door_light_handlers.cpp).
std::span<handler_entry const> door_handlers();
// The exterior lights: headlights, red markers, end signals, presets and dimming (cab/door_light_handlers.cpp).
std::span<handler_entry const> light_handlers();
// The cab's own lights, the compartment lights, the wipers and the generic toggles (cab/door_light_handlers.cpp).
std::span<handler_entry const> cab_light_handlers();
// The vigilance acknowledgement, the horns, the radio, the distance counter and the unit's indicators
// (cab/safety_handlers.cpp).
std::span<handler_entry const> safety_handlers();
// The train brake handle, the other brakes and sanding (cab/brake_handlers.cpp).
std::span<handler_entry const> brake_handlers();
// The battery, line breaker, converter, compressor and the rest of the traction circuit (cab/power_handlers.cpp).
std::span<handler_entry const> power_handlers();
// The pantographs, their presets, valves and compressor (cab/pantograph_handlers.cpp).
std::span<handler_entry const> pantograph_handlers();
// Speed control, cab activation and change, the AI driver's switch and the debugging moves (cab/drive_handlers.cpp).
std::span<handler_entry const> drive_handlers();
// A diesel vehicle's pumps, water heater and circuits, and the train heating (cab/auxiliary_handlers.cpp).
std::span<handler_entry const> auxiliary_handlers();
// Coupling and uncoupling, coupler adapters (cab/coupling_handlers.cpp).
std::span<handler_entry const> coupling_handlers();

// Every family's list, in the order the map is built.
std::vector<std::span<handler_entry const>> handler_families();

// Runs the handler of another command with the record (its number replaced): the hand-over from one control to
// another, such as the joint controller passing below its traction range to the independent brake. Nothing when
// that command has no handler, or when called from inside a hand-over (one hand-over may not start another).
void run_handler(TDriverCab& Cab, command_id Command, queued_command const& Record);

} // namespace cab
