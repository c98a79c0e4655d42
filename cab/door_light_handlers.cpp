// The handlers of the doors, the mirrors and the departure signal; of the exterior lights (headlights, red markers,
// end signals, light presets and dimming); and of the cab's own lights, the compartment lights, the wipers and the
// ten generic toggles.
//
// Sides and ends are the cab's: the left side is vehicle side 1 in the front cab and the engine room, side 0 in
// the rear cab; the facing end serves the front light commands, the other end the rear ones, whose left and right
// are that end's right and left as the driver sees them from behind.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/handler_rules.h"
#include "core/log.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// --- doors ---

// Who may work the doors: the driver, or driver and passengers both.
bool driver_works(int Control)
{
    // The opening and closing modes are tested separately by the callers, so a vehicle may leave
    // one of the two to the driver and not the other. In other modes the driver's door command is
    // dropped without a message.
    return Control == doorcontrol_driver || Control == doorcontrol_mixed;
}

// The controls of one side of the cab. The door functions are written once and take left_doors or
// right_doors, so a change in their logic reaches both sides.
struct door_side
{
    // The driver's left, not a side number of the vehicle; vehicle_side turns it into one.
    bool left;
    // The switch just for opening and the one just for closing are held at 1 and come back to 0 on
    // release. The main switch instead stays where it is put, 1 for open and 0 for closed.
    std::string_view on;   // "doorlefton_sw:"
    std::string_view off;  // "doorleftoff_sw:"
    std::string_view main; // "door_left_sw:"
};
constexpr door_side left_doors{true, "doorlefton_sw:", "doorleftoff_sw:", "door_left_sw:"};
constexpr door_side right_doors{false, "doorrighton_sw:", "doorrightoff_sw:", "door_right_sw:"};

// Worked out anew for each command because the answer depends on the cab the driver is in:
// left_doors gives side 1 from the front cab and side 0 from the rear one.
int vehicle_side(TDriverCab const& Cab, door_side const& Side)
{
    return Side.left ? left_side(Cab) : right_side(Cab);
}

// Opens the doors on the press alone; the release only brings the opening switch back. door_toggle
// relies on this split, passing its press and its release here separately.
void door_open(TDriverCab& Cab, queued_command const& Command, door_side const& Side)
{
    auto& occupied = *Cab.Occupied;
    // Either the side's own opening switch or its main switch is enough. With neither the command
    // has no effect, even if the vehicle lets the driver open the doors.
    if (!driver_works(occupied.OpenCtrl) || (!control_present(Cab, Side.on) && !control_present(Cab, Side.main)))
    {
        return;
    }
    if (pressed(Command))
    {
        occupied.OperateDoors(vehicle_side(Cab, Side), true, send_range);
        // The own opening switch comes first and the main one stands in for it. A main switch
        // stays at 1 after the release, and door_toggle later reads that as an open side.
        move_control(Cab, control_present(Cab, Side.on) ? Side.on : Side.main, 1.f);
    }
    else if (released(Command) && control_present(Cab, Side.on))
    {
        move_control(Cab, Side.on, 0.f);
    }
}

// Closes at once, or in two stages where the vehicle warns by itself: the press starts the
// departure signal, and the release ends it and closes the doors. In the second case a press
// without its release leaves the doors open and the signal on.
void door_close(TDriverCab& Cab, queued_command const& Command, door_side const& Side)
{
    auto& occupied = *Cab.Occupied;
    if (!driver_works(occupied.CloseCtrl) || (!control_present(Cab, Side.off) && !control_present(Cab, Side.main)))
    {
        return;
    }
    int const side = vehicle_side(Cab, Side);
    if (pressed(Command))
    {
        // With the automatic warning the doors are not touched yet; the driver decides how long
        // the signal lasts by holding the control.
        if (occupied.DoorClosureWarningAuto)
        {
            occupied.SetDepartureSignal(true, send_range);
        }
        else
        {
            occupied.OperateDoors(side, false, send_range);
        }
        // The closing switch shows 1 while it is held, but the main switch closes by going down to
        // 0. The release therefore has to move only the closing switch.
        if (control_present(Cab, Side.off))
        {
            move_control(Cab, Side.off, 1.f);
        }
        else
        {
            move_control(Cab, Side.main, 0.f);
        }
    }
    else if (released(Command))
    {
        // The second stage of an automatic warning: the signal goes off first, then the doors get
        // the order to close. Without the warning they were already ordered to close on the press.
        if (occupied.DoorClosureWarningAuto)
        {
            occupied.SetDepartureSignal(false, send_range);
            occupied.OperateDoors(side, false, send_range);
        }
        if (control_present(Cab, Side.off))
        {
            move_control(Cab, Side.off, 0.f);
        }
    }
}

void door_open_left(TDriverCab& Cab, queued_command const& Command)
{
    door_open(Cab, Command, left_doors);
}
void door_open_right(TDriverCab& Cab, queued_command const& Command)
{
    door_open(Cab, Command, right_doors);
}
void door_close_left(TDriverCab& Cab, queued_command const& Command)
{
    door_close(Cab, Command, left_doors);
}
void door_close_right(TDriverCab& Cab, queued_command const& Command)
{
    door_close(Cab, Command, right_doors);
}

void door_open_all(TDriverCab& Cab, queued_command const& Command)
{
    if (!require_control(Cab, "doorallon_sw:", Command) || !driver_works(Cab.Occupied->OpenCtrl))
    {
        return;
    }
    if (pressed(Command))
    {
        // Both sides are worked by their vehicle numbers, so it does not matter here which way the
        // cab faces.
        Cab.Occupied->OperateDoors(0, true, send_range);
        Cab.Occupied->OperateDoors(1, true, send_range);
        move_control(Cab, "doorallon_sw:", 1.f);
    }
    else if (released(Command))
    {
        control(Cab, "doorallon_sw:").UpdateValue(0.f);
    }
}

