#include "events/multi_event.h"

#include <ostream>

#include "application/external_messaging.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"

namespace
{

// The shortest delay with which an event may queue itself again from its own launch.
constexpr double self_launch_delay = 5.0;

} // namespace

std::string multi_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    auto token = Input.readString(true, event_delimiters);
    for (; !token.empty() && !is_event_part_end(token); token = Input.readString(true, event_delimiters))
    {
        if (token == "condition")
        {
            // the block reads up to the end of the part
            return m_conditions.read(Input);
        }
        if (token == "else")
        {
            // a second "else" goes back to the main list, and there is no else list
            m_has_else = !m_has_else;
        }
        else if (starts_with(token, "none_"))
        {
            write_log("Multi-event \"" + name() + "\" ignored link to event \"" + token + "\"");
        }
        else
        {
            m_children.push_back({!m_has_else, nullptr, token});
        }
    }
    return token;
}

void multi_event::init()
{
    // the targets are cells only for the comparisons, which are the only tests that report a miss
    bind_targets(simulation::Memory, "memory cell", (m_conditions.tests() & cell_tests) != 0);
    if (ignored())
    {
        // targets that are tracks, or no usable cells: the event keeps working with its other tests
        m_conditions.drop_cell_tests();
        ignored(false);
    }
    m_conditions.cells(&targets());
    m_conditions.bind_tracks();
    for (auto& child : m_children)
    {
        child.event = simulation::Events.find_event(child.name);
        if (child.event == nullptr)
        {
            write_error_log("Bad event: \"" + name() + "\" (type: multiple) can't find event \"" + child.name + "\"");
        }
    }
}

void multi_event::run_type()
{
    bool const holds = m_conditions.test();
    if (!holds && !m_has_else)
    {
        return;
    }
    write_log("Type: Multi-event");
    for (auto const& child : m_children)
    {
        if (child.event == nullptr || child.main_list != holds)
        {
            continue;
        }
        // without a delay an event that launches itself would run in every step
        if (child.event == this && delay() < self_launch_delay)
        {
            continue;
        }
        simulation::Events.add_to_queue(*child.event, activator());
    }
    if (Global.multiplayer != 0 && !m_has_else)
    {
        external_messaging::send_texts(name(),
                                       activator() != nullptr ? std::string_view(vehicle_name(*activator())) : "");
    }
}

void multi_event::export_type(std::ostream& Output) const
{
    auto const list = [&](bool Main)
    {
        for (auto const& child : m_children)
        {
            if (child.main_list == Main)
            {
                Output << (child.event != nullptr ? child.event->name() : child.name) << ' ';
            }
        }
    };
    list(true);
    if (m_has_else)
    {
        Output << "else ";
        list(false);
    }
    m_conditions.export_text(Output);
}

std::vector<std::string> multi_event::child_names() const
{
    std::vector<std::string> names;
    names.reserve(m_children.size());
    for (auto const& child : m_children)
    {
        names.push_back(child.name);
    }
    return names;
}
