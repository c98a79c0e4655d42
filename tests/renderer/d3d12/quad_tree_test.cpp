// The quad trees of the gathered scene: where an object comes to rest, how the tree flattens, what its walks find.
#include <algorithm>
#include <cfloat>
#include <random>
#include <set>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "renderer/d3d12/quad_tree.h"

namespace
{

// The depth of every entry's node in the flat tree, by the entry's index.
std::vector<int> entry_depths(QuadTree const& Tree)
{
    std::vector<int> depths(Tree.entries.size(), -1);
    auto const walk = [&](auto const& Self, std::uint32_t Node, int Depth) -> void
    {
        auto const& node = Tree.nodes[Node];
        for (auto entry = node.first_entry; entry < node.first_entry + node.entry_count; ++entry)
        {
            depths.at(static_cast<std::size_t>(Tree.entries[entry].index)) = Depth;
        }
        for (auto child = node.first_child; child < node.first_child + node.child_count; ++child)
        {
            Self(Self, child, Depth + 1);
        }
    };
    walk(walk, 0, 0);
    return depths;
}

// The flat node that holds the entry of that index.
std::uint32_t node_of(QuadTree const& Tree, std::int32_t Index)
{
    for (std::uint32_t node = 0; node < Tree.nodes.size(); ++node)
    {
        auto const& flat = Tree.nodes[node];
        for (auto entry = flat.first_entry; entry < flat.first_entry + flat.entry_count; ++entry)
        {
            if (Tree.entries[entry].index == Index)
            {
                return node;
            }
        }
    }
    return ~0u;
}

glm::dvec3 lo(double X, double Z, double Size)
{
    return {X - Size / 2, 0.0, Z - Size / 2};
}
glm::dvec3 hi(double X, double Z, double Size)
{
    return {X + Size / 2, 10.0, Z + Size / 2};
}

TEST(quad_tree, the_depth_follows_the_ratio_of_the_square_to_the_box)
{
    QuadTreeBuilder const builder(0.0, 0.0, 1024.0, 1024.0);
    struct row
    {
        glm::dvec3 min, max;
        int depth;
    };
    for (auto const& [min, max, depth] : {
             row{{0, 0, 0}, {1024, 1, 1024}, 0},                                 // as large as the area
             row{{-10, 0, -10}, {2000, 1, 2000}, 0},                             // larger than the area: ratio below 1
             row{{0, 0, 0}, {512, 1, 512}, 1}, row{{0, 0, 0}, {300, 1, 300}, 1}, // ratio 3.4
             row{{0, 0, 0}, {256, 1, 100}, 2},                                   // the larger extent decides
             row{{0, 0, 0}, {1, 1, 1}, 10}, row{{5, 0, 5}, {5, 1, 5}, 0},        // no x and no z extent
             row{{5, 0, 0}, {5, 1, 128}, 3},                                     // flat in x: z decides
             row{{0, 0, 5}, {64, 1, 5}, 4},                                      // flat in z: x decides
             row{{0, 0, 0}, {1e-9, 1, 1e-9}, 31}, // limited to one below the maximum depth
         })
    {
        EXPECT_EQ(builder.DepthOf(min, max), depth) << max.x - min.x << " x " << max.z - min.z;
    }
}

TEST(quad_tree, objects_rest_at_their_depth_and_big_or_pointlike_ones_stay_in_the_root)
{
    QuadTreeBuilder builder(0.0, 0.0, 1000.0, 1000.0);
    builder.Add(0, {-50, 0, -50}, {1100, 5, 1100}); // larger than the area
    builder.Add(1, {300, 0, 300}, {300, 5, 300});   // no x and z extent
    builder.Add(2, {100, 0, 100}, {100, 5, 225});   // flat in x, 125 in z: depth 3
    builder.Add(3, {600, 0, 600}, {850, 5, 850});   // 250: depth 2
    builder.Add(4, {900, 0, 100}, {910, 5, 110});   // 10: depth 6
    QuadTree tree;
    builder.Build(tree);
    // the root keeps its entries, so it does not collapse; below it single-child chains do
    EXPECT_EQ(tree.nodes[0].entry_count, 2u);
    EXPECT_EQ(node_of(tree, 0), 0u);
    EXPECT_EQ(node_of(tree, 1), 0u);
    auto const depths = entry_depths(tree);
    for (std::int32_t deeper : {2, 3, 4})
    {
        EXPECT_GE(depths[static_cast<std::size_t>(deeper)], 1) << deeper;
    }
}

TEST(quad_tree, a_rectangle_that_is_not_square_is_split_in_its_own_quarters_while_the_depth_uses_the_square)
{
    // 1000 x 250: the enclosing square is 1000 on a side, so a 250 box rests at depth 2
    QuadTreeBuilder builder(0.0, 0.0, 1000.0, 250.0);
    EXPECT_EQ(builder.BoundsMin(), glm::dvec3(0.0, -DBL_MAX, -375.0));
    EXPECT_EQ(builder.BoundsMax(), glm::dvec3(1000.0, DBL_MAX, 625.0));
    // centres at z 30 and 100 fall in different quarters of the rectangle's own lower-left quarter (z 0 .. 125,
    // split at 62.5); quarters of the square (z -375 .. 125, split at -125) would have put them together
    builder.Add(0, lo(100, 30, 250), hi(100, 30, 250));
    builder.Add(1, lo(100, 100, 250), hi(100, 100, 250));
    EXPECT_EQ(builder.DepthOf(lo(100, 30, 250), hi(100, 30, 250)), 2);
    QuadTree tree;
    builder.Build(tree);
    EXPECT_NE(node_of(tree, 0), node_of(tree, 1));
}

TEST(quad_tree, an_entry_on_a_midline_goes_to_the_upper_half)
{
    struct row
    {
        double x, z;
        int child; // of the root, among its four
    };
    for (auto const& [x, z, child] : {row{500, 500, 3}, row{499, 500, 2}, row{500, 499, 1}, row{499, 499, 0}})
    {
        QuadTreeBuilder builder(0.0, 0.0, 1000.0, 1000.0);
        // one entry in each quarter, so that the root keeps four children, and the probe at depth 1
        builder.Add(0, lo(250, 250, 400), hi(250, 250, 400));
        builder.Add(1, lo(750, 250, 400), hi(750, 250, 400));
        builder.Add(2, lo(250, 750, 400), hi(250, 750, 400));
        builder.Add(3, lo(750, 750, 400), hi(750, 750, 400));
        builder.Add(4, lo(x, z, 400), hi(x, z, 400));
        QuadTree tree;
        builder.Build(tree);
        ASSERT_EQ(tree.nodes[0].child_count, 4u);
        EXPECT_EQ(node_of(tree, 4), tree.nodes[0].first_child + static_cast<std::uint32_t>(child)) << x << "," << z;
        EXPECT_EQ(node_of(tree, 4), node_of(tree, child));
    }
}

TEST(quad_tree, an_empty_table_is_one_root_with_an_inverted_box_that_yields_nothing)
{
    QuadTreeBuilder const builder(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    QuadTree tree;
    builder.Build(tree);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_TRUE(tree.entries.empty());
    EXPECT_EQ(tree.nodes[0].entry_count, 0u);
    EXPECT_EQ(tree.nodes[0].child_count, 0u);
    EXPECT_LT(tree.nodes[0].half_extent.x, 0.0);
    EXPECT_LT(tree.nodes[0].half_extent.y, 0.0);
    int found = 0;
    tree.VisitSphere(glm::dvec3(0.0), 1e300, [&](QuadTree::Entry const&) { ++found; });
    tree.Walk([](auto const&, auto const&) { return true; }, [&](QuadTree::Entry const&) { ++found; });
    EXPECT_EQ(found, 0);
}

TEST(quad_tree, chains_of_single_children_collapse_so_the_tree_starts_at_the_first_fork)
{
    // one small object: the whole chain down to its depth collapses into the root
    {
        QuadTreeBuilder builder(0.0, 0.0, 1000.0, 1000.0);
        builder.Add(7, {10, 0, 10}, {12, 3, 12});
        QuadTree tree;
        builder.Build(tree);
        ASSERT_EQ(tree.nodes.size(), 1u);
        ASSERT_EQ(tree.entries.size(), 1u);
        EXPECT_EQ(tree.entries[0].index, 7);
        EXPECT_EQ(tree.nodes[0].centre, glm::dvec3(11, 1.5, 11));
        EXPECT_EQ(tree.nodes[0].half_extent, glm::dvec3(1, 1.5, 1));
    }
    // two objects in one quarter of one quarter, apart below that: the root is the node where they part
    {
        QuadTreeBuilder builder(0.0, 0.0, 1000.0, 1000.0);
        builder.Add(0, lo(30, 30, 100), hi(30, 30, 100)); // depth 3
        builder.Add(1, lo(200, 200, 100), hi(200, 200, 100));
        QuadTree tree;
        builder.Build(tree);
        ASSERT_EQ(tree.nodes.size(), 3u);
        EXPECT_EQ(tree.nodes[0].entry_count, 0u);
        EXPECT_EQ(tree.nodes[0].child_count, 2u);
        EXPECT_EQ(tree.nodes[0].first_child, 1u);
        // the root's box is its content: both objects
        EXPECT_EQ(tree.nodes[0].centre, glm::dvec3(115, 5, 115));
        EXPECT_EQ(tree.nodes[0].half_extent, glm::dvec3(135, 5, 135));
    }
}

// Many objects of many sizes: every entry is written once, with its own box, children lie together, every node's box
// holds what lies below it, and the sphere walk finds exactly what a search of all entries finds.
TEST(quad_tree, the_flat_tree_holds_every_entry_once_and_the_sphere_walk_agrees_with_a_full_search)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<double> place(-3000.0, 2000.0);
    std::uniform_real_distribution<double> size(0.0, 400.0);
    std::vector<std::pair<glm::dvec3, glm::dvec3>> boxes;
    for (int i = 0; i < 600; ++i)
    {
        glm::dvec3 const min(place(random), place(random) / 100.0, place(random));
        glm::dvec3 const extent(i % 7 == 0 ? 0.0 : size(random), size(random) / 10.0, i % 11 == 0 ? 0.0 : size(random));
        boxes.emplace_back(min, min + extent);
    }
    glm::dvec2 area_min(DBL_MAX), area_max(-DBL_MAX);
    for (auto const& [min, max] : boxes)
    {
        area_min = glm::min(area_min, glm::dvec2(min.x, min.z));
        area_max = glm::max(area_max, glm::dvec2(max.x, max.z));
    }
    QuadTreeBuilder builder(area_min.x, area_min.y, area_max.x, area_max.y);
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        builder.Add(static_cast<std::int32_t>(i), boxes[i].first, boxes[i].second);
    }
    QuadTree tree;
    builder.Build(tree);

