// The advanced renderer's copy of the scene, without a device: the collectors over a region read through the
// scenery-text harness, the per-frame update of vehicles, moving tracks and animated models, the order in which the
// vehicles and models are drawn, and what is left of the tables when their objects go.
#include <cfloat>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/scene_drawing.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/model_tree.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_kind.h"
#include "tests/track/traction_kind.h"
#include "track/traction.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// A renderer without a device as the current one, and the world's tables emptied afterwards.
class scene_gathering : public ::testing::Test
{
protected:
    // The renderer and the hook in place before the test are put aside here, and the destructor
    // puts them back. Without that, the device-less renderer or a test's hook would still be
    // installed when the next test starts.
    scene_gathering() : m_previous(std::move(current_renderer)), m_driven(vehicle_cab_hooks::installed().driven_vehicle)
    {
        current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        // A typed view of the object that current_renderer owns. It must not be used once the
        // destructor has moved the previous renderer back, since that assignment destroys the
        // test's renderer.
        renderer = static_cast<NvRenderer*>(current_renderer.get());
    }
    ~scene_gathering() override
    {
        // The tables go first, while the test's renderer is still the current one. The vehicles
        // and instances point at models held as members of the fixture, and members are destroyed
        // only after this body has run, so no table entry outlives its model.
        simulation::Vehicles.clear();
        simulation::Instances.clear();
        simulation::Region.reset();
        simulation::Traction.clear();
        simulation::path_table.clear();
        current_renderer = std::move(m_previous);
        vehicle_cab_hooks::installed().driven_vehicle = m_driven;
        // The pointer is static and so outlasts the fixture; left as it was, it would carry the
        // address of a freed vehicle into the next test.
        driven = nullptr;
    }

    // A fatal assertion in here leaves this function but not the test that called it; the test
    // runs on with a failure recorded. Tests that use add_model call this first, even with an
    // empty text, because add_model inserts through simulation::Region.
    static void read(std::string const& Text)
    {
        auto const summary = scenery_text::read(Text);
        ASSERT_EQ(summary.unknown_kinds, 0);
        ASSERT_EQ(summary.unexpected_tokens, 0);
    }

    // A vehicle with a model of its own at the position, in the vehicle table.
    TDynamicObject& add_vehicle(glm::dvec3 const& Position)
    {
        auto vehicle = std::make_unique<TDynamicObject>();
        // The model is a member of the fixture that all vehicles added here point to. It has no
        // sub-models, so tests that need a size or glass write radius or has_translucent into the
        // records by hand.
        vehicle->MainModel = &m_vehicle_model;
        vehicle->Position = Position;
        // Taken before the move, because the pointer is empty once the table has it. The object
        // itself stays where it is on the heap, so the reference holds until the table drops the
        // vehicle.
        auto& added = *vehicle;
        simulation::Vehicles.insert(std::move(vehicle));
        return added;
    }

    // A scenery model of the flag word at the position, in the instance table and the region's cell.
    // Unless Static, the model's tree starts with a turning frame, which keeps it an animated model.
    TAnimModel& add_model(std::string const& Name, glm::dvec3 const& Position, std::uint32_t Flags, bool Lights = false,
                          bool Static = false, TModel3d* Shared = nullptr)
    {
        scene::node_data data;
        data.name = Name;
        data.type = "model";
        auto model = std::make_unique<TAnimModel>(data);
        // Two placements of the same mesh are made by passing the first one's model as Shared.
        // Otherwise a new model is made and kept in m_models, which holds pointers, so that growth
        // of the vector does not move models already handed out.
        auto* const shared = Shared != nullptr ? Shared : m_models.emplace_back(std::make_unique<TModel3d>()).get();
        // Written to a shared model as well, so a second placement has to pass the same flag word
        // as the first or it changes both.
        shared->flags = Flags;
        model->model = shared;
        // A shared model already has its tree, so no frame is added to it. For a new model this
        // frame is what decides the path: with it the tests find an animated-model record, without
        // it the meshes can go into instance batches.
        if (!Static && Shared == nullptr)
        {
            auto& frame = add_model_node(*shared, nullptr, "frame");
            frame.flags = submodel_flag::animated | submodel_flag::transformed;
            frame.animation = submodel_animation::rotate;
        }
        // The centre picks the region cell the model is listed in, and the gathered record repeats
        // both values: the centre as its position and the 3 as its half extent on all three axes.
        model->area.center = Position;
        model->area.radius = 3.f;
        model->lightCount = Lights ? 1 : 0;
        auto& added = *model;
        // The region is handed the model by reference and does not take it over; ownership passes
        // to the instance table in the next step. The flags are read from the model here, so its
        // TModel3d has to be attached and flagged before.
        simulation::Region->insert(
            &added, added,
            scene::instance_flags{added.RenderFlags(), static_cast<std::uint32_t>(added.skinSet.SkinFlags)});
        simulation::Instances.insert(std::move(model));
        return added;
    }

