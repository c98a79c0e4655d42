/*
 * Moves texts and numbers between memory cells, AI drivers and the log. Writing and copying both
 * fill an event_input whose flags choose the parts that reach the cells, and share write_cells,
 * which also passes each cell's command to the drivers on its track. Reading takes the first
 * target as its source and gives its command to the activator's driver, or directly to a driver
 * through send_input_to. The names must be read before init, which binds them to cells; the run
 * methods rely on that binding and do nothing for a cell that is null.
 */
#include "events/value_events.h"

#include <ostream>

#include "application/external_messaging.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "events/map_objects_changed.h"
#include "events/memcell.h"
#include "track/track.h"

// Adding and updating share one class and differ in this flag alone. The reader only adds bits to
// the flags, so the mark set here survives the reading.
std::unique_ptr<basic_event> make_addvalues_event()
{
    auto event = std::make_unique<updatevalues_event>();
    event->input().flags = mask_add;
    return event;
}

namespace
{

// "[text] [value 1] [value 2]" of the input, with "X" for each part its flags leave out; two decimals.
std::string masked_values_text(event_input const& Input)
{
    // With the flags for the text and the first number, the text "go" and the numbers 5 and 0 give
    // "[go] [5.00] [X]".
    auto const part = [&](std::uint32_t Bit, std::string const& Text)
    { return "[" + ((Input.flags & Bit) != 0 ? Text : std::string("X")) + "]"; };
    return part(mask_text, Input.text) + " " + part(mask_value_1, to_string_fixed(Input.value_1, 2)) + " " +
           part(mask_value_2, to_string_fixed(Input.value_2, 2));
}

// Every vehicle standing on the cell's track, in the track's order, whose own AI driver exists, gets the cell's
// command, given at the cell's location.
void hand_over_to_track(TMemCell const& Cell)
{
    auto const* track = Cell.Track();
    auto const own_driver = event_hooks::installed().own_driver;
    // Both are optional: a cell may have no track, and without the hook no driver can be found.
    if (track == nullptr || own_driver == nullptr)
    {
        return;
    }
    for (auto const* vehicle : track->occupants)
    {
        if (auto* driver = own_driver(*vehicle); driver != nullptr)
        {
            write_log(" Vehicle: [" + vehicle_name(*vehicle) + "]");
            Cell.PutCommand(driver, Cell.area.center);
        }
    }
}

// The input into every bound cell, by the mask, each cell's new values logged and handed to its track.
void write_cells(std::vector<event_target> const& Targets, event_input const& Input)
{
    for (auto const& target : Targets)
    {
        if (auto* cell = target_cell(target); cell != nullptr)
        {
            // The update comes first, so the log line and the drivers on the track get the new
            // values. One cell is finished, with its commands given, before the next is written.
            cell->UpdateValues(Input.text, Input.value_1, Input.value_2, Input.flags);
            write_log(" Memcell: " + cell->name() + " - " + cell->ValuesText());
            hand_over_to_track(*cell);
        }
    }
}

} // namespace

// --- write ---

std::string updatevalues_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    // the text keeps its case; a "*" is kept too, and leaves the text alone
    m_input.text = Input.readString(false, event_delimiters);
    // A "*" leaves the part's flag unset, and UpdateValues is told by the flags what to write. "go
    // 5 *" sets the flags of the text and the first number and leaves the second number out.
    if (m_input.text != "*")
    {
        m_input.flags |= mask_text;
    }
    if (auto const value = Input.readString(true, event_delimiters); value != "*")
    {
        m_input.value_1 = event_number(value);
        m_input.flags |= mask_value_1;
    }
    if (auto const value = Input.readString(true, event_delimiters); value != "*")
    {
        m_input.value_2 = event_number(value);
        m_input.flags |= mask_value_2;
    }
    auto token = Input.readString(true, event_delimiters);
    // Each pass must fetch a new token. The condition reader consumes its own words and returns
    // the one after them; other unknown words are skipped one at a time.
    while (!token.empty() && !is_event_part_end(token))
    {
        token = token == "condition" ? m_conditions.read(Input) : Input.readString(true, event_delimiters);
    }
    return token;
}

void updatevalues_event::init()
{
    bind_targets(simulation::Memory, "memory cell", true);
    // The tests get this event's own target list, so it must be bound before they are run.
    m_conditions.cells(&targets());
    m_conditions.bind_tracks();
}

void updatevalues_event::run_type()
{
    // Tested once, before anything is written, so the values of this run cannot affect its own
    // condition, and either all bound cells are written or none.
    if (!m_conditions.test())
    {
        return;
    }
    write_log(std::string("Type: ") + ((m_input.flags & mask_add) != 0 ? "AddValues" : "UpdateValues") +
              " & Track command - " + masked_values_text(m_input));
    write_cells(targets(), m_input);
    map::objects_changed = true;
}

void updatevalues_event::export_type(std::ostream& Output) const
{
    // An unselected part is written as "*", which keeps the positions and reads back as
    // unselected.
    Output << ((m_input.flags & mask_text) != 0 ? m_input.text : "*") << ' '
           << ((m_input.flags & mask_value_1) != 0 ? to_string_shortest(m_input.value_1) : "*") << ' '
           << ((m_input.flags & mask_value_2) != 0 ? to_string_shortest(m_input.value_2) : "*") << ' ';
    m_conditions.export_text(Output);
}

// --- copy ---