    ASSERT_EQ(tree.entries.size(), boxes.size());
    std::set<std::int32_t> indices;
    for (auto const& entry : tree.entries)
    {
        indices.insert(entry.index);
        auto const& [min, max] = boxes.at(static_cast<std::size_t>(entry.index));
        EXPECT_EQ(entry.centre, (min + max) * 0.5);
        EXPECT_EQ(entry.half_extent, (max - min) * 0.5);
    }
    EXPECT_EQ(indices.size(), boxes.size());
    // every node but the root is the child of exactly one node
    std::vector<int> parents(tree.nodes.size(), 0);
    for (auto const& node : tree.nodes)
    {
        for (auto child = node.first_child; child < node.first_child + node.child_count; ++child)
        {
            ++parents.at(child);
        }
        EXPECT_FALSE(node.entry_count == 0 && node.child_count == 1);
        auto const holds = [&](glm::dvec3 const& Centre, glm::dvec3 const& Half)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_LE(node.centre[axis] - node.half_extent[axis], Centre[axis] - Half[axis] + 1e-9);
                EXPECT_GE(node.centre[axis] + node.half_extent[axis], Centre[axis] + Half[axis] - 1e-9);
            }
        };
        for (auto entry = node.first_entry; entry < node.first_entry + node.entry_count; ++entry)
        {
            holds(tree.entries[entry].centre, tree.entries[entry].half_extent);
        }
        for (auto child = node.first_child; child < node.first_child + node.child_count; ++child)
        {
            holds(tree.nodes[child].centre, tree.nodes[child].half_extent);
        }
    }
    EXPECT_EQ(parents[0], 0);
    EXPECT_EQ(std::count(parents.begin() + 1, parents.end(), 1), static_cast<long>(tree.nodes.size() - 1));

    for (auto const& [point, radius] :
         {std::pair{glm::dvec3(0, 0, 0), 500.0}, std::pair{glm::dvec3(-2500, 5, 1500), 900.0},
          std::pair{glm::dvec3(1900, -20, -2900), 50.0}, std::pair{glm::dvec3(9e3, 0, 9e3), 10.0}})
    {
        std::set<std::int32_t> walked;
        tree.VisitSphere(point, radius,
                         [&](QuadTree::Entry const& Entry) { EXPECT_TRUE(walked.insert(Entry.index).second); });
        std::set<std::int32_t> searched;
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            auto const& [min, max] = boxes[i];
            glm::dvec3 const nearest = glm::clamp(point, min, max);
            double const distance2 = glm::dot(point - nearest, point - nearest);
            if (distance2 < radius * radius)
            {
                searched.insert(static_cast<std::int32_t>(i));
            }
        }
        EXPECT_EQ(walked, searched) << point.x << "," << point.z << " r " << radius;
    }
}

TEST(quad_tree, the_sphere_leaves_out_a_box_it_only_touches)
{
    QuadTreeBuilder builder(0.0, 0.0, 100.0, 100.0);
    builder.Add(0, {10, 0, 10}, {20, 1, 20});
    QuadTree tree;
    builder.Build(tree);
    struct row
    {
        glm::dvec3 point;
        double radius;
        bool found;
    };
    for (auto const& [point, radius, found] : {row{{25, 0.5, 15}, 5.0, false}, row{{25, 0.5, 15}, 5.001, true},
                                               row{{15, 0.5, 15}, 0.001, true}, row{{15, 4, 15}, 3.0, false}})
    {
        int hits = 0;
        tree.VisitSphere(point, radius, [&](QuadTree::Entry const&) { ++hits; });
        EXPECT_EQ(hits, found ? 1 : 0) << point.x << " " << point.y << " r " << radius;
    }
}

} // namespace
