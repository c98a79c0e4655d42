#pragma once

// The one keeper of the scenery's events: it owns every event, finds them by name, keeps the launch queue ordered by
// launch time, and runs the due events once per simulation step. Everything that makes an event happen goes through
// add_to_queue: tracks when vehicles pass, memory cells, launchers, other events, the "queueevent" command, scripts.
//
// Events of one name form a chain: the first is the one found by name, later ones are chained behind it, and when
// the first is launched from the queue the whole chain runs one after another in the same step.
//
// The launch queue is a binary heap over the launch time and the order of queuing, so that equal launch times run in
// the order they were queued; queuing and taking the next due event cost O(log n) each, and queuing allocates
// nothing once the heap has grown to the largest number of events queued at once.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "events/basic_event.h"
#include "events/event_launcher.h"
#include "scene/named_table.h"

class TDynamicObject;

namespace simulation
{

// The event launchers of one kind, which the scheduler owns; found by name.
using launcher_table = named_table<TEventLauncher>;

} // namespace simulation

class event_scheduler
{
public:
    event_scheduler() = default;
    event_scheduler(event_scheduler&&) = default;
    event_scheduler& operator=(event_scheduler&&) = default;
    ~event_scheduler() = default;

    // Takes a new event under its name and returns it, or refuses it (null; the event is deleted). A taken name
    // refuses the special names (beginning with "#", ending with "lineinfo:", "_warning" or "_shp") silently;
    // any other duplicate is chained behind the events of that name and, unless "joinduplicatedevents" is on, is
    // reported and makes the first event of the name ignored. A new name whose event is not ignored and contains
    // "onstart" is queued at once.
    basic_event* insert(std::unique_ptr<basic_event> Event);

    // The first event of the name, or null (also for an empty name).
    basic_event* find_event(std::string const& Name) const;
    // Its position in insertion order.
    std::optional<std::size_t> find_index(std::string const& Name) const;

    // Queues the event with the activating vehicle (or null) and an extra delay in seconds, or runs it at once when
    // it is instant. False when the event is refused: it is passive, queued already, or an instant event whose own
    // launch is running. True otherwise, also when an ignored event is dropped.
    bool add_to_queue(basic_event& Event, TDynamicObject* Activator, double Delay = 0.0);

    // Once per simulation step: runs every queued event whose launch time is earlier than the simulation time, in
    // launch order; then polls the global launchers, each of which queues its first event when its time has come
    // and posts it as a "queueevent" command while its key is held.
    void update();
    // Once after the scenery has been read: binds every event in insertion order, queuing those with a negative
    // delay.
    void init();
    // Right after init: binds the memory cell and the two events of every launcher, the basic ones first; what is
    // missing is reported and stays unbound.
    void init_launchers();

    // --- event launchers ---
    // The scenery reader puts each launcher into one of the tables (radio-driven ones into the radio table) and
    // reports a taken name itself.
    simulation::launcher_table& basic_launchers() { return *m_basic_launchers; }
    simulation::launcher_table& radio_launchers() { return *m_radio_launchers; }
    simulation::launcher_table const& basic_launchers() const { return *m_basic_launchers; }
    simulation::launcher_table const& radio_launchers() const { return *m_radio_launchers; }
    // A clock launcher without a radius, polled by update from now on.
    void add_global_launcher(TEventLauncher* Launcher) { m_global_launchers.push_back(Launcher); }
    std::vector<TEventLauncher*> const& global_launchers() const { return m_global_launchers; }
    // A radio call on the channel (the launchers' key code of "radio_call1" or "radio_call3") from the position: every
    // radio launcher of that channel within its radius (or without one) whose condition holds queues its first
    // event.
    void trigger_radio_launchers(int Channel, glm::dvec3 const& Position);

    // Writes "// events" and the text of every event that belongs to no node group, in insertion order, then the
    // basic and the radio-driven event launchers of no node group, each under its heading.
    void export_as_text(std::ostream& Output) const;

    // --- what is kept ---
    // Every event in insertion order.
    std::deque<std::unique_ptr<basic_event>> const& events() const { return m_events; }
    // The event due first, or null when the queue is empty.
    basic_event* queue_head() const { return m_queue.empty() ? nullptr : m_queue.front().event; }
    // The queued events in launch order.
    std::vector<basic_event*> queued_events() const;
    // The event last taken from the queue by update.
    basic_event* current_event() const { return m_current; }

private:
    struct name_entry
    {
        std::size_t index; // of the first event of the name
        basic_event* last; // the end of the name's chain
    };

    // One place in the launch queue; the keys are kept beside the event so that ordering the heap reads no event.
    struct queue_entry
    {
        double launch_time;
        std::uint64_t order; // of queuing, which decides between equal launch times
        basic_event* event;
    };
    // The order of the launch queue: true when A is due after B.
    static bool due_after(queue_entry const& A, queue_entry const& B);
    // Puts the event into the launch queue at its launch time, behind the events of equal launch time queued before
    // it; an order of 0 takes the next order of queuing.
    void push(basic_event& Event, std::uint64_t Order = 0);
    basic_event& pop();

    std::deque<std::unique_ptr<basic_event>> m_events;
    std::vector<queue_entry> m_queue; // a heap: the event due first at the front
    std::uint64_t m_queue_count{0};   // events queued so far, which gives each its order of queuing
    basic_event* m_current{nullptr};
    std::unordered_map<std::string, name_entry> m_names;
    // held through pointers so that a scheduler can be replaced by a new one as a whole
    std::unique_ptr<simulation::launcher_table> m_basic_launchers{std::make_unique<simulation::launcher_table>()};
    std::unique_ptr<simulation::launcher_table> m_radio_launchers{std::make_unique<simulation::launcher_table>()};
    std::vector<TEventLauncher*> m_global_launchers; // not owned
};

namespace simulation
{

// The scheduler of the program, which lives from start to exit.
extern event_scheduler Events;

} // namespace simulation

// --- the "queueevent" command ---

// Posts the user command "queueevent" for the simulation with the text, an event name optionally followed by "%" and
// the name of the activating vehicle: the event is queued when the command is carried out, in the next step.
void post_queue_event(std::string_view Text);
// Carries out a "queueevent" command: splits the text at the first "%" into an event name and a vehicle name, and
// queues the event of that name with the vehicle of that name as its activator (none when the vehicle part is empty
// or names no vehicle). Nothing happens when no event has the name.
void run_queue_event(std::string const& Text);