// Differs from door_close in what sets the moment of closing: here it is the type of the switch,
// while the automatic warning only adds the departure signal from press to release.
void door_close_all(TDriverCab& Cab, queued_command const& Command)
{
    if (!require_control(Cab, "dooralloff_sw:", Command) || !driver_works(Cab.Occupied->CloseCtrl))
    {
        return;
    }
    auto& occupied = *Cab.Occupied;
    // A control of type 6 orders the closing on release, other types on press. With the automatic
    // warning and another type, the doors therefore get their order while the signal is on.
    bool const delayed_close = control(Cab, "dooralloff_sw:").Type() == 6;
    if (pressed(Command))
    {
        if (occupied.DoorClosureWarningAuto)
        {
            occupied.SetDepartureSignal(true, send_range);
        }
        if (!delayed_close)
        {
            occupied.OperateDoors(0, false, send_range);
            occupied.OperateDoors(1, false, send_range);
        }
        // The main switches of both sides go down as well. Left at 1 they would still show open
        // sides, and the next door_toggle would try to close instead of open.
        move_control(Cab, "door_left_sw:", 0.f);
        move_control(Cab, "door_right_sw:", 0.f);
        move_control(Cab, "dooralloff_sw:", 1.f);
    }
    else if (released(Command))
    {
        if (occupied.DoorClosureWarningAuto)
        {
            occupied.SetDepartureSignal(false, send_range);
        }
        if (delayed_close)
        {
            occupied.OperateDoors(0, false, send_range);
            occupied.OperateDoors(1, false, send_range);
        }
        control(Cab, "dooralloff_sw:").UpdateValue(0.f);
    }
}

// Turns one command into an opening or a closing. Press and release are judged separately, and the
// release has to reach the same function as its press, because door_close may have half of its
// work left for the release.
void door_toggle(TDriverCab& Cab, queued_command const& Command, door_side const& Side)
{
    // The choice rests on what the controls show, past the middle of their travel, and not on the
    // state of the doors. Doors moved by other means do not change it unless a control moved too.
    bool const shown_open = control(Cab, Side.main).GetValue() > 0.5f || control(Cab, Side.on).GetValue() > 0.5f;
    // a cab that closes all doors with one switch and has no close switch of the side leaves the side open
    bool const closes_all_only = control_present(Cab, "dooralloff_sw:") && !control_present(Cab, Side.off);
    if (pressed(Command))
    {
        if (shown_open)
        {
            if (!closes_all_only)
            {
                door_close(Cab, Command, Side);
            }
        }
        else
        {
            door_open(Cab, Command, Side);
        }
    }
    else if (released(Command))
    {
        // After an opening press a control shows open, so the release goes to door_open. If the
        // vehicle warns by itself and the signal is on, the release goes to door_close even with a
        // control still reading open; otherwise the signal would stay on and the doors would not
        // close.
        if (shown_open && (!Cab.Occupied->DoorClosureWarningAuto || !Cab.Occupied->DepartureSignal))
        {
            door_open(Cab, Command, Side);
        }
        else if (closes_all_only)
        {
            // Such a cab ignored the closing press, so the release must not close the side either.
            return;
        }
        else
        {
            door_close(Cab, Command, Side);
        }
        // Whichever of the two switches the press moved comes back to 0. The main switch is left
        // out because its position is the record of open or closed.
        for (auto const key : {Side.off, Side.on})
        {
            if (control_present(Cab, key))
            {
                move_control(Cab, key, 0.f);
            }
        }
    }
}

void door_toggle_left(TDriverCab& Cab, queued_command const& Command)
{
    door_toggle(Cab, Command, left_doors);
}
void door_toggle_right(TDriverCab& Cab, queued_command const& Command)
{
    door_toggle(Cab, Command, right_doors);
}

// A permit of one side: a push control permits while held and starts the side's opening timer; any other toggles.
void door_permit(TDriverCab& Cab, queued_command const& Command, std::string_view Key, int Side, bool Push)
{
    auto& occupied = *Cab.Occupied;
    // A vehicle with a list of permit presets gets its permits from the preset selector, so the
    // single permits do nothing there. Repeats are dropped because each would flip a toggling
    // control again, and because the last branch below takes whatever is not a press for a
    // release.
    if (!occupied.DoorPermitList.empty() || repeated(Command))
    {
        return;
    }
    // One timer for each vehicle side, so the index is the side number after translation from the
    // cab's left or right.
    auto& timer = Cab.DoorTimers[static_cast<std::size_t>(Side)];
    auto& permit = control(Cab, Key);
    if (pressed(Command))
    {
        if (Push)
        {
            occupied.SetDoorPermit(Side, true, send_range);
            move_control(Cab, permit, 1.f);
            // The time comes from the vehicle and starts anew with each press of a push control; a
            // toggling control leaves the timer alone.
            timer = occupied.DoorOpenWithPermit;
        }
        else
        {
            // The new state is the opposite of where the control is heading, not of where it is at
            // the moment, so a second press during the movement still reverses the first.
            bool const on = !(permit.GetDesiredValue() > 0.5f);
            occupied.SetDoorPermit(Side, on, send_range);
            move_control(Cab, permit, on ? 1.f : 0.f);
        }
    }
    else if (Push)
    {
        move_control(Cab, permit, 0.f);
        // Letting go sets the timer to -1, which drops the time left from the press. This branch
        // sends no new permit state.
        timer = -1.f;
    }
}

