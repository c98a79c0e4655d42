// The per-frame gathering of model trees into draw items and lights, without a device: trees built in code, the
// motion cache's transforms, skins, ranges, spot lights, vehicles with and without the user's cab, and the placement
// of animated scenery models.
#include <cfloat>
#include <cmath>
#include <memory>

#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/d3d12/renderer.h"
#include "tests/support/model_tree.h"
#include "tests/support/saved_value.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

// GoogleTest builds a fresh fixture for each test, so each begins with an empty model, a renderer
// whose motion cache holds nothing for the owner, and a daylight level of 0.5. Several thresholds
// below are chosen around that 0.5.
class model_gathering : public ::testing::Test
{
protected:
    NvRenderer renderer{NvRenderer::device_kind::direct3d12};
    TModel3d model;
    saved_value<double> m_daylight{Global.daylight_level, 0.5};
    int const owner = 0; // any address stands for the owner

    // Adds an opaque mesh that yields one draw item. A null Parent puts it at the top level beside
    // earlier ones. Material 3 is positive and so names a material directly; tests that want a
    // skin slot set a negative number.
    TSubModel& mesh(TSubModel* Parent, std::string const& Name, glm::vec3 Offset = glm::vec3(0.f))
    {
        auto& node = add_model_node(model, Parent, Name, Offset);
        node.type = submodel_type::mesh;
        node.flags = submodel_flag::opaque | submodel_flag::transformed;
        node.geometry = gfx::geometry_handle(1, 1);
        node.material = 3;
        return node;
    }

    // Gathers the whole tree at a squared distance; a negative Distance2 means that none is given.
    NvRenderer::GatheredModel gather(double Distance2, glm::dmat4 const& Placement = glm::dmat4(1.0),
                                     skin_set const* Skins = nullptr)
    {
        NvRenderer::GatheredModel gathered;
        // The scope must be alive while GatherModel runs, as it ties the cached transforms to this
        // owner. The address is the same on each call, so a second gathering in one test finds the
        // transforms of the first.
        MotionCache::OwnerScope const scope(renderer.GetMotionCache(), &owner);
        renderer.GatherModel(gathered, model.root, Skins, Distance2, Placement);
        return gathered;
    }
};

TEST_F(model_gathering, a_first_gathering_has_a_zero_previous_transform_unless_no_distance_is_given)
{
    auto& root = mesh(nullptr, "body", {1.f, 2.f, 3.f});
    // The limits are squared: 4 to 400 is 2 to 20 units, and the squared distance 10 used below
    // lies inside.
    root.maxDistanceSq = 400.f;
    root.minDistanceSq = 4.f;
    auto const placement = glm::translate(glm::dmat4(1.0), glm::dvec3(100.0, 0.0, -50.0));
    auto const first = gather(10.0, placement);
    // ASSERT stops the test here if the list is empty, so items[0] is not read out of bounds.
    ASSERT_EQ(first.items.size(), 1u);
    // The placement (100, 0, -50) plus the mesh offset (1, 2, 3).
    EXPECT_EQ(first.items[0].transform[3], glm::dvec3(101.0, 2.0, -47.0));
    // All zeros mark a transform without history, which differs from one that stood still.
    EXPECT_EQ(first.items[0].previous_transform, glm::dmat4x3(0.0));
    // with a distance given the range was tested here and the draw does not test it again
    EXPECT_EQ(first.items[0].max_distance2, DBL_MAX);
    EXPECT_EQ(first.items[0].min_distance2, -DBL_MAX);
    auto const moved = gather(10.0, glm::translate(placement, glm::dvec3(0.0, 0.0, 1.0)));
    EXPECT_EQ(moved.items[0].previous_transform, first.items[0].transform);
    EXPECT_EQ(moved.items[0].transform[3], glm::dvec3(101.0, 2.0, -46.0));

    // no distance: the draw tests the ranges, and nothing moves
    renderer.GetMotionCache().Forget(&owner);
    // The owner was just forgotten, so the equal transforms below come from the missing distance
    // and not from the cache.
    auto const undistanced = gather(-1.0, placement);
    ASSERT_EQ(undistanced.items.size(), 1u);
    EXPECT_EQ(undistanced.items[0].previous_transform, undistanced.items[0].transform);
    EXPECT_EQ(undistanced.items[0].max_distance2, 400.0);
    EXPECT_EQ(undistanced.items[0].min_distance2, 4.0);
}

