// The editor's changes to nodes of a real region: models and memory cells read by the scenery reader's own code,
// turned, dragged and raised alone and in their groups.
#include "editor/node_manipulator.h"

#include "events/memcell.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "tests/editor/node_groups.h"
#include "tests/events/memcell_kind.h"
#include "tests/support/instance_kind.h"
#include "tests/support/saved_value.h"
#include "tests/support/scenery_models.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using scene::node_manipulator;
using test_groups::group_only;
using test_groups::ungroup;

// Each test starts with no instances while the box model stays in the cache, so a test can reuse
// node names and refer to box.t3d freely.
class node_changes : public ::testing::Test
{
protected:
    node_changes()
    {
        models.model("box", "body\n");
        // the model drawn opaque, so that the cells list it: the cache keeps the model for every later read
        scenery_text::read("node 1000 0 first model 0 0 0 0 box.t3d none endmodel\n");
        model("first").model->flags = 0x10;
        simulation::Instances.clear();
    }
    ~node_changes() override { simulation::Instances.clear(); }

    // Throws on an unknown name rather than returning null, so a scenery text that was not read as
    // meant ends the test with the name instead of a null dereference.
    static TAnimModel& model(char const* name)
    {
        auto* found = simulation::Instances.find(name);
        if (found == nullptr)
        {
            throw std::runtime_error(std::string("no model ") + name);
        }
        return *found;
    }
    // Looks only in the cell that covers the point, in both its opaque and translucent lists. A
    // false says nothing about the other cells, and a point outside the region answers false
    // before any section is asked for.
    static bool filed_at(TAnimModel& Model, glm::dvec3 const& Point)
    {
        if (!scene::region::contains(Point))
        {
            return false;
        }
        auto& cell = simulation::Region->section_at(Point).cell_at(Point);
        return std::count(cell.instances_opaque.begin(), cell.instances_opaque.end(), &Model) +
                   std::count(cell.instances_translucent.begin(), cell.instances_translucent.end(), &Model) >
               0;
    }
    // Unlike the overload for models this one does not ask whether the region contains the point,
    // so the point has to lie inside it.
    static bool filed_at(TMemCell& Cell, glm::dvec3 const& Point)
    {
        auto& cell = simulation::Region->section_at(Point).cell_at(Point);
        return std::count(cell.memorycells.begin(), cell.memorycells.end(), &Cell) > 0;
    }

    scenery_models models;
    saved_value<camera_record> camera{Global.camera};
};

TEST_F(node_changes, angles_wrap_into_a_full_turn_and_snap_to_whole_steps)
{
    struct row
    {
        float angle;
        float change;
        float snap;
        float expected;
    };
    // The sum is snapped, not the change alone: 10 + 33 = 43 goes to 45 in steps of 15, where
    // snapping 33 first would give 40. A half step goes up, 0.5 to 1, and a snap of 0 leaves the
    // angle unrounded. 90 + 720 = 810 needs two turns taken off to come back to 90.
    for (auto const& [angle, change, snap, expected] :
         {row{359.f, 2.f, 0.f, 1.f}, row{1.f, -2.f, 0.f, 359.f}, row{10.f, -370.f, 0.f, 0.f},
          row{90.f, 720.f, 0.f, 90.f}, row{0.5f, 123.7f, 1.f, 124.f}, row{0.5f, 0.f, 1.f, 1.f},
          row{10.f, 33.f, 15.f, 45.f}, row{350.f, 20.f, 1.f, 10.f}})
    {
        SCOPED_TRACE(::testing::Message() << angle << " by " << change << " snapped to " << snap);
        scenery_text::read("node 1000 0 m model 5 0 5 " + std::to_string(angle) + " box.t3d none endmodel\n");
        auto& turned = model("m");
        node_manipulator::rotate(turned, {0.f, change, 0.f}, snap);
        EXPECT_FLOAT_EQ(turned.angles.y, expected);
        EXPECT_EQ(turned.angles.x, 0.f);
        simulation::Instances.clear();
    }
}

