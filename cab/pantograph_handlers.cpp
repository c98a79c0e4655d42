// The handlers of the pantographs: the front (end 0) and rear (end 1) pantograph, the selected pantographs, the
// preset selection of a multi-pantograph unit, the pantograph valves, lowering all, the auxiliary pantograph
// compressor and its valve.
//
// The valve operations: 0 clears both requests, 1 raise, 2 lower, 3 sets the raise request only, 4 clears it,
// 5 sets the lower request only, 6 clears it. An impulse-style vehicle's buttons set a request while held.

#include <string>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/handler_rules.h"
#include "physics/vehicle_parameters.h"

namespace
{

using namespace cab;

namespace valve
{
constexpr int release = 0;
constexpr int raise = 1;
constexpr int lower = 2;
constexpr int request_raise = 3;
constexpr int clear_raise = 4;
constexpr int request_lower = 5;
constexpr int clear_lower = 6;
} // namespace valve

// The tank pressure below which the auxiliary compressor may run, bar.
constexpr double aux_compressor_limit = 4.8;

bool named(TDriverCab const& Cab, std::string_view Key)
{
    return Cab.HasControl(std::string(Key));
}

// Reads Occupied without a test, so callers check it for null first.
bool impulse_style(TDriverCab const& Cab)
{
    return Cab.Occupied->Pantograph == "impulse";
}

// --- front and rear ---

// Whether the cab may work the pantograph of the end: not in a cab worked by presets, and in an occupied cab
// only with the pantograph's own control.
bool pantograph_at_hand(TDriverCab const& Cab, int End, bool Lower)
{
    if (Cab.Occupied == nullptr || Cab.CurrentCollector == nullptr || named(Cab, "pantselect_sw:"))
    {
        return false;
    }
    // Outside the driving cabs the pantograph can be worked without a control of its own.
    if (Cab.Cab == 0)
    {
        return true;
    }
    // For end 1 the key is "pantrear_sw:"; lowering on an impulse-style vehicle asks for
    // "pantrearoff_sw:" instead, since raising and lowering have separate buttons there.
    std::string const side = End == 0 ? "front" : "rear";
    return named(Cab, "pant" + side + (Lower && impulse_style(Cab) ? "off_sw:" : "_sw:"));
}

int pantograph_range(TDriverCab const& Cab)
{
    // From cab 0 the range is 0 and not send_range, the value that takes in the vehicles on
    // control couplings.
    return Cab.Cab != 0 ? send_range : 0;
}

void operate(TDriverCab& Cab, int End, int Operation)
{
    Cab.Occupied->OperatePantographValve(End, Operation, pantograph_range(Cab));
}

void pantograph_toggle(TDriverCab& Cab, queued_command const& Command, int End);

// Raise, lower and toggle call each other. A press goes from toggle to raise or lower, and a
// release goes from raise or lower to toggle, which finishes it without calling back, so the calls
// cannot loop.
void pantograph_raise(TDriverCab& Cab, queued_command const& Command, int End)
{
    if (repeated(Command) || !pantograph_at_hand(Cab, End, false))
    {
        return;
    }
    if (released(Command))
    {
        pantograph_toggle(Cab, Command, End);
        return;
    }
    // An impulse button sets just the raise request, which the release clears again; other
    // vehicles get the lasting raise operation.
    operate(Cab, End, impulse_style(Cab) ? valve::request_raise : valve::raise);
}

void pantograph_lower(TDriverCab& Cab, queued_command const& Command, int End)
{
    if (repeated(Command) || !pantograph_at_hand(Cab, End, true))
    {
        return;
    }
    if (released(Command))
    {
        pantograph_toggle(Cab, Command, End);
        return;
    }
    operate(Cab, End, impulse_style(Cab) ? valve::request_lower : valve::lower);
}

// Repeats are dropped, otherwise a held key would keep flipping the pantograph between up and
// down.
void pantograph_toggle(TDriverCab& Cab, queued_command const& Command, int End)
{
    if (repeated(Command) || Cab.Occupied == nullptr || Cab.CurrentCollector == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        // Only impulse-style requests end with the button. On other vehicles a release must leave
        // the valve as the press set it, and a cab worked by presets is left alone.
        if (impulse_style(Cab) && !named(Cab, "pantselect_sw:"))
        {
            operate(Cab, End, valve::release);
        }
        return;
    }
    auto const& pantograph = Cab.CurrentCollector->Pantographs[static_cast<std::size_t>(End)];
    // A pantograph with its raise request set counts as up even when it is not open yet, so a
    // second press turns it back down.
    if (pantograph.Raise || pantograph.IsOpen)
    {
        pantograph_lower(Cab, Command, End);
    }
    else
    {
        pantograph_raise(Cab, Command, End);
    }
}

void raise_front(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_raise(Cab, Command, 0);
}
void raise_rear(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_raise(Cab, Command, 1);
}
void lower_front(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_lower(Cab, Command, 0);
}
void lower_rear(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_lower(Cab, Command, 1);
}
void toggle_front(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_toggle(Cab, Command, 0);
}
void toggle_rear(TDriverCab& Cab, queued_command const& Command)
{
    pantograph_toggle(Cab, Command, 1);
}

// --- the selected pantographs ---

void toggle_selected(TDriverCab& Cab, queued_command const& Command);

// Needs a non-null Occupied, which the callers test before.
void operate_selected(TDriverCab& Cab, int Operation)
{
    Cab.Occupied->OperateSelectedPantographsValve(Operation, send_range);
}

void raise_selected(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        toggle_selected(Cab, Command);
        return;
    }
    auto& lever = control(Cab, "pantselected_sw:");
    // A toggle lever (type 1) stays where it is put, so it gives the lasting operation. Other
    // types only set a request, which toggle_selected clears on release.
    operate_selected(Cab, lever.Type() == 1 ? valve::raise : valve::request_raise);
    move_control(Cab, lever, 1.f);
}

