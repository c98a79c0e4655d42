// The handlers of the electrical supply and the traction circuit: battery, line breaker, converter, compressor and
// its presets, motor blowers, motor connectors, damaged motors, overload relays and their threshold, the universal
// relay resets, the inverters, the cooling fans and the notching relay.
//
// The cab keeps the line breaker's sequence (MainSwitchSequence: 0 open, 1 closed, 2 ready to close, raised by
// the per-step update once the close control has been held long enough) and its hold time (MainSwitchHoldTime),
// and the battery button's hold timer (ButtonHoldTimer, counted down by the per-step update) with its repeat
// latch (ButtonReleased).

#include <algorithm>
#include <set>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/handler_rules.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// Tells whether the cab has the control at all. The handlers use it to choose between cab layouts,
// such as separate line breaker buttons or one lever, before they move anything.
bool named(TDriverCab const& Cab, std::string_view Key)
{
    return Cab.HasControl(std::string(Key));
}

// A flag the cab vehicle's AI driver collects over the consist, else the occupied vehicle's own.
bool consist_flag(TDriverCab const& Cab, bool (*Hook)(TAIDriver const&), bool Own)
{
    // The three tests run in this order because the hook needs a driver and the driver needs a
    // vehicle. If one is missing, the caller gets the occupied vehicle's own flag.
    if (Hook != nullptr && Cab.Vehicle != nullptr && Cab.Vehicle->OwnDriver != nullptr)
    {
        return Hook(*Cab.Vehicle->OwnDriver);
    }
    return Own;
}

// --- battery ---

void battery_switched(TDriverCab& Cab, bool On)
{
    Cab.Occupied->SetBatterySwitch(On, send_range);
    Cab.ButtonReleased = false;
    update_consist_end_lights(Cab);
}

// Serves both directions and two kinds of cab. With IBTB unset, the press switches at once.
// Otherwise the controls are buttons, and with SBBBH set the press merely starts the timer while
// the later repeats do the switching. The caller has to pass on repeats for the second kind to
// work.
void battery(TDriverCab& Cab, queued_command const& Command, bool On)
{
    if (Cab.Occupied == nullptr)
    {
        return;
    }
    auto& v = *Cab.Occupied;
    auto& lever = control(Cab, "battery_sw:");
    auto& button = control(Cab, On ? "batteryon_sw:" : "batteryoff_sw:");
    if (!v.IBTB)
    {
        // a switch
        if (pressed(Command))
        {
            move_control(Cab, lever, On ? 1.f : 0.f);
            move_control(Cab, button, 1.f);
            battery_switched(Cab, On);
        }
        else if (released(Command))
        {
            move_control(Cab, button, 0.f);
            // A lever of type 2 rests in the middle, so the release takes it to 0.5. Other types
            // stay where the press left them.
            if (lever.Type() == 2)
            {
                move_control(Cab, lever, 0.5f);
            }
            Cab.ButtonReleased = true;
        }
        return;
    }
    // buttons, which may have to be held for a while
    if (released(Command))
    {
        move_control(Cab, lever, 0.f);
        move_control(Cab, button, 0.f);
        Cab.ButtonReleased = true;
        return;
    }
    if (pressed(Command))
    {
        move_control(Cab, lever, 1.f);
        move_control(Cab, button, 1.f);
        if (!v.SBBBH)
        {
            battery_switched(Cab, On);
        }
        else
        {
            // The switching waits: BBHT is loaded here and the repeats below test whether it has
            // run down. A release before then leaves the battery as it was.
            Cab.ButtonHoldTimer = v.BBHT;
        }
        return;
    }
    // Reached by repeats, since press and release have returned above. The comparison with
    // BatterySwitch stops further calls once the battery is in the wanted state.
    if (v.SBBBH && Cab.ButtonHoldTimer <= 0.f && v.BatterySwitch != On)
    {
        battery_switched(Cab, On);
    }
}

void battery_enable(TDriverCab& Cab, queued_command const& Command)
{
    battery(Cab, Command, true);
}

void battery_disable(TDriverCab& Cab, queued_command const& Command)
{
    battery(Cab, Command, false);
}