    // A mesh sub-model of a square chunk of the renderer's, 2 m on a side about (0, 1, 0), under the model's root.
    TSubModel& add_mesh(TAnimModel& Model, std::string const& Name, float MinDistance2, material_handle Material)
    {
        auto& node = add_model_node(*Model.model, nullptr, Name);
        node.type = submodel_type::mesh;
        node.flags = submodel_flag::opaque;
        // The range is in squared metres: a minimum of 400 means 20 m, and the fixed maximum of
        // 1e6 means 1000 m. A negative minimum is allowed, and the batching test uses one to get
        // the coarse grid.
        node.minDistanceSq = MinDistance2;
        node.maxDistanceSq = 1e6f;
        node.material = Material;
        // Made on first use and then kept, so the meshes of one test share a bank.
        if (m_bank == gfx::null_handle)
        {
            m_bank = renderer->create_geometry_bank();
        }
        gfx::vertex_array vertices(3);
        // Three corners are enough to span the box: x -1 to 1, y 0 to 2, z -1 to 1. The half
        // extents are thus 1 on each axis, which gives the radius of sqrt(3) that the instance row
        // test expects.
        vertices[0].position = {-1.f, 0.f, -1.f};
        vertices[1].position = {1.f, 2.f, -1.f};
        vertices[2].position = {1.f, 0.f, 1.f};
        gfx::userdata_array none;
        node.geometry = renderer->insert_geometry(vertices, none, m_bank, 4);
        return node;
    }

    // Sets which vehicle the renderer finds as the driven one; null means none. Call it with null
    // before the vehicle is freed and another update follows, as the hook goes on returning the
    // stored pointer.
    void drive(TDynamicObject const* Vehicle)
    {
        driven = Vehicle;
        // The hook is a plain function pointer, so the lambda cannot capture anything; the vehicle
        // reaches it through the static member.
        vehicle_cab_hooks::installed().driven_vehicle = [] { return driven; };
    }

    NvRenderer* renderer = nullptr;
    // Static because the captureless hook in drive has no fixture to read it from.
    static inline TDynamicObject const* driven = nullptr;

private:
    gfx::geometry_handle m_bank;
    std::unique_ptr<gfx_renderer> m_previous;
    // The hook found at construction, kept as the bare function pointer that it is.
    TDynamicObject const* (*m_driven)();
    TModel3d m_vehicle_model;
    std::vector<std::unique_ptr<TModel3d>> m_models;
};

// A triangle of the three corners (x, y, z), with the material and range.
std::string triangle(std::string const& Name, std::string const& Range, std::string const& Material,
                     glm::dvec3 const& A, glm::dvec3 const& B, glm::dvec3 const& C)
{
    auto const corner = [](glm::dvec3 const& P)
    { return std::to_string(P.x) + " " + std::to_string(P.y) + " " + std::to_string(P.z) + " 0 1 0 0 0"; };
    return "node " + Range + " " + Name + " triangles " + Material + "\n" + corner(A) + " end " + corner(B) + " end " +
           corner(C) + " endtri\n";
}

// A traction node of thickness 2 at the given x, with its first pair of points at height 5,
// running from z 0 to z 40. The box centre therefore has x equal to X and z equal to 20, and the
// test uses the first to tell the wires apart.
std::string wire(std::string const& Name, std::string const& Material, int Flags, double X)
{
    auto const x = std::to_string(X);
    return "node -1 0 " + Name + " traction none 3000 1000 0.01 " + Material + " 2 " + std::to_string(Flags) + " " + x +
           " 5 0 " + x + " 5 40 " + x + " 6.5 0 " + x + " 6.5 40 1.2 10 4 0.2 vis endtraction\n";
}

