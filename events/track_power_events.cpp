/*
 * Reads, binds, runs and writes back the events that act on tracks, power sources and the global
 * friction. Each deserialize_type takes its numbers and returns the token after them, from which
 * the common reader goes on. Binding then resolves the target names against the track or power
 * table, and running acts on the bound nodes. Friction needs no binding, as it sets one global
 * value.
 */
#include "events/track_power_events.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "application/external_messaging.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "track/track.h"
#include "track/traction.h"

namespace
{

std::string read_token(cParser& Input)
{
    return Input.readString(true, event_delimiters);
}

// An empty token is the end of the input and counts as an end, so an unfinished record stops the
// reading as well.
bool ends_part(std::string const& Token)
{
    return Token.empty() || is_event_part_end(Token);
}

template <typename Action>
void for_tracks(std::vector<event_target> const& Targets, Action&& Do)
{
    for (auto const& target : Targets)
    {
        // The cast gives null for an unbound target and for a node that is not a track, and both
        // are passed over.
        if (auto* track = dynamic_cast<TTrack*>(target.node); track != nullptr)
        {
            Do(*track);
        }
    }
}

} // namespace

// --- switch ---

std::string switch_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    // a state beyond what an int holds is bounded before it is converted
    double const state = event_number(read_token(Input));
    // Converting a double that an int cannot hold is undefined, and clamp does not remove a NaN,
    // hence the separate test. A state of 3000000000 becomes 2147483647, and 2.7 is cut to 2.
    m_state = std::isnan(state) ? 0
                                : static_cast<int>(std::clamp(state, static_cast<double>(std::numeric_limits<int>::min()),
                                                              static_cast<double>(std::numeric_limits<int>::max())));
    auto token = read_token(Input);
    // a delay only after a blade speed
    if (!ends_part(token))
    {
        // The numbers go by position: "1 5 2" is state 1, blade speed 5 and delay 2, while "1 5"
        // leaves the delay at -1.
        m_blade_speed = static_cast<float>(event_number(token));
        token = read_token(Input);
        if (!ends_part(token))
        {
            m_move_delay = static_cast<float>(event_number(token));
            token = read_token(Input);
        }
    }
    return token;
}

void switch_event::init()
{
    bind_targets(simulation::path_table, "track", true);
    for_tracks(targets(),
               [&](TTrack& Track)
               {
                   // The mark is set only on a track without any flags, so marks from other events
                   // stay as they are.
                   if (Track.flags == 0)
                   {
                       Track.flags = flag_switch_event;
                   }
                   // the track rests with the event's blade speed and delay from the start
                   if (m_state == 0 && m_move_delay >= 0.f)
                   {
                       Track.SwitchTo(0, m_blade_speed, m_move_delay);
                   }
               });
}

void switch_event::run_type()
{
    // A speed or delay that the text left out goes along as -1.
    for_tracks(targets(), [&](TTrack& Track) { Track.SwitchTo(m_state, m_blade_speed, m_move_delay); });
    if (Global.multiplayer != 0)
    {
        external_messaging::send_texts(name(), "");
    }
}

void switch_event::export_type(std::ostream& Output) const
{
    Output << m_state << ' ';
    // The blade speed is written even at -1 when a delay follows, because the reader goes by
    // position. Speed -1 and delay 5 give "-1 5"; without it the 5 would be read back as the
    // speed.
    if (m_blade_speed >= 0.f || m_move_delay >= 0.f)
    {
        Output << to_string_shortest(m_blade_speed) << ' ';
    }
    if (m_move_delay >= 0.f)
    {
        Output << to_string_shortest(m_move_delay) << ' ';
    }
}

// --- one number ---

std::string single_value_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    // The text has to hold a number here: the first token is taken as the value without testing
    // for the end of the part.
    m_value = static_cast<float>(event_number(read_token(Input)));
    return read_token(Input);
}

void single_value_event::export_type(std::ostream& Output) const
{
    Output << to_string_shortest(m_value) << ' ';
}

// --- track speed ---

void track_event::init()
{
    bind_targets(simulation::path_table, "track", true);
    // The bit is added to the flags, so a mark from a switch event is kept. A switch event bound
    // later finds the flags nonzero and adds no mark of its own.
    for_tracks(targets(), [](TTrack& Track) { Track.flags |= flag_speed_event; });
}

void track_event::run_type()
{
    write_log("Type: TrackVel - [" + to_string_fixed(m_value, 2) + "]");
    for_tracks(targets(),
               [&](TTrack& Track)
               {
                   Track.SetSpeedLimit(m_value);
                   if (debugmode)
                   {
                       // The limit is read back from the track, so the log shows what the track
                       // holds and not merely what was asked for.
                       write_log("actual track velocity for " + Track.name() + " [" +
                                 to_string_fixed(Track.SpeedLimit(), 2) + "]");
                   }
               });
}

// --- voltage ---

void voltage_event::init()
{
    bind_targets(simulation::Powergrid, "power source", true);
}

void voltage_event::run_type()
{
    write_log("Type: Voltage [" + to_string_fixed(m_value, 2) + "]");
    for (auto const& target : targets())
    {
        // Targets that are unbound or not power sources are left out, as for_tracks does for
        // tracks.
        if (auto* source = dynamic_cast<TTractionPowerSource*>(target.node); source != nullptr)
        {
            source->nominal_voltage = m_value;
        }
    }
}

// --- friction ---

void friction_event::run_type()
{
    write_log("Type: Friction");
    // One value serves the whole simulation, so the last friction event to run decides it.
    Global.friction = m_value;
}