// A held key switches once: its repeats go on only until the battery switched. The release lets go of both
// buttons: the one pressed may be the other one by now.
void battery_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // Without the latch a held key would flip the battery back and forth, because the wanted state
    // is computed anew from BatterySwitch on every call. Example: with the battery off, repeats
    // ask for on until the timer ends and it switches; ButtonReleased is then false and the next
    // repeat, which would ask for off, stops here.
    if (Cab.Occupied == nullptr || (repeated(Command) && !Cab.ButtonReleased))
    {
        return;
    }
    if (released(Command))
    {
        battery(Cab, Command, true);
        battery(Cab, Command, false);
        return;
    }
    battery(Cab, Command, !Cab.Occupied->BatterySwitch);
}

// --- line breaker ---

void line_breaker_close(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    if (pressed(Command))
    {
        // The cab's controls are tried in order: a closing button, then the lever, then the
        // ignition key. One of them moves, so a cab with both button and lever shows the button.
        if (named(Cab, "main_on_bt:"))
        {
            move_control(Cab, "main_on_bt:", 1.f);
        }
        else if (named(Cab, "main_sw:"))
        {
            move_control(Cab, "main_sw:", 1.f);
        }
        else
        {
            control(Cab, "ignitionkey:").UpdateValue(1.f);
        }
        return;
    }
    if (named(Cab, "main_on_bt:"))
    {
        move_control(Cab, "main_on_bt:", 0.f);
    }
    else if (named(Cab, "main_sw:") && control(Cab, "main_sw:").Type() != 1)
    {
        move_control(Cab, "main_sw:", 0.5f);
    }
    // The breaker is closed already, so the release has done its work by letting go of the
    // control.
    if (Cab.MainSwitchSequence == 1)
    {
        return;
    }
    if (Cab.MainSwitchSequence == 2 && Cab.Controlled->EngineType == enginekind_series_motor)
    {
        // The sequence follows the answer of SetMainSwitch: 1 if it took the command, 0 if it
        // refused, so that a refused close has to start again with a new hold.
        Cab.MainSwitchSequence = Cab.Controlled->SetMainSwitch(true, send_range) ? 1 : 0;
    }
    // Also reached after a release that came too early, so a second short press does not build on
    // the time of the first.
    Cab.MainSwitchHoldTime = 0.f;
}

// Opening acts on the press, unlike closing, and needs no hold. The release just lets go of the
// controls.
void line_breaker_open(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    auto& lever = control(Cab, "main_sw:");
    if (released(Command))
    {
        move_control(Cab, "main_on_bt:", 0.f);
        move_control(Cab, "main_off_bt:", 0.f);
        // The rest position depends on the lever: type 1 stays down at 0, the others spring up to
        // the middle.
        move_control(Cab, lever, lever.Type() == 1 ? 0.f : 0.5f);
        return;
    }
    if (named(Cab, "main_off_bt:"))
    {
        move_control(Cab, "main_off_bt:", 1.f);
    }
    else if (named(Cab, "main_sw:"))
    {
        move_control(Cab, lever, 0.f);
    }
    else if (named(Cab, "main_on_bt:"))
    {
        // a single button, which closes: pressing it does not open
        move_control(Cab, "main_on_bt:", 1.f);
        return;
    }
    // A cab with neither an opening button, a lever nor a closing button comes here too and opens
    // without moving a control.
    Cab.MainSwitchHoldTime = 0.f;
    // The sequence drops to 0 only if SetMainSwitch returns true; on a refusal it keeps its value.
    // At sequence 0 the call is not made at all.
    if (Cab.MainSwitchSequence != 0 && Cab.Controlled->SetMainSwitch(false, send_range))
    {
        Cab.MainSwitchSequence = 0;
    }
}

