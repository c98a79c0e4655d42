#pragma once

// The loading screen's mode (mode 1): it waits for the start values, reads the scenario named by "sceneryfile" one
// slice a frame and then hands over to the driving mode. It runs no simulation steps: commands queued meanwhile
// are dropped.

#include <chrono>
#include <memory>

#include "application/application_mode.h"
#include "application/ui_layer.h"

namespace simulation
{
struct deserializer_state;

// Where a failed load goes: the launcher's launch sets it before it hands over, and the failure then goes back to
// the launcher; a load asked for on the command line leaves it clear, and its failure ends the program (the mode
// stack stays empty).
extern bool launched_from_launcher;
} // namespace simulation

// The loading screen: the layer's background, its two progress bars and their caption.
class scenarioloader_ui : public ui_layer
{
public:
    // a random logo as the background
    scenarioloader_ui() { pick_random_logo(); }
    ~scenarioloader_ui() override = default;
};

class scenarioloader_mode : public application_mode
{
public:
    scenarioloader_mode();

    bool init() override { return true; }
    bool update() override;
    void enter() override;
    void exit() override;
    void on_key(int, int, int, int) override {}
    void on_cursor_pos(double, double) override {}
    void on_mouse_button(int, int, int) override {}
    void on_scroll(double, double) override {}
    void on_event_poll() override {}
    bool processes_commands() const override { return false; }

private:
    std::shared_ptr<scenarioloader_ui> m_ui;
    std::shared_ptr<simulation::deserializer_state> m_state;
    std::chrono::steady_clock::time_point m_start;
};
