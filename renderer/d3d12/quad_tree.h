#pragma once

// The quad trees over the horizontal plane (x and z) that index the renderer's flat tables of gathered scene objects:
// animated models, cells with moving tracks, shapes, lines and wires, track and instance batches. A tree is built
// once, when the scene is gathered, with the pointer-linked QuadTreeBuilder and flattened into a QuadTree: two
// contiguous arrays that the per-frame walks visit. Trees keep only boxes and the objects' indices in their tables.
//
// An object comes to rest at the depth whose cells are about as large as its box, counted against the square that
// encloses the builder's rectangle; the cells themselves split the rectangle (which need not be square) in quarters.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

class QuadTree
{
public:
    struct Entry
    {
        glm::dvec3 centre{0.0};
        glm::dvec3 half_extent{0.0};
        std::int32_t index = -1; // in the table the tree indexes
    };

    struct FlatNode
    {
        glm::dvec3 centre{0.0};      // of the content box
        glm::dvec3 half_extent{0.0}; // of the content box
        std::uint32_t first_child = 0;
        std::uint32_t child_count = 0;
        std::uint32_t first_entry = 0;
        std::uint32_t entry_count = 0;
    };

    // Node 0 is the root; the children of one node are contiguous.
    std::vector<FlatNode> nodes;
    std::vector<Entry> entries;

    // The walk every visitor shares: Test(centre, half extent) decides for a node and then for each of its entries;
    // Visit(entry) gets the entries that pass, then the children that pass are walked, in order.
    template <typename Test, typename Visit>
    void Walk(Test&& test, Visit&& visit) const
    {
        if (!nodes.empty())
        {
            walk(0, test, visit);
        }
    }

    // The entries whose box may touch the sphere: the squared distance from the point to the box is below the
    // squared radius (a node or entry merely touching the sphere is left out).
    template <typename Visit>
    void VisitSphere(glm::dvec3 const& Point, double Radius, Visit&& visit) const
    {
        double const radius2 = Radius * Radius;
        Walk([&](glm::dvec3 const& Centre, glm::dvec3 const& HalfExtent)
             { return SquaredDistanceToBox(Point, Centre, HalfExtent) < radius2; },
             visit);
    }

    // Squared distance from the point to the box centre ± half extent (0 inside it).
    static double SquaredDistanceToBox(glm::dvec3 const& Point, glm::dvec3 const& Centre, glm::dvec3 const& HalfExtent)
    {
        glm::dvec3 const nearest = glm::clamp(Point, Centre - HalfExtent, Centre + HalfExtent);
        glm::dvec3 const offset = Point - nearest;
        return offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    }

private:
    template <typename Test, typename Visit>
    void walk(std::uint32_t Index, Test& test, Visit& visit) const
    {
        FlatNode const& node = nodes[Index];
        if (!test(node.centre, node.half_extent))
        {
            return;
        }
        for (std::uint32_t entry = node.first_entry; entry < node.first_entry + node.entry_count; ++entry)
        {
            if (test(entries[entry].centre, entries[entry].half_extent))
            {
                visit(entries[entry]);
            }
        }
        for (std::uint32_t child = node.first_child; child < node.first_child + node.child_count; ++child)
        {
            walk(child, test, visit);
        }
    }
};

class QuadTreeBuilder
{
public:
    static constexpr std::int32_t maximum_depth = 32;

    struct Node
    {
        std::array<std::shared_ptr<Node>, 4> children;
        std::vector<QuadTree::Entry> entries;
        // min x, min z, max x, max z
        std::array<double, 4> split{0.0, 0.0, 0.0, 0.0};
        glm::dvec3 content_min{std::numeric_limits<double>::max()};
        glm::dvec3 content_max{-std::numeric_limits<double>::max()};
    };

    // The rectangle should hold the x/z extents of everything that will be added.
    QuadTreeBuilder(double MinX, double MinZ, double MaxX, double MaxZ);

    void Add(std::int32_t Index, glm::dvec3 const& BoxMin, glm::dvec3 const& BoxMax);
    // Appends the root and everything below it to the target's arrays (expected empty).
    void Build(QuadTree& Target) const;

    // The depth an object of that box comes to rest at.
    std::int32_t DepthOf(glm::dvec3 const& BoxMin, glm::dvec3 const& BoxMax) const;
    // The enclosing square (y unbounded).
    glm::dvec3 const& BoundsMin() const { return bounds_min; }
    glm::dvec3 const& BoundsMax() const { return bounds_max; }

private:
    void insert(Node& Into, QuadTree::Entry const& Entry, glm::dvec3 const& BoxMin, glm::dvec3 const& BoxMax,
                std::int32_t Depth);
    static void flatten(Node const* Source, std::uint32_t Slot, QuadTree& Target);

    std::shared_ptr<Node> root;
    glm::dvec3 bounds_min;
    glm::dvec3 bounds_max;
};
