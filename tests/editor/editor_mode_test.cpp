// The editor mode over a real scenery read by the scenario reader: entering and leaving the driving view, picks
// answered early and late, drags, turns and insertions, and the keys, with the renderer's picks answered by the
// test.
#include "editor/editor_mode.h"

#include "application/application.h"
#include "core/globals.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "simulation/simulation_state.h"
#include "tests/application/input_fakes.h"
#include "tests/editor/node_groups.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/saved_value.h"
#include "tests/support/scenery_text.h"
#include "tests/support/test_clock.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "track/segment.h"
#include "track/track.h"
#include "core/utilities.h"
#include "vehicle/dynamic_object.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace
{

namespace fs = std::filesystem;
using editor::bank_mode;
using editor::rotation_mode;

// A renderer whose picks the test answers, with the world position under the cursor the test sets (relative to
// the camera, as the renderers give it).
class editing_renderer : public picking_renderer
{
public:
    // The point is relative to the camera, so a test that wants a world place sets under_cursor to
    // that place minus the camera position.
    glm::dvec3 mouse_world_position() const override { return under_cursor; }
    scene::basic_node* last_picked_node() const override { return last_picked; }
    glm::dvec3 under_cursor{0.0};
    // Not owned. It can outlive the model it points to, as the tooltip test shows, so nothing here
    // dereferences it.
    scene::basic_node* last_picked = nullptr;
};

// Panels that answer what the test chose.
class chosen_panels : public editor::editor_ui
{
public:
    bank_mode current_bank_mode() const override { return bank; }
    rotation_mode current_rotation_mode() const override { return rotation; }
    float rotation_value() const override { return value; }
    // A null entry means that nothing in the bank is selected, and it stays null until a test sets
    // one.
    std::shared_ptr<std::string const> selected_bank_entry() const override { return entry; }
    void add_to_bank(std::string const& Text) override { added.push_back(Text); }
    // Counts the calls and does not run the base panels' own update, so a test can read off how
    // many times the mode updated its panels.
    void update() override { ++updates; }

    bank_mode bank = bank_mode::modify;
    rotation_mode rotation = rotation_mode::keep;
    float value = 0.f;
    std::shared_ptr<std::string const> entry;
    std::vector<std::string> added;
    int updates = 0;
};

// The real editor mode with its panels replaced. The base constructor runs first, so the
// replacement made in the constructor body is the one that init() and the handlers see.
class test_editor : public editor::editor_mode
{
public:
    explicit test_editor(cursor_control& Cursor) : editor_mode(Cursor)
    {
        m_userinterface = std::make_shared<chosen_panels>();
    }
    // The static_cast holds because the constructor puts a chosen_panels into m_userinterface. If
    // the mode ever swapped its panels, this cast would have to change too.
    chosen_panels& chosen() { return static_cast<chosen_panels&>(*m_userinterface); }
};

// Loads a small scenery, installs the test's renderer and drives an editor mode by calling its
// handlers directly. Input goes in through pick(), drag() and key(), and results are read from the
// mode, its panels and the simulation tables. The globals that the tests change are captured in
// members built before the constructor body, and the destructor body puts the cameras and the
// renderer back.
class editing : public SceneryReader
{
protected:
    editing() : m_renderer(std::move(current_renderer))
    {
        // The initializer list has already moved the former renderer into m_renderer, which leaves
        // current_renderer null until this line. Everything below, and init() above all, runs with
        // the test renderer in place.
        current_renderer = std::make_unique<editing_renderer>();
        fs::create_directories("models");
        // Called without an overwrite option, copy_file throws if the target exists, so the
        // working directory must not already hold this model.
        fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests/simulation/data/models/house.t3d", "models/house.t3d");
        // The places are used as numbers in the tests: the track is 60 m long and starts at the
        // origin, "lone" stands at (40, 0, 40), "lead" at (100, 0, 100) and "east" 10 m from
        // "lead" along x.
        load_text("node -1 0 rail track normal 60 1.524 0.2 15 25 0 flat vis rail.dds 5 tpbps.dds 0.2 0.5 1.5 0 0 "
                  "0 0 0 0 0 0 0 0 0 0 0 60 0 0 endtrack\n"
                  "node 900 0 lone model 40 0 40 10 house.t3d none endmodel\n"
                  "group\n"
                  "node 900 0 lead model 100 0 100 0 house.t3d none endmodel\n"
                  "node 900 0 east model 110 0 100 0 house.t3d none endmodel\n"
                  "endgroup\n"
                  "node -1 0 cell memcell 10 0 10 text 1 2 none endmemcell\n"
                  "event y multiple 0 none endevent\n");
        EXPECT_TRUE(mode.init());
    }
    ~editing() override
    {
        // This body runs before the members are destroyed, so the saved cameras and renderer are
        // still available. The assignment to current_renderer destroys the editing_renderer, so
        // references from renderer() end here.
        ui::publish_cameras(m_cameras.main, m_cameras.debug);
        current_renderer = std::move(m_renderer);
    }

    editing_renderer& renderer() { return static_cast<editing_renderer&>(*current_renderer); }
    // The result of find() is dereferenced unchecked, so the name must belong to a model that is
    // still loaded. To test for a deleted model, call find() directly, as the deletion test does.
    static TAnimModel& model(char const* Name) { return *simulation::Instances.find(Name); }

    // Picks the node as a left press whose pick the renderer answers while the button is held.
    void pick(scene::basic_node* Node)
    {
        // There is no release here, so the button stays down and a following drag() acts on the
        // picked node. A test that wants the button up sends the release itself.
        mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        renderer().answer_node_pick(Node);
    }
    // The cursor moved by (dx, dy) pixels from where it was, with the modifier keys given.
    void drag(double dx, double dy, bool shift = false, bool ctrl = false, bool alt = false)
    {
        // The cursor handler receives only a position, so the modifiers go through the globals.
        // All three are written on each call, so a key from an earlier drag does not linger into
        // this one.
        Global.shift_state = shift;
        Global.ctrl_state = ctrl;
        Global.alt_state = alt;
        // The position accumulates because the handler takes absolute coordinates: drags of (10,
        // 0) and then (8, 0) report x = 10 and then x = 18.
        cursor += glm::dvec2(dx, dy);
        mode.on_cursor_pos(cursor.x, cursor.y);
    }
    void key(int Key, int Mods, int Action = GLFW_PRESS) { mode.on_key(Key, 0, Action, Mods); }

    // Declared before mode, which takes it by reference in its constructor; members are built in
    // this order and destroyed in reverse.
    recording_cursor pointer;
    test_editor mode{pointer};
    glm::dvec2 cursor{0.0};

    saved_value<bool> free_camera{freefly};
    saved_value<bool> debugging{debugmode};
    saved_value<bool> picking{Global.cab_control_mouse_mode};
    saved_value<bool> active{Global.editor_active};
    saved_value<bool> shift{Global.shift_state};
    saved_value<bool> ctrl{Global.ctrl_state};
    saved_value<bool> alt{Global.alt_state};
    saved_value<camera_record> settings_camera{Global.camera};
    saved_value<std::string> scenery{Global.sceneryfile};
    saved_value<bool> ready{simulation::is_ready};

private:
    // A copy, taken before the constructor body and any test publish other cameras, and published
    // again by the destructor.
    ui::driving_cameras m_cameras{ui::published_cameras()};
    std::unique_ptr<gfx_renderer> m_renderer;
};

// Runs a full visit once for each occupied cab: enter, turn the camera, update, exit. The camera
// must come out on the side that belongs to the cab, and the exit must bring back the cab view as
// published, not the view as turned during the visit.
TEST_F(editing, entering_steps_out_beside_the_occupied_cab_and_leaving_restores_the_driving_view)
{
    TDynamicObject vehicle;
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "loco", 1);
    vehicle.Physics->W = 3.0;
    vehicle.Position = {500.0, 10.0, 200.0};
    TViewCamera in_cab;
    in_cab.Init({500.5, 12.0, 203.0}, {0.1, 0.2, 0.0}, &vehicle);
    TViewCamera debug;
    debug.Init({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}, nullptr);

    // Sideways offsets from the vehicle's centre, index 0 for cab 1 and index 1 for cab -1,
    // compared after the loop.
    double sides[2];
    for (int cab : {1, -1})
    {
        SCOPED_TRACE(cab);
        vehicle.Physics->CabOccupied = cab;
        // Published again on each pass, together with the two flags below, so both passes enter
        // from the same driving view.
        ui::publish_cameras(in_cab, debug);
        freefly = false;
        Global.cab_control_mouse_mode = false;
        // Emptied so that back() further down can only find what this pass recorded.
        pointer.modes.clear();
        pointer.positions.clear();

        mode.enter();
        auto const& outside = mode.camera();
        sides[cab == 1 ? 0 : 1] = outside.position.x - vehicle.Position.x;
        // Cab 1 gives 500.5 + 4.25 = 504.75 and cab -1 gives 496.25. The height drops from 12.0 to
        // 11.6 and z stays as it was.
        EXPECT_DOUBLE_EQ(outside.position.x, 500.5 + cab * 4.25);
        EXPECT_DOUBLE_EQ(outside.position.y, 11.6);
        EXPECT_DOUBLE_EQ(outside.position.z, 203.0);
        EXPECT_EQ(outside.vehicle, nullptr);
        EXPECT_TRUE(freefly);
        EXPECT_TRUE(Global.cab_control_mouse_mode);
        EXPECT_TRUE(Global.editor_active);
        EXPECT_EQ(pointer.modes.back(), GLFW_CURSOR_NORMAL);

        // the camera turned during the visit
        mode.on_mouse_button(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        // The two positions differ by (200, 50) while the right button is held. That turn makes
        // the yaw check after the exit meaningful.
        mode.on_cursor_pos(100.0, 0.0);
        mode.on_cursor_pos(300.0, 50.0);
        mode.on_mouse_button(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
        mode.update();
        // After update() the published main camera is the editor's, which has no vehicle. The exit
        // therefore has to restore a view that was really replaced.
        EXPECT_EQ(ui::published_cameras().main.vehicle, nullptr);

        mode.exit();
        auto const& back = ui::published_cameras();
        EXPECT_EQ(back.main.vehicle, &vehicle);
        EXPECT_EQ(back.main.position, in_cab.position);
        EXPECT_EQ(back.main.yaw, in_cab.yaw);
        EXPECT_EQ(back.debug.position, debug.position);
        EXPECT_FALSE(freefly);
        EXPECT_FALSE(Global.cab_control_mouse_mode);
        EXPECT_FALSE(Global.editor_active);
        EXPECT_EQ(pointer.modes.back(), GLFW_CURSOR_DISABLED);
        // An assertion that stops the test, since back() on an empty container is undefined.
        ASSERT_FALSE(pointer.positions.empty());
        EXPECT_EQ(pointer.positions.back(), std::make_pair(0.0, 0.0));
        // Reports to the mode the position that the exit has just set, so the next pass starts
        // from (0, 0).
        mode.on_cursor_pos(0.0, 0.0);
    }
    // The offsets are 504.75 - 500 = 4.75 and 496.25 - 500 = -3.75, so their product is negative.
    EXPECT_LT(sides[0] * sides[1], 0.0) << "the two cabs put the camera on the two sides";
}

// Each modifier combination selects another action for the same held button. The steps build on
// one another: angles and heights left by one drag are the starting values of the next.
TEST_F(editing, drags_move_raise_and_turn_the_selection_by_the_modifier_keys)
{
    Global.camera.position = {100.0, 0.0, 50.0}; // 50 m from "lead"
    auto& lead = model("lead");
    auto& east = model("east");
    test_groups::group_only({&lead, &east});
    pick(&lead);
    ASSERT_EQ(mode.selection(), &lead);

    // Alt with shift but without ctrl is no turning combination, and it must not fall through to
    // raising or moving either.
    drag(10.0, 0.0, true, false, true); // alt with shift
    EXPECT_EQ(lead.angles, glm::vec3(0.f));
    EXPECT_EQ(lead.area.center, glm::dvec3(100.0, 0.0, 100.0));
    // Turns go by a quarter of a degree a pixel: 8 pixels give 2 degrees here, and 4 pixels give 1
    // degree for the pitch and the roll below. Yaw and roll follow the horizontal movement, pitch
    // the vertical.
    drag(8.0, 0.0, false, false, true); // alt alone: yaw
    EXPECT_FLOAT_EQ(lead.angles.y, 2.f);
    drag(0.0, 4.0, false, true, true); // alt and ctrl: pitch
    EXPECT_FLOAT_EQ(lead.angles.x, 1.f);
    drag(4.0, 0.0, true, true, true); // alt, ctrl and shift: roll
    EXPECT_FLOAT_EQ(lead.angles.z, 1.f);

    // up by ten pixels at 50 m: 0.01 m a pixel
    drag(0.0, -10.0, true);
    // Window y grows downwards, so -10 pixels raise the node: 10 * 0.01 = 0.1 m.
    EXPECT_NEAR(lead.area.center.y, 0.1, 1e-6);

    // across the ground to the point under the cursor; ctrl alone takes its height too
    mode.update(); // the editor camera becomes the settings camera
    auto const camera = mode.camera().position;
    // The target is (300, 7, 250) in the world. Its height differs from the node's 0.1, which lets
    // the next checks tell a move across the ground from one that also takes the height.
    renderer().under_cursor = glm::dvec3(300.0, 7.0, 250.0) - camera;
    // Measured after the turns, which may have shifted the group's members. The move that follows
    // must keep this offset unchanged.
    auto const east_offset = east.area.center - lead.area.center;
    drag(1.0, 1.0);
    EXPECT_NEAR(lead.area.center.x, 300.0, 1e-6);
    EXPECT_NEAR(lead.area.center.y, 0.1, 1e-6);
    EXPECT_NEAR(lead.area.center.z, 250.0, 1e-6);
    EXPECT_NEAR(glm::distance(east.area.center - lead.area.center, east_offset), 0.0, 1e-6);
    EXPECT_TRUE(lead.dirty());
    // The cursor still points at the same place, so only the height changes, from 0.1 to 7.
    drag(1.0, 1.0, false, true);
    EXPECT_NEAR(lead.area.center.y, 7.0, 1e-6);

    // raising 500 m away: 0.05 m a pixel
    Global.camera.position = lead.area.center + glm::dvec3(0.0, 0.0, 500.0);
    // The height is 7 by now, so the check below compares the difference: 10 * 0.05 = 0.5 m. Ten
    // times the distance gives only five times the step, so the step is not simply proportional to
    // the distance.
    auto const height = lead.area.center.y;
    drag(0.0, -10.0, true);
    EXPECT_NEAR(lead.area.center.y - height, 0.5, 1e-5);

    // nothing under the cursor: the node stays
    auto const before = lead.area.center;
    // This constructor fills all three components with NaN. Had it reached the node, the exact
    // comparison below would fail, as NaN equals nothing.
    renderer().under_cursor = glm::dvec3(std::nan(""));
    drag(1.0, 1.0);
    EXPECT_EQ(lead.area.center, before);
}

// The press and the renderer's answer are separate events, so the test sends them by hand in both
// orders with the release and looks at the selection and the properties panel separately.
TEST_F(editing, a_pick_counts_only_while_its_button_is_held)
{
    auto& lone = model("lone");
    auto const place = lone.area.center;
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    drag(20.0, 20.0); // before the answer: nothing is selected, nothing moves
    renderer().answer_node_pick(&lone);
    EXPECT_EQ(lone.area.center, place);
    EXPECT_EQ(mode.selection(), &lone);
    EXPECT_EQ(mode.chosen().shown_node(), &lone);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);

    // released before the answer: the selection goes and none comes, the properties keep their node
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    renderer().answer_node_pick(&model("lead"));
    EXPECT_EQ(mode.selection(), nullptr);
    // The selection and the shown node are two separate states: a press clears the first, while
    // the second changes only with an answer that counts.
    EXPECT_EQ(mode.chosen().shown_node(), &lone);

    // a copy to the bank takes the model's whole node text
    mode.chosen().bank = bank_mode::copy_to_bank;
    pick(&lone);
    ASSERT_EQ(mode.chosen().added.size(), 1u);
    // Searching with rfind from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(mode.chosen().added.front().rfind("node ", 0), 0u);
    EXPECT_NE(mode.chosen().added.front().find("house.t3d"), std::string::npos);
    pick(simulation::path_table.find("rail"));
    EXPECT_EQ(mode.chosen().added.size(), 1u) << "only models go to the bank";
}

// The entry carries its own place (5, 5, 5) and angle 0.5. The place must give way to the point
// under the cursor, while the angle stays as the base to which a fixed rotation is added.
TEST_F(editing, an_insertion_is_named_placed_under_the_cursor_and_turned_by_the_rotation_mode)
{
    mode.update();
    auto const camera = mode.camera().position;
    renderer().under_cursor = glm::dvec3(700.0, 1.0, -300.0) - camera;
    mode.chosen().bank = bank_mode::insert_from_bank;
    mode.chosen().entry = std::make_shared<std::string const>("node 900 0 bank model 5 5 5 0.5 house.t3d none endmodel");
    std::regex const name("editor_[0-9]+\\.[0-9]{6}");
    struct row
    {
        rotation_mode rotation;
        float value;
    };
    for (auto const& [rotation, value] :
         {row{rotation_mode::random, 0.f}, row{rotation_mode::random, 0.f}, row{rotation_mode::fixed, 30.f},
          row{rotation_mode::keep, 0.f}})
    {
        SCOPED_TRACE(static_cast<int>(rotation));
        mode.chosen().rotation = rotation;
        mode.chosen().value = value;
        // The renderer answers that no node was hit, and the insertion still happens: it needs a
        // point under the cursor, not a node.
        pick(nullptr);
        auto* created = dynamic_cast<TAnimModel*>(mode.selection());
        ASSERT_NE(created, nullptr);
        EXPECT_TRUE(std::regex_match(created->name(), name)) << created->name();
        EXPECT_NEAR(created->area.center.x, 700.0, 1e-6);
        EXPECT_NEAR(created->area.center.z, -300.0, 1e-6);
        EXPECT_NE(created->export_as_text_string().find("house.t3d"), std::string::npos) << "the entry's model";
        if (rotation == rotation_mode::random)
        {
            // The entry's own angle is 0.5, so a whole number also shows that the random angle
            // replaced it and was not added to it.
            EXPECT_EQ(created->angles.y, std::round(created->angles.y)) << "a whole number of degrees";
        }
        else
        {
            // One formula serves both modes: fixed gives 0.5 + 30 = 30.5, and keep gives 0.5
            // because its row has the value 0.
            EXPECT_FLOAT_EQ(created->angles.y, 0.5f + value);
        }
        mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    }
    // made after the release: unselected and unturned
    mode.chosen().rotation = rotation_mode::fixed;
    // Counted after the four insertions above, so each later check is relative to this number.
    auto const before = simulation::Instances.size();
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    // Answered only after the release. The model is still created, unlike a selection, which a
    // late answer does not make.
    renderer().answer_node_pick(nullptr);
    EXPECT_EQ(simulation::Instances.size(), before + 1);
    EXPECT_EQ(mode.selection(), nullptr);
    // an entry of another kind makes nothing
    mode.chosen().entry = std::make_shared<std::string const>("node -1 0 c memcell 1 2 3 text 1 2 none endmemcell");
    pick(nullptr);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    // Still one more than before, from the late insertion above; the memory cell entry has added
    // no model.
    EXPECT_EQ(simulation::Instances.size(), before + 1);
    EXPECT_EQ(mode.selection(), nullptr);
    // The valid model entry comes back first, so in the next check only the missing point can be
    // what prevents the insertion.
    mode.chosen().entry = std::make_shared<std::string const>("node 900 0 bank model 5 5 5 0.5 house.t3d none endmodel");
    // nothing under the cursor: nothing is made
    renderer().under_cursor = glm::dvec3(std::nan(""));
    pick(nullptr);
    EXPECT_EQ(simulation::Instances.size(), before + 1);
}

TEST_F(editing, keys_export_delete_and_switch_debug_mode)
{
    // The export takes its file names from this one: "test.scn" leads to the "test_export" files
    // below.
    Global.sceneryfile = "test.scn";
    key(GLFW_KEY_F11, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    for (char const* file : {"scenery/test_export_dirty.scm", "scenery/test_export.scm", "scenery/test_export.ctr"})
    {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    auto const debug = debugmode;
    key(GLFW_KEY_F12, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    EXPECT_EQ(debugmode, !debug);
    // A repeat counts like a press, so it switches the mode back. With ctrl alone, F12 leaves it
    // as it is.
    key(GLFW_KEY_F12, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, GLFW_REPEAT);
    EXPECT_EQ(debugmode, debug);
    key(GLFW_KEY_F12, GLFW_MOD_CONTROL);
    EXPECT_EQ(debugmode, debug);

    auto* rail = simulation::path_table.find("rail");
    pick(rail);
    key(GLFW_KEY_DELETE, 0);
    // The delete key spares a track: it stays in the table and also remains selected.
    EXPECT_EQ(simulation::path_table.find("rail"), rail);
    EXPECT_EQ(mode.selection(), rail);

    pick(&model("lone"));
    key(GLFW_KEY_DELETE, 0);
    EXPECT_EQ(simulation::Instances.find("lone"), nullptr);
    EXPECT_EQ(mode.selection(), nullptr);
    // The panel has to drop its pointer along with the selection, or its next description would
    // read a deleted model.
    EXPECT_EQ(mode.chosen().shown_node(), nullptr);
}

// Removing one member must also take it out of the group. Otherwise moving or turning "lead",
// which carries its group along, would reach for the deleted model. The reference to "east" is
// dead after the delete key and must not be used below it.
TEST_F(editing, a_grouped_model_deleted_leaves_its_group_and_the_rest_moves_and_exports_cleanly)
{
    auto& lead = model("lead");
    auto& east = model("east");
    test_groups::group_only({&lead, &east});
    // Guards the premise: without a real group the rest of the test would pass without showing
    // anything.
    ASSERT_GT(lead.group(), 1u);
    pick(&east);
    key(GLFW_KEY_DELETE, 0);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    pick(&lead);
    mode.update();
    renderer().under_cursor = glm::dvec3(150.0, 0.0, 150.0) - mode.camera().position;
    drag(3.0, 3.0);
    EXPECT_NEAR(lead.area.center.x, 150.0, 1e-6);
    drag(5.0, 0.0, false, false, true);
    Global.sceneryfile = "test.scn";
    key(GLFW_KEY_F11, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    // The move and the turn made "lead" dirty, so it must be in this file, while the deleted
    // "east" must not.
    auto const dirty = read_file("scenery/test_export_dirty.scm");
    EXPECT_NE(dirty.find("lead"), std::string::npos);
    EXPECT_EQ(dirty.find("east"), std::string::npos);
}

// A round trip through the exported files: move, export, unload, read again.
TEST_F(editing, a_model_moved_and_exported_is_read_back_at_its_new_place)
{
    auto& lone = model("lone");
    test_groups::ungroup(lone);
    pick(&lone);
    mode.update();
    renderer().under_cursor = glm::dvec3(420.0, 0.0, -80.0) - mode.camera().position;
    drag(1.0, 0.0);
    Global.sceneryfile = "test.scn";
    key(GLFW_KEY_F11, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    // Frees the loaded models, so the reference "lone" is invalid from here on and the model is
    // looked up afresh after the second load.
    simulation::release_scenario();
    write("again.scn", "include test_export.scm\ninclude test_export.ctr\n");
    load("again.scn");
    auto* read_back = simulation::Instances.find("lone");
    ASSERT_NE(read_back, nullptr);
    // The tolerance is wider than in the drag tests because the place has gone through text.
    EXPECT_NEAR(read_back->area.center.x, 420.0, 1e-3);
    EXPECT_NEAR(read_back->area.center.z, -80.0, 1e-3);
}

TEST_F(editing, the_panels_and_the_damping_run_in_fixed_steps_of_real_time)
{
    // Must stand before the first update(), so that the first measurement already comes from the
    // test's clock.
    test_clock clock{5'000'000'000};
    mode.update(); // the first measurement
    struct row
    {
        double frame; // seconds
        int steps;
    };
    int before = mode.chosen().updates;
    // The counts fit a step of 0.02 s with the remainder carried over: 0.05 gives 2 steps and
    // leaves 0.01; with 0.011 that is 0.021, so 1 step and 0.001 left; 0.005 and 0.004 bring it to
    // 0.010 with no step; 0.2 makes 0.210, so 10 steps.
    for (auto const& [frame, steps] : {row{0.05, 2}, row{0.011, 1}, row{0.005, 0}, row{0.004, 0}, row{0.2, 10}})
    {
        SCOPED_TRACE(frame);
        test_clock::advance(frame);
        mode.update();
        EXPECT_EQ(mode.chosen().updates - before, steps);
        before = mode.chosen().updates;
    }
    EXPECT_TRUE(simulation::is_ready);
}

TEST_F(editing, f11_alone_leaves_the_editor_and_with_ctrl_alone_does_nothing)
{
    // This goes through the application, because leaving the editor changes the application's
    // mode. The editor tested here is the application's own, not the fixture's mode member.
    ASSERT_TRUE(Application.push_mode(mode_id::editor));
    auto* editor = dynamic_cast<editor::editor_mode*>(Application.current_mode());
    ASSERT_NE(editor, nullptr);
    editor->on_key(GLFW_KEY_F11, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_EQ(Application.current_mode(), editor);
    // A release is ignored, so only the press below leaves the editor.
    editor->on_key(GLFW_KEY_F11, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(Application.current_mode(), editor);
    editor->on_key(GLFW_KEY_F11, 0, GLFW_PRESS, 0);
    EXPECT_NE(Application.current_mode(), editor);
    EXPECT_FALSE(Global.editor_active);
}

} // namespace

namespace
{

// The descriptions of the properties panel over the same scenery.
class describing : public editing
{
protected:
    // Each entry ends with "|", so a "|" in an expected text marks the border between entries,
    // while "\n" is a line break inside one entry.
    std::string lines() const
    {
        std::string all;
        for (auto const& line : panels.properties.text_lines)
        {
            all += line.data + "|";
        }
        return all;
    }
    std::string group_text() const
    {
        std::string all;
        for (auto const& line : panels.properties.group_lines)
        {
            all += line.data + "|";
        }
        return all;
    }

    // Real panels, separate from the chosen_panels inside mode. These tests call them directly,
    // without the editor mode in between.
    editor::editor_ui panels;
};

TEST_F(describing, nothing_picked_shows_the_point_under_the_mouse)
{
    Global.camera.position = {100.0, 0.0, -50.0};
    renderer().under_cursor = {0.5, 2.0, 20.0};
    panels.properties.describe(nullptr);
    // The camera position is added to the relative point: 100 + 0.5, 0 + 2 and -50 + 20.
    EXPECT_EQ(lines(), "mouse location: [100.50, 2.00, -30.00]|");
}

TEST_F(describing, a_model_shows_its_place_angles_mesh_and_group)
{
    auto& lone = model("lone");
    // The offset is 3 m sideways and 4 m in height. The panel shows 3.0 and not 5.0, so the
    // distance is measured on the ground only.
    Global.camera.position = lone.area.center - glm::dvec3(3.0, 4.0, 0.0);
    // Shown as 270, since the panel brings angles into the range of a full turn.
    lone.angles.y = -90.f;
    lone.name("b\xe4ume");
    panels.properties.describe(&lone);
    auto const text = lines();
    EXPECT_EQ(text.rfind("name: b", 0), 0u) << text;
    // The cast matters where char is signed: a byte such as 0xe4 would be negative there and would
    // pass the comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
        << "the name shows transliterated: " << text;
    EXPECT_NE(text.find("ume\nlocation: [40.00, 0.00, 40.00] (distance: 3.0 m)|"), std::string::npos) << text;
    EXPECT_NE(text.find("angle_y: 270.00 deg"), std::string::npos) << text;
    EXPECT_NE(text.find("|mesh: house"), std::string::npos) << text;
    EXPECT_NE(text.find("|skin: (none)|"), std::string::npos) << text;

    // a closed panel keeps its old lines
    panels.properties.is_open = false;
    panels.properties.describe(&model("lead"));
    EXPECT_EQ(lines(), text);
}

TEST_F(describing, a_group_shows_its_counts_and_the_common_prefix_of_its_names)
{
    auto& lead = model("lead");
    auto& east = model("east");
    lead.name("sig_a1");
    east.name("sig_a2");
    test_groups::group_only({&lead, &east});
    panels.properties.describe(&lead);
    // The names "sig_a1" and "sig_a2" agree up to "sig_a".
    EXPECT_EQ(group_text(), "nodes: 2\nevents: 0|names prefix: sig_a|");
    east.name("none");
    // The group's lines are kept as long as the handle stays the same, so after the renaming the
    // old prefix would still show without this reset.
    panels.properties.group_handle = 0; // the cache forgets it
    panels.properties.describe(&lead);
    EXPECT_EQ(group_text(), "nodes: 2\nevents: 0|names prefix: (none)|");
}

TEST_F(describing, a_memory_cell_shows_its_data_and_track)
{
    auto* cell = simulation::Memory.find("cell");
    ASSERT_NE(cell, nullptr);
    panels.properties.describe(cell);
    // The values 1 and 2 from the scenery show with two decimals, and the cell's "none" shows as a
    // missing track.
    EXPECT_NE(lines().find("|data: [text] [1.00] [2.00]|track: (none)|"), std::string::npos) << lines();
}

TEST_F(describing, the_layer_lists_its_three_panels_and_passes_the_choices_on)
{
    ASSERT_EQ(panels.panels.size(), 3u);
    EXPECT_EQ(panels.panels[0], &panels.properties);
    EXPECT_EQ(panels.panels[1], &panels.bank);
    EXPECT_EQ(panels.panels[2], &panels.functions);
    EXPECT_EQ(panels.current_rotation_mode(), rotation_mode::keep);
    // The panel keeps the choice as a plain integer, and 1 must come out of the layer as the fixed
    // mode.
    panels.functions.rotation_mode = 1;
    panels.functions.rotation_value = 45.f;
    panels.bank.mode = bank_mode::insert_from_bank;
    EXPECT_EQ(panels.current_rotation_mode(), rotation_mode::fixed);
    EXPECT_EQ(panels.rotation_value(), 45.f);
    EXPECT_EQ(panels.current_bank_mode(), bank_mode::insert_from_bank);
}

} // namespace

namespace
{

TEST_F(describing, a_track_shows_its_properties_paths_and_event_lists)
{
    auto* rail = simulation::path_table.find("rail");
    ASSERT_NE(rail, nullptr);
    // A name without an event behind it, which the panel must mark as missing and not follow. The
    // list eventall1 below holds a resolved event for contrast.
    rail->event0 = {{"x", nullptr}};
    auto* y = simulation::Events.find_event("y");
    ASSERT_NE(y, nullptr);
    rail->eventall1 = {{"y", y}};
    panels.properties.describe(rail);
    auto const text = lines();
    EXPECT_NE(text.find("|ev0: [x (missing)] \nev1all: [y] |"), std::string::npos) << text;
    EXPECT_NE(text.find("isolated: (none)\nvelocity: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nwidth: 1.524 m\nfriction: 0.20\nquality: "), std::string::npos) << text;
    auto const& from = rail->segment->start_point();
    auto const& to = rail->segment->end_point();
    // Formats a point with three decimals as the panel does, so the expected text follows the
    // segment's real ends and not fixed numbers.
    auto const point = [](glm::dvec3 const& p)
    { return "[" + to_string_fixed(p.x, 3) + ", " + to_string_fixed(p.y, 3) + ", " + to_string_fixed(p.z, 3) + "]"; };
    EXPECT_NE(text.find("|paths: \n " + point(from) + "-> " + point(to) + " |"), std::string::npos) << text;
    EXPECT_NE(text.find("|skins:\n "), std::string::npos) << text;
    // Takes the hand-made entries out of the track again, so the null event does not remain in it
    // when the scenery is torn down.
    rail->event0.clear();
    rail->eventall1.clear();
}

} // namespace

namespace
{

TEST_F(describing, the_debug_tooltip_names_the_last_pick_but_never_reads_a_deleted_model)
{
    Global.cab_control_mouse_mode = true;
    debugmode = true;
    auto* lone = &model("lone");
    renderer().last_picked = lone;
    panels.update();
    EXPECT_EQ(panels.tooltip, "lone");
    // The panels are told before the model is deleted. Afterwards the renderer's pointer is
    // dangling, and update() must give an empty tooltip without touching it.
    panels.node_deleted(lone);
    simulation::delete_model_instance(lone); // the renderer still names it
    panels.update();
    EXPECT_EQ(panels.tooltip, "");
    renderer().last_picked = &model("lead");
    // Announces a new answer, after which the panels take the renderer's last pick for the tooltip
    // again.
    panels.pick_answered();
    panels.update();
    EXPECT_EQ(panels.tooltip, "lead");
    debugmode = false;
    panels.update();
    EXPECT_EQ(panels.tooltip, "");
    renderer().last_picked = nullptr;
}

} // namespace