std::string copyvalues_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    // The default when the text gives no mask: all parts are copied and none is added.
    m_input.flags = mask_text | mask_value_1 | mask_value_2;
    auto token = Input.readString(true, event_delimiters);
    for (int read = 0; !token.empty() && !is_event_part_end(token);
         ++read, token = Input.readString(true, event_delimiters))
    {
        if (read == 0)
        {
            m_input.source.name = token;
        }
        else if (read == 1)
        {
            // The second word replaces the whole mask, and one that is not a number counts as 7.
            // Words after it are read and dropped until the part ends.
            m_input.flags = static_cast<std::uint32_t>(string_to_int_or(token, 7));
        }
    }
    return token;
}

void copyvalues_event::init()
{
    bind_targets(simulation::Memory, "memory cell", true);
    m_input.source.cell = simulation::Memory.find(m_input.source.name);
    if (m_input.source.cell == nullptr)
    {
        // Without a source there is nothing to copy, so the event is marked as ignored even if all
        // its targets were found.
        ignored(true);
        write_error_log("Bad event: \"" + name() + "\" (type: " + std::string(type_name()) +
                        ") can't find memory cell \"" + m_input.source.name + "\"");
    }
}

void copyvalues_event::run_type()
{
    auto const* source = m_input.source.cell;
    if (source == nullptr)
    {
        return;
    }
    // The source is read at each run, not at init, so the copy has its current values. They are
    // stored before any cell is written: if the source holds 5, is also a target and doubles to 10
    // by adding, the targets after it still get 5.
    m_input.text = source->Text();
    m_input.value_1 = source->Value1();
    m_input.value_2 = source->Value2();
    write_log("Type: CopyValues - " + masked_values_text(m_input));
    // a mask with bit 8 adds the source's values instead of assigning them
    write_cells(targets(), m_input);
}

void copyvalues_event::export_type(std::ostream& Output) const
{
    auto const* source = m_input.source.cell;
    // The read name stands in while the source is unbound, so an event that was not initialised
    // can be written out too.
    Output << (source != nullptr ? source->name() : m_input.source.name) << ' ' << (m_input.flags & 7u) << ' ';
}

// --- read ---

std::string getvalues_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    return Input.readString(true, event_delimiters);
}

void getvalues_event::init()
{
    bind_targets(simulation::Memory, "memory cell", true);
    for (auto const& target : targets())
    {
        // One velocity cell among the targets is enough to make the whole event passive.
        if (auto const* cell = target_cell(target); cell != nullptr && cell->IsVelocity())
        {
            passive(true);
        }
    }
    if (targets().empty())
    {
        ignored(true);
        return;
    }
    // Only the first target is read from; the others count for the velocity test above. The cell
    // may be null here, which is why the methods below test it.
    m_input.source.cell = target_cell(targets().front());
    m_input.source.name = targets().front().name;
}

void getvalues_event::run_type()
{
    auto const* source = m_input.source.cell;
    if (source == nullptr)
    {
        return;
    }
    // Logged before the activator is looked at, so a run without a vehicle still leaves its line.
    write_log("Type: GetValues - " + source->name() + " - " + source->ValuesText());
    auto* const vehicle = activator();
    if (vehicle == nullptr)
    {
        return;
    }
    auto const own_driver = event_hooks::installed().own_driver;
    // PutCommand is called even when the vehicle has no driver or the hook is unset, with a null
    // driver in both cases.
    source->PutCommand(own_driver != nullptr ? own_driver(*vehicle) : nullptr, source->area.center);
    if (Global.multiplayer != 0)
    {
        external_messaging::send_texts(name(), vehicle_name(*vehicle));
    }
}

// The direct way to a driver, used without an activator and without going through run_type. The
// location is passed as null, unlike in the other hand-overs, which give the cell's centre.
void getvalues_event::send_input_to(TAIDriver& Driver)
{
    auto* const source = m_input.source.cell;
    if (source == nullptr)
    {
        return;
    }
    if (auto const handle = event_hooks::installed().handle_command; handle != nullptr)
    {
        handle(Driver, source->Text(), source->Value1(), source->Value2(), nullptr, driver_reason_command);
    }
    // Reported even when no command hook is installed, but not without a cell.
    source->ReportCommandSent();
}

bool getvalues_event::input_flags() const
{
    // True only while the bound cell has a command pending; an unbound event answers false.
    return m_input.source.cell != nullptr && m_input.source.cell->CommandPending();
}

std::string getvalues_event::input_text() const
{
    return m_input.source.cell != nullptr ? m_input.source.cell->Text() : std::string();
}

std::uint32_t getvalues_event::input_command() const
{
    return m_input.source.cell != nullptr ? static_cast<std::uint32_t>(m_input.source.cell->Command()) : 0u;
}

double getvalues_event::input_value(int Index) const
{
    auto const* source = m_input.source.cell;
    if (source == nullptr)
    {
        return 0.0;
    }
    // Odd indexes give the first number and even ones the second: 1 is Value1, 2 is Value2, and 0
    // is Value2 as well.
    return (Index % 2) != 0 ? source->Value1() : source->Value2();
}

glm::dvec3 getvalues_event::input_location() const
{
    // The origin is the answer without a cell, so it cannot be told from a cell that lies there.
    return m_input.source.cell != nullptr ? m_input.source.cell->area.center : glm::dvec3{0.0};
}

// --- log ---

std::string logvalues_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    return Input.readString(true, event_delimiters);
}

void logvalues_event::init()
{
    bind_targets(simulation::Memory, "memory cell", true);
}

void logvalues_event::run_type()
{
    // An empty list means the whole table, not nothing: an event without targets logs every memory
    // cell.
    if (targets().empty())
    {
        simulation::Memory.log_all();
        return;
    }
    for (auto const& target : targets())
    {
        if (auto const* cell = target_cell(target); cell != nullptr)
        {
            cell->LogValues();
        }
    }
}
