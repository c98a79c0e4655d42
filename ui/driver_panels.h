#pragma once

// Member panels of the driver's layer: the sound transcripts, the time and environment sliders, and the graph of a
// stopwatch.

#include "application/ui_layer.h"

#include <array>
#include <string>
#include <vector>

class TAIDriver;
class TDynamicObject;
struct hint_record;

namespace ui
{

// The vehicle a panel describes: the player's, or in the free view the camera's vehicle or the nearest within 20 m
// of the camera; null for none.
TDynamicObject* described_vehicle();
// The driver a panel shows for the vehicle: its own when that one is in charge of the train, else the one that
// controls it; null for none.
TAIDriver* shown_driver(TDynamicObject const* Vehicle);

// Opens the window of a panel that draws its own, with no fit to its contents: a fixed size when size.x > 0 (the
// width times WidthScale) and the limits when size_min.x > 0, each times the "ui.scale" setting; the label, close flag
// and flags of every panel. False while the window is hidden; ImGui::End follows either way.
bool begin_panel_window(ui_panel& Panel, float WidthScale = 1.f);

// The hint's text as the panel shows it: the translated text used as a format with the value when it has exactly one
// float conversion, else as it stands.
std::string hint_text(char const* Text, float Value);
// A queued hint as the scenario panel draws it: its text, green once its condition holds for its value.
text_line hint_line(hint_record const& Hint);

// What the driver has to do: the current task, the scenery's assignment and the driving hints, the done ones green.
// Draws nothing without a driver.
class scenario_panel : public ui_panel
{
public:
    using ui_panel::ui_panel;
    void update() override;
    void render() override;

    TDynamicObject* vehicle() const { return m_vehicle; }

private:
    TDynamicObject* m_vehicle{nullptr};
};

// The texts of the spoken sounds being heard, in white; shows no window at all while none is heard.
class transcripts_panel : public ui_panel
{
public:
    using ui_panel::ui_panel;
    // the lines whose start on the day clock has been reached (also when it lay before midnight)
    void update() override;
    void render() override;

    // Whether a line that starts at Start (day clock, degrees) is shown at Now.
    static bool started(float Start, float Now);
};

// Sliders for the clock, the day of the year, the visibility, the overcast and the temperature; "Apply" posts them as
// simulation commands.
class time_panel : public ui_panel
{
public:
    explicit time_panel(std::string const& name);
    // takes the current time and weather, then opens the panel
    void open();
    void render_contents() override;
    // posts "setdatetime", "setweather" and "settemperature" with the panel's values
    void apply() const;

    float time_of_day{0.f}; // hours
    int day_of_year{1};
    float visibility{0.f}; // m
    float overcast{0.f};
    float temperature{0.f}; // degrees Celsius
};

// A scrolling graph of the last 400 durations of one of the program's stopwatches.
class perfgraph_panel : public ui_panel
{
public:
    using ui_panel::ui_panel;
    void render_contents() override;
    // stores the selected stopwatch's last duration, ms, at the write position and advances it
    float sample();

    static constexpr std::size_t history_size = 400;
    std::array<float, history_size> history{};
    int write_position{0};
    float range{50.f};
    int selected_timer{10};
};

// A button for every vehicle with a driver of its own, each opening that vehicle's parameters window in the layer.
class vehiclelist_panel : public ui_panel
{
public:
    vehiclelist_panel(std::string const& name, ui_layer& owner);
    void render_contents() override;
    // the parameters window of the vehicle, handed to the layer (which keeps one window a name)
    void open_parameters(std::string const& vehicle) const;
    // On the first use with "gui.trainingdefault": the user's vehicle's parameters window, and the list closes.
    // True when it ran.
    bool first_use();
    // The vehicles listed, in table order: those with a driver of their own.
    static std::vector<TDynamicObject*> listed();
    // "name, train, speed km/h###": the visible part of a vehicle's button, with an empty identifier after it.
    static std::string button_label(TDynamicObject const& Vehicle);

private:
    ui_layer& m_owner;
    bool m_first_use{true};
};

// The name of the parameters window of a vehicle.
std::string vehicle_parameters_name(std::string const& vehicle);

} // namespace ui
