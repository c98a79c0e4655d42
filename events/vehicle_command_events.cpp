/*
 * Parses and runs the two events that pass data between the scenery and the vehicle that launched
 * them: one sends a stored command out, the other brings vehicle data back into memory cells.
 * Parsing decides how a stored command is used, because a text with a known code makes its event
 * passive and the run step is left for the other texts. Both run steps ask the installed hooks for
 * the vehicle's own driver and for the one controlling it. Every hook pointer is tested before its
 * call, and a missing one counts as no answer. A run without a launching vehicle changes nothing.
 */
#include "events/vehicle_command_events.h"

#include <locale>
#include <ostream>
#include <sstream>

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "events/memcell.h"
#include "scene/scratch_data.h"
#include "track/track.h"

namespace
{

constexpr std::string_view stop_point_prefix = "PassengerStopPoint:";

// The value token of a stored command: "none" leaves the value at 0.
void read_value(cParser& Input, double& Value)
{
    auto const token = Input.readString(true, event_delimiters);
    if (token != "none")
    {
        std::istringstream number(token);
        // The classic locale keeps the point as decimal separator whatever the program's locale
        // is, so "12.5" reads as 12.5. A token that does not start with a number stores 0.
        number.imbue(std::locale::classic());
        number >> Value;
    }
}

// The name of the vehicle a driver sits in; the fallback when the vehicles have not said.
std::string driver_vehicle_name(TAIDriver const& Driver, TDynamicObject const* Fallback)
{
    auto const hook = event_hooks::installed().driver_vehicle;
    // The fallback stands in for a missing hook only. An installed hook that answers null gives an
    // empty name.
    TDynamicObject const* vehicle = hook != nullptr ? hook(Driver) : Fallback;
    return vehicle != nullptr ? vehicle_name(*vehicle) : std::string{};
}

std::string yes_no(bool Value)
{
    return Value ? "yes" : "no";
}

} // namespace

std::uint32_t stored_command_code(std::string_view Text)
{
    // A stop point is matched by its prefix because the rest of the text varies. The texts in the
    // table below must match whole and in the same case, so "SetVelocity" has a code and
    // "setvelocity" gives command_none.
    if (Text.starts_with(stop_point_prefix))
    {
        return command_passenger_stop_point;
    }
    struct entry
    {
        std::string_view text;
        std::uint32_t command;
    };
    static constexpr entry commands[] = {
        {"SetVelocity", command_set_velocity},
        {"RoadVelocity", 3},
        {"SectionVelocity", 4},
        {"ShuntVelocity", command_shunt_velocity},
        {"OutsideStation", command_outside_station},
        {"CabSignal", command_cab_signal},
    };
    for (auto const& command : commands)
    {
        if (Text == command.text)
        {
            return command.command;
        }
    }
    return command_none;
}

// --- stored command ---

std::string putvalues_event::deserialize_type(cParser& Input, scene::scratch_data& Scratchpad)
{
    Input.fetchTokens(3, true, event_delimiters);
    Input.takeDouble(m_input.location.x).takeDouble(m_input.location.y).takeDouble(m_input.location.z);
    // Coordinates inside a shifted section are relative to its origin. The stored location is
    // absolute from here on, which is what input_location() hands out.
    if (!Scratchpad.origins.empty())
    {
        m_input.location += Scratchpad.origin();
    }
    m_input.text = Input.readString(false, event_delimiters);
    if (m_input.text.starts_with(stop_point_prefix))
    {
        // a "#" starts a comment of the scenery's author
        if (auto const comment = m_input.text.find('#'); comment != std::string::npos)
        {
            // "PassengerStopPoint:Abc#note" becomes "PassengerStopPoint:Abc". In other texts a "#"
            // is kept as part of the command.
            m_input.text.erase(comment);
        }
        strip_polish_diacritics(m_input.text);
    }
    m_input.command = stored_command_code(m_input.text);
    // the speed and stop commands are read by AI drivers along their route, never run
    passive(m_input.command != command_none);
    read_value(Input, m_input.value_1);
    read_value(Input, m_input.value_2);
    // The token after the second value goes back to the caller, which carries on parsing from it.
    return Input.readString(true, event_delimiters);
}