void lower_selected(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        toggle_selected(Cab, Command);
        return;
    }
    auto& off = control(Cab, "pantselectedoff_sw:");
    operate_selected(Cab, off.Type() == 1 ? valve::lower : valve::request_lower);
    if (named(Cab, "pantselectedoff_sw:"))
    {
        move_control(Cab, off, 1.f);
    }
    else
    {
        // Without a separate off button one lever serves both ways: 1 raises, 0 lowers and 0.5 is
        // its rest position.
        move_control(Cab, "pantselected_sw:", 0.f);
    }
}

void toggle_selected(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr || Cab.CurrentCollector == nullptr)
    {
        return;
    }
    auto& on = control(Cab, "pantselected_sw:");
    auto& off = control(Cab, "pantselectedoff_sw:");
    if (released(Command))
    {
        // With two buttons each release clears its own request and returns its own control to 0,
        // while a toggle type keeps both its position and its operation.
        if (named(Cab, "pantselectedoff_sw:"))
        {
            if (on.Type() != 1)
            {
                operate_selected(Cab, valve::clear_raise);
                move_control(Cab, on, 0.f);
            }
            if (off.Type() != 1)
            {
                operate_selected(Cab, valve::clear_lower);
                move_control(Cab, off, 0.f);
            }
        }
        else if (on.Type() != 1)
        {
            // The single lever may have set either request, so both are cleared at once before it
            // goes back to the middle.
            operate_selected(Cab, valve::release);
            move_control(Cab, on, 0.5f);
        }
        return;
    }
    auto const& selected = Cab.CurrentCollector->PantsValve;
    if (selected.Raise || selected.IsOpen)
    {
        lower_selected(Cab, Command);
    }
    else
    {
        raise_selected(Cab, Command);
    }
}

// --- presets and valves ---

void select_next(TDriverCab& Cab, queued_command const& Command)
{
    // Stepping is limited to cabs with the preset selector. It changes the selection;
    // valves_update is the command here that applies it to the valves.
    if (pressed(Command) && named(Cab, "pantselect_sw:"))
    {
        Cab.StepPantographSelection(1);
    }
}

void select_previous(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && named(Cab, "pantselect_sw:"))
    {
        Cab.StepPantographSelection(-1);
    }
}