// Chooses by MainSwitchSequence, which may have changed between press and release. A press at 0
// begins a close and a press at 1 opens; a press at 2 does nothing.
void line_breaker_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command))
    {
        return;
    }
    if (pressed(Command))
    {
        if (Cab.MainSwitchSequence == 0)
        {
            line_breaker_close(Cab, Command);
        }
        else if (Cab.MainSwitchSequence == 1)
        {
            line_breaker_open(Cab, Command);
        }
        return;
    }
    // The release goes to the handler that fits the present sequence. After a long enough hold it
    // is 2, and the close handler finishes the closing. After an opening press it is 0, and the
    // open handler returns the controls. A lone lever of type 1 has nothing to spring back and is
    // skipped.
    if (named(Cab, "main_on_bt:") || control(Cab, "main_sw:").Type() != 1)
    {
        if (Cab.MainSwitchSequence != 0)
        {
            line_breaker_close(Cab, Command);
        }
        else
        {
            line_breaker_open(Cab, Command);
        }
    }
    // The key is turned back on every release, whichever control the press used.
    control(Cab, "ignitionkey:").UpdateValue(0.f);
}

// --- converter ---

bool impulse_converter(TDriverCab const& Cab)
{
    return Cab.Occupied->Converter == "impulse";
}

// Declared ahead because the enable and disable handlers hand their release to the toggle, which
// in turn calls them on a press. This cannot loop: the release branch of the toggle returns
// without calling either.
void converter_toggle(TDriverCab& Cab, queued_command const& Command);

void converter_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Occupied == nullptr || Cab.Controlled == nullptr || repeated(Command))
    {
        return;
    }
    if (released(Command))
    {
        converter_toggle(Cab, Command);
        return;
    }
    move_control(Cab, "converter_sw:", 1.f);
    // With an impulse converter and Mains off, the button moves but the switch command is not
    // sent. For other converters the state of Mains does not matter here.
    if (!(impulse_converter(Cab) && !Cab.Controlled->Mains))
    {
        Cab.Occupied->SetConverterSwitch(true, send_range);
    }
}

void converter_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Occupied == nullptr || repeated(Command))
    {
        return;
    }
    if (released(Command))
    {
        converter_toggle(Cab, Command);
        return;
    }
    move_control(Cab, "converter_sw:", 0.f);
    if (named(Cab, "converteroff_sw:"))
    {
        move_control(Cab, "converteroff_sw:", 1.f);
    }
    Cab.Occupied->SetConverterSwitch(false, send_range);
}

void converter_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Occupied == nullptr || repeated(Command))
    {
        return;
    }
    if (released(Command))
    {
        // Impulse controls spring back to 0. For other kinds the position is the memory of the
        // state, which the toggle reads at the next press, so the release must leave it alone.
        if (impulse_converter(Cab))
        {
            move_control(Cab, "converter_sw:", 0.f);
            move_control(Cab, "converteroff_sw:", 0.f);
        }
        return;
    }
    bool off = false;
    // An impulse button has sprung back by the next press and tells nothing, so the state comes
    // from the vehicle. A tripped overload relay counts as on, which makes the next press send off
    // first. With a latching switch the position decides, with 0.5 as the midpoint.
    if (impulse_converter(Cab))
    {
        off = Cab.Occupied->ConverterFlag || consist_flag(Cab, cab_driver_hooks::installed().converter_overload,
                                                           Cab.Occupied->ConverterOverloadRelay);
    }
    else
    {
        off = control(Cab, "converter_sw:").GetDesiredValue() >= 0.5f;
    }
    if (off)
    {
        converter_disable(Cab, Command);
    }
    else
    {
        converter_enable(Cab, Command);
    }
}

void converter_toggle_local(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Occupied == nullptr || Cab.Occupied->ConverterStart == 2 ||
        !named(Cab, "converterlocal_sw:"))
    {
        return;
    }
    auto& v = *Cab.Occupied;
    auto& lever = control(Cab, "converterlocal_sw:");
    // Turns on only if both the flag and the lever are off. If they disagree, say the flag is
    // false and the lever at 1, the result is off for both, which brings them back into step.
    bool const on = !v.ConverterAllowLocal && lever.GetDesiredValue() < 0.5f;
    v.ConverterAllowLocal = on;
    move_control(Cab, lever, on ? 1.f : 0.f);
}

// A reset button that resets even when the cab lacks it: the message is written, the relays reset.
template <typename Reset>
void relay_reset(TDriverCab& Cab, queued_command const& Command, std::string_view Key, Reset&& Act)
{
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    report_missing_control(control_present(Cab, Key) ? std::string_view() : Key, Command);
    if (pressed(Command))
    {
        move_control(Cab, Key, 1.f);
        Act(*Cab.Controlled);
    }
    else
    {
        move_control(Cab, Key, 0.f);
    }
}

