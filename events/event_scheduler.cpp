/*
 * Keeps the scenario's events, queues them by launch time and runs those that are due; it also
 * binds the event launchers and polls the global ones. insert files an event under its name, and
 * later events of a taken name are chained behind the first as siblings. add_to_queue works out
 * the launch time and pushes the event on a heap, from which update pops it once the simulation
 * time has passed. m_queued and m_in_queue keep an event in the queue at most once. init_launchers
 * has to follow the loading of events and memory cells, as it looks them up by name.
 */
#include "events/event_scheduler.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include <glm/geometric.hpp>

#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "events/memcell.h"

namespace simulation
{

event_scheduler Events;

} // namespace simulation

namespace
{

// Names that a taken name refuses without a word.
bool refused_silently(std::string const& Name)
{
    return starts_with(Name, "#") || ends_with(Name, "lineinfo:") || ends_with(Name, "_warning") ||
           ends_with(Name, "_shp");
}

// The driver whose timetable moves a launch: the vehicle's own driver when it is in charge of its consist, else the
// one that controls the consist.
TAIDriver const* departure_driver(TDynamicObject const& Vehicle)
{
    auto const& hooks = event_hooks::installed();
    if (hooks.own_driver != nullptr && hooks.primary_driver != nullptr)
    {
        if (auto const* own = hooks.own_driver(Vehicle); own != nullptr && hooks.primary_driver(*own))
        {
            return own;
        }
    }
    return hooks.controlling_driver != nullptr ? hooks.controlling_driver(Vehicle) : nullptr;
}

} // namespace

basic_event* event_scheduler::insert(std::unique_ptr<basic_event> Event)
{
    // The raw pointer stays good after the move into m_events. On a silent refusal the parameter
    // still owns the event and destroys it, so the caller gets null.
    auto* const event = Event.get();
    auto const found = m_names.find(event->name());
    if (found != m_names.end())
    {
        if (refused_silently(event->name()))
        {
            return nullptr;
        }
        if (!Global.joinduplicatedevents)
        {
            write_error_log("Bad scenario: duplicate event name \"" + event->name() + "\"");
            // the first one never runs again; the chained ones run only through the instant path of add_to_queue
            m_events[found->second.index]->m_ignored = true;
        }
        // A duplicate goes to the end of the chain while the name keeps pointing at the first
        // event. Three events of one name are thus linked in the order they were inserted, and
        // find_event returns the first.
        found->second.last->m_sibling = event;
        found->second.last = event;
    }
    m_events.push_back(std::move(Event));
    if (found == m_names.end())
    {
        m_names.emplace(event->name(), name_entry{m_events.size() - 1, event});
        if (!event->ignored() && contains(event->name(), "onstart"))
        {
            add_to_queue(*event, nullptr);
        }
    }
    return event;
}

basic_event* event_scheduler::find_event(std::string const& Name) const
{
    auto const index = find_index(Name);
    return index ? m_events[*index].get() : nullptr;
}

std::optional<std::size_t> event_scheduler::find_index(std::string const& Name) const
{
    if (Name.empty())
    {
        return std::nullopt;
    }
    auto const found = m_names.find(Name);
    if (found == m_names.end())
    {
        return std::nullopt;
    }
    return found->second.index;
}

bool event_scheduler::add_to_queue(basic_event& Event, TDynamicObject* Activator, double Delay)
{
    // an instant event whose own action queues it again is refused like a queued one, instead of running itself
    // without end
    if (Event.passive() || Event.queued() > 0 || Event.m_running_instantly)
    {
        return false;
    }
    Event.m_activator = Activator;
    basic_event* event = &Event;
    if (event->is_instant())
    {
        if (!event->ignored())
        {
            event->m_running_instantly = true;
            event->run();
            event->m_running_instantly = false;
        }
        // the first follower of the name that is free goes into the queue, with the activator it had
        do
        {
            event = event->sibling();
        } while (event != nullptr && (event->passive() || event->queued() > 0));
        if (event == nullptr)
        {
            return true;
        }
    }
    if (event->ignored())
    {
        return true;
    }
    ++event->m_queued;
    if (log_type_passes(log_type::generic))
    {
        std::string line = "EVENT ADDED TO QUEUE";
        if (Activator != nullptr)
        {
            line += " by " + vehicle_name(*Activator);
        }
        write_log(line + ": " + event->name());
    }
    // A negative delay marks an event that init starts by itself, so only its size counts here: -5
    // queued at time 0 launches at 5.
    double launch = timer_sim_total() + std::abs(event->delay()) + Delay;
    if (event->random_delay() > 0.0)
    {
        launch += random_between(0.0, 1.0) * event->random_delay();
    }
    // Not a number stands for no departure delay. Otherwise the wait for the departure comes on
    // top of the delays so far: 90 seconds to go and a departure delay of -30 add 60.
    if (Activator != nullptr && !std::isnan(event->departure_delay()))
    {
        auto const* driver = departure_driver(*Activator);
        auto const seconds_to_departure = event_hooks::installed().seconds_to_departure;
        if (driver != nullptr && seconds_to_departure != nullptr)
        {
            auto const& clock = scenario_clock_instance();
            // the timetable's fractional minute: the seconds are scaled by 0.0167, not divided by 60
            launch += seconds_to_departure(*driver, clock.hour, clock.minute + clock.second * 0.0167) +
                      event->departure_delay();
        }
    }
    // never before the start, and never a time that does not order (NaN)
    event->m_launch_time = max_double(launch, 0.0);
    push(*event);
    return true;
}

