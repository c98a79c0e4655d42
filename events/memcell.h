#pragma once

// Memory cells: named scenery nodes that hold one text and two numbers, the small shared state of the line-side
// logic. Events write, add to, copy and compare them, launchers test them, AI drivers take a cell's text and numbers
// as a command, isolated track sections keep their occupancy in a cell of their own. A cell's text is decoded once
// into a command kind, so that readers tell a speed command from other texts without comparing strings again.
//
// A "memcell" node reads
//
//     node <range max> <range min> <name> memcell <x> <y> <z> <text> <value 1> <value 2> <track name|none> endmemcell
//
// Every cell lives in the memory-cell table, which owns it; cells read from the scenery are placed in the region too.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "scene/named_table.h"
#include "scene/scene_node.h"

class TAIDriver;
class TTrack;
class basic_event;
class cParser;

namespace simulation
{
class memcell_table;
}

// The kind of command a cell's text holds, in the numbering of the vehicle commands; 1, 3 and 4 are never decoded
// from a cell.
enum memcell_command : std::int32_t
{
    command_none = 0,
    command_set_velocity = 2,
    command_shunt_velocity = 5,
    command_set_proximity_velocity = 6,
    command_change_direction = 7,
    command_passenger_stop_point = 8,
    command_outside_station = 9,
    command_emergency_brake = 10,
    command_cab_signal = 11,
};

// The bits of an update or comparison mask.
enum memcell_mask : std::uint32_t
{
    mask_text = 1,
    mask_value_1 = 2,
    mask_value_2 = 4,
    mask_add = 8, // updates add (append the text) instead of assigning
};

// How one part of a comparison compares the cell's side (left) with the given side (right).
enum comparison_operator : std::int32_t
{
    comparison_equal = 0,
    comparison_not_equal = 1,
    comparison_less = 2,
    comparison_greater = 3,
    comparison_less_equal = 4,
    comparison_greater_equal = 5,
};

// How the results of the tested parts make the result of a comparison.
enum comparison_mode : std::int32_t
{
    comparison_all = 0,  // no tested part is false
    comparison_any = 1,  // at least one tested part is true
    comparison_none = 2, // no tested part is true
};

// Texts compare byte by byte; the orderings are lexicographic over unsigned bytes, a proper prefix being the
// smaller. False for an operator outside the six.
bool compare_texts(std::string_view Left, std::string_view Right, std::int32_t Operator);
// Numbers compare as IEEE doubles: with a NaN on either side only "not equal" holds. False for an operator outside
// the six.
bool compare_values(double Left, double Right, std::int32_t Operator);

// The AI drivers' reason code of a command handed to them.
inline constexpr int driver_reason_command = 8;

class TMemCell : public scene::basic_node
{
public:
    // An empty cell: no text, both values 0, no track, exportable.
    explicit TMemCell(scene::node_data const& Nodedata);

    // Reads the rest of a "memcell" node after its kind word; a missing "endmemcell" is reported and the cell keeps
    // what was read. The location is the text's own; the reader of the scenery moves it by its origin. True.
    bool ReadDefinition(cParser& Input);
    // Writes, or with mask_add adds, the parts the mask names; a new text is decoded again.
    void UpdateValues(std::string const& Text, double Value1, double Value2, std::uint32_t Mask);
    // Compares the parts the mask names with the given text and numbers, each with its operator, and combines the
    // results by the mode. A star in the given text ends the part of it that is compared, and the cell's text is cut
    // to the same length.
    bool Compare(std::string const& Text, double Value1, double Value2, std::uint32_t Mask,
                 std::int32_t TextOperator = comparison_equal, std::int32_t Value1Operator = comparison_equal,
                 std::int32_t Value2Operator = comparison_equal, std::int32_t Mode = comparison_all) const;
    // Sets the command kind and the pending flag from the text.
    void DecodeCommand();
    // The command is one of the three speed commands.
    bool IsVelocity() const;
    // Hands the text and the numbers to the driver as a command given at the location; nothing without a driver.
    void PutCommand(TAIDriver* Driver, glm::dvec3 const& Location) const;
    // The pending command has been handed to a vehicle: the flag drops and the ":sent" event, when there is one, is
    // queued.
    void ReportCommandSent();
    // "[text] [value 1] [value 2]", the numbers with two decimals.
    std::string ValuesText() const;
    // "Memcell <name>: " and the values text, in the log.
    void LogValues() const;

    std::string const& Text() const { return m_text; }
    double Value1() const { return m_value_1; }
    double Value2() const { return m_value_2; }
    std::int32_t Command() const { return m_command; }
    bool CommandPending() const { return m_command_pending; }
    std::string const& TrackName() const { return m_track_name; }
    TTrack* Track() const { return m_track; }
    basic_event* SentEvent() const { return m_sent_event; }
    // Cells made for isolated sections are not written by the scenery export.
    bool exportable() const { return m_exportable; }
    void exportable(bool Exportable) { m_exportable = Exportable; }

protected:
    void export_text(std::ostream& Output) const override;

private:
    // the binding after loading
    friend class simulation::memcell_table;

    std::string m_track_name; // empty when the text gave "none"
    TTrack* m_track{nullptr}; // not owned; bound after loading
    bool m_exportable{true};
    std::string m_text;
    double m_value_1{0.0};
    double m_value_2{0.0};
    std::int32_t m_command{command_none};
    bool m_command_pending{false};
    basic_event* m_sent_event{nullptr}; // not owned
};

namespace simulation
{

// The memory cells of the scenario, which it owns; found by name.
class memcell_table : public named_table<TMemCell>
{
public:
    // Binds every cell, in table order, to its ":sent" event and its track; a track name that names no track is
    // reported. Once after the scenery has been read.
    void init();
    // Every cell's values in the log, in table order.
    void log_all() const;
    // Deletes every cell. The scenario's end does it, after the region and the events that point at them.
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern memcell_table Memory;

} // namespace simulation
