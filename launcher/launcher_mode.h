#pragma once

// The launcher mode (mode 0): the first mode when the command line names no scenario. All its work is in its
// user-interface layer (launcher/launcher_ui.h); the mode itself only clears the scene and sets the title as it is
// entered, and passes keys on with the state of shift and ctrl.
//
// Main thread only.

#include "application/application_mode.h"

namespace launcher
{

class launcher_ui;

class launcher_mode : public application_mode
{
public:
    launcher_mode();

    bool init() override { return true; }
    bool update() override { return true; }
    // a visible cursor, no scenery drawn behind the launcher, the program's title on the window
    void enter() override;
    void exit() override {}
    // stores shift and ctrl (alt stays as it was) for the layer's keys
    void on_key(int key, int scancode, int action, int mods) override;
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return false; }

    launcher_ui& layer() const;
};

} // namespace launcher