TEST_F(model_gathering, a_sub_model_shows_from_its_minimum_up_to_before_its_maximum_and_hides_its_subtree)
{
    auto& root = mesh(nullptr, "far");
    root.maxDistanceSq = 100.f;
    root.minDistanceSq = 25.f;
    // The child sets no range of its own, so a count of 0 rather than 1 shows that the hidden root
    // took it along.
    mesh(&root, "child");
    struct row
    {
        double distance2;
        std::size_t items;
    };
    // 100 is already outside and 25 still inside; -1 skips the range test, so both meshes are
    // gathered.
    for (auto const& [distance2, items] : {row{100.0, 0}, row{99.99, 2}, row{25.0, 2}, row{24.99, 0}, row{-1.0, 2}})
    {
        EXPECT_EQ(gather(distance2).items.size(), items) << distance2;
    }
    // 50 lies within 25 to 100, so only the cleared visibility can empty the list.
    root.visible = 0;
    EXPECT_TRUE(gather(50.0).items.empty());
}

TEST_F(model_gathering, skins_give_the_material_and_the_skin_flags_the_translucency)
{
    auto& first = mesh(nullptr, "a");
    first.material = -1;
    auto& second = mesh(nullptr, "b");
    second.material = -2;
    auto& glass = mesh(nullptr, "c");
    glass.flags = submodel_flag::translucent;
    skin_set skins;
    skins.SkinFlags = 0x30300030;
    // Material -1 takes the first entry, 7, and -2 the second, 0.
    skins.SkinMaterials = {7, 0, 0, 0};
    auto const with_skins = gather(1.0, glm::dmat4(1.0), &skins);
    ASSERT_EQ(with_skins.items.size(), 3u);
    EXPECT_EQ(with_skins.items[0].material, 7);
    // skin 2 is 0: a material of 0, where the drawing of the list stops
    EXPECT_EQ(with_skins.items[1].material, 0);
    EXPECT_FALSE(with_skins.items[0].translucent);
    EXPECT_TRUE(with_skins.items[2].translucent);
    EXPECT_TRUE(with_skins.has_opaque);
    EXPECT_TRUE(with_skins.has_translucent);
    // a skin flag byte without the translucent bits makes nothing translucent; without skins the byte is 0x30
    skins.SkinFlags = 0x10;
    // The glass keeps its translucent flag, so the mesh flag alone is not enough: the skin flags
    // must agree.
    EXPECT_FALSE(gather(1.0, glm::dmat4(1.0), &skins).has_translucent);
    auto const without = gather(1.0);
    // With no skin set to look in, material -1 also comes out as 0.
    EXPECT_EQ(without.items[0].material, 0);
    EXPECT_TRUE(without.items[2].translucent);
}

TEST_F(model_gathering, a_spot_light_lights_only_while_the_scene_is_darker_than_its_threshold)
{
    auto& lamp = add_model_node(model, nullptr, "lamp", {0.f, 5.f, 0.f});
    lamp.type = submodel_type::free_spotlight;
    lamp.flags = submodel_flag::transformed;
    lamp.diffuse = glm::vec4(1.f, 0.5f, 0.25f, 1.f);
    // For a spot light this is the daylight threshold: 0.5 is below 0.8, so the lamp is lit.
    lamp.selfIllumination = 0.8f;
    lamp.cosHotspot = 0.9f;
    lamp.cosFalloff = 0.7f;
    mesh(&lamp, "shade");
    // turned so that its third axis points up and to +x
    lamp.SetTransform(glm::translate(glm::mat4(1.f), glm::vec3(0.f, 5.f, 0.f)) *
                      glm::rotate(glm::mat4(1.f), glm::radians(30.f), glm::vec3(0.f, 1.f, 0.f)));
    auto const lit = gather(1.0);
    ASSERT_EQ(lit.lights.size(), 1u);
    auto const& light = lit.lights[0];
    // The diffuse colour times ten.
    EXPECT_EQ(light.colour, glm::vec3(10.f, 5.f, 2.5f));
    // SetTransform replaced the offset given at creation; had the two added up, y would be 10.
    EXPECT_NEAR(light.position.y, 5.0, 1e-6);
    // The light shines against the third axis: a turn of 30 degrees about y makes that axis (0.5,
    // 0, 0.866), so the direction is (-0.5, 0, -0.866).
    EXPECT_NEAR(light.direction.x, -std::sin(glm::radians(30.f)), 1e-6);
    EXPECT_NEAR(light.direction.z, -std::cos(glm::radians(30.f)), 1e-6);
    // 2.126 + 3.576 + 0.1805 = 5.8825, which gives a range of about 24.25, the distance at which
    // inverse-square falloff brings the luminance down to 0.01.
    float const luminance = 0.2126f * 10.f + 0.7152f * 5.f + 0.0722f * 2.5f;
    EXPECT_FLOAT_EQ(light.range, std::sqrt(luminance / 0.01f));
    EXPECT_EQ(light.inner_cone_cos, 0.9f);
    EXPECT_EQ(light.outer_cone_cos, 0.7f);
    // The one item is the shade; the lamp itself adds a light and no draw item.
    EXPECT_EQ(lit.items.size(), 1u);

    // dark: no light, and the shade below it is not gathered either
    for (auto const& [level, daylight] : {std::pair{0.f, 0.5}, std::pair{1.f, 0.9}})
    {
        // Either cause is enough alone: a light level of 0 at the daylight that lit the lamp
        // before, or a daylight of 0.9 above the 0.8 threshold.
        lamp.lightLevel = level;
        Global.daylight_level = daylight;
        auto const dark = gather(1.0);
        EXPECT_TRUE(dark.lights.empty()) << level << " " << daylight;
        EXPECT_TRUE(dark.items.empty()) << level << " " << daylight;
    }
}

