// The handlers of a diesel vehicle's auxiliaries (fuel, oil and cooling-water pumps, the water pump's and water
// heater's breakers, the water heater, the link of the water circuits) and of the train heating. Each works a
// switch of the controlled vehicle through its setter, which passes the change to the control-coupled vehicles.

#include <array>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/handler_rules.h"
#include "physics/vehicle_parameters.h"

namespace
{

using namespace cab;

using setter = bool (TVehicleParameters::*)(bool, int);

// --- pumps with an on and an off switch ---

struct pump
{
    // The three commands of one pump; pump_command finds the row by comparing against them.
    command_id enable, disable, toggle;
    std::string_view key;
    bool switch_fields::*on_switch;
    // The on and the off switch are separate states of the vehicle, each with its own setter, and
    // the handlers below keep them opposite for a lever that stays where it is put.
    setter on, off;
};

// A new row is enough to add a pump: the handler table at the end takes its size and its entries
// from this array.
constexpr std::array<pump, 3> pumps{{
    {command_named("fuelpumpenable"), command_named("fuelpumpdisable"), command_named("fuelpumptoggle"),
     "fuelpump_sw:", &switch_fields::FuelPumpSwitch, &TVehicleParameters::SetFuelPumpSwitch,
     &TVehicleParameters::SetFuelPumpSwitchOff},
    {command_named("oilpumpenable"), command_named("oilpumpdisable"), command_named("oilpumptoggle"), "oilpump_sw:",
     &switch_fields::OilPumpSwitch, &TVehicleParameters::SetOilPumpSwitch, &TVehicleParameters::SetOilPumpSwitchOff},
    {command_named("waterpumpenable"), command_named("waterpumpdisable"), command_named("waterpumptoggle"),
     "waterpump_sw:", &switch_fields::WaterPumpSwitch, &TVehicleParameters::SetWaterPumpSwitch,
     &TVehicleParameters::SetWaterPumpSwitchOff},
}};

bool push_button(TCabGauge const& Control)
{
    return Control.Type() == 2;
}

// A push button runs the pump only while held; a switch turns it on for good.
void pump_on(TDriverCab& Cab, queued_command const& Command, pump const& Pump)
{
    auto& v = *Cab.Controlled;
    auto& lever = control(Cab, Pump.key);
    if (push_button(lever))
    {
        // Both press and release come through here, so letting the button go stops the pump. The
        // off switch is not touched.
        move_control(Cab, lever, pressed(Command) ? 1.f : 0.f);
        (v.*Pump.on)(pressed(Command), send_range);
        return;
    }
    if (pressed(Command))
    {
        // The release of a switch is ignored, so it stays on. The off switch is cleared together
        // with the on switch, or both would be set after an earlier pump_off.
        move_control(Cab, lever, 1.f);
        (v.*Pump.on)(true, send_range);
        (v.*Pump.off)(false, send_range);
    }
}

void pump_off(TDriverCab& Cab, queued_command const& Command, pump const& Pump)
{
    auto& lever = control(Cab, Pump.key);
    // A push button has no off action of its own, because its release already stops the pump in
    // pump_on.
    if (pressed(Command) && !push_button(lever))
    {
        move_control(Cab, lever, 0.f);
        (Cab.Controlled->*Pump.on)(false, send_range);
        (Cab.Controlled->*Pump.off)(true, send_range);
    }
}

void pump_command(TDriverCab& Cab, queued_command const& Command)
{
    // Releases are let through here, unlike in switch_command, because a push button needs them.
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    for (auto const& family : pumps)
    {
        if (Command.command == family.enable)
        {
            pump_on(Cab, Command, family);
        }
        else if (Command.command == family.disable)
        {
            pump_off(Cab, Command, family);
        }
        else if (Command.command == family.toggle)
        {
            // A push button goes to pump_on for both press and release. For a switch, the release
            // that follows a switching-on press finds the switch on and so reaches pump_off, which
            // ignores releases; the press is therefore not undone.
            if (push_button(control(Cab, family.key)) || !(Cab.Controlled->*family.on_switch))
            {
                pump_on(Cab, Command, family);
            }
            else
            {
                pump_off(Cab, Command, family);
            }
        }
    }
}

// --- breakers and single switches ---

struct single_switch
{
    // Here one setter serves both directions, so a row needs no separate off switch.
    command_id on, off, toggle;
    std::string_view key;
    bool switch_fields::*state;
    setter set;
};

// These rows are handled like the pumps: adding one also adds its three commands to the handler
// table.
constexpr std::array<single_switch, 4> switches{{
    {command_named("waterpumpbreakerclose"), command_named("waterpumpbreakeropen"),
     command_named("waterpumpbreakertoggle"), "waterpumpbreaker_sw:", &switch_fields::WaterPumpBreakerSwitch,
     &TVehicleParameters::SetWaterPumpBreakerSwitch},
    {command_named("waterheaterbreakerclose"), command_named("waterheaterbreakeropen"),
     command_named("waterheaterbreakertoggle"), "waterheaterbreaker_sw:", &switch_fields::WaterHeaterBreakerSwitch,
     &TVehicleParameters::SetWaterHeaterBreakerSwitch},
    {command_named("waterheaterenable"), command_named("waterheaterdisable"), command_named("waterheatertoggle"),
     "waterheater_sw:", &switch_fields::WaterHeaterSwitch, &TVehicleParameters::SetWaterHeaterSwitch},
    {command_named("watercircuitslinkenable"), command_named("watercircuitslinkdisable"),
     command_named("watercircuitslinktoggle"), "watercircuitslink_sw:", &switch_fields::WaterCircuitsLinkSwitch,
     &TVehicleParameters::SetWaterCircuitsLinkSwitch},
}};

// The control moves in any case; the setter runs only for a change.
void set_single_switch(TDriverCab& Cab, single_switch const& Switch, bool On)
{
    move_control(Cab, Switch.key, On ? 1.f : 0.f);
    if (Cab.Controlled->*Switch.state != On)
    {
        (Cab.Controlled->*Switch.set)(On, send_range);
    }
}

void switch_command(TDriverCab& Cab, queued_command const& Command)
{
    // Only presses count. These switches stay where they are put, so a release has nothing to
    // undo.
    if (!pressed(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    for (auto const& family : switches)
    {
        if (Command.command == family.on)
        {
            set_single_switch(Cab, family, true);
        }
        else if (Command.command == family.off)
        {
            set_single_switch(Cab, family, false);
        }
        else if (Command.command == family.toggle)
        {
            // The new state comes from the vehicle and not from the position of the cab control,
            // so toggling also works right after the switch was changed from elsewhere.
            set_single_switch(Cab, family, !(Cab.Controlled->*family.state));
        }
    }
}

// --- train heating ---

void heating_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        Cab.Occupied->SetHeatingSwitch(true, send_range);
        move_control(Cab, "trainheating_sw:", 1.f);
    }
}

void heating_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        Cab.Occupied->SetHeatingSwitch(false, send_range);
        // A push button is shown pressed in for this command too, and heating_toggle lets it out
        // on release. A switch goes to its off position.
        move_control(Cab, "trainheating_sw:", push_button(control(Cab, "trainheating_sw:")) ? 1.f : 0.f);
    }
}

