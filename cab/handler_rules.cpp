/*
 * Gives the command handlers one common reading of the cab: which end and side the driver faces,
 * which control a key stands for, and what happens when that control is absent. Access by key
 * passes through gauge_index, so a misspelt key throws instead of touching another control. The
 * remaining functions pass a change on to the consist's lights or the AI driver and do nothing
 * when the vehicle they need is missing.
 */
#include "cab/handler_rules.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "core/log.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// key_index answers an unknown key with the size of the key list, which would index past the
// gauges, so that value becomes an exception. For this reason control_present also throws on an
// unlisted key instead of answering false.
std::size_t gauge_index(std::string_view Key)
{
    auto const index = cab::key_index(cab::gauge_keys, Key);
    if (index == cab::gauge_keys.size())
    {
        throw std::invalid_argument("not a cab control key: " + std::string(Key));
    }
    return index;
}

// The controls whose absence the handlers report, with their messages.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> missing_messages{{
    {"converterfuse_bt:", "Converter Overload Relay Reset button is missing, or wasn't defined"},
    {"fuse_bt:", "Motor Overload Relay Reset button is missing, or wasn't defined"},
    {"stlinoff_bt:", "Open Motor Power Connectors button is missing, or wasn't defined"},
    {"dashboardlight_sw:", "Dashboard Light switch is missing, or wasn't defined"},
    {"instrumentlight_sw:", "Instrument Light switch is missing, or wasn't defined"},
    {"timetablelight_sw:", "Timetable Light switch is missing, or wasn't defined"},
    {"cablightdim_sw:", "Dim Interior Light switch is missing, or wasn't defined"},
    {"cablight_sw:", "Interior Light switch is missing, or wasn't defined"},
    {"departure_signal_bt:", "Departure Signal button is missing, or wasn't defined"},
    {"dooralloff_sw:", "Close All Doors switch is missing, or wasn't defined"},
    {"doorallon_sw:", "Open All Doors switch is missing, or wasn't defined"},
    {"door_signalling_sw:", "Door Lock switch is missing, or wasn't defined"},
    {"trainheating_sw:", "Train Heating switch is missing, or wasn't defined"},
    {"horn_bt:", "Horn button is missing, or wasn't defined"},
    {"whistle_bt:", "Whistle button is missing, or wasn't defined"},
    {"signalling_sw:", "Braking Indicator switch is missing, or wasn't defined"},
    {"nextcurrent_sw:", "Current Indicator Source switch is missing, or wasn't defined"},
    {"pantalloff_sw:", "Lower All Pantographs switch is missing, or wasn't defined"},
    {"sand_bt:", "Sandbox activation button is missing, or wasn't defined"},
    {"antislip_bt:", "Wheelspin Brake button is missing, or wasn't defined"},
}};

} // namespace

namespace cab
{

int facing_end(TDriverCab const& Cab)
{
    // Cab 2 faces end 1; cab 0 counts as facing end 0, just as cab 1 does.
    return Cab.Cab == 2 ? 1 : 0;
}

int rear_end(TDriverCab const& Cab)
{
    return 1 - facing_end(Cab);
}

int left_side(TDriverCab const& Cab)
{
    // Sides mirror with the facing direction: the left is side 1 in cabs 0 and 1, but side 0 in
    // cab 2.
    return Cab.Cab == 2 ? 0 : 1;
}

int right_side(TDriverCab const& Cab)
{
    return 1 - left_side(Cab);
}

TCabGauge& control(TDriverCab& Cab, std::string_view Key)
{
    return Cab.Gauges[gauge_index(Key)];
}

bool control_present(TDriverCab const& Cab, std::string_view Key)
{
    return Cab.Gauges[gauge_index(Key)].SubModel() != nullptr;
}

void move_control(TDriverCab& Cab, TCabGauge& Control, float Value, std::size_t FallbackSlot)
{
    // a control the cab model lacks makes no click
    auto* fallback = Control.SubModel() != nullptr ? Cab.Sound(FallbackSlot) : nullptr;
    if (fallback != nullptr)
    {
        Control.UpdateValue(Value, *fallback);
    }
    else
    {
        // Reached without a sub-model or without a sound in the slot; the value is still set, so a
        // control's state stays right even when it is silent.
        Control.UpdateValue(Value);
    }
}

void move_control(TDriverCab& Cab, std::string_view Key, float Value, std::size_t FallbackSlot)
{
    move_control(Cab, control(Cab, Key), Value, FallbackSlot);
}

std::string_view missing_control_message(std::string_view Key)
{
    // Keys match exactly, trailing colon included. The returned view points at string literals and
    // stays valid for the whole run.
    for (auto const& [key, message] : missing_messages)
    {
        if (key == Key)
        {
            return message;
        }
    }
    return {};
}

void report_missing_control(std::string_view Key, queued_command const& Command)
{
    auto const message = missing_control_message(Key);
    // Repeats and releases are skipped, so holding a key logs its message once.
    if (pressed(Command) && !message.empty())
    {
        write_log(std::string(message), log_type::generic);
    }
}

// Answers false on release and repeat as well, so a handler can leave on the result whatever the
// action.
bool require_control(TDriverCab const& Cab, std::string_view Key, queued_command const& Command)
{
    if (control_present(Cab, Key))
    {
        return true;
    }
    report_missing_control(Key, Command);
    return false;
}

void update_consist_end_lights(TDriverCab& Cab)
{
    if (Cab.Vehicle != nullptr && Cab.Occupied != nullptr && Cab.Occupied->LightsListSize > 0)
    {
        Cab.Vehicle->UpdateConsistEndLights();
    }
}

void sync_ai_direction(TDriverCab& Cab)
{
    if (Cab.Vehicle != nullptr && Cab.Vehicle->OwnDriver != nullptr)
    {
        // Even with a driver present this does nothing until the sync_direction hook is installed.
        cab_driver::sync_direction(*Cab.Vehicle->OwnDriver);
    }
}

} // namespace cab