// The control of the valve commands: the two buttons when the cab names both, else the three-position switch.
bool valve_buttons(TDriverCab const& Cab)
{
    return named(Cab, "pantvalvesupdate_bt:") && named(Cab, "pantvalvesoff_bt:");
}

void valves_update(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (pressed(Command))
    {
        // The selection takes effect on the press; the release only moves the control.
        Cab.ApplyPantographSelection();
    }
    move_control(Cab, valve_buttons(Cab) ? "pantvalvesupdate_bt:" : "pantvalves_sw:", pressed(Command) ? 1.f : 0.5f);
}

void valves_off(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (pressed(Command))
    {
        // Lowers both ends whatever preset is selected, and leaves the selection itself unchanged.
        Cab.Occupied->OperatePantographValve(0, valve::lower, send_range);
        Cab.Occupied->OperatePantographValve(1, valve::lower, send_range);
    }
    if (valve_buttons(Cab))
    {
        move_control(Cab, "pantvalvesoff_bt:", pressed(Command) ? 1.f : 0.f);
    }
    else
    {
        // On the shared switch 0 is the lowering position and 0.5 the neutral middle, whereas the
        // separate button rests at 0.
        move_control(Cab, "pantvalves_sw:", pressed(Command) ? 0.f : 0.5f);
    }
}

void lower_all(TDriverCab& Cab, queued_command const& Command)
{
    // The control is tested last, so the message about a missing one appears only when the
    // vehicles exist.
    if (repeated(Command) || Cab.Controlled == nullptr || Cab.CurrentCollector == nullptr ||
        !require_control(Cab, "pantalloff_sw:", Command))
    {
        return;
    }
    auto& lever = control(Cab, "pantalloff_sw:");
    // A toggle switch flips the state on each press and ignores the release. With other types the
    // state lasts only as long as the button is held.
    if (lever.Type() == 1)
    {
        if (pressed(Command))
        {
            auto& collector = *Cab.CurrentCollector;
            collector.SetPantographsAllDown(!collector.PantAllDown, send_range);
            // Reads the flag again after the call, so the lever shows the state that resulted and
            // not the one asked for.
            move_control(Cab, lever, collector.PantAllDown ? 1.f : 0.f);
        }
        return;
    }
    Cab.Controlled->SetPantographsAllDown(pressed(Command), send_range);
    move_control(Cab, lever, pressed(Command) ? 1.f : 0.f);
}

// --- auxiliary compressor and its valve ---

// The cab's control of the compressor, or the engine room of the current-collector vehicle itself.
bool compressor_at_hand(TDriverCab const& Cab, std::string_view Key)
{
    // Cab 0 counts as the engine room only when the occupied vehicle is the current collector
    // itself; from another vehicle the cab must name the control.
    return Cab.CurrentCollector != nullptr &&
           (named(Cab, Key) || (Cab.CurrentCollector == Cab.Occupied && Cab.Cab == 0));
}

void aux_compressor(TDriverCab& Cab, queued_command const& Command)
{
    if (!compressor_at_hand(Cab, "pantcompressor_sw:"))
    {
        return;
    }
    auto& collector = *Cab.CurrentCollector;
    if (released(Command))
    {
        collector.PantCompressorFlag = false;
        control(Cab, "pantcompressor_sw:").UpdateValue(0.f);
        return;
    }
    // Repeats get here too, so a held button starts the compressor as soon as the conditions are
    // met. At 4.7 bar with the battery on it starts, at exactly 4.8 it does not. Reaching the
    // limit does not clear the flag here; the release does.
    if (collector.PantPress < aux_compressor_limit && collector.BatterySwitch)
    {
        collector.PantCompressorFlag = true;
    }
    // The button goes down even when the compressor was not started.
    control(Cab, "pantcompressor_sw:").UpdateValue(1.f);
}

