// Node groups made by a test: a scenery read whole puts every node into the group around it (handle 1, which counts
// as no group), so a test that needs a group of some nodes makes one of its own.
#pragma once

#include "scene/grouping_registry.h"
#include "scene/scene_node.h"

#include <initializer_list>
#include <ostream>

namespace test_groups
{

struct placeholder : scene::basic_node
{
    placeholder() : basic_node(scene::node_data{}) {}
    void export_text(std::ostream&) const override {}
};

// Puts the nodes into a node group of their own (a handle above 1), out of the group they were in.
inline void group_only(std::initializer_list<scene::basic_node*> Nodes)
{
    auto handle = scene::Groups.create();
    if (handle <= 1)
    {
        // an empty registry gives handle 1, which stands for no group: two placeholders take it
        static placeholder first, second;
        scene::Groups.insert_node(handle, &first);
        scene::Groups.insert_node(handle, &second);
        scene::Groups.close();
        handle = scene::Groups.create();
    }
    for (auto* node : Nodes)
    {
        scene::Groups.erase_node(node->group(), node);
        scene::Groups.insert_node(handle, node);
    }
    scene::Groups.close();
}

inline void ungroup(scene::basic_node& Node)
{
    scene::Groups.erase_node(Node.group(), &Node);
}

} // namespace test_groups
