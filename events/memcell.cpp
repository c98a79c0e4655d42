/*
 * Reads, changes, compares and exports memory cells, and binds them to tracks and events. A cell's
 * text determines its command kind and pending flag: reading a definition and updating the text
 * both end in DecodeCommand, and IsVelocity and ReportCommandSent rely on what it stored. Tracks
 * and sent events are found by name in memcell_table::init, so those tables must be filled before
 * it runs. Until then both pointers are null, which export and ReportCommandSent allow for.
 */
#include "events/memcell.h"

#include <array>
#include <ostream>
#include <utility>

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "events/event_scheduler.h"
#include "track/track.h"

namespace
{

constexpr char const* delimiters = "\n\r\t ;";

// The texts that are commands of their own, matched whole and case-sensitively; the command of any other text waits
// to be handed to a vehicle.
struct command_word
{
    std::string_view text;
    memcell_command command;
    // The value the cell's pending flag takes when its text is this word.
    bool pending;
};
constexpr std::array<command_word, 7> command_words{{
    {"SetVelocity", command_set_velocity, false},
    {"ShuntVelocity", command_shunt_velocity, false},
    {"SetProximityVelocity", command_set_proximity_velocity, false},
    {"Change_direction", command_change_direction, true},
    {"OutsideStation", command_outside_station, false},
    {"Emergency_brake", command_emergency_brake, false},
    {"CabSignal", command_cab_signal, false},
}};
constexpr std::string_view stop_point_prefix = "PassengerStopPoint:";

// One compared part: the left side against the right by the operator's relation; false for an unknown operator.
// Texts order through the character traits of char, which compare bytes as unsigned; doubles as IEEE numbers.
template <typename Value>
bool relation_holds(Value const& Left, Value const& Right, std::int32_t Operator)
{
    switch (Operator)
    {
    case comparison_equal:
        return Left == Right;
    case comparison_not_equal:
        return Left != Right;
    case comparison_less:
        return Left < Right;
    case comparison_greater:
        return Left > Right;
    case comparison_less_equal:
        return Left <= Right;
    case comparison_greater_equal:
        return Left >= Right;
    default:
        return false;
    }
}

} // namespace

bool compare_texts(std::string_view Left, std::string_view Right, std::int32_t Operator)
{
    return relation_holds(Left, Right, Operator);
}

bool compare_values(double Left, double Right, std::int32_t Operator)
{
    return relation_holds(Left, Right, Operator);
}

TMemCell::TMemCell(scene::node_data const& Nodedata) : basic_node(Nodedata) {}

bool TMemCell::ReadDefinition(cParser& Input)
{
    // The count must match the values taken below: three coordinates, the text and two numbers.
    Input.fetchTokens(6, false, delimiters);
    Input.takeDouble(area.center.x).takeDouble(area.center.y).takeDouble(area.center.z);
    Input.takeString(m_text).takeDouble(m_value_1).takeDouble(m_value_2);
    auto track = Input.readString(true, delimiters);
    // With "none" the name stays empty, which init takes as no track to look up and export_text
    // writes as "none" again.
    if (track != "none")
    {
        m_track_name = std::move(track);
    }
    if (Input.readString(true, delimiters) != "endmemcell")
    {
        write_error_log("endmemcell statement missing", log_type::generic);
    }
    // The text was stored directly, without UpdateValues, so the command must be decoded here.
    DecodeCommand();
    return true;
}

void TMemCell::UpdateValues(std::string const& Text, double Value1, double Value2, std::uint32_t Mask)
{
    // The add bit only modifies the other bits and changes nothing alone. With value 1 at 10, mask
    // 2 and a given 5 store 5, while mask 10 (2 + 8) stores 15.
    bool const add = (Mask & mask_add) != 0;
    if ((Mask & mask_text) != 0)
    {
        m_text = add ? m_text + Text : Text;
    }
    if ((Mask & mask_value_1) != 0)
    {
        m_value_1 = add ? m_value_1 + Value1 : Value1;
    }
    if ((Mask & mask_value_2) != 0)
    {
        m_value_2 = add ? m_value_2 + Value2 : Value2;
    }
    // Writing even the same text sets the pending flag afresh, so a command already reported as
    // sent can be sent again. An update of the numbers alone leaves the flag as it is.
    if ((Mask & mask_text) != 0)
    {
        DecodeCommand();
    }
}