void heating_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // The repeat and null tests come first, so the control is asked for only when the command
    // could act.
    if (repeated(Command) || Cab.Controlled == nullptr || !require_control(Cab, "trainheating_sw:", Command))
    {
        return;
    }
    // The release only lets a push button out. It must return here, before the state is looked at,
    // or it would undo what the press did.
    if (released(Command))
    {
        if (push_button(control(Cab, "trainheating_sw:")))
        {
            move_control(Cab, "trainheating_sw:", 0.f);
        }
        return;
    }
    if (Cab.Controlled->HeatingSwitch)
    {
        heating_disable(Cab, Command);
    }
    else
    {
        heating_enable(Cab, Command);
    }
}

constexpr auto handlers = []
{
    // Built at compile time with 3 * 3 + 4 * 3 + 3 = 24 entries. The last 3 is the number of
    // heating commands added by hand below and has to follow them: one entry too many would index
    // past the array and fail to compile, one too few would leave an empty entry.
    std::array<handler_entry, pumps.size() * 3 + switches.size() * 3 + 3> all{};
    std::size_t i = 0;
    for (auto const& family : pumps)
    {
        for (command_id const command : {family.enable, family.disable, family.toggle})
        {
            // All commands of the pumps share one function, which looks up the pump again from the
            // command.
            all[i++] = {command, &pump_command};
        }
    }
    for (auto const& family : switches)
    {
        for (command_id const command : {family.on, family.off, family.toggle})
        {
            all[i++] = {command, &switch_command};
        }
    }
    all[i++] = {command_named("heatingtoggle"), &heating_toggle};
    all[i++] = {command_named("heatingenable"), &heating_enable};
    all[i++] = {command_named("heatingdisable"), &heating_disable};
    return all;
}();

} // namespace

std::span<handler_entry const> cab::auxiliary_handlers()
{
    // The span points at a constant that lives as long as the program, so the caller may keep it.
    return handlers;
}