void event_scheduler::update()
{
    // The comparison is strict, so an event queued with no delay waits until the simulation time
    // moves on. Without that, an event that queues itself again while running could keep this loop
    // going for ever.
    while (!m_queue.empty() && m_queue.front().launch_time < timer_sim_total())
    {
        auto& due = pop();
        m_current = &due;
        // the next of the name takes the place of the one taken, so that the chain runs in this step; one that is
        // queued already keeps its own place, as an event is in the queue at most once
        if (auto* follower = due.sibling(); follower != nullptr && !follower->m_in_queue)
        {
            // The follower is pushed before the ignored test below, so a skipped event does not
            // break the chain. It takes over the launch time, activator and queue order, which
            // puts it ahead of others due at the same time that were queued later.
            follower->m_launch_time = due.launch_time();
            follower->m_activator = due.activator();
            follower->m_queued = 1;
            push(*follower, due.m_queue_order);
        }
        if (due.ignored() || due.passive())
        {
            continue;
        }
        // The count drops before the run because add_to_queue refuses an event that is still
        // counted as queued; this lets the event's own action queue it again.
        --due.m_queued;
        due.run();
    }
    for (auto* launcher : m_global_launchers)
    {
        auto* const event = launcher->first_event();
        // The condition comes before TimeTriggered, which marks the minute as used. A condition
        // that starts to hold later in the same minute can then still fire the launcher.
        if (event == nullptr || !launcher->ConditionsMet())
        {
            continue;
        }
        if (launcher->TimeTriggered())
        {
            write_log("Eventlauncher: " + launcher->name());
            add_to_queue(*event, nullptr);
        }
        if (launcher->KeyTriggered())
        {
            write_log("Eventlauncher: " + launcher->name());
            post_queue_event(event->name());
        }
    }
}

void event_scheduler::init()
{
    // by index: binding or a launch may insert events (scripts make some)
    for (std::size_t i = 0; i < m_events.size(); ++i)
    {
        // The reference survives an insertion made during init, as m_events moves its pointers
        // when it grows but not the events they own.
        auto& event = *m_events[i];
        event.init();
        if (event.delay() < 0.0)
        {
            add_to_queue(event, nullptr);
        }
    }
}

void event_scheduler::init_launchers()
{
    auto const bind_event = [this](TEventLauncher const& Launcher, std::string const& Name) -> basic_event*
    {
        if (Name == "none")
        {
            return nullptr;
        }
        auto* event = find_event(Name);
        if (event == nullptr)
        {
            write_error_log("Bad scenario: event launcher \"" + Launcher.name() + "\" can't find event \"" + Name +
                            "\"");
        }
        return event;
    };
    for (auto const* table : {m_basic_launchers.get(), m_radio_launchers.get()})
    {
        for (auto const& launcher : *table)
        {
            if (launcher == nullptr)
            {
                continue;
            }
            if (launcher->m_condition_mask != 0 && launcher->m_cell_name != "none")
            {
                launcher->m_cell = simulation::Memory.find(launcher->m_cell_name);
                if (launcher->m_cell == nullptr)
                {
                    write_error_log("Bad scenario: event launcher \"" + launcher->name() + "\" can't find memcell \"" +
                                    launcher->m_cell_name + "\"");
                }
            }
            launcher->m_event_1 = bind_event(*launcher, launcher->m_event_1_name);
            launcher->m_event_2 = bind_event(*launcher, launcher->m_event_2_name);
        }
    }
}

