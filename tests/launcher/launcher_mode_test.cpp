// The launcher mode and its layer as the application makes them: the catalogues read at once, the panels listed
// closed, the scene cleared on entry, and the key state handed on.

#include "launcher/launcher_mode.h"
#include "launcher/launcher_ui.h"

#include "application/application_mode.h"
#include "core/globals.h"
#include "tests/launcher/data_tree.h"
#include "tests/support/restored.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(LauncherMode, IsMadeForModeZeroWithItsCataloguesReadAndItsPanelsClosed)
{
    // The tree has to be filled before the mode is made, since the catalogues are read while it is
    // being made.
    data_tree tree;
    tree.put("dynamic/road1/loco1/textures.txt", "blue=loco1,g,\n");
    // The node names the folder road1/loco1, the skin blue and the type loco1, which must lead to
    // the catalogue entry "road1/loco1/loco1" and to the skin line written above.
    tree.put("scenery/b.scn", "trainset t track 0 0\n"
                              "node -1 0 Loco dynamic road1/loco1 blue loco1 0 headdriver 3 0 enddynamic\n"
                              "endtrainset\n");
    // Written after b.scn yet expected first in the list, so the order cannot simply be that of
    // creation.
    tree.put("scenery/a.scn", "//$n First\n");
    // the base layer lists no log panel of its own
    restored<bool> const loadinglog(Global.loadinglog);
    Global.loadinglog = false;

    std::shared_ptr<application_mode> const mode = make_mode(mode_id::launcher);
    auto* launcher = dynamic_cast<launcher::launcher_mode*>(mode.get());
    // The cast gives null if the factory made another kind of mode, and the assertion ends the
    // test before the pointer is used.
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(mode->init());
    EXPECT_TRUE(mode->update());
    EXPECT_FALSE(mode->processes_commands());
    ASSERT_EQ(mode->ui().get(), &launcher->layer());

    launcher::launcher_ui& layer = launcher->layer();
    ASSERT_EQ(layer.scenarios().scenarios.size(), 2u);
    EXPECT_EQ(layer.scenarios().scenarios[0].name, "First");
    auto const& vehicle = layer.scenarios().scenarios[1].trainsets.at(0).vehicles.at(0);
    ASSERT_NE(vehicle.skin, nullptr);
    // Compares pointers: the scenario's vehicle must refer to the very entry in the catalogue, not
    // to an equal copy.
    EXPECT_EQ(vehicle.vehicle, layer.vehicles().vehicles.at("road1/loco1/loco1"));

    ASSERT_EQ(layer.panels.size(), 3u);
    EXPECT_EQ(layer.panels[0], &layer.scenario_list());
    EXPECT_EQ(layer.panels[1], &layer.keymapper());
    EXPECT_EQ(layer.panels[2], &layer.vehicle_picker());
    EXPECT_EQ(layer.scenario_list().name, "Scenario list");
    EXPECT_EQ(layer.keymapper().name, "Keymapper");
    EXPECT_EQ(layer.vehicle_picker().name, "Select vehicle");
    for (ui_panel const* panel : layer.panels)
    {
        EXPECT_FALSE(panel->is_open) << panel->name;
    }
}

// The tree stays empty, without even the dynamic and scenery folders, and making the mode must
// cope with that. The panels do not depend on the data, so there are still three.
TEST(LauncherMode, WithoutAnyDataTheLauncherStillComesUpEmpty)
{
    data_tree tree;
    restored<bool> const loadinglog(Global.loadinglog);
    Global.loadinglog = false;
    launcher::launcher_mode mode;
    EXPECT_TRUE(mode.layer().scenarios().scenarios.empty());
    EXPECT_TRUE(mode.layer().vehicles().vehicles.empty());
    EXPECT_EQ(mode.layer().panels.size(), 3u);
}

TEST(LauncherMode, EnteringClearsTheSceneAndShowsTheCursor)
{
    data_tree tree;
    // Both flags outlive the test, so their earlier values are put back at its end for the tests
    // that follow.
    restored<bool> const ready(simulation::is_ready);
    restored<bool> const cursor(ui_layer::cursor_visible);
    launcher::launcher_mode mode;
    // Both flags are set to the opposite of what is expected, so that only enter() can account for
    // the change.
    simulation::is_ready = true;
    ui_layer::cursor_visible = false;
    mode.enter();
    EXPECT_FALSE(simulation::is_ready);
    EXPECT_TRUE(ui_layer::cursor_visible);
    mode.exit();
    EXPECT_FALSE(simulation::is_ready);
}

TEST(LauncherMode, KeysStoreShiftAndCtrlButNotAlt)
{
    data_tree tree;
    restored<bool> const shift(Global.shift_state);
    restored<bool> const ctrl(Global.ctrl_state);
    restored<bool> const alt(Global.alt_state);
    launcher::launcher_mode mode;
    struct row
    {
        int mods;
        bool shift;
        bool ctrl;
    };
    // Alt is tried from both states: starting at false reveals a handler that stores the alt flag,
    // and starting at true reveals one that clears it when the event comes without alt.
    for (bool const alt_before : {false, true})
    {
        Global.alt_state = alt_before;
        // The order matters as well: control alone follows shift alone, and alt alone follows all
        // three, so a flag left over from the row before would be noticed.
        for (row const& row : {row{0, false, false}, row{GLFW_MOD_SHIFT, true, false}, row{GLFW_MOD_CONTROL, false, true},
                               row{GLFW_MOD_SHIFT | GLFW_MOD_CONTROL | GLFW_MOD_ALT, true, true},
                               row{GLFW_MOD_ALT, false, false}})
        {
            // a key the layer does not take
            mode.on_key(GLFW_KEY_A, 0, GLFW_PRESS, row.mods);
            EXPECT_EQ(Global.shift_state, row.shift) << row.mods;
            EXPECT_EQ(Global.ctrl_state, row.ctrl) << row.mods;
            EXPECT_EQ(Global.alt_state, alt_before) << row.mods;
        }
    }
}

} // namespace