void door_permit_left(TDriverCab& Cab, queued_command const& Command)
{
    // the left permit takes every control that springs back for a push one, the right only a plain push button
    door_permit(Cab, Command, "doorleftpermit_sw:", left_side(Cab), springs_back(control(Cab, "doorleftpermit_sw:")));
}
// Only type 2 counts as a push control here. Another springing type on the right side would be
// handled as a toggle, so the two tests are not interchangeable.
void door_permit_right(TDriverCab& Cab, queued_command const& Command)
{
    door_permit(Cab, Command, "doorrightpermit_sw:", right_side(Cab), control(Cab, "doorrightpermit_sw:").Type() == 2);
}

void door_permit_preset(TDriverCab& Cab, queued_command const& Command, int Step)
{
    if (!pressed(Command))
    {
        return;
    }
    Cab.Occupied->SelectDoorPermitPreset(Step, send_range);
    // The position is read back after the selection, so the switch shows the preset the vehicle
    // settled on and not simply the old one plus the step.
    move_control(Cab, "doorpermitpreset_sw:", static_cast<float>(Cab.Occupied->DoorPermitPreset));
}
void door_permit_preset_next(TDriverCab& Cab, queued_command const& Command)
{
    door_permit_preset(Cab, Command, 1);
}
void door_permit_preset_previous(TDriverCab& Cab, queued_command const& Command)
{
    door_permit_preset(Cab, Command, -1);
}

void door_lock_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // The press is tested first, so repeats and releases end here without the control being looked
    // up.
    if (!pressed(Command) || !require_control(Cab, "door_signalling_sw:", Command))
    {
        return;
    }
    auto& occupied = *Cab.Occupied;
    occupied.SetDoorLock(!occupied.DoorLock, send_range);
    // The lock state is read again after the change, which makes the switch follow the vehicle's
    // answer and not the request.
    move_control(Cab, "door_signalling_sw:", occupied.DoorLock ? 1.f : 0.f);
}

// Needs no control in the cab and moves none; the vehicle's mode is the only state involved.
void door_mode_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        Cab.Occupied->SetDoorMode(!Cab.Occupied->DoorMode, send_range);
    }
}

void door_step_toggle(TDriverCab& Cab, queued_command const& Command)
{
    auto& occupied = *Cab.Occupied;
    auto& step = control(Cab, "doorstep_sw:");
    bool const push = step.Type() == 2;
    if (pressed(Command))
    {
        // A delayed control changes the step on release, other controls on press. Both places use
        // the same test, so one press and release flips the step once.
        if (!delayed(step))
        {
            occupied.SetDoorStep(!occupied.DoorStep, send_range);
        }
        // A push button shows that it is held, whatever the step does. Other controls show the
        // step's state, which for those acting on press is already the new one.
        step.UpdateValue(push ? 1.f : (occupied.DoorStep ? 1.f : 0.f));
    }
    else if (released(Command))
    {
        if (delayed(step))
        {
            occupied.SetDoorStep(!occupied.DoorStep, send_range);
        }
        if (push)
        {
            step.UpdateValue(0.f);
        }
    }
}

void departure_announce(TDriverCab& Cab, queued_command const& Command)
{
    // Repeats must stop here: the branch for the release takes everything that is not a press, so
    // a held button would otherwise switch its own signal off.
    if (repeated(Command) || !require_control(Cab, "departure_signal_bt:", Command))
    {
        return;
    }
    auto& occupied = *Cab.Occupied;
    if (pressed(Command))
    {
        // A signal that is already on, for instance from an automatic door warning, is left as it
        // is and the button does not move. The release still ends the signal, whoever started it.
        if (!occupied.DepartureSignal)
        {
            occupied.SetDepartureSignal(true, send_range);
            move_control(Cab, "departure_signal_bt:", 1.f);
        }
    }
    else
    {
        occupied.SetDepartureSignal(false, send_range);
        move_control(Cab, "departure_signal_bt:", 0.f);
    }
}

void mirrors_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        // Only the occupied vehicle's flag changes; unlike the door operations, nothing is given a
        // range to be sent along the train.
        Cab.Occupied->MirrorsClosed = !Cab.Occupied->MirrorsClosed;
    }
}

// --- exterior lights ---

constexpr int left_headlight = 1;
// Each lamp is one bit of an end's value, so lamps combine by addition: both markers give 2 + 32 =
// 34, and both markers with the upper headlight give 38.
constexpr int left_marker = 2;
constexpr int upper_headlight = 4;
constexpr int right_headlight = 16;
constexpr int right_marker = 32;
constexpr int end_signal = 64;

// One light of one end with its switch; a facing-end lamp whose switch also serves the marker (or the headlight)
// beside it names that other lamp's switch and bit.
struct light_lamp
{
    // Selects the end away from the one the cab faces. The same lamp therefore means the other end
    // of the vehicle once the driver changes cabs.
    bool rear;
    int bit;
    std::string_view key;
    std::string_view shared_key; // the facing end's marker switch that, when absent, this lamp's switch stands for
    // The bit to clear when a shared switch moves over to this lamp, since one switch cannot show
    // both positions. It is 0 where no switch is shared.
    int shared_bit;
};

// The side headlights and markers of the facing end name each other. If only the headlight switch
// is present, it serves both: 1 for the headlight, 0 for off and -1 for the marker.
constexpr light_lamp headlight_left{false, left_headlight, "leftlight_sw:", "leftend_sw:", left_marker};
constexpr light_lamp headlight_right{false, right_headlight, "rightlight_sw:", "rightend_sw:", right_marker};
constexpr light_lamp headlight_upper{false, upper_headlight, "upperlight_sw:", {}, 0};
// The rear lamps have their bits crossed: the rear left switch works bit 16 and the rear right one
// bit 1. Crossing them back would light the wrong side as the driver sees it.
constexpr light_lamp headlight_rear_left{true, right_headlight, "rearleftlight_sw:", {}, 0};
constexpr light_lamp headlight_rear_right{true, left_headlight, "rearrightlight_sw:", {}, 0};
constexpr light_lamp headlight_rear_upper{true, upper_headlight, "rearupperlight_sw:", {}, 0};
constexpr light_lamp marker_left{false, left_marker, "leftend_sw:", "leftlight_sw:", left_headlight};
constexpr light_lamp marker_right{false, right_marker, "rightend_sw:", "rightlight_sw:", right_headlight};
constexpr light_lamp marker_rear_left{true, right_marker, "rearleftend_sw:", {}, 0};
constexpr light_lamp marker_rear_right{true, left_marker, "rearrightend_sw:", {}, 0};