TEST_F(model_gathering, a_self_lit_mesh_glows_by_its_light_level_below_its_threshold)
{
    auto& sign = mesh(nullptr, "sign");
    sign.selfIllumination = 0.6f;
    sign.lightLevel = 0.75f;
    EXPECT_EQ(gather(1.0).items[0].emission, 0.75f);
    // at the threshold (0.6 in single precision, a little above 0.6) and above it: no glow
    Global.daylight_level = static_cast<double>(0.6f);
    EXPECT_EQ(gather(1.0).items[0].emission, 0.f);
    Global.daylight_level = 0.7;
    EXPECT_EQ(gather(1.0).items[0].emission, 0.f);
}

TEST_F(model_gathering, a_sub_model_without_transform_bits_keeps_its_parents_placement)
{
    // the arm has no transform bits: its own offset is not applied, the hand below it has one
    auto& arm = add_model_node(model, nullptr, "arm", {0.f, 0.f, 2.f});
    arm.flags = 0; // no transform bits: the parent's placement stands
    auto& hand = mesh(&arm, "hand", {1.f, 0.f, 0.f});
    auto const items = gather(1.0).items;
    ASSERT_EQ(items.size(), 1u);
    // Had the arm's offset been applied, z would be 2.
    EXPECT_EQ(items[0].transform[3], glm::dvec3(1.0, 0.0, 0.0));
    (void)hand;
}

TEST_F(model_gathering, the_placement_turns_about_y_then_x_then_z)
{
    // Three different angles, in degrees, so that a swapped axis or order changes the matrix.
    glm::vec3 const angles(20.f, 35.f, -10.f);
    auto const placement = NvRenderer::ModelPlacement({5.0, 1.0, -3.0}, angles);
    // The angles are multiplied in single precision and only then widened. Radians computed in
    // double would differ by far more than the 1e-12 allowed below.
    auto const expected =
        glm::translate(glm::dmat4(1.0), glm::dvec3(5.0, 1.0, -3.0)) *
        glm::eulerAngleYXZ(static_cast<double>(angles.y * 0.017453292f), static_cast<double>(angles.x * 0.017453292f),
                           static_cast<double>(angles.z * 0.017453292f));
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(placement[column][row], expected[column][row], 1e-12) << column << " " << row;
        }
    }
}

TEST_F(model_gathering, only_the_controlled_vehicle_fills_its_cab)
{
    // Keeps the installed hook so that the replacement set below does not outlast this test.
    saved_value<TDynamicObject const* (*)()> driven{vehicle_cab_hooks::installed().driven_vehicle};
    mesh(nullptr, "body");
    TModel3d cab;
    auto& desk = add_model_node(cab, nullptr, "desk");
    desk.type = submodel_type::mesh;
    // A handle other than the body's (1, 1), so the check on the cab item can tell the two models
    // apart.
    desk.geometry = gfx::geometry_handle(1, 2);
    TDynamicObject vehicle;
    vehicle.MainModel = &model;
    vehicle.CabModel = &cab;
    vehicle.Position = {10.0, 0.0, 0.0};
    NvRenderer::DynamicRecord record;
    record.vehicle = &vehicle;
    record.distance2 = 4.0;
    // Static, because the hook is a plain function pointer: a lambda converts to one only without
    // captures, and it can use a static without capturing it.
    static TDynamicObject const* controlled = nullptr;
    vehicle_cab_hooks::installed().driven_vehicle = [] { return controlled; };
    // A static keeps its value when the test is repeated in one process, so it is cleared before
    // use as well as at the end.
    controlled = nullptr;
    renderer.GatherDynamic(record, 1);
    EXPECT_EQ(record.exterior.items.size(), 1u);
    EXPECT_TRUE(record.cab.items.empty());
    EXPECT_EQ(record.exterior.items[0].transform[3], glm::dvec3(10.0, 0.0, 0.0));
    controlled = &vehicle;
    renderer.GatherDynamic(record, 2);
    // Still one item after a second gathering into the same record: the lists are refilled, not
    // appended to.
    EXPECT_EQ(record.exterior.items.size(), 1u);
    ASSERT_EQ(record.cab.items.size(), 1u);
    EXPECT_EQ(record.cab.items[0].geometry, gfx::geometry_handle(1, 2));
    // The vehicle is a local, so the static must not keep pointing to it after the test returns.
    controlled = nullptr;
}

} // namespace
