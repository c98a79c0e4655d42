// The handlers of the speed-control unit, the cab activation switch, the move to the other cab or through a
// gangway into the neighbouring vehicle, the AI driver's switch, and three debugging moves of the consist.

#include <cmath>
#include <set>
#include <vector>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/handler_rules.h"
#include "core/coupling_flags.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// The boost of the debugging move when the command gives none, m/s (10 km/h).
constexpr double default_boost = 2.78;
// How far the debugging moves move the consist, m.
constexpr double debug_move = 100.0;

// --- speed control ---

// A speed-control button: pressed it works the unit, released it comes back.
template <typename Act>
void speed_button(TDriverCab& Cab, queued_command const& Command, std::size_t Button, Act&& Work)
{
    // Auto-repeats are dropped here, so holding the button down calls Work once, not once per
    // repeat.
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (pressed(Command))
    {
        Work(*Cab.Occupied);
    }
    // This runs for press and release alike: the release skips Work but still has to bring the
    // gauge back to 0.
    move_control(Cab, Cab.Gauges[Button], pressed(Command) ? 1.f : 0.f);
}

void speed_increase(TDriverCab& Cab, queued_command const& Command)
{
    speed_button(Cab, Command, cab::gauge("speedinc_bt:"), [](TVehicleParameters& V) { V.SpeedControlIncrease(); });
}

void speed_decrease(TDriverCab& Cab, queued_command const& Command)
{
    speed_button(Cab, Command, cab::gauge("speeddec_bt:"), [](TVehicleParameters& V) { V.SpeedControlDecrease(); });
}

void speed_power_increase(TDriverCab& Cab, queued_command const& Command)
{
    speed_button(Cab, Command, cab::gauge("speedctrlpowerinc_bt:"),
                 [](TVehicleParameters& V) { V.SpeedControlPowerIncrease(); });
}

void speed_power_decrease(TDriverCab& Cab, queued_command const& Command)
{
    speed_button(Cab, Command, cab::gauge("speedctrlpowerdec_bt:"),
                 [](TVehicleParameters& V) { V.SpeedControlPowerDecrease(); });
}

void speed_preset(TDriverCab& Cab, queued_command const& Command)
{
    // The ten preset buttons share this handler, and the distance from speedcontrolbutton0 tells
    // them apart. For speedcontrolbutton3 the index is 3, which picks the gauge three places after
    // speedbutton0 and is passed on as preset 3. The ten gauges must therefore stay consecutive
    // and in the same order as the commands.
    int const index = family_index(Command, command_named("speedcontrolbutton0"));
    speed_button(Cab, Command, cab::gauge("speedbutton0:") + static_cast<std::size_t>(index),
                 [index](TVehicleParameters& V) { V.SpeedControlPresetButton(index); });
}

// The unit is on while the secondary controller is above 0: the switch steps it on or takes it back to 0.
void speed_control_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // Unlike the speed buttons above, which act on Occupied, this switch works on the Controlled
    // vehicle, as that is whose secondary controller it reads and steps.
    if (repeated(Command) || Cab.Controlled == nullptr)
    {
        return;
    }
    auto& v = *Cab.Controlled;
    auto& on = control(Cab, "tempomat_sw:");
    if (springs_back(on))
    {
        // A release only lets the controls go and must return before the test of ScndCtrlPos;
        // otherwise letting go would undo what the press had just done.
        if (released(Command))
        {
            move_control(Cab, on, 0.f);
            move_control(Cab, "tempomatoff_sw:", 0.f);
            return;
        }
        if (v.ScndCtrlPos != 0)
        {
            v.SecondaryControllerDecrease(2);
            // Where the cab has a separate off button, switching off presses that one; otherwise
            // the same button is pressed for on and off. The release above lowers both, so it need
            // not know which was used.
            move_control(Cab, Cab.HasControl("tempomatoff_sw:") ? control(Cab, "tempomatoff_sw:") : on, 1.f);
        }
        else
        {
            v.SecondaryControllerIncrease(1);
            move_control(Cab, on, 1.f);
        }
        return;
    }
    // A switch that stays where it is put ignores the release, and its position shows the state: 1
    // after switching on, 0 after switching off.
    if (!pressed(Command))
    {
        return;
    }
    if (v.ScndCtrlPos != 0)
    {
        v.SecondaryControllerDecrease(2);
        move_control(Cab, on, 0.f);
    }
    else
    {
        v.SecondaryControllerIncrease(1);
        move_control(Cab, on, 1.f);
    }
}