void putvalues_event::run_type()
{
    // Logged before the vehicle is looked up, so a run that nobody launched still leaves a trace.
    write_log("Type: PutValues - [" + m_input.text + "] [" + to_string_fixed(m_input.value_1, 2) + "] [" +
                  to_string_fixed(m_input.value_2, 2) + "]",
              log_type::generic);
    auto* const vehicle = activator();
    if (vehicle == nullptr)
    {
        return;
    }
    auto const& hooks = event_hooks::installed();
    // the vehicle's physics takes positions in its own axes
    glm::dvec3 const position{-m_input.location.x, m_input.location.z, m_input.location.y};
    auto* const own = hooks.own_driver != nullptr ? hooks.own_driver(*vehicle) : nullptr;
    auto* const controlling = hooks.controlling_driver != nullptr ? hooks.controlling_driver(*vehicle) : nullptr;
    // loading and unloading concern the vehicle that launched the event, not the train its driver runs
    bool const load_command = m_input.text.starts_with("Load=") || m_input.text.starts_with("UnLoad=");
    // The vehicle's own driver comes first, for load commands too. The controlling driver steps in
    // when there is no own one and the text is not a load command: "Load=" on a wagon without a
    // driver leaves this null and goes to post_command below.
    auto* const driver = own != nullptr ? own : (controlling != nullptr && !load_command ? controlling : nullptr);
    if (driver != nullptr)
    {
        // A controlling driver may sit in another vehicle, so the launching vehicle serves as
        // fallback name for its own driver alone.
        write_log(" Vehicle: [" + driver_vehicle_name(*driver, driver == own ? vehicle : nullptr) + "]",
                  log_type::generic);
        if (hooks.handle_external_command != nullptr)
        {
            hooks.handle_external_command(*driver, m_input.text, m_input.value_1, m_input.value_2, position,
                                          driver_reason_command);
        }
        // A command meant for a driver ends here even when no handler hook is installed; it is not
        // passed on to the physics as well.
        return;
    }
    write_log(" Vehicle: [" + vehicle_name(*vehicle) + "]", log_type::generic);
    if (hooks.post_command != nullptr)
    {
        hooks.post_command(*vehicle, m_input.text, m_input.value_1, m_input.value_2, position);
    }
}

void putvalues_event::export_type(std::ostream& Output) const
{
    // The order is the one deserialize_type reads, with a trailing space before whatever follows.
    // The location already includes the origin, and a value given as "none" is written as a
    // number.
    Output << to_string_shortest(m_input.location.x) << ' ' << to_string_shortest(m_input.location.y) << ' '
           << to_string_shortest(m_input.location.z) << ' ' << m_input.text << ' '
           << to_string_shortest(m_input.value_1) << ' ' << to_string_shortest(m_input.value_2) << ' ';
}

// --- vehicle data ---

void whois_event::init()
{
    bind_targets(simulation::Memory, "memory cell", true);
}

std::string whois_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    bool first = true;
    for (;;)
    {
        auto const token = Input.readString(true, event_delimiters);
        // An empty token ends the loop as well, so that input without an end keyword cannot keep
        // it running.
        if (token.empty() || is_event_part_end(token))
        {
            return token;
        }
        if (first)
        {
            // The first token is the mask, with 7 as the fallback; later tokens up to the end of
            // the part are skipped. Without any token the 7 set by the constructor stays.
            m_input.flags = static_cast<std::uint32_t>(string_to_int_or(token, 7));
            first = false;
        }
    }
}

void whois_event::export_type(std::ostream& Output) const
{
    Output << to_string_uint(m_input.flags) << ' ';
}

