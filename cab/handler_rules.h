#pragma once

// What the cab's command handlers share: the actions they react to, the tests of a control's type, the index of a
// numbered command family, the ends and sides as seen from the occupied cab, moving a control with the switch click
// as fallback, the messages of controls a cab lacks, the lights of the consist's ends, the AI driver's direction,
// and the guarded stepping of a lever toward a target.
//
// Actions: 0 release, 1 press, 2 repeat. Control types (TCabGauge::Type): 1 toggle, 2 push, 3 push-toggle,
// 6 delayed; bit 1 latches, bit 2 springs back on release, bit 4 delays.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "application/command_queue.h"
#include "cab/cab_gauge.h"
#include "cab/cab_keys.h"

class TDriverCab;

namespace cab
{

// The send range the handlers pass to vehicle operations that take one: the vehicle and those coupled to it over
// control couplings.
inline constexpr int send_range = 2;

// --- actions ---
inline bool pressed(queued_command const& Command) { return Command.action == command_press; }
inline bool released(queued_command const& Command) { return Command.action == command_release; }
inline bool repeated(queued_command const& Command) { return Command.action == command_repeat; }
// Any action other than release: the handlers that act again on every repeat.
inline bool pressed_or_repeated(queued_command const& Command) { return Command.action != command_release; }

// --- control types ---
inline bool latching(TCabGauge const& Control) { return (Control.Type() & 1) != 0; }
inline bool springs_back(TCabGauge const& Control) { return (Control.Type() & 2) != 0; }
inline bool delayed(TCabGauge const& Control) { return (Control.Type() & 4) != 0; }
inline bool push_toggle(TCabGauge const& Control) { return Control.Type() == 3; }
// Where a push control comes to rest on release: the neutral middle of a three-position switch, else off.
inline float rest_position(bool ThreePosition) { return ThreePosition ? 0.5f : 0.f; }

// --- numbered families ---
// The command's place in the family that begins with First ("generictoggle0", "inverterenable1", ...).
inline int family_index(queued_command const& Command, command_id First) { return Command.command - First; }

// --- ends and sides, from the occupied cab ---
// The end the driver faces: end 0, end 1 from the rear cab.
int facing_end(TDriverCab const& Cab);
int rear_end(TDriverCab const& Cab);
// The vehicle side on the driver's left: side 1, side 0 from the rear cab.
int left_side(TDriverCab const& Cab);
int right_side(TDriverCab const& Cab);

// --- controls ---
// The cab's control of the key; the key must be one of cab_keys.h.
TCabGauge& control(TDriverCab& Cab, std::string_view Key);
// Whether the cab definition bound the control to a sub-model.
bool control_present(TDriverCab const& Cab, std::string_view Key);
// Moves the control to the value; when the control has no sound of its own for the move, the cab's sound of the
// slot plays (the switch click unless another is given), for a control bound to a sub-model.
void move_control(TDriverCab& Cab, TCabGauge& Control, float Value, std::size_t FallbackSlot = 9);
void move_control(TDriverCab& Cab, std::string_view Key, float Value, std::size_t FallbackSlot = 9);

// --- missing controls ---
// The message of a control that a cab lacks ("... is missing, or wasn't defined"); empty for a key without one.
std::string_view missing_control_message(std::string_view Key);
// Logs the key's message, on a press only.
void report_missing_control(std::string_view Key, queued_command const& Command);
// Whether the control is present; when it is not, its message is logged on a press.
bool require_control(TDriverCab const& Cab, std::string_view Key, queued_command const& Command);

// --- the train ---
// The end lights of the consist after a switch that changes them (battery, cab activation, cab change), for a
// vehicle with a light preset selector.
void update_consist_end_lights(TDriverCab& Cab);
// The cab vehicle's AI driver takes the direction from its vehicle; nothing without one.
void sync_ai_direction(TDriverCab& Cab);

// --- parameters ---
// A set command's param1 as a whole position between Low and High: clamped first, then truncated toward zero;
// nothing for a value that is no finite number.
inline std::optional<int> whole_position(double Value, int Low, int High)
{
    if (!std::isfinite(Value))
    {
        return std::nullopt;
    }
    return static_cast<int>(std::trunc(std::fmax(static_cast<double>(Low), std::fmin(Value, static_cast<double>(High)))));
}

// --- stepping ---
// Steps while the condition holds: each run ends at the first step that fails or leaves the position (a
// comparable state) where it was, and after Limit steps.
template <typename Condition, typename Step, typename Position>
void step_while(Condition&& Holds, Step&& Move, Position&& Where, int Limit)
{
    for (int steps = 0; steps < Limit && Holds(); ++steps)
    {
        auto const before = Where();
        if (!Move() || Where() == before)
        {
            return;
        }
    }
}

// Steps a lever to the target: Down while its position is above, then Up while below, each run guarded as
// step_while.
template <typename Position, typename Down, typename Up>
void step_to(int Target, Position&& Where, Down&& StepDown, Up&& StepUp, int Limit)
{
    step_while([&] { return Where() > Target; }, StepDown, Where, Limit);
    step_while([&] { return Where() < Target; }, StepUp, Where, Limit);
}

} // namespace cab
