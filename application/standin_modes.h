#pragma once

// The modes as they stand until the launcher, the driving mode and the editor are built (the scenario loader has
// no stand-in: without the simulation's install() it is not made).
// Each does only what the mode stack needs of it.

#include "application/application_mode.h"
#include "application/external_messaging.h"
#include "application/motion_telemetry.h"
#include "application/uart_link.h"

#include <memory>

namespace standin
{

// Takes no input and has nothing to enter or leave.
class idle_mode : public application_mode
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

// Shows nothing and waits for the window to close.
class launcher_mode : public idle_mode
{
};

// Runs the step loop with nothing to simulate: each step measures time and runs the simulation's update (the
// vehicles' lights), and the outside links follow the driven train (the pause reports to the companion program, the motion telemetry when "motiontelemetry" is set, the serial
// cab panel when "uart" is set, the cab feedback outputs of "feedbackmode").
class driver_mode : public idle_mode
{
public:
    driver_mode();
    ~driver_mode() override;
    bool init() override;
    bool update() override;
    void on_event_poll() override;
    bool processes_commands() const override { return true; }

private:
    std::unique_ptr<motion_telemetry> m_telemetry;
    std::unique_ptr<uart_link> m_uart;
    external_messaging::pause_watch m_pausewatch;
};

// Edits nothing; polls the cab feedback outputs every frame.
class editor_mode : public idle_mode
{
public:
    bool update() override;
};

} // namespace standin