void event_scheduler::trigger_radio_launchers(int Channel, glm::dvec3 const& Position)
{
    for (auto const& launcher : *m_radio_launchers)
    {
        if (launcher == nullptr || launcher->key() != Channel)
        {
            continue;
        }
        glm::dvec3 const offset = launcher->location() - Position;
        double const squared_radius = launcher->squared_radius();
        // Squares are compared to spare the root, and height counts in the distance. A radius of
        // 100 is 10000: an offset of (60, 80, 0) gives exactly that and is out of range. A
        // disarmed launcher has 0 and never passes.
        bool const in_range = squared_radius < 0.0 || squared_radius > glm::dot(offset, offset);
        if (in_range && launcher->ConditionsMet() && launcher->first_event() != nullptr)
        {
            add_to_queue(*launcher->first_event(), nullptr);
        }
    }
}

void event_scheduler::export_as_text(std::ostream& Output) const
{
    Output << "// events\n";
    for (auto const& event : m_events)
    {
        if (event->group() == 0)
        {
            event->export_text(Output);
        }
    }
    // the sections of the event launchers that belong to no node group, the basic ones first
    auto const export_launchers = [&Output](simulation::launcher_table const& Table)
    {
        for (auto const& launcher : Table)
        {
            if (launcher != nullptr && launcher->group() == 0)
            {
                launcher->export_as_text(Output);
            }
        }
    };
    Output << "// event launchers, basic\n";
    export_launchers(*m_basic_launchers);
    Output << "// event launchers, radio driven\n";
    export_launchers(*m_radio_launchers);
}

bool event_scheduler::due_after(queue_entry const& A, queue_entry const& B)
{
    // The heap functions put the greatest element in front, so an entry that is due later has to
    // count as smaller. At equal times the lower order number comes first, 3 before 5. A launch
    // time that is not a number would break this ordering, which is why add_to_queue filters it
    // out.
    if (A.launch_time != B.launch_time)
    {
        return A.launch_time > B.launch_time;
    }
    return A.order > B.order;
}

std::vector<basic_event*> event_scheduler::queued_events() const
{
    auto entries = m_queue;
    std::sort(entries.begin(), entries.end(),
              [](queue_entry const& A, queue_entry const& B) { return due_after(B, A); });
    std::vector<basic_event*> queued;
    queued.reserve(entries.size());
    for (auto const& entry : entries)
    {
        queued.push_back(entry.event);
    }
    return queued;
}

void event_scheduler::push(basic_event& Event, std::uint64_t Order)
{
    Event.m_queue_order = Order != 0 ? Order : ++m_queue_count;
    Event.m_in_queue = true;
    // The entry copies the launch time, so m_launch_time has to be set before the push; changing
    // it later would not move the event.
    m_queue.push_back({Event.m_launch_time, Event.m_queue_order, &Event});
    std::push_heap(m_queue.begin(), m_queue.end(), &due_after);
}

basic_event& event_scheduler::pop()
{
    // The queue must not be empty. The earliest entry is moved to the back and taken off there;
    // m_queued is left for update to lower.
    std::pop_heap(m_queue.begin(), m_queue.end(), &due_after);
    auto& event = *m_queue.back().event;
    m_queue.pop_back();
    event.m_in_queue = false;
    return event;
}

void post_queue_event(std::string_view Text)
{
    post_command(command_named("queueevent"), 0.0, 0.0, command_press, 0, glm::vec3(0.f), Text);
}

void run_queue_event(std::string const& Text)
{
    // "depart%shunter" queues the event "depart" with the vehicle "shunter" as its activator.
    // Without a percent sign the whole text is the event's name. An unknown event is dropped
    // without a message, while an unknown vehicle still lets the event be queued, without an
    // activator.
    auto const split = Text.find('%');
    auto* const event = simulation::Events.find_event(Text.substr(0, split));
    if (event == nullptr)
    {
        return;
    }
    TDynamicObject* vehicle = nullptr;
    if (split != std::string::npos && split + 1 < Text.size())
    {
        if (auto const find = event_hooks::installed().find_vehicle)
        {
            vehicle = find(Text.substr(split + 1));
        }
    }
    simulation::Events.add_to_queue(*event, vehicle);
}
