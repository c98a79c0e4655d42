#pragma once

// The events that work on memory cells: write ("updatevalues", and "addvalues", which adds), copy ("copyvalues"),
// read ("getvalues") and log ("logvalues"). Their targets are memory cells. Their parts of the text:
//
//     event <name> updatevalues <delay> <cells> <text|*> <value 1|*> <value 2|*> [condition ...] ... endevent
//     event <name> addvalues <delay> <cells> <text|*> <value 1|*> <value 2|*> [condition ...] ... endevent
//     event <name> copyvalues <delay> <cells> <source cell> [<mask>] ... endevent
//     event <name> getvalues <delay> <cell> ... endevent
//     event <name> logvalues <delay> <cells|none> ... endevent
//
// where "*" leaves a part alone, and the copy mask says which parts are copied (bit 1 the text, 2 value 1, 4 value
// 2, 8 adds instead; 7 when not given). When a write or a copy changes a cell that belongs to a track, every vehicle
// standing on that track whose own AI driver exists gets the cell's command at once.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "events/basic_event.h"
#include "events/event_conditions.h"

// Writes, or with input flag 8 adds, its text and numbers into its cells when its condition holds; the input flags
// name the parts that take part (1 the text, 2 value 1, 4 value 2). Raises the map's redraw flag.
class updatevalues_event final : public input_event
{
public:
    std::string_view type_name() const override
    {
        return (m_input.flags & mask_add) != 0 ? "addvalues" : "updatevalues";
    }
    // adding with no delay takes effect at the moment the event is queued
    bool is_instant() const override { return (m_input.flags & mask_add) != 0 && delay() == 0.0; }
    void init() override;
    event_conditions const& conditions() const { return m_conditions; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    event_conditions m_conditions;
};

// An updatevalues event that adds: the kind of the keyword "addvalues".
std::unique_ptr<basic_event> make_addvalues_event();

// Copies the parts of its source cell that its mask names into its cells; the input keeps the data last copied.
class copyvalues_event final : public input_event
{
public:
    copyvalues_event() { m_input.flags = mask_text | mask_value_1 | mask_value_2; }
    std::string_view type_name() const override { return "copyvalues"; }
    void init() override;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;
};

// Hands the command of its first cell to the vehicle that launched it. An event whose cells hold a speed command is
// passive: the AI drivers read it through the input operations as they pass it, instead of the scheduler running it.
class getvalues_event final : public input_event
{
public:
    std::string_view type_name() const override { return "getvalues"; }
    void init() override;

    // the input, read from the source cell
    void send_input_to(TAIDriver& Driver) override;
    bool input_flags() const override;
    std::string input_text() const override;
    std::uint32_t input_command() const override;
    double input_value(int Index) const override;
    glm::dvec3 input_location() const override;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream&) const override {}
};

// Writes its cells to the log; without cells, every cell of the scenery.
class logvalues_event final : public basic_event
{
public:
    std::string_view type_name() const override { return "logvalues"; }
    void init() override;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream&) const override {}
};
