// The key mapper without a window: the text of a binding, taking keys while a command waits, "Load" and "Save"
// through the bindings file, and the launcher offering it every key first.

#include "launcher/keymapper_panel.h"

#include "core/globals.h"
#include "launcher/launcher_mode.h"
#include "launcher/launcher_ui.h"
#include "tests/launcher/data_tree.h"
#include "tests/support/restored.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace
{

using ui::keymapper_panel;

command_id constexpr horn = command_named("hornlowactivate");
command_id constexpr whistle = command_named("hornhighactivate");

TEST(BindingText, ModifiersThenTheKeyUpperCased)
{
    struct row
    {
        binding_value value;
        char const* text;
    };
    for (row const& row : {row{binding_ctrl | binding_shift | GLFW_KEY_A, "CTRL + SHIFT + A"},
                           row{binding_shift | GLFW_KEY_F5, "SHIFT + F5"}, row{GLFW_KEY_KP_7, "NUM_7"},
                           row{0, ""}, row{binding_ctrl | GLFW_KEY_LEFT_SHIFT, "CTRL + "}})
    {
        EXPECT_EQ(ui::binding_text(row.value), row.text) << row.value;
    }
}

// A scratch working folder with the bindings file, and the modifier flags given back.
class keymapping : public ::testing::Test
{
protected:
    keymapping() : shift(Global.shift_state), ctrl(Global.ctrl_state)
    {
        tree.put(keyboard_bindings_file, "hornlowactivate ctrl a // low horn\r\n");
        Global.shift_state = false;
        Global.ctrl_state = false;
    }
    static binding_value bound(keymapper_panel& panel, command_id command)
    {
        return panel.keyboard().bindings().at(command).value;
    }

    data_tree tree;
    restored<bool> shift;
    restored<bool> ctrl;
};

TEST_F(keymapping, WaitingCommandTakesTheNextNamedKeyWithTheModifiersHeld)
{
    keymapper_panel panel;
    EXPECT_EQ(panel.name, "Keymapper");
    EXPECT_FALSE(panel.is_open);
    EXPECT_EQ(bound(panel, horn), binding_ctrl | GLFW_KEY_A);
    EXPECT_EQ(panel.keyboard().bindings().at(horn).description, "low horn");

    // closed, or open with nothing waiting: no key is taken
    panel.waiting = horn;
    EXPECT_FALSE(panel.key(GLFW_KEY_B));
    panel.is_open = true;
    panel.waiting = -1;
    EXPECT_FALSE(panel.key(GLFW_KEY_B));

    struct row
    {
        bool shift;
        bool ctrl;
        int key;
        binding_value bound;
    };
    for (row const& row : {row{true, false, GLFW_KEY_F5, binding_shift | GLFW_KEY_F5},
                           row{false, true, GLFW_KEY_B, binding_ctrl | GLFW_KEY_B},
                           row{false, false, GLFW_KEY_F10, 0}, row{true, true, GLFW_KEY_F10, 0}})
    {
        panel.waiting = horn;
        Global.shift_state = row.shift;
        Global.ctrl_state = row.ctrl;
        // the modifier keys themselves have no name: the command goes on waiting
        EXPECT_FALSE(panel.key(GLFW_KEY_LEFT_SHIFT));
        EXPECT_FALSE(panel.key(GLFW_KEY_RIGHT_CONTROL));
        EXPECT_EQ(panel.waiting, horn);
        EXPECT_TRUE(panel.key(row.key));
        EXPECT_EQ(panel.waiting, -1);
        EXPECT_EQ(bound(panel, horn), row.bound) << row.key;
        // the description stays
        EXPECT_EQ(panel.keyboard().bindings().at(horn).description, "low horn");
    }
}

TEST_F(keymapping, KeyOfAnotherCommandLeavesBothBound)
{
    keymapper_panel panel;
    panel.is_open = true;
    binding_value const whistle_key = bound(panel, whistle);
    ASSERT_NE(whistle_key, 0);
    panel.waiting = horn;
    Global.shift_state = (whistle_key & binding_shift) != 0;
    Global.ctrl_state = (whistle_key & binding_ctrl) != 0;
    EXPECT_TRUE(panel.key(whistle_key & binding_key_mask));
    EXPECT_EQ(bound(panel, horn), whistle_key);
    EXPECT_EQ(bound(panel, whistle), whistle_key);
}

TEST_F(keymapping, LoadShowsTheFileAgainAndSaveReachesTheDrivingModesReading)
{
    keymapper_panel panel;
    panel.is_open = true;
    panel.waiting = horn;
    EXPECT_TRUE(panel.key(GLFW_KEY_F5));
    ASSERT_EQ(bound(panel, horn), GLFW_KEY_F5);
    // "Load": the defaults, then the file
    panel.keyboard().init();
    EXPECT_EQ(bound(panel, horn), binding_ctrl | GLFW_KEY_A);

    panel.waiting = horn;
    Global.shift_state = true;
    EXPECT_TRUE(panel.key(GLFW_KEY_F5));
    panel.waiting = whistle;
    Global.shift_state = false;
    EXPECT_TRUE(panel.key(GLFW_KEY_F10));
    panel.keyboard().save_bindings();
    // the driving mode's keyboard, made afterwards
    driverkeyboard_input driving;
    driving.init();
    ASSERT_EQ(driving.bindings().size(), panel.keyboard().bindings().size());
    for (auto const& [command, binding] : panel.keyboard().bindings())
    {
        EXPECT_EQ(driving.bindings().at(command).value, binding.value) << command_table[command].name;
    }
    EXPECT_EQ(driving.bindings().at(horn).value, binding_shift | GLFW_KEY_F5);
    EXPECT_EQ(driving.bindings().at(whistle).value, 0);
}

TEST_F(keymapping, LauncherOffersEveryKeyToTheKeymapperFirst)
{
    restored<bool> const loadinglog(Global.loadinglog);
    Global.loadinglog = false;
    launcher::launcher_mode mode;
    launcher::launcher_ui& layer = mode.layer();
    layer.keymapper().is_open = true;
    layer.keymapper().waiting = horn;
    // F10 with shift held unbinds, and the quit dialog does not open
    mode.on_key(GLFW_KEY_F10, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_FALSE(layer.quit_active);
    EXPECT_EQ(layer.keymapper().keyboard().bindings().at(horn).value, 0);
    // shift from the event itself, for the key of that event
    layer.keymapper().waiting = horn;
    mode.on_key(GLFW_KEY_F5, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_EQ(layer.keymapper().keyboard().bindings().at(horn).value, binding_shift | GLFW_KEY_F5);
    // nothing waits: F10 reaches the base handling and opens the quit dialog
    mode.on_key(GLFW_KEY_F10, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(layer.quit_active);
}

} // namespace