TEST_F(scene_gathering, shapes_take_the_box_of_their_chunk_at_their_origin_and_need_a_material)
{
    // The boxes follow from the corners. For "far" x runs from 100 to 110, y from 0 to 2 and z
    // from 100 to 130, so the centre is (105, 1, 115) and the half extents are (5, 1, 15). For
    // "near" they are (-290, 2.5, 40.5) and (10, 1.5, 0.5).
    read(triangle("far", "-1 0", "grass", {100, 0, 100}, {110, 2, 100}, {100, 0, 130}) +
         triangle("near", "200 0", "stone", {-300, 1, 40}, {-280, 1, 40}, {-300, 4, 41}) +
         triangle("bare", "-1 0", "grit", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    // a shape whose material did not load
    for (auto const& [slot, section] : simulation::Region->made_sections())
    {
        for (auto& shape : section->shapes)
        {
            if (renderer->material(shape.material).name() == "grit")
            {
                // Has to happen before GatherScene, which builds the records from the shapes as
                // they are then. Three shapes are read, and this one is the reason that two
                // records are expected.
                shape.material = null_material_handle;
            }
        }
    }
    renderer->GatherScene();
    ASSERT_TRUE(renderer->SceneGathered());
    auto const& shapes = renderer->Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    struct expected
    {
        glm::dvec3 min, max;
        std::string material;
    };
    for (auto const& [min, max, material] :
         {expected{{100, 0, 100}, {110, 2, 130}, "grass"}, expected{{-300, 1, 40}, {-280, 4, 41}, "stone"}})
    {
        // Looked up by material name, so the test does not depend on the order in which the
        // sections are walked.
        auto const found = std::find_if(shapes.begin(), shapes.end(),
                                        [&](NvRenderer::ShapeRecord const& Record)
                                        { return renderer->material(Record.material).name() == material; });
        ASSERT_NE(found, shapes.end()) << material;
        // the box of the world corners, whatever the origin the vertices were made relative to
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(found->box_centre[axis], (min[axis] + max[axis]) / 2, 1e-3) << material << " " << axis;
            EXPECT_NEAR(found->box_half_extent[axis], (max[axis] - min[axis]) / 2, 1e-3) << material << " " << axis;
        }
        EXPECT_TRUE(found->opaque);
        EXPECT_FALSE(found->translucent);
        EXPECT_NE(found->geometry, 0u);
    }
    // both in the tree, the lines' tree empty
    EXPECT_EQ(renderer->ShapeTree().entries.size(), 2u);
    EXPECT_TRUE(renderer->LineTree().entries.empty());
}

TEST_F(scene_gathering, wires_are_coloured_by_their_material_and_first_state_bit)
{
    struct row
    {
        char const* material;
        int flags;
        glm::vec3 colour;
        float surface;
    };
    // Bit 0 of the flags picks between the two looks of a material. Steel with 3 has that bit set
    // and gets the same values as copper with 1, while aluminium with 2 has it clear and gets the
    // paler grey with factor 0.1. For "none" everything is zero whatever the bit.
    row const rows[] = {
        {"cu", 1, {0.f, 0.32549f, 0.2882353f}, 0.8f},
        {"cu", 0, {0.35098f, 0.22549f, 0.1f}, 0.1f},
        {"steel", 3, {0.f, 0.32549f, 0.2882353f}, 0.8f},
        {"al", 1, {0.1f, 0.1f, 0.1f}, 0.8f},
        {"al", 2, {0.25f, 0.25f, 0.25f}, 0.1f},
        {"none", 1, {0.f, 0.f, 0.f}, 0.f},
        {"none", 0, {0.f, 0.f, 0.f}, 0.f},
    };
    std::string text;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        text += wire("w" + std::to_string(i), rows[i].material, rows[i].flags, 10.0 * static_cast<double>(i));
    }
    read(text);
    renderer->GatherScene();
    auto const& lines = renderer->Lines();
    ASSERT_EQ(lines.size(), std::size(rows));
    for (auto const& record : lines)
    {
        // the wires stand 10 m apart in x, in the order of the table
        auto const index = static_cast<std::size_t>(std::lround(record.box_centre.x / 10.0));
        ASSERT_LT(index, std::size(rows));
        auto const& [material, flags, colour, surface] = rows[index];
        SCOPED_TRACE(std::string(material) + " " + std::to_string(flags));
        // Compared exactly, unlike the width below: the collector has to yield the very same
        // single precision values as the table above.
        EXPECT_EQ(record.colour, colour);
        EXPECT_EQ(record.surface_factor, surface);
        EXPECT_EQ(record.wire_flag, 1.f);
        // The thickness of 2 written by wire, times 0.005. Plain lines use 0.01 instead, as the
        // next test shows.
        EXPECT_FLOAT_EQ(record.line_width, 2.f * 0.005f);
        EXPECT_NEAR(record.box_centre.z, 20.0, 1e-3);
    }
}

TEST_F(scene_gathering, lines_take_their_width_by_the_setting_and_their_colour)
{
    // Colour 255 51 0 and width 3, from z 0 to z 8. Scaled by 255 the colour becomes 1, 0.2 and 0,
    // and the box has its centre at z 4 with a half extent of 4.
    read("node -1 0 fence lines 255 51 0 3 0 0 0 0 0 8 endline\n");
    renderer->GatherScene();
    ASSERT_EQ(renderer->Lines().size(), 1u);
    auto const& record = renderer->Lines().front();
    EXPECT_FLOAT_EQ(record.line_width, 3.f * 0.01f);
    EXPECT_FLOAT_EQ(record.colour.r, 1.f);
    EXPECT_FLOAT_EQ(record.colour.g, 0.2f);
    EXPECT_FLOAT_EQ(record.colour.b, 0.f);
    // The flag tells the two kinds of line record apart: 0 for a lines node, 1 for a traction
    // wire. The surface factor of a lines node is 1.
    EXPECT_EQ(record.wire_flag, 0.f);
    EXPECT_EQ(record.surface_factor, 1.f);
    EXPECT_NEAR(record.box_centre.z, 4.0, 1e-3);
    EXPECT_NEAR(record.box_half_extent.z, 4.0, 1e-3);
}

TEST_F(scene_gathering, a_model_in_both_instance_lists_gives_one_record_with_its_flags)
{
    read("");
    // 0x30: opaque and translucent parts, so the region lists the model twice
    auto& both = add_model("both", {10, 0, 10}, 0x30);
    auto& lit = add_model("lit", {-500, 0, 20}, 0x10, true);
    auto& see_through = add_model("glass", {30, 0, 700}, 0x20);
    // The three checks up to GatherScene establish the precondition: the region really does hold
    // the model in both lists. Otherwise the count of three records would prove nothing about
    // duplicates.
    auto const& cell = simulation::Region->section_at(both.area.center).cell_at(both.area.center);
    ASSERT_EQ(std::count(cell.instances_opaque.begin(), cell.instances_opaque.end(), &both), 1);
    ASSERT_EQ(std::count(cell.instances_translucent.begin(), cell.instances_translucent.end(), &both), 1);
    renderer->GatherScene();
    auto const& records = renderer->AnimObjs();
    // The cells hold four list entries for three models, since "both" stands in two lists; its two
    // entries have to merge into one record with both flags set.
    ASSERT_EQ(records.size(), 3u);
    struct row
    {
        TAnimModel const* model;
        bool opaque, translucent, dynamic;
    };
    // Only "lit" was given a light, and it is the one whose record is dynamic; the turning frame
    // that all three have does not make a record so.
    for (auto const& [model, opaque, translucent, dynamic] :
         {row{&both, true, true, false}, row{&lit, true, false, true}, row{&see_through, false, true, false}})
    {
        auto const found = std::find_if(records.begin(), records.end(),
                                        [&](NvRenderer::AnimObjRecord const& Record) { return Record.model == model; });
        ASSERT_NE(found, records.end()) << model->name();
        EXPECT_EQ(found->name, model->name());
        EXPECT_EQ(found->has_opaque, opaque) << model->name();
        EXPECT_EQ(found->has_translucent, translucent) << model->name();
        EXPECT_EQ(found->dynamic, dynamic) << model->name();
        EXPECT_EQ(found->half_extent, glm::dvec3(3.0));
        EXPECT_EQ(found->position, model->area.center);
        // Asked with null in place of a sub-model, the answer is true for these models after the
        // gathering. The deletion test relies on it turning false when the model goes.
        EXPECT_TRUE(renderer->IsInstanced(model, nullptr));
    }
    EXPECT_EQ(renderer->AnimObjTree().entries.size(), 3u);
}