TEST_F(node_changes, a_grouped_model_turns_its_group_about_itself)
{
    scenery_text::read("group\n"
                       "node 1000 0 centre model 100 0 100 0 box.t3d none endmodel\n"
                       "node 1000 0 east model 110 2 100 30 box.t3d none endmodel\n"
                       "endgroup\n"
                       "node 1000 0 alone model 120 0 100 0 box.t3d none endmodel\n");
    auto& centre = model("centre");
    auto& east = model("east");
    auto& alone = model("alone");
    group_only({&centre, &east});
    // A node read outside the group block still lands in the group around the whole scenery, so
    // this one has to be taken out by hand.
    ungroup(alone);
    ASSERT_GT(centre.group(), 1u);
    ASSERT_EQ(alone.group(), 0u);
    node_manipulator::rotate(centre, {0.f, 90.f, 0.f}, 0.f);
    EXPECT_FLOAT_EQ(centre.angles.y, 90.f);
    // The turn is added to east's own 30 degrees, and its offset of 10 along x swings to -10 along
    // z: (110, 100) about (100, 100) gives (100, 90), with the height of 2 kept.
    EXPECT_FLOAT_EQ(east.angles.y, 120.f);
    EXPECT_NEAR(east.area.center.x, 100.0, 1e-9);
    EXPECT_EQ(east.area.center.y, 2.0);
    EXPECT_NEAR(east.area.center.z, 90.0, 1e-9);
    EXPECT_TRUE(filed_at(east, east.area.center));
    EXPECT_EQ(alone.angles.y, 0.f);
    EXPECT_EQ(alone.area.center, glm::dvec3(120.0, 0.0, 100.0));
}

TEST_F(node_changes, a_drag_moves_the_group_by_the_node_s_offset_and_refiles_it)
{
    scenery_text::read("group\n"
                       "node 1000 0 lead model 100 0 100 0 box.t3d none endmodel\n"
                       "node 1000 0 follower model 110 3 100 0 box.t3d none endmodel\n"
                       "endgroup\n");
    auto& lead = model("lead");
    auto& follower = model("follower");
    group_only({&lead, &follower});
    EXPECT_TRUE(filed_at(lead, {100.0, 0.0, 100.0}));
    glm::dvec3 const target{600.0, 50.0, -400.0};
    node_manipulator::translate(lead, target, false);
    // Without ctrl the target's height of 50 is ignored. The lead's move of (500, 0, -500) is
    // added to the follower, which goes from (110, 3, 100) to (610, 3, -400) and so keeps its
    // place beside the lead.
    EXPECT_EQ(lead.area.center, glm::dvec3(600.0, 0.0, -400.0));
    EXPECT_EQ(follower.area.center, glm::dvec3(610.0, 3.0, -400.0));
    EXPECT_TRUE(lead.dirty());
    EXPECT_TRUE(filed_at(lead, lead.area.center));
    EXPECT_FALSE(filed_at(lead, {100.0, 0.0, 100.0}));
    EXPECT_TRUE(filed_at(follower, follower.area.center));

    // ctrl takes the height; a target that is not finite (nothing under the cursor) moves nothing
    node_manipulator::translate(lead, target, true);
    EXPECT_EQ(lead.area.center, target);
    // The height is passed on as a difference too: the lead goes up 50, so the follower ends at 3
    // + 50.
    EXPECT_EQ(follower.area.center.y, 53.0);
    // One bad coordinate is enough to refuse the whole move, with ctrl or without.
    node_manipulator::translate(lead, {std::nan(""), 0.0, 0.0}, false);
    node_manipulator::translate(lead, {0.0, INFINITY, 0.0}, true);
    EXPECT_EQ(lead.area.center, target);
}