bool TMemCell::Compare(std::string const& Text, double Value1, double Value2, std::uint32_t Mask,
                       std::int32_t TextOperator, std::int32_t Value1Operator, std::int32_t Value2Operator,
                       std::int32_t Mode) const
{
    // Two flags are enough for all three modes. When the mask names no part both stay false, so
    // "all" and "none" hold and "any" doesn't.
    bool any_true = false;
    bool any_false = false;
    auto const tested = [&](bool Result) { (Result ? any_true : any_false) = true; };

    if ((Mask & mask_text) != 0)
    {
        std::string_view given = Text;
        std::string_view own = m_text;
        // Given "Set*", the star is at 3 and a cell text "SetVelocity" is cut to "Set", so the two
        // are equal. A cell text shorter than that stays whole, and a star in first place leaves
        // two empty texts.
        if (auto const star = given.find('*'); star != std::string_view::npos)
        {
            given = given.substr(0, star);
            own = own.substr(0, star);
        }
        tested(compare_texts(own, given, TextOperator));
    }
    if ((Mask & mask_value_1) != 0)
    {
        tested(compare_values(m_value_1, Value1, Value1Operator));
    }
    if ((Mask & mask_value_2) != 0)
    {
        tested(compare_values(m_value_2, Value2, Value2Operator));
    }

    // If the text matches and value 1 doesn't, both flags are set: "any" holds, "all" and "none"
    // fail.
    switch (Mode)
    {
    case comparison_all:
        return !any_false;
    case comparison_any:
        return any_true;
    case comparison_none:
        return !any_true;
    default:
        return false;
    }
}

void TMemCell::DecodeCommand()
{
    // These defaults stand for a text that matches nothing below, the empty text included: no
    // known command, but still pending.
    m_command = command_none;
    m_command_pending = true;
    if (starts_with(m_text, stop_point_prefix))
    {
        m_command = command_passenger_stop_point;
        m_command_pending = false;
        return;
    }
    for (auto const& word : command_words)
    {
        if (word.text == m_text)
        {
            m_command = word.command;
            m_command_pending = word.pending;
            return;
        }
    }
}

bool TMemCell::IsVelocity() const
{
    return m_command == command_set_velocity || m_command == command_shunt_velocity ||
           m_command == command_set_proximity_velocity;
}

void TMemCell::PutCommand(TAIDriver* Driver, glm::dvec3 const& Location) const
{
    auto const handle = event_hooks::installed().handle_command;
    // The hook takes the driver by reference, so a null one must stop here. The pending flag is
    // left alone; ReportCommandSent drops it.
    if (Driver != nullptr && handle != nullptr)
    {
        handle(*Driver, m_text, m_value_1, m_value_2, &Location, driver_reason_command);
    }
}

void TMemCell::ReportCommandSent()
{
    if (!m_command_pending)
    {
        return;
    }
    // Dropped before the event is queued, so further reports do nothing until the text is decoded
    // again.
    m_command_pending = false;
    if (m_sent_event != nullptr)
    {
        simulation::Events.add_to_queue(*m_sent_event, nullptr);
    }
}

std::string TMemCell::ValuesText() const
{
    return "[" + m_text + "] [" + to_string_fixed(m_value_1, 2) + "] [" + to_string_fixed(m_value_2, 2) + "]";
}

void TMemCell::LogValues() const
{
    write_log("Memcell " + name() + ": " + ValuesText(), log_type::generic);
}

void TMemCell::export_text(std::ostream& Output) const
{
    // A track that wasn't found is still exported under the name that was read.
    std::string const& track = m_track != nullptr ? m_track->name() : m_track_name;
    Output << "memcell " << to_string_shortest(area.center.x) << ' ' << to_string_shortest(area.center.y) << ' '
           << to_string_shortest(area.center.z) << ' ' << m_text << ' ' << to_string_shortest(m_value_1) << ' '
           << to_string_shortest(m_value_2) << ' ' << (track.empty() ? std::string("none") : track) << " endmemcell\n";
}

namespace simulation
{

memcell_table Memory;

void memcell_table::init()
{
    for (auto const& cell : m_items)
    {
        if (cell == nullptr)
        {
            continue;
        }
        // A cell named "gate" looks for an event "gate:sent". Having none is normal and isn't
        // reported, unlike a missing track.
        cell->m_sent_event = Events.find_event(cell->name() + ":sent");
        if (cell->m_track_name.empty())
        {
            continue;
        }
        cell->m_track = path_table.find(cell->m_track_name);
        if (cell->m_track == nullptr)
        {
            write_error_log("Bad memcell: track \"" + cell->m_track_name + "\" referenced in memcell \"" +
                                cell->name() + "\" doesn't exist",
                            log_type::generic);
        }
    }
}

void memcell_table::log_all() const
{
    for (auto const& cell : m_items)
    {
        if (cell != nullptr)
        {
            cell->LogValues();
        }
    }
}

} // namespace simulation