TEST_F(scene_gathering, only_cells_with_switches_are_moving_track_cells_and_they_move_in_range)
{
    // This track lies at x 2000, far from the switch, so the two fall into different cells and a
    // cell wrongly taken for a moving one would show up as a second entry.
    std::string const plain = "node -1 0 plain track normal 100 1.435 0.15 -1 20 0 flat unvis "
                              "2000 0 0 0  0 0 0  0 0 0  2000 0 100 0 0 endtrack\n";
    std::string const points = "node -1 0 points track switch 30 1.435 0.15 25 20 0 flat unvis "
                               "0 0 0 0  0 0 0  0 0 0  0 0 30 0 0  "
                               "0 0 0 0  0 0 10  0 0 -10  2 0 30 0 300 endtrack\n";
    read(plain + points);
    renderer->GatherScene();
    auto const& cells = renderer->AnimatedTrackCells();
    ASSERT_EQ(cells.size(), 1u);
    // The switch starts at the origin and runs along z, so its cell spans 0 to 250 m on both axes
    // and has its centre at 125, 125.
    EXPECT_NEAR(cells[0].centre.x, 125.0, 1e-9);
    EXPECT_NEAR(cells[0].centre.z, 125.0, 1e-9);
    // out of range the cell's chain does not move; in range it moves once for the frame
    renderer->UpdateScene({5000, 0, 5000}, 500.0, 7);
    EXPECT_NE(cells[0].cell->animation_frame, 7);
    renderer->UpdateScene({0, 0, -100}, 500.0, 8);
    EXPECT_EQ(cells[0].cell->animation_frame, 8);
}