// Gives a reference into the occupied vehicle's own value, so the bit operations of the callers
// change the vehicle directly. The end is chosen anew on each call because it depends on the cab.
int& lights_of(TDriverCab& Cab, light_lamp const& Lamp)
{
    return Cab.Occupied->EndLights[static_cast<std::size_t>(Lamp.rear ? rear_end(Cab) : facing_end(Cab))];
}

// The individual light commands act on a press, and not on a vehicle with a light preset selector.
bool light_command(TDriverCab const& Cab, queued_command const& Command)
{
    // Repeats are ignored along with releases; otherwise a held toggle command would keep
    // switching the lamp on and off.
    return pressed(Command) && Cab.Occupied->LightsListSize <= 0;
}

void headlight_on(TDriverCab& Cab, light_lamp const& Lamp)
{
    int& lights = lights_of(Cab, Lamp);
    // Only the facing end's side headlights take this path. Their switch is moved even if the
    // headlight is already lit, unlike that of the other headlights.
    if (!Lamp.shared_key.empty())
    {
        // the facing end's side headlights: the switch also serves the marker when the cab has no marker switch
        move_control(Cab, Lamp.key, 1.f);
        lights |= Lamp.bit;
        // A single switch moved to 1 has left its marker position, so the marker goes out: a value
        // of 2 becomes 1 for the left side. With a marker switch of its own the marker stays lit
        // and the value becomes 3.
        if (!control_present(Cab, Lamp.shared_key))
        {
            lights &= ~Lamp.shared_bit;
        }
        return;
    }
    if ((lights & Lamp.bit) == 0)
    {
        lights |= Lamp.bit;
        move_control(Cab, Lamp.key, 1.f);
    }
}

void headlight_off(TDriverCab& Cab, light_lamp const& Lamp)
{
    int& lights = lights_of(Cab, Lamp);
    // A dark headlight leaves the switch alone. This matters for a shared switch, which may be
    // standing at -1 for a lit marker and would otherwise be pulled to 0 while the marker stayed
    // on.
    if ((lights & Lamp.bit) != 0)
    {
        lights &= ~Lamp.bit;
        move_control(Cab, Lamp.key, 0.f);
    }
}

void marker_on(TDriverCab& Cab, light_lamp const& Lamp)
{
    int& lights = lights_of(Cab, Lamp);
    if ((lights & Lamp.bit) != 0)
    {
        return;
    }
    lights |= Lamp.bit;
    // The marker's own switch is used if the cab has it, or if the lamp has no switch to share, as
    // at the rear end.
    if (Lamp.shared_key.empty() || control_present(Cab, Lamp.key))
    {
        move_control(Cab, Lamp.key, 1.f);
    }
    else
    {
        // the light switch serves the marker in its third position
        move_control(Cab, Lamp.shared_key, -1.f);
        // The shared switch can no longer stand at the headlight's position, so the headlight goes
        // out with it: on the left a value of 1 becomes 3 with the marker and then 2.
        lights &= ~Lamp.shared_bit;
    }
}

void marker_off(TDriverCab& Cab, light_lamp const& Lamp)
{
    int& lights = lights_of(Cab, Lamp);
    if ((lights & Lamp.bit) == 0)
    {
        return;
    }
    lights &= ~Lamp.bit;
    // The same choice of switch as in marker_on, so that the control which lit the marker is the
    // one that returns. For a shared switch 0 is the middle position, with both lamps out.
    bool const own_switch = Lamp.shared_key.empty() || control_present(Cab, Lamp.key);
    move_control(Cab, own_switch ? Lamp.key : Lamp.shared_key, 0.f);
}

// A handler is a plain function pointer and carries no data, so the lamp is a template argument:
// each lamp gets a function of its own whose address can stand in the constant list. The lamps
// must therefore stay constants with static storage.
template <light_lamp const& Lamp>
void headlight_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        headlight_on(Cab, Lamp);
    }
}
template <light_lamp const& Lamp>
void headlight_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        headlight_off(Cab, Lamp);
    }
}
// The choice depends on the lamp's bit and not on the position of its switch, so it stays right
// where two lamps share one switch or the cab lacks it.
template <light_lamp const& Lamp>
void headlight_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        (lights_of(Cab, Lamp) & Lamp.bit) == 0 ? headlight_on(Cab, Lamp) : headlight_off(Cab, Lamp);
    }
}
template <light_lamp const& Lamp>
void marker_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        marker_on(Cab, Lamp);
    }
}
template <light_lamp const& Lamp>
void marker_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        marker_off(Cab, Lamp);
    }
}
// Like the headlight toggle, but through the marker functions, which also take care of a switch
// shared with the headlight.
template <light_lamp const& Lamp>
void marker_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (light_command(Cab, Command))
    {
        (lights_of(Cab, Lamp) & Lamp.bit) == 0 ? marker_on(Cab, Lamp) : marker_off(Cab, Lamp);
    }
}