void converter_overload_relay_reset(TDriverCab& Cab, queued_command const& Command)
{
    relay_reset(Cab, Command, "converterfuse_bt:", [](TVehicleParameters& V) { V.ResetRelays(8, send_range); });
}

void motor_overload_relay_reset(TDriverCab& Cab, queued_command const& Command)
{
    relay_reset(Cab, Command, "fuse_bt:", [](TVehicleParameters& V) { V.MotorOverloadRelayReset(send_range); });
}

// --- compressor ---

bool compressor_from_its_own_supply(TDriverCab const& Cab)
{
    return Cab.Controlled != nullptr && Cab.Controlled->CompressorPower >= 2;
}

void compressor_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        move_control(Cab, "compressor_sw:", 1.f);
        Cab.Occupied->SetCompressorSwitch(true, send_range);
    }
}

// Does nothing at a CompressorPower of 2 or more, while the enable handler has no such limit. A
// toggle that finds the compressor on ends here as well and then changes nothing.
void compressor_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr && !compressor_from_its_own_supply(Cab))
    {
        move_control(Cab, "compressor_sw:", 0.f);
        Cab.Occupied->SetCompressorSwitch(false, send_range);
    }
}

void compressor_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    // The flag collected over the consist comes first, so the toggle can switch off a compressor
    // that runs elsewhere in the consist while the occupied vehicle's own flag is false.
    if (consist_flag(Cab, cab_driver_hooks::installed().compressor_flag, Cab.Occupied->CompressorAllow))
    {
        compressor_disable(Cab, Command);
    }
    else
    {
        compressor_enable(Cab, Command);
    }
}

void compressor_toggle_local(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Occupied == nullptr || compressor_from_its_own_supply(Cab) ||
        !named(Cab, "compressorlocal_sw:"))
    {
        return;
    }
    auto& v = *Cab.Occupied;
    v.CompressorAllowLocal = !v.CompressorAllowLocal;
    move_control(Cab, "compressorlocal_sw:", v.CompressorAllowLocal ? 1.f : 0.f);
}

// The compressor preset of the list's entry (1-based); the selector shows the entry less one.
void compressor_preset(TDriverCab& Cab, int Entry)
{
    Cab.Occupied->SetCompressorPreset(Entry, send_range);
    // The selector is set from the preset read back after the call, not from Entry, so it shows
    // what the vehicle holds. Entry 3, once taken, puts the selector at 2.
    move_control(Cab, "compressorlist_sw:", static_cast<float>(Cab.Occupied->CompressorPreset - 1));
}

bool has_compressor_presets(TDriverCab const& Cab)
{
    return Cab.Occupied != nullptr && Cab.Occupied->CompressorListSize != 0;
}

void compressor_preset_default(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && has_compressor_presets(Cab))
    {
        compressor_preset(Cab, Cab.Occupied->CompressorListDefault);
    }
}

// The release matters here for a spring-loaded selector, so it is let through the first test,
// unlike in the other two preset handlers.
void compressor_preset_next(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || !has_compressor_presets(Cab))
    {
        return;
    }
    auto const& v = *Cab.Occupied;
    if (springs_back(control(Cab, "compressorlist_sw:")))
    {
        // a spring-loaded selector: held one past the default, back to the default on release
        if (v.CompressorListDefault + 1 <= v.CompressorListSize)
        {
            compressor_preset(Cab, pressed(Command) ? v.CompressorListDefault + 1 : v.CompressorListDefault);
        }
        return;
    }
    if (!pressed(Command))
    {
        return;
    }
    int next = v.CompressorPreset + 1;
    // Entries run from 1 to CompressorListSize. In a list of 4, going on from 4 gives 5, which
    // becomes 1 if the list wraps; otherwise the preset stays at 4.
    if (next > v.CompressorListSize)
    {
        if (!v.CompressorListWrap)
        {
            return;
        }
        next = 1;
    }
    compressor_preset(Cab, next);
}