TEST_F(scene_gathering, vehicles_are_visible_by_their_angular_size_and_the_controlled_one_always)
{
    read("");
    auto& near = add_vehicle({0, 0, 200});
    auto& far = add_vehicle({0, 0, -201});
    auto& driven_far = add_vehicle({90000, 0, 0});
    renderer->GatherScene();
    ASSERT_EQ(renderer->Dynamics().size(), 3u);
    for (auto& record : renderer->Dynamics())
    {
        // Set by hand after the gathering, so that the angular size is simply 1 over the squared
        // distance.
        record.radius = 1.0;
    }
    drive(&driven_far);
    renderer->UpdateScene(glm::dvec3(0.0), 2500.0, 1);
    // 1 / 200² is just the limit; 1 / 201² below it; the driven vehicle at 90 km
    EXPECT_EQ(renderer->VisibleDynamics(), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(renderer->ControlledDynamic(), 2u);
    EXPECT_EQ(renderer->Dynamics()[0].vehicle, &near);
    EXPECT_EQ(renderer->Dynamics()[1].vehicle, &far);
    // The squared distance is brought up to date for a vehicle that is not visible too: 201 * 201
    // = 40401.
    EXPECT_DOUBLE_EQ(renderer->Dynamics()[1].distance2, 201.0 * 201.0);

    // With nobody driving, the vehicle at 90 km is judged by its size like the others and drops
    // out.
    drive(nullptr);
    renderer->UpdateScene(glm::dvec3(0.0), 2500.0, 2);
    EXPECT_EQ(renderer->VisibleDynamics(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(renderer->ControlledDynamic(), NvRenderer::no_vehicle);
}

TEST_F(scene_gathering, the_camera_entry_moves_each_update_and_stands_while_updates_pause)
{
    read("");
    add_vehicle({0, 0, 10});
    renderer->GatherScene();
    renderer->Dynamics()[0].radius = 1.0;
    // A reference into the motion cache, so the checks below see what each FrameUpdate leaves
    // there.
    auto const& camera = renderer->GetMotionCache().Camera();
    renderer->FrameUpdate({1, 2, 3}, 1000.0, 1);
    renderer->FrameUpdate({4, 5, 6}, 1000.0, 2);
    // The entry holds the translation of a view matrix, the camera position negated, with no
    // rotation. The second update moves the first position, (1, 2, 3), into previous and puts (4,
    // 5, 6) into current, so two updates are needed before previous can be checked.
    EXPECT_EQ(camera.current[3], glm::dvec3(-4, -5, -6));
    EXPECT_EQ(camera.previous[3], glm::dvec3(-1, -2, -3));
    EXPECT_EQ(glm::dmat3(camera.current), glm::dmat3(1.0));
    EXPECT_EQ(renderer->VisibleDynamics().size(), 1u);

    // paused: the entry and the visible vehicles stay as the last update left them, whatever the camera does
    renderer->Dynamics()[0].exterior.items.resize(2);
    auto& switches = renderer->GetDebugSwitches();
    switches.pause_animation_updates = true;
    renderer->FrameUpdate({5000, 0, 5000}, 1000.0, 3);
    // Set back at once, so that the pause covers just the one FrameUpdate.
    switches.pause_animation_updates = false;
    EXPECT_EQ(camera.current[3], glm::dvec3(-4, -5, -6));
    EXPECT_EQ(camera.previous[3], glm::dvec3(-1, -2, -3));
    EXPECT_EQ(renderer->VisibleDynamics().size(), 1u);
    EXPECT_EQ(renderer->Dynamics()[0].exterior.items.size(), 2u);
}

TEST_F(scene_gathering, a_vehicle_added_after_the_gathering_is_visible_from_the_next_update)
{
    read("");
    add_vehicle({0, 0, 5});
    renderer->GatherScene();
    ASSERT_EQ(renderer->Dynamics().size(), 1u);
    auto& late = add_vehicle({0, 0, 8});
    // a vehicle without a model gets no record
    simulation::Vehicles.insert(std::make_unique<TDynamicObject>());
    // There is no second GatherScene: the update itself has to notice the vehicle and append its
    // record with position and slot filled in.
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 1);
    ASSERT_EQ(renderer->Dynamics().size(), 2u);
    EXPECT_EQ(renderer->Dynamics()[1].vehicle, &late);
    EXPECT_EQ(renderer->Dynamics()[1].slot, 1u);
    EXPECT_EQ(renderer->Dynamics()[1].position, glm::dvec3(0, 0, 8));
}

TEST_F(scene_gathering, an_emptied_vehicle_table_leaves_no_record_behind)
{
    read("");
    auto& first = add_vehicle({0, 0, 5});
    add_vehicle({0, 0, 6});
    renderer->GatherScene();
    drive(&first);
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 1);
    // The radii are not set in this test, so of the two vehicles just the driven one is visible.
    ASSERT_EQ(renderer->VisibleDynamics().size(), 1u);
    // Must come before the table is cleared, or the hook would hand the next update a freed
    // vehicle.
    drive(nullptr);
    // the table emptied and filled anew: the records of the freed vehicles are skipped (ASan would see them read),
    // the new vehicle gets one of its own
    simulation::Vehicles.clear();
    auto& next = add_vehicle({0, 0, 1});
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 2);
    // Records are counted by a non-null vehicle and not by the size of the table, because a dead
    // record may keep its place with the pointer cleared.
    std::size_t alive = 0;
    for (auto const& record : renderer->Dynamics())
    {
        alive += record.vehicle != nullptr ? 1 : 0;
    }
    EXPECT_EQ(alive, 1u);
    // Whatever is visible has to be the new vehicle. An empty list is accepted as well, since its
    // radius was not set and nobody drives it.
    for (auto const index : renderer->VisibleDynamics())
    {
        EXPECT_EQ(renderer->Dynamics()[index].vehicle, &next);
    }
    // nothing is drawn of the dead records either
    NvRenderer::RenderPass pass;
    renderer->DrawDynamicsAndAnimObjs(pass);
    renderer->GatherLights(pass);
    // The same once more, but with nothing added afterwards: the update has to cope with an empty
    // table after records were made.
    simulation::Vehicles.clear();
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 3);
    EXPECT_TRUE(renderer->VisibleDynamics().empty());
}

TEST_F(scene_gathering, a_deleted_model_drops_its_record)
{
    read("");
    auto& kept = add_model("kept", {10, 0, 10}, 0x10);
    // Given a light, so the record that dies is a dynamic one, while the kept model has an
    // ordinary record.
    auto* gone = &add_model("gone", {20, 0, 10}, 0x10, true);
    renderer->GatherScene();
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 1);
    simulation::delete_model_instance(gone);
    // the model is freed: its record is dead and a new update or draw does not touch it (ASan)
    EXPECT_FALSE(renderer->IsInstanced(gone, nullptr));
    EXPECT_TRUE(renderer->IsInstanced(&kept, nullptr));
    std::size_t alive = 0;
    for (auto const& record : renderer->AnimObjs())
    {
        alive += record.model != nullptr ? 1 : 0;
        // The name can still be compared after the model is freed because the record holds it
        // itself. The record may stay in the table, but then its model pointer has to be null.
        if (record.name == "gone")
        {
            EXPECT_EQ(record.model, nullptr);
        }
    }
    EXPECT_EQ(alive, 1u);
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 2);
    NvRenderer::RenderPass pass;
    renderer->DrawDynamicsAndAnimObjs(pass);
    // The default pass takes opaque parts, which the flag word 0x10 of the kept model stands for;
    // the dead record must not add a second entry.
    EXPECT_EQ(renderer->DrawOrder().size(), 1u);
}