// The end of the vehicle nearest to a free-camera command's location, within 10 m; null without one.
int* nearest_end_lights(queued_command const& Command)
{
    // These commands come from outside the cab, so they need the free camera, whose location
    // decides the vehicle, and a loaded region to search.
    if (!pressed(Command) || !Command.freefly || simulation::Region == nullptr)
    {
        return nullptr;
    }
    glm::dvec3 const where(Command.location);
    auto const hit = simulation::Region->find_vehicle(where, 10.f, false, false);
    // The lights are kept in the vehicle's physics, so a vehicle found without it counts as none.
    if (hit.vehicle == nullptr || hit.vehicle->Physics == nullptr)
    {
        return nullptr;
    }
    auto const& ends = hit.vehicle->EndPosition;
    // At equal distances end 0 is taken.
    std::size_t const end = glm::length(ends[0] - where) <= glm::length(ends[1] - where) ? 0 : 1;
    // Points into the vehicle that was found. The callers use it at once and do not keep it, as it
    // is valid only as long as that vehicle.
    return &hit.vehicle->Physics->EndLights[end];
}

// The cab is not used: the command works the vehicle beside the camera, which need not be the
// driver's. No switch moves, and a light preset selector does not block it.
void red_markers_toggle(TDriverCab&, queued_command const& Command)
{
    if (int* lights = nearest_end_lights(Command))
    {
        // Both markers are 34. They go out only if both are lit; a single one is first completed
        // to the pair. So 2 becomes 34, and 50, the pair with the right headlight, becomes 16.
        constexpr int both = left_marker | right_marker;
        *lights = (*lights & both) == both ? *lights & ~both : *lights | both;
    }
}

void end_signals_toggle(TDriverCab&, queued_command const& Command)
{
    if (int* lights = nearest_end_lights(Command))
    {
        *lights ^= end_signal;
    }
}

// Presets count from 1 to the size of the list. The bits of the single lamps are not touched here;
// the consist works out its lights from the new preset.
void lights_preset(TDriverCab& Cab, queued_command const& Command, int Step)
{
    auto& occupied = *Cab.Occupied;
    int const size = occupied.LightsListSize;
    if (!pressed(Command) || size <= 0)
    {
        return;
    }
    int preset = occupied.LightsPreset + Step;
    bool wrapped = false;
    // With 4 presets, a step on from 4 gives 5, which wraps to 1, and a step back from 1 gives 0,
    // which wraps to 4. If the list does not wrap, the command ends with preset and switch
    // unchanged.
    if (preset > size || preset < 1)
    {
        if (!occupied.LightsListWrap)
        {
            return;
        }
        preset = preset > size ? 1 : size;
        wrapped = true;
    }
    occupied.LightsPreset = preset;
    // Has to follow the new preset's storing, since the update takes no argument and reads the
    // state from the vehicles.
    Cab.Vehicle->UpdateConsistEndLights();
    if (control_present(Cab, "lights_sw:"))
    {
        // The switch counts from 0, so preset 1 stands at position 0. After a wrap the value is
        // put directly instead of being moved, as the new position is at the other end of the
        // range.
        if (wrapped)
        {
            control(Cab, "lights_sw:").PutValue(static_cast<float>(preset - 1));
        }
        else
        {
            move_control(Cab, "lights_sw:", static_cast<float>(preset - 1));
        }
    }
}
void lights_preset_next(TDriverCab& Cab, queued_command const& Command)
{
    lights_preset(Cab, Command, 1);
}
void lights_preset_previous(TDriverCab& Cab, queued_command const& Command)
{
    lights_preset(Cab, Command, -1);
}

// The plain dimmer: position 1 dimmed, 2 full; the end lights are applied again.
void dim_headlights(TDriverCab& Cab, bool Dimmed)
{
    auto& occupied = *Cab.Occupied;
    if (control_present(Cab, "dimheadlights_sw:"))
    {
        move_control(Cab, "dimheadlights_sw:", Dimmed ? 1.f : 0.f);
    }
    write_log_cstr(Dimmed ? "Switch do 1" : "Switch do 2", log_type::generic);
    occupied.ModernDimmerState = Dimmed ? 1 : 2;
    // SetEndLights takes the leading end first. With a direction flag of 1 that is end 0,
    // otherwise end 1, and 1 - leading gives the other. The bits stay the same; the call makes the
    // new dimmer state show.
    auto const leading = static_cast<std::size_t>(Cab.Vehicle->DirectionFlag == 1 ? 0 : 1);
    Cab.Vehicle->SetEndLights(occupied.EndLights[leading], occupied.EndLights[1 - leading]);
}

void headlights_dim_enable(TDriverCab& Cab, queued_command const& Command)
{
    // The plain dimmer and the stepped one share the field ModernDimmerState, so each set of
    // commands ignores the vehicles that belong to the other.
    if (pressed(Command) && !Cab.Occupied->ModernDimmer)
    {
        dim_headlights(Cab, true);
    }
}
void headlights_dim_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && !Cab.Occupied->ModernDimmer)
    {
        dim_headlights(Cab, false);
    }
}
void headlights_dim_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && !Cab.Occupied->ModernDimmer)
    {
        // Only the full state, 2, leads to dimming. From other values the toggle goes to full.
        dim_headlights(Cab, Cab.Occupied->ModernDimmerState == 2);
    }
}

void modern_dimmer(TDriverCab& Cab, queued_command const& Command, int Step)
{
    auto& occupied = *Cab.Occupied;
    if (!pressed(Command) || !occupied.ModernDimmer)
    {
        return;
    }
    // The off position exists only on some vehicles. Without it the range is 1 to 4, with it 0 to
    // 4, and a step past either end stays at that end.
    int const lowest = occupied.ModernDimmerOffPosition ? 0 : 1;
    occupied.ModernDimmerState = std::clamp(occupied.ModernDimmerState + Step, lowest, 4);
    Cab.Vehicle->UpdateConsistEndLights();
    if (control_present(Cab, "moderndimmer_sw:"))
    {
        // The switch counts from its own lowest position: state 3 is position 2 without the off
        // position and position 3 with it.
        move_control(Cab, "moderndimmer_sw:", static_cast<float>(occupied.ModernDimmerState - lowest));
    }
}
void modern_dimmer_increase(TDriverCab& Cab, queued_command const& Command)
{
    modern_dimmer(Cab, Command, 1);
}
void modern_dimmer_decrease(TDriverCab& Cab, queued_command const& Command)
{
    modern_dimmer(Cab, Command, -1);
}