void compressor_preset_previous(TDriverCab& Cab, queued_command const& Command)
{
    // A spring-loaded selector has no step back: its release already returns it to the default.
    if (!pressed(Command) || !has_compressor_presets(Cab) || springs_back(control(Cab, "compressorlist_sw:")))
    {
        return;
    }
    auto const& v = *Cab.Occupied;
    int previous = v.CompressorPreset - 1;
    // The mirror of the step forward: from entry 1 the result is 0, which becomes the last entry
    // of a wrapping list and is dropped in any other.
    if (previous < 1)
    {
        if (!v.CompressorListWrap)
        {
            return;
        }
        previous = v.CompressorListSize;
    }
    compressor_preset(Cab, previous);
}

// --- motor blowers ---

constexpr std::array<std::string_view, 2> blower_keys{"motorblowersfront_sw:", "motorblowersrear_sw:"};

// Called by the toggle, which has already ruled out repeats and a null Controlled. Side indexes
// blower_keys and must be 0 or 1.
void blowers_on(TDriverCab& Cab, queued_command const& Command, int Side)
{
    auto& v = *Cab.Controlled;
    auto& lever = control(Cab, blower_keys[static_cast<std::size_t>(Side)]);
    // A spring-loaded switch runs the blowers while it is held: the press sends true, the release
    // sends false, and the separate off switch is not touched.
    if (springs_back(lever))
    {
        move_control(Cab, lever, pressed(Command) ? 1.f : 0.f);
        v.SetMotorBlowersSwitch(pressed(Command), Side, send_range);
        return;
    }
    if (pressed(Command))
    {
        move_control(Cab, lever, 1.f);
        v.SetMotorBlowersSwitch(true, Side, send_range);
        // The on and off switches are separate commands, so turning one on also clears the other;
        // the toggle does the reverse when it switches off.
        v.SetMotorBlowersSwitchOff(false, Side, send_range);
    }
}

void blowers_toggle(TDriverCab& Cab, queued_command const& Command, int Side)
{
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    auto& v = *Cab.Controlled;
    auto& lever = control(Cab, blower_keys[static_cast<std::size_t>(Side)]);
    // A spring-loaded switch sends both press and release to blowers_on. For a latching one the
    // release is harmless on either path: after switching on it reaches the press test below, and
    // after switching off it enters blowers_on, which ignores a release that does not spring back.
    if (springs_back(lever) || !v.MotorBlowers[static_cast<std::size_t>(Side)].Switch)
    {
        blowers_on(Cab, Command, Side);
        return;
    }
    if (pressed(Command))
    {
        move_control(Cab, lever, 0.f);
        v.SetMotorBlowersSwitch(false, Side, send_range);
        v.SetMotorBlowersSwitchOff(true, Side, send_range);
    }
}

void blowers_toggle_front(TDriverCab& Cab, queued_command const& Command)
{
    blowers_toggle(Cab, Command, 0);
}

void blowers_toggle_rear(TDriverCab& Cab, queued_command const& Command)
{
    blowers_toggle(Cab, Command, 1);
}

void blowers_disable_all(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    auto& v = *Cab.Controlled;
    auto& lever = control(Cab, "motorblowersalloff_sw:");
    // Sets the off switches of both sides and leaves their on switches as they are, so lifting the
    // common off does not itself change what was selected for each side.
    auto const both_off = [&](bool Off)
    {
        v.SetMotorBlowersSwitchOff(Off, 0, send_range);
        v.SetMotorBlowersSwitchOff(Off, 1, send_range);
    };
    if (springs_back(lever))
    {
        move_control(Cab, lever, pressed(Command) ? 1.f : 0.f);
        both_off(pressed(Command));
        return;
    }
    if (pressed(Command))
    {
        // A latching lever carries the state: below 0.5 the press turns the common off on,
        // otherwise it lifts it. The position is read before the lever is moved.
        bool const off = lever.GetDesiredValue() < 0.5f;
        both_off(off);
        move_control(Cab, lever, off ? 1.f : 0.f);
    }
}

// --- motor connectors ---

void set_connectors(TDriverCab& Cab, bool Open)
{
    Cab.Controlled->MotorConnectorsOpen = Open;
    Cab.SetUnitMotorConnectors(Open);
}