TEST_F(scene_gathering, a_new_region_empties_the_tables)
{
    read(triangle("t", "-1 0", "grass", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    add_model("m", {10, 0, 10}, 0x10);
    renderer->GatherScene();
    EXPECT_FALSE(renderer->SceneOutdated());
    ASSERT_EQ(renderer->Shapes().size(), 1u);
    simulation::Instances.clear();
    read("");
    // The records still describe the earlier region at this point. The renderer only reports that
    // they are outdated; it is ResetScene that empties them.
    EXPECT_TRUE(renderer->SceneOutdated());
    renderer->ResetScene();
    EXPECT_FALSE(renderer->SceneGathered());
    EXPECT_TRUE(renderer->Shapes().empty());
    EXPECT_TRUE(renderer->AnimObjs().empty());
    // The node count tells a reset tree from a gathered one. After ResetScene there are no nodes
    // at all, while gathering an empty region still gives a tree with one node and no shapes.
    EXPECT_EQ(renderer->ShapeTree().nodes.size(), 0u);
    renderer->GatherScene();
    EXPECT_TRUE(renderer->SceneGathered());
    EXPECT_TRUE(renderer->Shapes().empty());
    EXPECT_EQ(renderer->ShapeTree().nodes.size(), 1u);
}

// ---- the order of drawing

TEST_F(scene_gathering, vehicles_and_models_come_in_tree_order_then_index_order_unless_sorted_back_to_front)
{
    read("");
    add_model("m1", {0, 0, 50}, 0x20);
    add_model("m2", {0, 0, 10}, 0x20);
    // The vehicle indices follow the order of adding: 0 at 30 m, 1 at the camera and 2 at 90 m.
    // The expected pairs below depend on it.
    add_vehicle({0, 0, 30});
    add_vehicle({0, 0, 0}); // at the camera: squared distance 0, the largest key
    add_vehicle({0, 0, 90});
    renderer->GatherScene();
    for (auto& record : renderer->Dynamics())
    {
        record.radius = 10.0;
    }
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 1);
    ASSERT_EQ(renderer->VisibleDynamics().size(), 3u);
    // what the vehicles' gathering would have found in models with glass
    for (auto& record : renderer->Dynamics())
    {
        // Done after UpdateScene, whose own gathering found nothing translucent in the empty
        // model. Without the flag the forward pass would have no reason to list the vehicles.
        record.exterior.has_translucent = true;
    }

    NvRenderer::RenderPass pass;
    pass.kind = NvPassKind::forward;
    pass.switches.sort_transparents = false;
    renderer->DrawDynamicsAndAnimObjs(pass);
    // Reduces the current draw order to pairs of kind and index, where kind 0 is a model and kind
    // 1 a vehicle. It reads DrawOrder on each call, so it can be used again after the next draw.
    auto const kinds_and_indices = [&]
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
        for (auto const& entry : renderer->DrawOrder())
        {
            order.emplace_back(entry.kind, entry.index);
        }
        return order;
    };
    auto const unsorted = kinds_and_indices();
    ASSERT_EQ(unsorted.size(), 5u);
    // For the two models only the kind is checked, because their order comes from the tree. The
    // vehicles after them must stand in index order.
    EXPECT_EQ(unsorted[0].first, 0u);
    EXPECT_EQ(unsorted[1].first, 0u);
    EXPECT_EQ((std::vector(unsorted.begin() + 2, unsorted.end())),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}, {1, 1}, {1, 2}}));

    pass.switches.sort_transparents = true;
    renderer->DrawDynamicsAndAnimObjs(pass);
    auto const& models = renderer->AnimObjs();
    // The index of a model in the records is looked up and not assumed. A name that is not found
    // gives the size of the table, which matches no entry and makes the comparison fail.
    auto const model_index = [&](std::string const& Name)
    {
        return static_cast<std::uint32_t>(
            std::find_if(models.begin(), models.end(), [&](auto const& Record) { return Record.name == Name; }) -
            models.begin());
    };
    // farthest first: vehicle at 90, model at 50, vehicle at 30, model at 10, vehicle at 0
    EXPECT_EQ(kinds_and_indices(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                       {1, 2}, {0, model_index("m1")}, {1, 0}, {0, model_index("m2")}, {1, 1}}));
    // Smaller keys are drawn first and the key falls with distance, so the vehicle at squared
    // distance 0 has the largest key and comes last.
    EXPECT_EQ(renderer->DrawOrder().back().key, 0x80000000u);

    // the opaque pass takes none of them: they have only translucent parts
    pass.kind = NvPassKind::gbuffer;
    // Each call builds the order anew, so the five entries of the forward pass must be gone.
    renderer->DrawDynamicsAndAnimObjs(pass);
    EXPECT_TRUE(renderer->DrawOrder().empty());
}

TEST(scene_drawing_rules, the_sort_key_runs_from_far_to_near)
{
    EXPECT_EQ(nv_scene::DistanceKey(0.0), 0x80000000u);
    // 0x3f800000 is the bit pattern of 1.0 in single precision, so the key is 0x80000000 less
    // those bits. For values of zero and above the patterns, read as integers, rise with the
    // value; subtracting turns this round, so that an ascending sort runs from far to near.
    EXPECT_EQ(nv_scene::DistanceKey(1.0), 0x80000000u - 0x3f800000u);
    double const distances[] = {0.0, 1e-6, 0.5, 1.0, 2.0, 1e4, 3e8, 1e30};
    for (std::size_t i = 1; i < std::size(distances); ++i)
    {
        // Strictly greater for each pair of neighbours, hence for the whole list. Distinct
        // distances as small as 1e-6 and as large as 1e30 must not fall on the same key.
        EXPECT_GT(nv_scene::DistanceKey(distances[i - 1]), nv_scene::DistanceKey(distances[i])) << distances[i];
    }
}

TEST(scene_drawing_rules, the_alpha_threshold_by_material_and_pass)
{
    struct row
    {
        std::optional<float> defined;
        NvPassKind kind;
        float threshold;
    };
    // In the forward pass the material's value comes back negated, 0.3 as -0.3, and a material
    // without one gives 0. The other passes in the table use the value as it is, with 0.5 where
    // none is defined.
    for (auto const& [defined, kind, threshold] :
         {row{std::nullopt, NvPassKind::forward, 0.f}, row{0.3f, NvPassKind::forward, -0.3f},
          row{std::nullopt, NvPassKind::gbuffer, 0.5f}, row{0.3f, NvPassKind::gbuffer, 0.3f},
          row{std::nullopt, NvPassKind::shadow, 0.5f}, row{0.3f, NvPassKind::cubemap, 0.3f}})
    {
        EXPECT_EQ(nv_scene::AlphaThreshold(defined, kind), threshold) << static_cast<int>(kind);
    }
}

