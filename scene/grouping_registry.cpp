/*
 * Keeps a stack of open handles beside a map of groups. A handle from create() gets a map entry
 * only when insert_node() or insert_event() first adds a member under it, and close() drops the
 * entry again if it holds at most one. Nodes and events are held as bare pointers and not owned.
 * Event handles are set through the installed kind hooks, which may be absent, so those calls are
 * guarded.
 */
#include "scene/grouping_registry.h"

#include <algorithm>
#include <ostream>

#include "scene/kind_hooks.h"

namespace scene
{

grouping_registry Groups;

group_handle grouping_registry::create()
{
    // An inner opening repeats the outer handle: with two groups held, the first create() gives 3
    // and a nested one 3 again, leaving 3, 3 on the stack.
    group_handle const group = m_open.empty() ? m_groups.size() + 1 : m_open.back();
    m_open.push_back(group);
    return group;
}

group_handle grouping_registry::close()
{
    if (m_open.empty())
    {
        return 0;
    }
    group_handle const closed = m_open.back();
    m_open.pop_back();
    // only the outermost opening of a handle ends its group
    if (m_open.empty() || m_open.back() != closed)
    {
        // A group that never got a member has no entry, so there is nothing to dissolve.
        auto const found = m_groups.find(closed);
        if (found != m_groups.end() && found->second.nodes.size() + found->second.events.size() <= 1)
        {
            for (auto* node : found->second.nodes)
            {
                node->group(0);
            }
            if (auto const set_group = kind_hooks::installed().set_event_group)
            {
                for (auto* event : found->second.events)
                {
                    set_group(*event, 0);
                }
            }
            // Lowers the number of groups held, so the next outermost create() can give this
            // handle again; the member had to lose it first.
            m_groups.erase(found);
        }
    }
    return handle();
}

std::vector<group_handle> grouping_registry::handles() const
{
    std::vector<group_handle> result;
    result.reserve(m_groups.size());
    for (auto const& entry : m_groups)
    {
        result.push_back(entry.first);
    }
    std::sort(result.begin(), result.end());
    return result;
}

group_handle grouping_registry::handle() const
{
    return m_open.empty() ? 0 : m_open.back();
}

void grouping_registry::insert_node(group_handle Group, basic_node* Node)
{
    Node->group(Group);
    if (Group == 0)
    {
        return;
    }
    auto& group = m_groups[Group];
    if (group.members.insert(Node).second)
    {
        group.nodes.push_back(Node);
    }
}

void grouping_registry::erase_node(group_handle Group, basic_node* Node)
{
    Node->group(0);
    auto const found = m_groups.find(Group);
    if (found == m_groups.end() || found->second.members.erase(Node) == 0)
    {
        return;
    }
    // The entry stays even when its last node goes, so the count behind create() does not drop
    // while the simulation runs.
    std::erase(found->second.nodes, Node);
}

void grouping_registry::insert_event(group_handle Group, basic_event* Event)
{
    if (auto const set_group = kind_hooks::installed().set_event_group)
    {
        set_group(*Event, Group);
    }
    if (Group == 0)
    {
        return;
    }
    auto& group = m_groups[Group];
    if (group.members.insert(Event).second)
    {
        group.events.push_back(Event);
    }
}

void grouping_registry::export_as_text(std::ostream& Output, bool Modified) const
{
    auto const exportable = kind_hooks::installed().node_exportable;
    auto const export_event = kind_hooks::installed().export_event;
    for (auto const& [handle, group] : m_groups)
    {
        bool opened = false;
        // The heading waits for the first member that passes the filters, which keeps empty blocks
        // out of the output.
        auto open = [&]()
        {
            if (!opened)
            {
                Output << "group\n";
                opened = true;
            }
        };
        for (auto const* node : group.nodes)
        {
            if (node->dirty() != Modified || (exportable != nullptr && !exportable(*node)))
            {
                continue;
            }
            open();
            node->export_as_text(Output);
        }
        if (!Modified && export_event != nullptr)
        {
            for (auto const* event : group.events)
            {
                open();
                export_event(*event, Output);
            }
        }
        if (opened)
        {
            Output << "endgroup\n";
        }
    }
}

// The pointer is null for an unknown handle and stays valid until close() dissolves the group, as
// other insertions into the map do not move its entries.
std::vector<basic_node*> const* grouping_registry::nodes(group_handle Group) const
{
    auto const found = m_groups.find(Group);
    return found != m_groups.end() ? &found->second.nodes : nullptr;
}

std::vector<basic_event*> const* grouping_registry::events(group_handle Group) const
{
    auto const found = m_groups.find(Group);
    return found != m_groups.end() ? &found->second.events : nullptr;
}

} // namespace scene