TEST_F(node_changes, a_model_moved_outside_the_region_keeps_its_place_in_no_cell)
{
    scenery_text::read("node 1000 0 m model 100 0 100 0 box.t3d none endmodel\n");
    auto& moved = model("m");
    EXPECT_TRUE(filed_at(moved, {100.0, 0.0, 100.0}));
    glm::dvec3 const outside{scene::region::half_extent + 10.0, 0.0, 0.0};
    node_manipulator::translate(moved, outside, false);
    // The move is neither refused nor clamped at the border; only the filing is dropped, so
    // position and cells are checked separately.
    EXPECT_EQ(moved.area.center, outside);
    EXPECT_FALSE(filed_at(moved, {100.0, 0.0, 100.0}));
    EXPECT_FALSE(filed_at(moved, outside));
    // back in, it is filed again
    node_manipulator::translate(moved, {200.0, 0.0, 200.0}, false);
    EXPECT_TRUE(filed_at(moved, {200.0, 0.0, 200.0}));
}

TEST_F(node_changes, a_memory_cell_dragged_is_found_in_its_new_cell_and_a_track_only_marked)
{
    scenery_text::read("node -1 0 cell memcell 10 0 10 text 1 2 none endmemcell\n"
                       "node -1 0 rail track normal 60 1.524 0.2 15 25 0 flat vis rail.dds 5 tpbps.dds 0.2 0.5 "
                       "1.5 0 0 0 0 0 0 0 0 0 0 0 0 0 60 0 0 endtrack\n");
    auto* cell = simulation::Memory.find("cell");
    ASSERT_NE(cell, nullptr);
    glm::dvec3 const far_cell{800.0, 0.0, 800.0};
    node_manipulator::translate(*cell, far_cell, false);
    EXPECT_TRUE(filed_at(*cell, far_cell));
    EXPECT_FALSE(filed_at(*cell, {10.0, 0.0, 10.0}));
    node_manipulator::raise_single(*cell, 2.5f);
    EXPECT_EQ(cell->area.center.y, 2.5);
    EXPECT_TRUE(filed_at(*cell, far_cell));

    auto* rail = simulation::path_table.find("rail");
    ASSERT_NE(rail, nullptr);
    // Taken after the read, so the exact comparison below holds whatever centre the reader works
    // out for the track.
    auto const before = rail->area.center;
    node_manipulator::translate(*rail, far_cell, true);
    node_manipulator::raise_single(*rail, 3.f);
    node_manipulator::rotate(*rail, {0.f, 90.f, 0.f}, 1.f);
    // A ctrl drag, a raise and a turn together leave the centre exactly where it was; the mark is
    // their one visible result here.
    EXPECT_TRUE(rail->dirty());
    EXPECT_EQ(rail->area.center, before);
}

TEST_F(node_changes, raising_grows_with_the_distance_from_the_camera_beyond_a_hundred_metres)
{
    Global.camera.position = {0.0, 0.0, 0.0};
    struct row
    {
        double distance;
        double per_pixel;
    };
    // The step is multiplied by distance / 100, but never by less than 1: 50 and 100 both give
    // 0.01 per pixel, 500 gives 0.01 * 5 = 0.05, so ten pixels raise the model by 0.5.
    for (auto const& [distance, per_pixel] : {row{50.0, 0.01}, row{100.0, 0.01}, row{500.0, 0.05}})
    {
        SCOPED_TRACE(distance);
        scenery_text::read("group\nnode 1000 0 m model " + std::to_string(distance) +
                           " 0 0 0 box.t3d none endmodel\nnode 1000 0 n model 0 0 " + std::to_string(distance) +
                           " 0 box.t3d none endmodel\nendgroup\n");
        auto& raised = model("m");
        group_only({&raised, &model("n")});
        // ten pixels of mouse travel upwards
        for (int pixel = 0; pixel < 10; ++pixel)
        {
            // Mouse travel upwards is negative, so the two minus signs give a rise of 0.01 before
            // the distance counts.
            node_manipulator::translate_vertical(raised, -1.f * -0.01f);
        }
        EXPECT_NEAR(raised.area.center.y, 10 * per_pixel, 1e-5);
        EXPECT_NEAR(model("n").area.center.y, 10 * per_pixel, 1e-5) << "the group rises by the node's step";
        simulation::Instances.clear();
    }
}

} // namespace