TEST(scene_drawing_rules, an_item_is_drawn_from_its_minimum_up_to_before_its_maximum)
{
    nv_scene::DrawItem always;
    always.min_distance2 = -DBL_MAX;
    always.max_distance2 = DBL_MAX;
    nv_scene::DrawItem ranged;
    ranged.min_distance2 = 100.0;
    ranged.max_distance2 = 400.0;
    // The list stops short of DBL_MAX because the upper limit is exclusive even for an item
    // without a real range.
    for (double const d : {0.0, 1e-300, 1e300, DBL_MAX * 0.99})
    {
        EXPECT_TRUE(nv_scene::InDrawRange(always, d)) << d;
    }
    // The limits are squared distances, so this item is drawn from 10 m up to 20 m. As 400 itself
    // is excluded, an item that starts at 400 takes over at exactly that distance without the two
    // being drawn together.
    EXPECT_FALSE(nv_scene::InDrawRange(ranged, 99.99));
    EXPECT_TRUE(nv_scene::InDrawRange(ranged, 100.0));
    EXPECT_TRUE(nv_scene::InDrawRange(ranged, 399.99));
    EXPECT_FALSE(nv_scene::InDrawRange(ranged, 400.0));
}

TEST_F(scene_gathering, lines_bind_only_in_the_gbuffer_pass_and_own_pipeline_passes_bind_any_material)
{
    for (auto const kind : {NvPassKind::forward, NvPassKind::cubemap, NvPassKind::shadow, NvPassKind::own_pipeline})
    {
        NvRenderer::RenderPass pass;
        pass.kind = kind;
        rhi::graphics_state state;
        EXPECT_FALSE(renderer->BindLinePipeline(pass, state)) << static_cast<int>(kind);
    }
    NvRenderer::RenderPass own;
    own.kind = NvPassKind::own_pipeline;
    rhi::graphics_state state;
    float threshold = 7.f;
    // Such a pass brings a pipeline of its own: even the null material is accepted, and the
    // state's pipeline is left unset for the caller to fill.
    EXPECT_TRUE(renderer->BindMaterial(0, false, own, state, threshold));
    EXPECT_EQ(state.pipeline, nullptr);
    NvRenderer::RenderPass gbuffer;
    // The gbuffer pass needs a real material, so it refuses both the null handle and an index for
    // which this test has loaded nothing.
    EXPECT_FALSE(renderer->BindMaterial(0, false, gbuffer, state, threshold));
    EXPECT_FALSE(renderer->BindMaterial(99, false, gbuffer, state, threshold));
}

// ---- static instance batches

TEST_F(scene_gathering, placements_300_m_apart_share_a_batch_on_the_coarse_grid_and_not_on_the_fine_one)
{
    read("");
    auto const material = renderer->fetch_material("bark");
    struct row
    {
        float min_distance2; // 0 or more somewhere in the tree: the fine grid of 250 m
        std::size_t batches;
    };
    // With cells of 250 m, x 100 falls into cell 0 and x 400 into cell 1, which makes two batches.
    // A negative minimum selects the coarse grid, where both fall into one cell.
    for (auto const& [min_distance2, batches] : {row{0.f, 2}, row{-1.f, 1}})
    {
        SCOPED_TRACE(min_distance2);
        // Each row starts from nothing. The renderer's tables are emptied before the instances and
        // the region they were gathered from are freed, and a region has to exist again before
        // add_model is called.
        renderer->ResetScene();
        simulation::Instances.clear();
        simulation::Region = std::make_unique<scene::region>();
        auto& first = add_model("tree", {100.0, 0.0, 20.0}, 0x10, false, true);
        add_mesh(first, "crown", min_distance2, material);
        // Shares the first model, mesh included. With a model of its own this placement would have
        // no mesh to put in the same batch.
        add_model("tree", {400.0, 0.0, 20.0}, 0x10, false, true, first.model);
        renderer->GatherScene();
        ASSERT_EQ(renderer->InstanceBatches().size(), batches);
        std::size_t placements = 0;
        for (auto const& batch : renderer->InstanceBatches())
        {
            placements += batch.transforms.size();
            EXPECT_EQ(batch.material, material);
            EXPECT_NE(batch.name.find("_crown"), std::string::npos) << batch.name;
        }
        // The grid changes how the placements are divided but must neither lose nor double one.
        EXPECT_EQ(placements, 2u);
        // wholly instanced: no animated-model records
        EXPECT_TRUE(renderer->AnimObjs().empty());
    }
    // the cells of the fine grid stand in the names
    EXPECT_EQ(renderer->InstanceBatches()[0].name.substr(0, 4), "0_0_");
}