void motor_connectors_close(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Controlled == nullptr || !require_control(Cab, "stlinoff_bt:", Command))
    {
        return;
    }
    // A toggle button stays down while the connectors are open, so closing has to raise it. Other
    // kinds come up with their release in the open handler.
    if (Cab.Controlled->MotorConnectors == "toggle")
    {
        move_control(Cab, "stlinoff_bt:", 0.f);
    }
    if (Cab.Controlled->MotorConnectorsOpen)
    {
        set_connectors(Cab, false);
    }
}

void motor_connectors_open(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Controlled == nullptr || !require_control(Cab, "stlinoff_bt:", Command))
    {
        return;
    }
    auto& v = *Cab.Controlled;
    if (pressed(Command))
    {
        // A second press on open connectors closes them, which lets a single button work both
        // ways.
        if (v.MotorConnectorsOpen)
        {
            motor_connectors_close(Cab, Command);
            return;
        }
        move_control(Cab, "stlinoff_bt:", 1.f);
        set_connectors(Cab, true);
        return;
    }
    // For the toggle kind the release changes nothing and the connectors stay as the press left
    // them.
    if (v.MotorConnectors != "toggle")
    {
        // held open only while the button is
        move_control(Cab, "stlinoff_bt:", 0.f);
        set_connectors(Cab, false);
    }
}

void motor_disconnect(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    bool const unit = Cab.Controlled->TrainType == trainkind_ezt;
    // On a trainkind_ezt the driver has to occupy the controlled vehicle itself; on other types
    // Cab.Cab has to be 0. Elsewhere the command is ignored.
    if (unit ? Cab.Controlled == Cab.Occupied : Cab.Cab == 0)
    {
        Cab.Controlled->DisconnectDamagedMotors();
    }
}

// --- overload relay threshold ---