// --- the cab's lights ---

// The interior light records a command sets: the current cab's, or all three where the cabs share one light.
template <typename Set>
void each_light_record(TDriverCab& Cab, Set&& Apply)
{
    if (Cab.Vehicle->jointcabs)
    {
        // Writing all the records keeps the shared light the same in whichever cab the driver
        // looks from. Writing just the current one would make it seem to change on a walk to the
        // other cab.
        for (auto& position : Cab.Positions)
        {
            Apply(position);
        }
    }
    else
    {
        Apply(Cab.Position());
    }
}

void interior_light(TDriverCab& Cab, queued_command const& Command, bool On)
{
    if (!pressed(Command))
    {
        return;
    }
    // the definition names the switch; it need not be bound to a sub-model
    if (!Cab.HasControl("cablight_sw:"))
    {
        report_missing_control("cablight_sw:", Command);
        return;
    }
    // Only the light's record is set; this function does not move the switch itself.
    each_light_record(Cab, [On](cab_position& Position) { Position.light = On; });
}
void interior_light_enable(TDriverCab& Cab, queued_command const& Command)
{
    interior_light(Cab, Command, true);
}
void interior_light_disable(TDriverCab& Cab, queued_command const& Command)
{
    interior_light(Cab, Command, false);
}
void interior_light_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // The new state is the opposite of the current cab's record. With joint cabs it is then
    // written to all of them, so records that differed agree again.
    interior_light(Cab, Command, !Cab.Position().light);
}

void interior_light_dim(TDriverCab& Cab, queued_command const& Command, bool Dimmed)
{
    if (!pressed(Command) || !require_control(Cab, "cablightdim_sw:", Command))
    {
        return;
    }
    move_control(Cab, "cablightdim_sw:", Dimmed ? 1.f : 0.f);
    // Dimming is a record apart from the light itself, so it can be set while the light is off and
    // does not switch it on.
    each_light_record(Cab, [Dimmed](cab_position& Position) { Position.light_dimmed = Dimmed; });
}
void interior_light_dim_enable(TDriverCab& Cab, queued_command const& Command)
{
    interior_light_dim(Cab, Command, true);
}
void interior_light_dim_disable(TDriverCab& Cab, queued_command const& Command)
{
    interior_light_dim(Cab, Command, false);
}
void interior_light_dim_toggle(TDriverCab& Cab, queued_command const& Command)
{
    interior_light_dim(Cab, Command, !Cab.Position().light_dimmed);
}

void instrument_light(TDriverCab& Cab, queued_command const& Command, bool On)
{
    if (!pressed(Command) || !require_control(Cab, "instrumentlight_sw:", Command))
    {
        return;
    }
    // The switch is moved even if the light already has the wanted state, unlike in panel_light.
    // The state is one flag for the whole cab object and not a record per position.
    move_control(Cab, "instrumentlight_sw:", On ? 1.f : 0.f);
    Cab.InstrumentLight = On;
}
void instrument_light_enable(TDriverCab& Cab, queued_command const& Command)
{
    instrument_light(Cab, Command, true);
}
void instrument_light_disable(TDriverCab& Cab, queued_command const& Command)
{
    instrument_light(Cab, Command, false);
}
void instrument_light_toggle(TDriverCab& Cab, queued_command const& Command)
{
    instrument_light(Cab, Command, !Cab.InstrumentLight);
}

// The dashboard and timetable lights: the switch moves only when the light changes.
void panel_light(TDriverCab& Cab, queued_command const& Command, std::string_view Key, bool& Light, bool On)
{
    // The light is passed by reference so that one function serves both panels. A toggle passes
    // the negated value, already worked out at the call, so its request always differs from the
    // light and gets past this test.
    if (!pressed(Command) || !require_control(Cab, Key, Command) || Light == On)
    {
        return;
    }
    Light = On;
    move_control(Cab, Key, On ? 1.f : 0.f);
}
void dashboard_light_enable(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "dashboardlight_sw:", Cab.DashboardLight, true);
}
void dashboard_light_disable(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "dashboardlight_sw:", Cab.DashboardLight, false);
}
void dashboard_light_toggle(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "dashboardlight_sw:", Cab.DashboardLight, !Cab.DashboardLight);
}
void timetable_light_enable(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "timetablelight_sw:", Cab.TimetableLight, true);
}
void timetable_light_disable(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "timetablelight_sw:", Cab.TimetableLight, false);
}
void timetable_light_toggle(TDriverCab& Cab, queued_command const& Command)
{
    panel_light(Cab, Command, "timetablelight_sw:", Cab.TimetableLight, !Cab.TimetableLight);
}

// --- compartment lights ---

// The release of a three-position push switch: both switches let go, the lever to the middle.
void compartment_switch_release(TDriverCab& Cab)
{
    auto& occupied = *Cab.Occupied;
    // Only a type 2 lever returns by itself, to 0.5 between on at 1 and off at 0. A latching lever
    // keeps its position and its vehicle switch after the release.
    if (Cab.HasControl("compartmentlights_sw:") && control(Cab, "compartmentlights_sw:").Type() == 2)
    {
        occupied.SetCompartmentLightsSwitch(false, send_range);
        occupied.SetCompartmentLightsSwitchOff(false, send_range);
        control(Cab, "compartmentlights_sw:").UpdateValue(0.5f);
    }
}