// NewState receives the current valve state and returns the wanted one, so enable, disable and
// toggle share the checks and the switch movement. Toggling an open valve gives false and moves
// the switch to 1.
template <typename State>
void compressor_valve(TDriverCab& Cab, queued_command const& Command, State&& NewState)
{
    // The valve flag belongs to Controlled while reach is judged by CurrentCollector, so both must
    // be set. Repeats are ignored, which keeps a held toggle from flipping back and forth.
    if (!pressed(Command) || Cab.Controlled == nullptr || !compressor_at_hand(Cab, "pantcompressorvalve_sw:"))
    {
        return;
    }
    bool const open = NewState(Cab.Controlled->PantCompressorValve);
    Cab.Controlled->PantCompressorValve = open;
    // the switch shows 0 with the valve open
    control(Cab, "pantcompressorvalve_sw:").UpdateValue(open ? 0.f : 1.f);
}

void compressor_valve_enable(TDriverCab& Cab, queued_command const& Command)
{
    compressor_valve(Cab, Command, [](bool) { return true; });
}
void compressor_valve_disable(TDriverCab& Cab, queued_command const& Command)
{
    compressor_valve(Cab, Command, [](bool) { return false; });
}
void compressor_valve_toggle(TDriverCab& Cab, queued_command const& Command)
{
    compressor_valve(Cab, Command, [](bool Open) { return !Open; });
}

// The table is constexpr, so the command names are resolved at compile time. A new command of this
// group needs its own entry here.
constexpr handler_entry handlers[] = {
    {command_named("pantographcompressorvalvetoggle"), &compressor_valve_toggle},
    {command_named("pantographcompressorvalveenable"), &compressor_valve_enable},
    {command_named("pantographcompressorvalvedisable"), &compressor_valve_disable},
    {command_named("pantographcompressoractivate"), &aux_compressor},
    {command_named("pantographtogglefront"), &toggle_front},
    {command_named("pantographtogglerear"), &toggle_rear},
    {command_named("pantographraisefront"), &raise_front},
    {command_named("pantographraiserear"), &raise_rear},
    {command_named("pantographlowerfront"), &lower_front},
    {command_named("pantographlowerrear"), &lower_rear},
    {command_named("pantographlowerall"), &lower_all},
    {command_named("pantographselectnext"), &select_next},
    {command_named("pantographselectprevious"), &select_previous},
    {command_named("pantographtoggleselected"), &toggle_selected},
    {command_named("pantographraiseselected"), &raise_selected},
    {command_named("pantographlowerselected"), &lower_selected},
    {command_named("pantographvalvesupdate"), &valves_update},
    {command_named("pantographvalvesoff"), &valves_off},
};

} // namespace

std::span<handler_entry const> cab::pantograph_handlers()
{
    // The span refers to the static table and stays valid for the whole run.
    return handlers;
}

void TDriverCab::ApplyPantographSelection()
{
    if (Occupied == nullptr || Occupied->PantographPresets.empty())
    {
        return;
    }
    auto const& presets = Occupied->PantographPresets;
    // Each end keeps its own selection, so the two cabs may stand on different presets.
    int const selected = Occupied->PantographPresetSelection[static_cast<std::size_t>(cab::facing_end(*this))];
    // A selection outside the preset list leaves the valves as they are.
    if (selected < 0 || static_cast<std::size_t>(selected) >= presets.size())
    {
        return;
    }
    // A preset is one digit whose two low bits name the pantographs to raise: '0' lowers both and
    // '3' raises both. With '1' the driver in cab 1 raises end 0, while the driver in cab 2 raises
    // end 1, in each case the one faced.
    int const bits = presets[static_cast<std::size_t>(selected)] - '0';
    // bit 1 the pantograph at the end the driver faces, bit 2 the other
    int const front_bit = Cab == 2 ? 2 : 1;
    // The bits are 1 and 2, so subtracting from 3 gives the other one.
    int const rear_bit = 3 - front_bit;
    // Both ends get an explicit order, so a pantograph left out of the preset is lowered and does
    // not keep its earlier state.
    Occupied->OperatePantographValve(0, (bits & front_bit) != 0 ? valve::raise : valve::lower, cab::send_range);
    Occupied->OperatePantographValve(1, (bits & rear_bit) != 0 ? valve::raise : valve::lower, cab::send_range);
}