// --- cab activation ---

// The activation switch moves only when it springs back to its middle.
void activation_switch(TDriverCab& Cab, float Value, bool Click)
{
    auto& lever = control(Cab, "cabactivation_sw:");
    // With any other type the gauge is left alone, but the callers still activate or deactivate
    // the cab.
    if (lever.Type() != 2)
    {
        return;
    }
    if (Click)
    {
        move_control(Cab, lever, Value);
    }
    else
    {
        lever.UpdateValue(Value);
    }
}

void cab_activation_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        // The positions are 1 for enabling, 0 for disabling and 0.5 for the middle, to which the
        // lever returns on release.
        activation_switch(Cab, 0.5f, false);
        return;
    }
    activation_switch(Cab, 1.f, true);
    Cab.Occupied->ActivateCab(false);
    // The end lights are refreshed after the activation, so that they are worked out from the new
    // cab state.
    update_consist_end_lights(Cab);
}

void cab_activation_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        activation_switch(Cab, 0.5f, false);
        return;
    }
    activation_switch(Cab, 0.f, true);
    Cab.Occupied->DeactivateCab(false);
    // After a deactivation the end lights are touched only if the bit of value 8 is set in
    // InactiveCabFlag; otherwise they stay as they were.
    if ((Cab.Occupied->InactiveCabFlag & 8) != 0)
    {
        update_consist_end_lights(Cab);
    }
}

void cab_activation_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    // The press may change ActiveCab, so the release that follows can go to the other handler than
    // the press did. This does no harm as long as both treat a release the same way, by putting
    // the lever to 0.5.
    if (Cab.Occupied->ActiveCab != 0)
    {
        cab_activation_disable(Cab, Command);
    }
    else
    {
        cab_activation_enable(Cab, Command);
    }
}

// --- cab change ---

void cab_change(TDriverCab& Cab, queued_command const& Command, int Step)
{
    if (!pressed(Command) || Cab.Occupied == nullptr || Cab.Vehicle == nullptr)
    {
        return;
    }
    if (!Cab.ChangeCab(Step))
    {
        // a single-cab vehicle: through the gangway into the neighbour's cab that faces this one
        int const end = Step > 0 ? 0 : 1;
        auto const& coupler = Cab.Occupied->Couplers[static_cast<std::size_t>(end)];
        // NextInConsist takes the end by reference: far goes in as the end to leave through and
        // comes out as an end of the neighbour, so end keeps the original value.
        int far = end;
        auto* const neighbour = Cab.Vehicle->NextInConsist(far);
        // The cab is chosen from the near end, 1 - far. If far comes back as 0, the near end is 1
        // and CabOccupied becomes -1; if far is 1, it becomes 1. This is set before SwitchCab, so
        // the neighbour already has its cab chosen when the driver arrives.
        if (neighbour != nullptr && neighbour->Physics != nullptr && (coupler.CouplingFlags & coupling_gangway) != 0)
        {
            // far is the neighbour's end away from this vehicle
            neighbour->Physics->CabOccupied = (1 - far) == 1 ? -1 : 1;
            Cab.SwitchCab(neighbour);
        }
    }
    // Occupied is tested anew, since the steps below must work on the vehicle the driver is in
    // after the move, not on the one checked at the start.
    if (Cab.Occupied == nullptr)
    {
        return;
    }
    if (Cab.HasControl("doorpermitpreset_sw:"))
    {
        Cab.Occupied->SelectDoorPermitPreset(0, send_range);
    }
    update_consist_end_lights(Cab);
}

void cab_change_forward(TDriverCab& Cab, queued_command const& Command)
{
    cab_change(Cab, Command, 1);
}

void cab_change_backward(TDriverCab& Cab, queued_command const& Command)
{
    cab_change(Cab, Command, -1);
}

// --- AI driver ---

void ai_driver_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || Cab.Vehicle == nullptr || Cab.Vehicle->OwnDriver == nullptr)
    {
        return;
    }
    auto& driver = *Cab.Vehicle->OwnDriver;
    // an AI driver in control starts over
    if (cab_driver::ai_mode(driver))
    {
        cab_driver::set_ai_control(driver, false);
    }
    cab_driver::set_ai_control(driver, true);
}

void ai_driver_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Vehicle != nullptr && Cab.Vehicle->OwnDriver != nullptr)
    {
        cab_driver::set_ai_control(*Cab.Vehicle->OwnDriver, false);
    }
}

