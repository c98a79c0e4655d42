#pragma once

// The four modes as they stand until the launcher, the scenario loader, the driving mode and the editor are built.
// Each does only what the mode stack needs of it.

#include "application/application_mode.h"

namespace standin
{

// Shows nothing and waits for the window to close.
class launcher_mode : public application_mode
{
public:
    bool init() override { return true; }
    bool update() override { return true; }
    void enter() override {}
    void exit() override {}
    void on_key(int, int, int, int) override {}
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return false; }
};

// There is no scenery reader yet: the first update reports the scenario as not loaded and pops itself.
class scenarioloader_mode : public application_mode
{
public:
    bool init() override { return true; }
    bool update() override;
    void enter() override {}
    void exit() override {}
    void on_key(int, int, int, int) override {}
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return false; }
};

// Runs the step loop with nothing to simulate.
class driver_mode : public application_mode
{
public:
    bool init() override { return true; }
    bool update() override { return true; }
    void enter() override {}
    void exit() override {}
    void on_key(int, int, int, int) override {}
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return true; }
};

// Edits nothing.
class editor_mode : public application_mode
{
public:
    bool init() override { return true; }
    bool update() override { return true; }
    void enter() override {}
    void exit() override {}
    void on_key(int, int, int, int) override {}
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return false; }
};

} // namespace standin
