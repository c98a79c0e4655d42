// A frame of the main loop in the driving mode, for the tests that carry commands through it.
#pragma once

#include "application/main_loop.h"
#include "application/standin_modes.h"

// The window, the input and the network as a driving frame needs them: none of them (or the network given), and a
// driving mode (the stand-in here, the real one in the tests of the folders above) on top of the mode stack.
template <typename Mode>
class frame_host_of final : public main_loop_host
{
public:
    bool close_requested() override { return false; }
    void poll_events() override {}
    application_mode* current_mode() override { return &mode; }
    void poll_head_tracking() override {}
    void begin_ui_frame() override {}
    void set_progress(float, float) override {}
    void upload_script_screens() override {}
    void reset_texture_units() override {}
    bool take_screenshot_request() override { return false; }
    network::link_manager* network() override { return link; }

    Mode mode;
    network::link_manager* link = nullptr; // a network role for the frame, when one is given
};

using frame_host = frame_host_of<standin::driver_mode>;
