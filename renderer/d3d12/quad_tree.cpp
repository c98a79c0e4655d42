/*
 * Sorts boxes into a pointer-linked tree of quarters over x and z, then writes that tree out as
 * two flat arrays. Add takes a depth from the box's size and a path from its centre, makes the
 * missing children on the way down and widens the content boxes on the way back up. Build appends
 * a root slot and lets flatten fill it depth first, with siblings kept side by side. The builder's
 * own tree is left unchanged by that.
 */
#include "renderer/d3d12/quad_tree.h"

#include <algorithm>
#include <cmath>

QuadTreeBuilder::QuadTreeBuilder(double MinX, double MinZ, double MaxX, double MaxZ) : root(std::make_shared<Node>())
{
    // The cells split the rectangle as given, while the bounds below are widened to a square that
    // serves the depth choice.
    root->split = {MinX, MinZ, MaxX, MaxZ};
    double const centre_x = MinX * 0.5 + MaxX * 0.5;
    double const centre_z = MinZ * 0.5 + MaxZ * 0.5;
    double const half = std::max(MaxX * 0.5 - MinX * 0.5, MaxZ * 0.5 - MinZ * 0.5);
    bounds_min = {centre_x - half, -std::numeric_limits<double>::max(), centre_z - half};
    bounds_max = {centre_x + half, std::numeric_limits<double>::max(), centre_z + half};
}

std::int32_t QuadTreeBuilder::DepthOf(glm::dvec3 const& BoxMin, glm::dvec3 const& BoxMax) const
{
    double const ratio_x = (bounds_max.x - bounds_min.x) / (BoxMax.x - BoxMin.x);
    double const ratio_z = (bounds_max.z - bounds_min.z) / (BoxMax.z - BoxMin.z);
    // an axis without extent gives an infinite (or, over an empty area, undefined) ratio: the other axis decides
    double ratio = std::numeric_limits<double>::infinity();
    for (double const axis : {ratio_x, ratio_z})
    {
        if (std::isfinite(axis))
        {
            ratio = std::min(ratio, axis);
        }
    }
    if (!std::isfinite(ratio) || ratio <= 0.0)
    {
        // A box without extent on both axes leaves the ratio infinite and stays in the root.
        return 0;
    }
    // In a square 1000 wide a box 100 wide has ratio 10 and log2 of about 3.3, so depth 3, where a
    // square rectangle's cells are 125 wide.
    double const depth = std::floor(std::log2(ratio));
    return static_cast<std::int32_t>(std::clamp(depth, 0.0, static_cast<double>(maximum_depth - 1)));
}

void QuadTreeBuilder::Add(std::int32_t Index, glm::dvec3 const& BoxMin, glm::dvec3 const& BoxMax)
{
    QuadTree::Entry entry;
    entry.centre = BoxMin * 0.5 + BoxMax * 0.5;
    entry.half_extent = BoxMax * 0.5 - BoxMin * 0.5;
    entry.index = Index;
    insert(*root, entry, BoxMin, BoxMax, DepthOf(BoxMin, BoxMax));
}

void QuadTreeBuilder::insert(Node& Into, QuadTree::Entry const& Entry, glm::dvec3 const& BoxMin,
                             glm::dvec3 const& BoxMax, std::int32_t Depth)
{
    if (Depth < 1)
    {
        Into.entries.push_back(Entry);
    }
    else
    {
        auto const [min_x, min_z, max_x, max_z] = Into.split;
        double const mid_x = min_x * 0.5 + max_x * 0.5;
        double const mid_z = min_z * 0.5 + max_z * 0.5;
        // an entry on a midline goes to the upper half
        bool const upper_x = !(mid_x > Entry.centre.x);
        bool const upper_z = !(mid_z > Entry.centre.z);
        // Bit 0 is the upper x half and bit 1 the upper z half: in a 0 to 100 square, centre (75,
        // 20) goes to child 1.
        auto& child = Into.children[(upper_x ? 1 : 0) + (upper_z ? 2 : 0)];
        if (!child)
        {
            child = std::make_shared<Node>();
            child->split = {upper_x ? mid_x : min_x, upper_z ? mid_z : min_z, upper_x ? max_x : mid_x,
                            upper_z ? max_z : mid_z};
        }
        insert(*child, Entry, BoxMin, BoxMax, Depth - 1);
    }
    // Runs after the recursion for every node on the path, so a parent's content box encloses its
    // children's. It may reach outside the cell, because entries are placed by centre.
    Into.content_min = glm::min(Into.content_min, BoxMin);
    Into.content_max = glm::max(Into.content_max, BoxMax);
}

void QuadTreeBuilder::Build(QuadTree& Target) const
{
    auto const slot = static_cast<std::uint32_t>(Target.nodes.size());
    Target.nodes.emplace_back();
    flatten(root.get(), slot, Target);
}

void QuadTreeBuilder::flatten(Node const* Source, std::uint32_t Slot, QuadTree& Target)
{
    auto const existing = [](Node const* Of)
    {
        return static_cast<std::uint32_t>(std::count_if(Of->children.begin(), Of->children.end(),
                                                        [](auto const& Child) { return Child != nullptr; }));
    };
    // chains of single children collapse into their last link
    while (Source->entries.empty() && existing(Source) == 1)
    {
        // A skipped link has no entries and the same content box as its one child, so nothing is
        // lost.
        Source = std::find_if(Source->children.begin(), Source->children.end(),
                              [](auto const& Child) { return Child != nullptr; })
                     ->get();
    }
    {
        // halves taken apart, so that the inverted box of an empty node stays finite
        QuadTree::FlatNode& node = Target.nodes[Slot];
        node.centre = Source->content_min * 0.5 + Source->content_max * 0.5;
        node.half_extent = Source->content_max * 0.5 - Source->content_min * 0.5;
        node.first_entry = static_cast<std::uint32_t>(Target.entries.size());
        node.entry_count = static_cast<std::uint32_t>(Source->entries.size());
        // The children will start at the present end of the array, which the resize below extends.
        node.first_child = static_cast<std::uint32_t>(Target.nodes.size());
        node.child_count = existing(Source);
    }
    Target.entries.insert(Target.entries.end(), Source->entries.begin(), Source->entries.end());
    std::uint32_t next = static_cast<std::uint32_t>(Target.nodes.size());
    // Siblings are reserved before the first one recurses, since its own children are appended
    // behind them. The resize may move the array, so the node reference above has to be out of use
    // by now.
    Target.nodes.resize(Target.nodes.size() + existing(Source));
    for (auto const& child : Source->children)
    {
        if (child)
        {
            flatten(child.get(), next++, Target);
        }
    }
}