void whois_event::run_type()
{
    // without a launching vehicle there is nothing to report: the cells stay as they are
    auto* const vehicle = activator();
    if (vehicle == nullptr)
    {
        return;
    }
    auto const& hooks = event_hooks::installed();
    auto const mask = m_input.flags;
    auto* const own = hooks.own_driver != nullptr ? hooks.own_driver(*vehicle) : nullptr;
    // Sitting in the vehicle is not enough: without the primary role, or without the hook that
    // tells it, the controlling driver is asked instead.
    bool const own_in_charge = own != nullptr && hooks.primary_driver != nullptr && hooks.primary_driver(*own);
    TAIDriver* const driver =
        own_in_charge ? own : (hooks.controlling_driver != nullptr ? hooks.controlling_driver(*vehicle) : nullptr);
    auto const vehicle_data = hooks.vehicle_data != nullptr ? hooks.vehicle_data(*vehicle) : vehicle_event_data{};
    auto const driver_data =
        (driver != nullptr && hooks.driver_data != nullptr) ? hooks.driver_data(*driver) : driver_event_data{};

    std::string text;
    double value_1 = 0.0;
    double value_2 = 0.0;
    std::string rest;
    // Bits 8, 16 and 32 choose the data set, bits 1, 2 and 4 the parts written. The pairs must be
    // tested before the single bits, or 32 alone would also catch 40. Bit 32 wins over 16. Mask 23
    // (16 + 7) writes all three parts of the load data.
    if ((mask & 32) != 0 && (mask & 8) != 0)
    {
        text = driver != nullptr ? driver_data.next_station : "none";
        value_2 = (driver != nullptr && driver_data.stops_at_next_station) ? 1.0 : 0.0;
        rest = "[next station: " + text + "], [X], [stop at next station: " + yes_no(value_2 != 0.0) + "]";
    }
    else if ((mask & 32) != 0)
    {
        text = vehicle_name(*vehicle);
        rest = "[name: " + text + "], [X], [X]";
    }
    else if ((mask & 16) != 0 && (mask & 8) != 0)
    {
        text = vehicle_data.type_name;
        // -1 marks a missing driver, which 0 could not, being a possible reading.
        value_1 = driver != nullptr ? driver_data.consist_brake_level : -1.0;
        value_2 = driver != nullptr ? driver_data.obstacle_distance : -1.0;
        rest = "[type: " + text + "], [consist brake level: " + to_string_fixed(value_1, 2) +
               "], [obstacle distance: " + to_string_fixed(value_2, 2) + " m]";
    }
    else if ((mask & 16) != 0)
    {
        text = vehicle_data.load_type;
        value_1 = vehicle_data.load;
        value_2 = vehicle_data.max_load;
        rest = "[load type: " + text + "], [current load: " + to_string_fixed(value_1, 2) +
               "], [max load: " + to_string_fixed(value_2, 2) + "]";
    }
    else if ((mask & 8) != 0)
    {
        text = vehicle_data.destination;
        // Maps a flag of 1 to 1 and of 0 to -1.
        value_1 = 2.0 * vehicle_data.direction_flag - 1.0;
        value_2 = vehicle_data.engine_power;
        rest = "[destination: " + text + "], [direction: " + to_string_int(static_cast<int>(value_1)) +
               "], [engine power: " + to_string_fixed(value_2, 2) + "]";
    }
    else
    {
        // the timetable of the train's own driver only
        if (!own_in_charge)
        {
            return;
        }
        auto const train = track_hooks::installed().train_name;
        text = train != nullptr ? train(*own) : std::string{};
        // With 12 stations and index 5 this gives 7. Here the driver is the vehicle's own, so the
        // data and the train name belong together.
        value_1 = driver_data.station_count - driver_data.station_index;
        value_2 = driver_data.stops_at_next_station ? 1.0 : 0.0;
        rest = "[train: " + text + "], [stations left: " + to_string_int(static_cast<int>(value_1)) +
               "], [stop at next station: " + yes_no(driver_data.stops_at_next_station) + "]";
    }
    for (auto const& target : targets())
    {
        // The cast relies on init() having bound the targets from the memory cell table.
        auto* const cell = static_cast<TMemCell*>(target.node);
        if (cell == nullptr)
        {
            continue;
        }
        // Bit 8 means adding in the events that write cells, but here it picked a data set, so it
        // is cut off: mask 15 passes 7. The log line still shows the whole data set, whichever
        // parts are written.
        cell->UpdateValues(text, value_1, value_2, mask & 7);
        write_log("Type: WhoIs (" + to_string_uint(mask) + ") - " + rest, log_type::generic);
    }
}