// --- debugging moves ---

bool debugging(queued_command const& Command)
{
    // Repeats count too, so a held key applies the move again and again: three default boosts add
    // up to 8.34 m/s.
    return debugmode && pressed_or_repeated(Command);
}

// The cab vehicle and every vehicle coupled to it ahead and behind, over any coupling, each once.
std::vector<TDynamicObject*> whole_consist(TDynamicObject& Vehicle)
{
    // The starting vehicle is marked as seen at once, so in a closed ring the first walk stops on
    // coming back to it, and the second stops at its first step.
    std::vector<TDynamicObject*> consist{&Vehicle};
    std::set<TDynamicObject const*> seen{&Vehicle};
    for (int const start : {0, 1})
    {
        int end = start;
        // Each call updates end for the vehicle just reached, which keeps the walk going outwards
        // even when vehicles are coupled the other way round.
        for (auto* next = Vehicle.NextInConsist(end); next != nullptr && seen.insert(next).second;
             next = next->NextInConsist(end))
        {
            consist.push_back(next);
        }
    }
    return consist;
}

void vehicle_boost(TDriverCab& Cab, queued_command const& Command)
{
    // A NaN or infinite boost is refused, because once added to Velocity it could not be taken out
    // by any later boost.
    if (!debugging(Command) || Cab.Vehicle == nullptr || !std::isfinite(Command.param1))
    {
        return;
    }
    // Zero stands for no value given; a negative value is kept and boosts the other way.
    double const boost = Command.param1 != 0.0 ? Command.param1 : default_boost;
    for (auto* vehicle : whole_consist(*Cab.Vehicle))
    {
        if (vehicle->Physics != nullptr)
        {
            // The sign follows each vehicle's own DirectionFlag: with a boost of 5, a vehicle
            // whose flag is nonzero gains 5 and one whose flag is 0 loses 5.
            vehicle->Physics->Velocity += vehicle->DirectionFlag != 0 ? boost : -boost;
        }
    }
}

void vehicle_move_forwards(TDriverCab& Cab, queued_command const& Command)
{
    if (debugging(Command) && Cab.Vehicle != nullptr)
    {
        Cab.Vehicle->MoveConsist(debug_move);
    }
}

void vehicle_move_backwards(TDriverCab& Cab, queued_command const& Command)
{
    if (debugging(Command) && Cab.Vehicle != nullptr)
    {
        Cab.Vehicle->MoveConsist(-debug_move);
    }
}

// The size is written by hand and must grow with the list: too small a number does not compile,
// too large a one leaves empty entries at the end.
constexpr std::array<handler_entry, 15> single_handlers{{
    {command_named("aidriverenable"), &ai_driver_enable},
    {command_named("aidriverdisable"), &ai_driver_disable},
    {command_named("cabchangeforward"), &cab_change_forward},
    {command_named("cabchangebackward"), &cab_change_backward},
    {command_named("cabactivationtoggle"), &cab_activation_toggle},
    {command_named("cabactivationenable"), &cab_activation_enable},
    {command_named("cabactivationdisable"), &cab_activation_disable},
    {command_named("tempomattoggle"), &speed_control_toggle},
    {command_named("speedcontrolincrease"), &speed_increase},
    {command_named("speedcontroldecrease"), &speed_decrease},
    {command_named("speedcontrolpowerincrease"), &speed_power_increase},
    {command_named("speedcontrolpowerdecrease"), &speed_power_decrease},
    {command_named("vehiclemoveforwards"), &vehicle_move_forwards},
    {command_named("vehiclemovebackwards"), &vehicle_move_backwards},
    {command_named("vehicleboost"), &vehicle_boost},
}};

// Joins the single handlers and the ten preset buttons at compile time. With 15 singles the table
// has 25 entries, and speedcontrolbutton3 lands at index 18.
constexpr auto handlers = []
{
    std::array<handler_entry, single_handlers.size() + 10> all{};
    std::size_t i = 0;
    for (auto const& entry : single_handlers)
    {
        all[i++] = entry;
    }
    for (command_id n = 0; n < 10; ++n)
    {
        // Adding n to the first id relies on the ten button commands having consecutive ids, as
        // speed_preset does when it works out its index.
        all[i++] = {command_named("speedcontrolbutton0") + n, &speed_preset};
    }
    return all;
}();

} // namespace

// The span points into the constant table above, which lives as long as the program, so callers
// may keep it.
std::span<handler_entry const> cab::drive_handlers()
{
    return handlers;
}
