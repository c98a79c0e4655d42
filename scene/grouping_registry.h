#pragma once

// Node groups: the scene nodes and events read between "group" and "endgroup", or from one included scenery file,
// belong together. The scenery editor moves a group's nodes together and the scenery export writes each group as
// one "group" ... "endgroup" block. The one registry hands out the handles, keeps the stack of groups open while
// text is read, records each group's members and dissolves the groups that end up with at most one member.

#include <deque>
#include <iosfwd>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scene/scene_node.h"

class basic_event;

namespace scene
{

class grouping_registry
{
public:
    // Opens a group and returns its handle. A group opened inside another joins it (takes its handle); otherwise the
    // handle is one more than the number of groups held.
    group_handle create();
    // Closes the innermost open group; when that ends the group and it has at most one member, the group is
    // dissolved and its member gets group 0. Returns the handle now innermost, 0 when none.
    group_handle close();
    // The innermost open group, 0 when none is open.
    group_handle handle() const;

    // Put the node or event into the group (0: into none) and set its group handle. A member is listed once.
    void insert_node(group_handle Group, basic_node* Node);
    void insert_event(group_handle Group, basic_event* Event);
    // Takes the node out of its group (a node deleted while the simulation runs); its group handle becomes 0.
    void erase_node(group_handle Group, basic_node* Node);

    // Writes every group's members that belong to this file: with Modified set the nodes whose dirty flag is set,
    // else the others and the groups' events. A group with nothing to write writes nothing.
    void export_as_text(std::ostream& Output, bool Modified) const;

    // The groups that have members.
    std::size_t size() const { return m_groups.size(); }
    // The groups opened and not yet closed.
    std::size_t open_count() const { return m_open.size(); }
    std::vector<basic_node*> const* nodes(group_handle Group) const;
    std::vector<basic_event*> const* events(group_handle Group) const;
    // The handles of the groups that have members, in ascending order.
    std::vector<group_handle> handles() const;

private:
    struct group
    {
        std::vector<basic_node*> nodes;
        std::vector<basic_event*> events;
        std::unordered_set<void const*> members; // both lists, to keep them without repeats in constant time
    };

    std::unordered_map<group_handle, group> m_groups;
    std::deque<group_handle> m_open;
};

// The one registry of the program, also reported to by the tokenizer for the included files it opens.
extern grouping_registry Groups;

} // namespace scene