// The vehicle has two separate switches, one for on and one for off, and not a single state. The
// cab may work them with one lever, with two buttons or with both, so each control is tested by
// itself.
void compartment_lights(TDriverCab& Cab, queued_command const& Command, bool On)
{
    auto& occupied = *Cab.Occupied;
    bool const lever = Cab.HasControl("compartmentlights_sw:");
    std::string_view const button = On ? "compartmentlightson_sw:" : "compartmentlightsoff_sw:";
    if (pressed(Command))
    {
        if (On)
        {
            occupied.SetCompartmentLightsSwitch(true, send_range);
            // A latching lever can stand only on one side, so setting one vehicle switch clears
            // the other. A springing lever needs no such step, because its release clears both.
            if (lever && latching(control(Cab, "compartmentlights_sw:")))
            {
                occupied.SetCompartmentLightsSwitchOff(false, send_range);
            }
        }
        else
        {
            occupied.SetCompartmentLightsSwitchOff(true, send_range);
            if (lever && latching(control(Cab, "compartmentlights_sw:")))
            {
                occupied.SetCompartmentLightsSwitch(false, send_range);
            }
        }
        if (lever)
        {
            move_control(Cab, "compartmentlights_sw:", On ? 1.f : 0.f);
        }
        if (Cab.HasControl(std::string(button)))
        {
            move_control(Cab, button, 1.f);
        }
    }
    else if (released(Command))
    {
        compartment_switch_release(Cab);
        if (Cab.HasControl(std::string(button)))
        {
            // A button clears only the vehicle switch it set; the other may be held by a control
            // of its own.
            On ? occupied.SetCompartmentLightsSwitch(false, send_range)
               : occupied.SetCompartmentLightsSwitchOff(false, send_range);
            move_control(Cab, button, 0.f);
        }
    }
}
void compartment_lights_enable(TDriverCab& Cab, queued_command const& Command)
{
    compartment_lights(Cab, Command, true);
}
void compartment_lights_disable(TDriverCab& Cab, queued_command const& Command)
{
    compartment_lights(Cab, Command, false);
}
void compartment_lights_toggle(TDriverCab& Cab, queued_command const& Command)
{
    auto const& occupied = *Cab.Occupied;
    compartment_lights(Cab, Command, !(occupied.CompartmentLightsSwitch || occupied.CompartmentLightsSwitchOff));
}

// --- wipers and generic toggles ---

void wiper_switch(TDriverCab& Cab, queued_command const& Command, int Step)
{
    if (!pressed(Command))
    {
        return;
    }
    auto& occupied = *Cab.Occupied;
    // An empty list gives -1, which is raised to 0: std::clamp needs an upper bound not below the
    // lower one. The switch then stays at 0.
    int const last = std::max(occupied.WiperListSize - 1, 0);
    // The switch stops at its first and last positions and does not wrap round as a light preset
    // may.
    occupied.WiperSwitchPosition = std::clamp(occupied.WiperSwitchPosition + Step, 0, last);
    move_control(Cab, "wipers_sw:", static_cast<float>(occupied.WiperSwitchPosition));
}
void wiper_switch_increase(TDriverCab& Cab, queued_command const& Command)
{
    wiper_switch(Cab, Command, 1);
}
void wiper_switch_decrease(TDriverCab& Cab, queued_command const& Command)
{
    wiper_switch(Cab, Command, -1);
}

void generic_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // The ten commands must keep consecutive numbers, since the index is the distance from the
    // first one.
    int const index = family_index(Command, command_named("generictoggle0"));
    if (index < 0 || index > 9)
    {
        return;
    }
    // The ten gauges must follow each other in the same order as the commands: generictoggle3
    // works the gauge three places after the first. The range test above keeps the index within
    // those ten.
    auto& toggle = Cab.Gauges[cab::gauge("universal0:") + static_cast<std::size_t>(index)];
    bool const push = toggle.Type() == 2;
    if (pressed(Command))
    {
        // The gauge itself is the only state. A push button goes to 1 on each press, while another
        // control flips by its target value, so 0 becomes 1 and 1 becomes 0.
        toggle.UpdateValue(push || toggle.GetDesiredValue() < 0.5f ? 1.f : 0.f);
    }
    else if (released(Command) && push)
    {
        toggle.UpdateValue(0.f);
    }
}

// The map is filled with emplace, which keeps the first entry for a command. A second entry for
// the same one, here or in a later family, would be dropped without a message.
constexpr handler_entry door_handlers_list[] = {
    {command_named("doortoggleleft"), &door_toggle_left},
    {command_named("doortoggleright"), &door_toggle_right},
    {command_named("doorpermitleft"), &door_permit_left},
    {command_named("doorpermitright"), &door_permit_right},
    {command_named("doorpermitpresetactivatenext"), &door_permit_preset_next},
    {command_named("doorpermitpresetactivateprevious"), &door_permit_preset_previous},
    {command_named("dooropenleft"), &door_open_left},
    {command_named("dooropenright"), &door_open_right},
    {command_named("dooropenall"), &door_open_all},
    {command_named("doorcloseleft"), &door_close_left},
    {command_named("doorcloseright"), &door_close_right},
    {command_named("doorcloseall"), &door_close_all},
    {command_named("doorsteptoggle"), &door_step_toggle},
    {command_named("doormodetoggle"), &door_mode_toggle},
    {command_named("mirrorstoggle"), &mirrors_toggle},
    {command_named("departureannounce"), &departure_announce},
    {command_named("doorlocktoggle"), &door_lock_toggle},
};

