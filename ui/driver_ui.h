#pragma once

// The user-interface layer of the driving mode: the driver's panels as members, listed for drawing, opened and closed
// by the panel keys (Tab the map, F1 the driving aid and F2 the timetable through closed, open and expanded, F3 the
// scenario, F12 the debug data) and the "Mode windows" menu; the pause dialog while the simulation is paused by the
// user or a command; and the network window while the peers disagree.
//
// The panels that have no content of their own yet are plain panels with their names, titles and limits.
//
// Main thread only.

#include "application/ui_layer.h"
#include "ui/cameraview_panel.h"
#include "ui/debug_panel.h"
#include "ui/driver_panels.h"
#include "ui/drivingaid_panel.h"
#include "ui/map_panel.h"
#include "ui/timetable_panel.h"
#include "ui/trainingcard_panel.h"

#include <string>
#include <vector>

namespace ui
{

class driver_ui : public ui_layer
{
public:
    driver_ui();
    ~driver_ui() override;

    bool on_key(int key, int action) override;
    // while paused the mode does not see the mouse
    bool on_cursor_pos(double x, double y) override;
    bool on_mouse_button(int button, int action, int mods) override;
    void update() override;
    void render_menu() override;
    void render_content() override;

    bool paused() const { return m_paused; }

    // One item of the "Mode windows" menu: a check mark bound to the panel's open flag, or (the time panel) a plain
    // item that opens the panel with the current time and weather.
    struct menu_item
    {
        std::string label;
        char const* shortcut{nullptr};
        ui_panel* panel{nullptr};
        bool check{true};
    };
    // The items in their order; the performance panel only in debug mode.
    std::vector<menu_item> mode_window_items();

    drivingaid_panel driving_aid;
    scenario_panel scenario;
    timetable_panel timetable;
    debug_panel debug;
    transcripts_panel transcripts;
    trainingcard_panel training_report;
    perfgraph_panel performance;

private:
    bool m_paused{false};

public:
    vehiclelist_panel vehicle_list;
    map_panel map;
    time_panel time;
    cameraview_panel camera_preview;
};

} // namespace ui