void threshold(TDriverCab& Cab, queued_command const& Command, bool High)
{
    if (!pressed(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    Cab.Controlled->SetMaxCurrentSwitch(High);
    // The lever is set from the threshold read back after the command, so a change the vehicle did
    // not take does not show as done.
    move_control(Cab, "maxcurrent_sw:", Cab.Controlled->OverloadThresholdHigh() ? 1.f : 0.f);
}

void threshold_high(TDriverCab& Cab, queued_command const& Command)
{
    threshold(Cab, Command, true);
}

void threshold_low(TDriverCab& Cab, queued_command const& Command)
{
    threshold(Cab, Command, false);
}

void threshold_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // The test is repeated here because the vehicle is read before threshold makes its own check.
    // Repeats and releases are left to threshold, which drops them.
    if (Cab.Controlled == nullptr)
    {
        return;
    }
    auto const& v = *Cab.Controlled;
    // Where shunt mode is allowed, the same switch works on it, so the opposite of ShuntModeActive
    // is asked for. Otherwise it is the opposite of the present threshold.
    threshold(Cab, Command, v.ShuntModeAllowed ? !v.ShuntModeActive : !v.OverloadThresholdHigh());
}

void universal_relay_reset(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    int const index = family_index(Command, command_named("universalrelayreset1"));
    // The number of the command is added to the place of the first button, so the relay reset
    // gauges must lie next to each other in the order of their commands. The third command has
    // index 2 and uses the third gauge.
    auto& button = Cab.Gauges[cab::gauge("relayreset1_bt:") + static_cast<std::size_t>(index)];
    if (pressed(Command))
    {
        Cab.Occupied->UniversalRelayReset(index, send_range);
    }
    button.UpdateValue(pressed(Command) ? 1.f : 0.f);
}

// --- inverters ---

// The N-th inverter (from 1) of the consist, counted from the end the occupied cab faces over the couplings of
// the cab vehicle's inverter mask; null when the consist has fewer.
InverterState* nth_inverter(TDriverCab& Cab, int Number)
{
    if (Cab.Vehicle == nullptr || Cab.Occupied == nullptr)
    {
        return nullptr;
    }
    int const mask = Cab.Occupied->InvCtrCplFlag;
    int end = facing_end(Cab);
    auto* vehicle = Cab.Vehicle->ConsistEndTracked(end, mask);
    if (vehicle == nullptr)
    {
        // a ring of coupled vehicles has no end: the count starts at the cab vehicle
        end = facing_end(Cab);
        vehicle = Cab.Vehicle;
    }
    std::set<TDynamicObject const*> counted;
    int count = 0;
    // on a ring the walk comes back to the first: each vehicle is counted once
    while (vehicle != nullptr && counted.insert(vehicle).second)
    {
        auto& v = *vehicle->Physics;
        // A vehicle that fails this test adds nothing to the count, but the walk still goes on
        // through it to the next.
        if (v.engine_sections_fields::Pmax > 1.0)
        {
            for (auto& inverter : v.Inverters)
            {
                // The count is raised before the comparison, which makes the numbers start at 1.
                if (++count == Number)
                {
                    return &inverter;
                }
            }
        }
        int const far = 1 - end;
        auto const& coupler = v.Couplers[static_cast<std::size_t>(far)];
        // All bits of the mask must be coupled, not just some. With a mask of 6 and flags of 2,
        // the result is 2 and the walk stops there.
        if ((coupler.CouplingFlags & mask) != mask)
        {
            break;
        }
        end = far;
        vehicle = vehicle->NextInConsist(end);
        // NextInConsist leaves the far end of the next vehicle: the walk goes on from the end it came in by
        end = 1 - end;
    }
    return nullptr;
}

template <typename Change>
void inverter(TDriverCab& Cab, queued_command const& Command, command_id First, std::string_view FirstKey,
              Change&& Set)
{
    if (repeated(Command))
    {
        return;
    }
    int const index = family_index(Command, First);
    // As with the relay resets, the gauges of a family must follow each other in the order of the
    // commands.
    auto& button = Cab.Gauges[cab::key_index(cab::gauge_keys, FirstKey) + static_cast<std::size_t>(index)];
    if (released(Command))
    {
        move_control(Cab, button, 0.f);
        return;
    }
    // The command index starts at 0 and the inverters are counted from 1, hence the added one.
    if (auto* const found = nth_inverter(Cab, index + 1))
    {
        found->SwitchedOn = Set(found->SwitchedOn);
    }
    move_control(Cab, button, 1.f);
}

void inverter_enable(TDriverCab& Cab, queued_command const& Command)
{
    inverter(Cab, Command, command_named("inverterenable1"), "inverterenable1_bt:", [](bool) { return true; });
}

void inverter_disable(TDriverCab& Cab, queued_command const& Command)
{
    inverter(Cab, Command, command_named("inverterdisable1"), "inverterdisable1_bt:", [](bool) { return false; });
}

// Does not use the shared template because its button shows the inverter's state instead of the
// finger on it: it stays at 1 while the inverter is on, ignores the release and does not move if
// there is no such inverter.
void inverter_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command))
    {
        return;
    }
    int const index = family_index(Command, command_named("invertertoggle1"));
    auto& button = Cab.Gauges[cab::gauge("invertertoggle1_bt:") + static_cast<std::size_t>(index)];
    if (auto* const found = nth_inverter(Cab, index + 1))
    {
        found->SwitchedOn = !found->SwitchedOn;
        move_control(Cab, button, found->SwitchedOn ? 1.f : 0.f);
    }
}

void cooling_fans_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Controlled != nullptr)
    {
        Cab.Controlled->CoolingFans = !Cab.Controlled->CoolingFans;
    }
}

void notching_relay_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        Cab.Occupied->SetAutoRelaySwitch(!Cab.Occupied->AutoRelaySwitch);
    }
}

// The numbered families, one handler for all their numbers.
template <std::size_t Count>
constexpr std::array<handler_entry, Count> family(command_id First, command_handler Handler)
{
    std::array<handler_entry, Count> entries{};
    for (std::size_t i = 0; i < Count; ++i)
    {
        entries[i] = {First + static_cast<command_id>(i), Handler};
    }
    return entries;
}

