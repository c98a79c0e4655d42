#pragma once

// The launcher's user-interface layer: over the background picture, the "Main menu" window (to the right of the
// middle, its place and width set anew every frame so that it follows the window's size) with buttons that open
// and close the scenario list, the vehicle list and the keymapper, and "Quit".
//
// The layer holds, in this order of making, the vehicle catalogue that resolves the vehicles of the scenario files,
// the scenario catalogue, and the three panels; both catalogues are read while the layer is made, so the launcher
// shows everything at once. The layer's panel list points at the three panels, which start closed.
//
// Main thread only.

#include "application/ui_layer.h"
#include "launcher/scenery_scanner.h"
#include "launcher/keymapper_panel.h"
#include "launcher/scenerylist_panel.h"
#include "launcher/vehicle_scanner.h"
#include "launcher/vehiclepicker_panel.h"

namespace launcher
{

class launcher_ui : public ui_layer
{
public:
    launcher_ui();

    // the keymapper panel first, then the base layer's keys
    bool on_key(int key, int action) override;
    void render_content() override;

    ui::vehicle_scanner const& vehicles() const { return m_vehicles; }
    ui::scenery_scanner const& scenarios() const { return m_scenarios; }
    ui::scenerylist_panel& scenario_list() { return m_scenario_list; }
    ui::keymapper_panel& keymapper() { return m_keymapper; }
    ui::vehiclepicker_panel& vehicle_picker() { return m_vehicle_picker; }

private:
    ui::vehicle_scanner m_vehicles;
    ui::scenery_scanner m_scenarios;
    ui::scenerylist_panel m_scenario_list;
    ui::keymapper_panel m_keymapper;
    // with its own catalogue, read as it is made
    ui::vehiclepicker_panel m_vehicle_picker;
};

} // namespace launcher
