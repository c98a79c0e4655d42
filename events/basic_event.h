#pragma once

// Scenery events: the named actions of the line-side logic (write memory cells, switch a track, start a sound, launch
// other events, ...). Every kind derives from basic_event, which holds what all of them share: the name, the delays,
// the targets the event acts on, the flags the scheduler tests, and the state of its stay in the launch queue. It
// reads the common frame of an "event" definition, binds the targets, runs the launch step and writes the event back
// as scenery text; each kind supplies its own part of the text, its binding and its action.
//
// A definition reads
//
//     event <name> <type> <delay> <targets> <the kind's part> [randomdelay <s>] [departuredelay <s>] endevent
//
// where the targets are names joined by "|" or ",", or "none". The kind is chosen by its type keyword: each kind is
// one row of the table that events::install() registers (events/install.cpp),
//
//     {"switch", &make_kind<switch_event>},
//
// and make_event makes the kind the definition names.

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/log.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"

class TAIDriver;
class TDynamicObject;
class TMemCell;
class cParser;
class event_scheduler;

namespace scene
{
struct scratch_data;
}

// The delimiters of event definitions.
inline constexpr char const* event_delimiters = "\n\r\t ;";

// True for the tokens at which a kind's open-ended part of the text stops: "endevent", "randomdelay" and
// "departuredelay".
bool is_event_part_end(std::string_view Token);
// A number token that a kind has read as text (to tell a "*" from a number first), converted by formatted stream
// extraction: the number the token begins with, 0 when it begins with none.
double event_number(std::string const& Token);

// One object the event acts on: its name as the text gives it and the scene node it names, bound after loading.
struct event_target
{
    scene::basic_node* node{nullptr}; // not owned; null until bound, and when nothing has the name
    std::string name;
};

class basic_event
{
public:
    basic_event() = default;
    basic_event(basic_event const&) = delete;
    basic_event& operator=(basic_event const&) = delete;
    virtual ~basic_event() = default;

    // Reads the rest of a definition after make_event has taken its name and type: the delay, the targets, the
    // kind's part and the trailer up to and including "endevent" (or the end of the input).
    void deserialize(cParser& Input, scene::scratch_data& Scratchpad);
    // Binds the targets and the other names the kind refers to; called once after the whole scenery has been read.
    virtual void init() = 0;
    // The launch: writes the launch line to the log and performs the kind's action. The scheduler calls it when the
    // event is due, or at once for an instant event; it has tested the ignored and passive flags already.
    void run();
    // Writes the whole definition as scenery text, ending with "endevent" and a line feed.
    void export_text(std::ostream& Output) const;
    // True makes the scheduler run the event at the moment it is queued instead of queuing it.
    virtual bool is_instant() const { return false; }

    // The input through which AI drivers read the events that carry commands; only those kinds answer.
    virtual void send_input_to(TAIDriver& Driver);
    // The input's command is still pending.
    virtual bool input_flags() const { return false; }
    virtual std::string input_text() const { return {}; }
    virtual std::uint32_t input_command() const { return 0; }
    // Kinds with values give value 1 for an odd index and value 2 for an even one.
    virtual double input_value(int Index) const;
    virtual glm::dvec3 input_location() const { return glm::dvec3{0.0}; }

    // The type keyword under which the event is written and logged.
    virtual std::string_view type_name() const = 0;