// The size is written by hand and must be raised with each added row. Too many rows do not
// compile, but too few leave empty entries at the end of the table.
constexpr std::array<handler_entry, 33> single_handlers{{
    {command_named("linebreakertoggle"), &line_breaker_toggle},
    {command_named("linebreakeropen"), &line_breaker_open},
    {command_named("linebreakerclose"), &line_breaker_close},
    {command_named("convertertoggle"), &converter_toggle},
    {command_named("converterenable"), &converter_enable},
    {command_named("converterdisable"), &converter_disable},
    {command_named("convertertogglelocal"), &converter_toggle_local},
    {command_named("converteroverloadrelayreset"), &converter_overload_relay_reset},
    {command_named("compressortoggle"), &compressor_toggle},
    {command_named("compressorenable"), &compressor_enable},
    {command_named("compressordisable"), &compressor_disable},
    {command_named("compressortogglelocal"), &compressor_toggle_local},
    {command_named("compressorpresetactivatenext"), &compressor_preset_next},
    {command_named("compressorpresetactivateprevious"), &compressor_preset_previous},
    {command_named("compressorpresetactivatedefault"), &compressor_preset_default},
    {command_named("motoroverloadrelaythresholdtoggle"), &threshold_toggle},
    {command_named("motoroverloadrelaythresholdsetlow"), &threshold_low},
    {command_named("motoroverloadrelaythresholdsethigh"), &threshold_high},
    {command_named("motoroverloadrelayreset"), &motor_overload_relay_reset},
    {command_named("universalrelayreset1"), &universal_relay_reset},
    {command_named("universalrelayreset2"), &universal_relay_reset},
    {command_named("universalrelayreset3"), &universal_relay_reset},
    {command_named("notchingrelaytoggle"), &notching_relay_toggle},
    {command_named("motorconnectorsopen"), &motor_connectors_open},
    {command_named("motorconnectorsclose"), &motor_connectors_close},
    {command_named("motordisconnect"), &motor_disconnect},
    {command_named("batterytoggle"), &battery_toggle},
    {command_named("batteryenable"), &battery_enable},
    {command_named("batterydisable"), &battery_disable},
    {command_named("motorblowerstogglefront"), &blowers_toggle_front},
    {command_named("motorblowerstogglerear"), &blowers_toggle_rear},
    {command_named("motorblowersdisableall"), &blowers_disable_all},
    {command_named("coolingfanstoggle"), &cooling_fans_toggle},
}};

// Joins the single handlers and the three inverter families at compile time: 33 + 3 * 12 = 69
// entries. A further family needs its own place in the list below and 12 more in the size.
constexpr auto handlers = []
{
    constexpr auto enable = family<12>(command_named("inverterenable1"), &inverter_enable);
    constexpr auto disable = family<12>(command_named("inverterdisable1"), &inverter_disable);
    constexpr auto toggle = family<12>(command_named("invertertoggle1"), &inverter_toggle);
    std::array<handler_entry, single_handlers.size() + 36> all{};
    std::size_t i = 0;
    for (auto const* part : {single_handlers.data(), enable.data(), disable.data(), toggle.data()})
    {
        // The parts are bare pointers without a length, so the size is told by which part it is:
        // the first has its own, the families have 12 each.
        std::size_t const size = part == single_handlers.data() ? single_handlers.size() : 12;
        for (std::size_t j = 0; j < size; ++j)
        {
            all[i++] = part[j];
        }
    }
    return all;
}();

} // namespace

std::span<handler_entry const> cab::power_handlers()
{
    // The table has static storage, so the returned span stays valid for the whole run.
    return handlers;
}

// Passes the state to the direct neighbours of the controlled vehicle on et41 and et42 units and
// does nothing for other types. It does not go further along the train, and the controlled
// vehicle's own flag is set by the caller.
void TDriverCab::SetUnitMotorConnectors(bool Open)
{
    if (Controlled == nullptr ||
        (Controlled->TrainType != trainkind_et41 && Controlled->TrainType != trainkind_et42))
    {
        return;
    }
    for (auto const& coupler : Controlled->Couplers)
    {
        // The coupler may have nothing attached, so the pointer is tested first. The permanent
        // coupling marks a part of the same unit; a vehicle joined by other couplings keeps its
        // own state.
        if (coupler.Connected != nullptr && (coupler.CouplingFlags & coupling_permanent) != 0)
        {
            coupler.Connected->MotorConnectorsOpen = Open;
        }
    }
}