// A lamp's toggle, enable and disable entries must name the same lamp; a mismatch would still
// compile, because the instances share one function type.
constexpr handler_entry light_handlers_list[] = {
    {command_named("lightspresetactivatenext"), &lights_preset_next},
    {command_named("lightspresetactivateprevious"), &lights_preset_previous},
    {command_named("headlighttoggleleft"), &headlight_toggle<headlight_left>},
    {command_named("headlightenableleft"), &headlight_enable<headlight_left>},
    {command_named("headlightdisableleft"), &headlight_disable<headlight_left>},
    {command_named("headlighttoggleright"), &headlight_toggle<headlight_right>},
    {command_named("headlightenableright"), &headlight_enable<headlight_right>},
    {command_named("headlightdisableright"), &headlight_disable<headlight_right>},
    {command_named("headlighttoggleupper"), &headlight_toggle<headlight_upper>},
    {command_named("headlightenableupper"), &headlight_enable<headlight_upper>},
    {command_named("headlightdisableupper"), &headlight_disable<headlight_upper>},
    {command_named("redmarkertoggleleft"), &marker_toggle<marker_left>},
    {command_named("redmarkerenableleft"), &marker_enable<marker_left>},
    {command_named("redmarkerdisableleft"), &marker_disable<marker_left>},
    {command_named("redmarkertoggleright"), &marker_toggle<marker_right>},
    {command_named("redmarkerenableright"), &marker_enable<marker_right>},
    {command_named("redmarkerdisableright"), &marker_disable<marker_right>},
    {command_named("headlighttogglerearleft"), &headlight_toggle<headlight_rear_left>},
    {command_named("headlightenablerearleft"), &headlight_enable<headlight_rear_left>},
    {command_named("headlightdisablerearleft"), &headlight_disable<headlight_rear_left>},
    {command_named("headlighttogglerearright"), &headlight_toggle<headlight_rear_right>},
    {command_named("headlightenablerearright"), &headlight_enable<headlight_rear_right>},
    {command_named("headlightdisablerearright"), &headlight_disable<headlight_rear_right>},
    {command_named("headlighttogglerearupper"), &headlight_toggle<headlight_rear_upper>},
    {command_named("headlightenablerearupper"), &headlight_enable<headlight_rear_upper>},
    {command_named("headlightdisablerearupper"), &headlight_disable<headlight_rear_upper>},
    {command_named("redmarkertogglerearleft"), &marker_toggle<marker_rear_left>},
    {command_named("redmarkerenablerearleft"), &marker_enable<marker_rear_left>},
    {command_named("redmarkerdisablerearleft"), &marker_disable<marker_rear_left>},
    {command_named("redmarkertogglerearright"), &marker_toggle<marker_rear_right>},
    {command_named("redmarkerenablerearright"), &marker_enable<marker_rear_right>},
    {command_named("redmarkerdisablerearright"), &marker_disable<marker_rear_right>},
    {command_named("redmarkerstoggle"), &red_markers_toggle},
    {command_named("endsignalstoggle"), &end_signals_toggle},
    {command_named("headlightsdimtoggle"), &headlights_dim_toggle},
    {command_named("headlightsdimenable"), &headlights_dim_enable},
    {command_named("headlightsdimdisable"), &headlights_dim_disable},
};

// The stepped dimmer of the exterior lights is listed here too. The list a command stands in makes
// no difference to its handling, as they are merged into one map.
constexpr handler_entry cab_light_handlers_list[] = {
    {command_named("modernlightdimmerdecrease"), &modern_dimmer_decrease},
    {command_named("modernlightdimmerincrease"), &modern_dimmer_increase},
    {command_named("interiorlighttoggle"), &interior_light_toggle},
    {command_named("interiorlightenable"), &interior_light_enable},
    {command_named("interiorlightdisable"), &interior_light_disable},
    {command_named("interiorlightdimtoggle"), &interior_light_dim_toggle},
    {command_named("interiorlightdimenable"), &interior_light_dim_enable},
    {command_named("interiorlightdimdisable"), &interior_light_dim_disable},
    {command_named("compartmentlightstoggle"), &compartment_lights_toggle},
    {command_named("compartmentlightsenable"), &compartment_lights_enable},
    {command_named("compartmentlightsdisable"), &compartment_lights_disable},
    {command_named("instrumentlighttoggle"), &instrument_light_toggle},
    {command_named("instrumentlightenable"), &instrument_light_enable},
    {command_named("instrumentlightdisable"), &instrument_light_disable},
    {command_named("dashboardlighttoggle"), &dashboard_light_toggle},
    {command_named("dashboardlightenable"), &dashboard_light_enable},
    {command_named("dashboardlightdisable"), &dashboard_light_disable},
    {command_named("timetablelighttoggle"), &timetable_light_toggle},
    {command_named("timetablelightenable"), &timetable_light_enable},
    {command_named("timetablelightdisable"), &timetable_light_disable},
    {command_named("generictoggle0"), &generic_toggle},
    {command_named("generictoggle1"), &generic_toggle},
    {command_named("generictoggle2"), &generic_toggle},
    {command_named("generictoggle3"), &generic_toggle},
    {command_named("generictoggle4"), &generic_toggle},
    {command_named("generictoggle5"), &generic_toggle},
    {command_named("generictoggle6"), &generic_toggle},
    {command_named("generictoggle7"), &generic_toggle},
    {command_named("generictoggle8"), &generic_toggle},
    {command_named("generictoggle9"), &generic_toggle},
    {command_named("wiperswitchincrease"), &wiper_switch_increase},
    {command_named("wiperswitchdecrease"), &wiper_switch_decrease},
};

} // namespace

// The span only refers to the list and copies nothing. It stays valid because the list is a
// constant with static storage; a local array would not do.
std::span<handler_entry const> cab::door_handlers()
{
    return door_handlers_list;
}

std::span<handler_entry const> cab::light_handlers()
{
    return light_handlers_list;
}

std::span<handler_entry const> cab::cab_light_handlers()
{
    return cab_light_handlers_list;
}