    // --- state ---
    std::string const& name() const { return m_name; }
    double delay() const { return m_delay; }
    double random_delay() const { return m_random_delay; }
    // NaN while not set.
    double departure_delay() const { return m_departure_delay; }
    std::vector<event_target> const& targets() const { return m_targets; }
    // A target object is deleted while the simulation runs: the targets bound to it are bound to nothing.
    void forget_node(scene::basic_node const* Node);
    // The vehicle that caused the current launch, or null.
    TDynamicObject* activator() const { return m_activator; }
    // Simulation time at which the queued event is due.
    double launch_time() const { return m_launch_time; }
    // The event does nothing when launched: it is neither run nor queued.
    bool ignored() const { return m_ignored; }
    // The scheduler refuses to queue the event; AI drivers read it instead.
    bool passive() const { return m_passive; }
    // Pending entries of the event in the launch queue: 0 or 1.
    std::int32_t queued() const { return m_queued; }
    // The next event of the same name, which the scheduler chains behind this one.
    basic_event* sibling() const { return m_sibling; }
    scene::group_handle group() const { return m_group; }
    // Set through the node-group registry.
    void group(scene::group_handle Group) { m_group = Group; }

protected:
    // Fills the target list from the target field: the pieces between "|" and ",", leaving out empty ones and "none".
    virtual void deserialize_targets(std::string const& Field);
    // Reads the kind's part of the text, which begins with the token after the target field, and returns the first
    // token after the part (lower-cased; empty at the end of the input). A kind without a part of its own reads and
    // returns one token.
    virtual std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) = 0;
    // Performs the kind's action.
    virtual void run_type() = 0;
    // Writes the kind's part of the text, each token followed by one blank.
    virtual void export_type(std::ostream& Output) const = 0;
    // Writes the target field and a blank: the targets' names joined by "|", or "none". A kind that keeps its
    // targets elsewhere writes its own.
    virtual void export_targets(std::ostream& Output) const;

    // Binds every target to the object of its name in the table. A name the table lacks leaves the target null,
    // makes the event ignored and, when asked, is reported with the kind word ("memory cell", "track", ...).
    template <typename Type>
    void bind_targets(simulation::named_table<Type> const& Table, std::string_view KindWord, bool LogMisses)
    {
        for (auto& target : m_targets)
        {
            target.node = Table.find(target.name);
            if (target.node == nullptr)
            {
                missing_target(target, KindWord, LogMisses);
            }
        }
    }

    void name(std::string Name) { m_name = std::move(Name); }
    void delay(double Delay) { m_delay = Delay; }
    void random_delay(double Delay) { m_random_delay = Delay; }
    void ignored(bool Ignored) { m_ignored = Ignored; }
    void passive(bool Passive) { m_passive = Passive; }
    std::vector<event_target>& target_list() { return m_targets; }

private:
    friend class event_scheduler;
    friend std::unique_ptr<basic_event> make_event(cParser& Input);

    void missing_target(event_target const& Target, std::string_view KindWord, bool LogMisses);

    // the scheduler's part: the chain of same-named events and the stay in the launch queue
    basic_event* m_sibling{nullptr}; // not owned
    std::uint64_t m_queue_order{0};  // ties of equal launch times go by this order of queuing
    bool m_in_queue{false};
    bool m_running_instantly{false}; // the instant launch of add_to_queue is running its action

    std::string m_name;
    bool m_ignored{false};
    bool m_passive{false};
    std::int32_t m_queued{0};
    TDynamicObject* m_activator{nullptr}; // not owned
    double m_launch_time{0.0};
    double m_delay{0.0};
    double m_random_delay{0.0};
    double m_departure_delay{std::numeric_limits<double>::quiet_NaN()};
    std::vector<event_target> m_targets;
    scene::group_handle m_group{0};
};

// The input that some kinds hand to AI drivers or write into memory cells.
struct event_input
{
    // bit 1 the text takes part, 2 value 1, 4 value 2, 8 add instead of assign
    std::uint32_t flags{0};
    std::string text;
    double value_1{0.0};
    double value_2{0.0};
    // the memory cell the event reads from
    struct
    {
        TMemCell* cell{nullptr}; // not owned
        std::string name;
    } source;
    // world position handed along with a command
    glm::dvec3 location{0.0};
    // command kind in the numbering of the memory cells' commands
    std::uint32_t command{0};
};

// The base of the kinds that carry an input; never made itself.
class input_event : public basic_event
{
public:
    event_input& input() { return m_input; }
    event_input const& input() const { return m_input; }

protected:
    event_input m_input;
};

// --- kinds by type keyword ---

using event_maker = std::unique_ptr<basic_event> (*)();

template <typename Kind>
std::unique_ptr<basic_event> make_kind()
{
    return std::make_unique<Kind>();
}

// Registers a type keyword; events::install() registers every kind of the events. A later registration of the same
// keyword replaces the earlier one.
void register_event_kind(std::string Keyword, event_maker Maker);

// The maker registered for the keyword, or null.
event_maker find_event_kind(std::string const& Keyword);

// Reads the name and the type keyword of a definition (the parser stands after the keyword "event") and makes an
// event of the kind the keyword names, with that name. Null for an unknown keyword, which is reported; the reader
// then skips the definition.
std::unique_ptr<basic_event> make_event(cParser& Input);