TEST_F(scene_gathering, a_lit_sub_model_keeps_its_model_animated_while_the_other_meshes_are_batched)
{
    read("");
    auto const material = renderer->fetch_material("lamp");
    auto& model = add_model("lamp", {10.0, 0.0, 10.0}, 0x10, true, true);
    auto& post = add_mesh(model, "post", 0.f, material);
    auto& bulb = add_mesh(model, "bulb", 0.f, material);
    auto& unmade = add_mesh(model, "unmade", 0.f, null_material_handle);
    // Ties the bulb to light 0, which add_model enabled through lightCount. It must be in place
    // before GatherScene, where the meshes are divided between the batches and the animated path.
    model.lightOn[0] = &bulb;
    model.lightStates[0] = 1.f; // on, faded in
    model.lightTimers[0] = 1.f;
    renderer->GatherScene();
    // The division is made for each sub-model: the post is batched, while the lit bulb is kept
    // back because its display depends on the state of this one model.
    EXPECT_TRUE(renderer->IsInstanced(&model, &post));
    EXPECT_FALSE(renderer->IsInstanced(&model, &bulb));
    // material 0: marked instanced, drawn by neither path
    EXPECT_TRUE(renderer->IsInstanced(&model, &unmade));
    ASSERT_EQ(renderer->InstanceBatches().size(), 1u);
    EXPECT_NE(renderer->InstanceBatches()[0].name.find("post"), std::string::npos);
    // not wholly instanced: the model keeps its animated-model record
    ASSERT_EQ(renderer->AnimObjs().size(), 1u);
    EXPECT_EQ(renderer->AnimObjs()[0].model, &model);
    // the animated path gathers only the lit part
    renderer->UpdateScene(glm::dvec3(0.0), 1000.0, 1);
    auto const& items = renderer->AnimObjs()[0].gathered_model.items;
    // One item and not two: a post gathered here as well would be drawn twice, once with its batch
    // and once with the model.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].geometry, static_cast<std::uint64_t>(bulb.geometry));
}

TEST_F(scene_gathering, instance_rows_are_the_placements_about_the_batch_centre_and_the_box_holds_every_placement)
{
    read("");
    auto const material = renderer->fetch_material("stone");
    auto& first = add_model("stone", {10.0, 3.0, 5.0}, 0x10, false, true);
    add_mesh(first, "block", 0.f, material);
    // The turn is set after the model went into the tables but before GatherScene, which reads it
    // when it makes the transforms. It also keeps the mesh's square footprint, so the box stays
    // easy to work out.
    add_model("stone", {60.0, 3.0, 5.0}, 0x10, false, true, first.model).angles.y = 90.f;
    renderer->GatherScene();
    ASSERT_EQ(renderer->InstanceBatches().size(), 1u);
    auto const& batch = renderer->InstanceBatches()[0];
    ASSERT_EQ(batch.transforms.size(), 2u);
    // the chunk's corners (-1..1, 0..2, -1..1) at x 10 and, turned, at x 60
    // (the turn's angle is converted in single precision)
    EXPECT_NEAR(batch.box_centre.x, 35.0, 1e-6);
    EXPECT_NEAR(batch.box_half_extent.x, 26.0, 1e-6);
    EXPECT_NEAR(batch.box_centre.y, 4.0, 1e-6);
    EXPECT_NEAR(batch.box_half_extent.z, 1.0, 1e-6);
    // The radius is that of one chunk, from half extents of 1 on each axis, and not that of the
    // box round all placements.
    EXPECT_NEAR(batch.radius, std::sqrt(3.0), 1e-9);
    auto const rows = NvRenderer::InstanceRows(batch);
    // Two placements of three rows with four floats each. The bottom row of the matrix is always 0
    // 0 0 1 and is not stored.
    ASSERT_EQ(rows.size(), 24u);
    for (std::size_t placement = 0; placement < 2; ++placement)
    {
        glm::dmat4 const expected = glm::translate(glm::dmat4(1.0), -batch.box_centre) * batch.transforms[placement];
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                // glm indexes the column first while the rows are stored one after another, hence
                // the swapped indices. The centre is subtracted in double precision and the result
                // narrowed to float only afterwards.
                EXPECT_FLOAT_EQ(rows[placement * 12 + row * 4 + column], static_cast<float>(expected[column][row]));
            }
        }
    }
    EXPECT_NEAR(rows[3], -25.f, 1e-5); // the first placement's x, 10 - 35
}

TEST_F(scene_gathering, a_batch_is_left_out_when_its_nearest_placement_is_nearer_than_its_minimum)
{
    read("");
    auto const material = renderer->fetch_material("far");
    auto& near = add_model("far", {0.0, 0.0, 5.0}, 0x10, false, true);
    add_mesh(near, "shown_from_20m", 400.f, material);
    // Both placements lie in the first 250 m cell, so they share a batch although the minimum of
    // 400 selects the fine grid.
    add_model("far", {0.0, 0.0, 30.0}, 0x10, false, true, near.model);
    renderer->GatherScene();
    ASSERT_EQ(renderer->InstanceBatches().size(), 1u);
    NvRenderer::RenderPass pass;
    struct row
    {
        glm::dvec3 origin;
        std::size_t listed;
    };
    // from the origin the placement at 5 m is the nearest: too near, though the one at 30 m is in range
    for (auto const& [origin, listed] : {row{{0, 0, 0}, 0}, row{{0, 0, -20}, 1}, row{{0, 0, 2000}, 0}})
    {
        pass.origin = origin;
        renderer->DrawInstances(pass);
        EXPECT_EQ(renderer->BatchOrder().size(), listed) << origin.z;
    }
    // Back to the origin from which the batch was listed, so that the empty order can only come
    // from the switch.
    pass.origin = {0, 0, -20};
    pass.switches.instances = false;
    renderer->DrawInstances(pass);
    EXPECT_TRUE(renderer->BatchOrder().empty());
}

} // namespace
