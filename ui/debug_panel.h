#pragma once

// The "Debug Data" window of the driving mode: the inspected vehicle's physics, traction drive, AI driver and the
// points of interest ahead of it, each a collapsible section of coloured lines rebuilt on every update, with a few
// developer actions and the debug-mode switch.
//
// The inspected vehicle is the player's, or in the free view the camera's vehicle or the nearest within 20 m of the
// camera. A section whose list is empty hides its header. Main thread only.

#include "application/ui_layer.h"

#include <string>
#include <vector>

class TAIDriver;
class TDriverCab;
class TDynamicObject;
class TVehicleParameters;

namespace ui
{

class debug_panel : public ui_panel
{
public:
    debug_panel(std::string const& name, bool is_open);

    void update() override;
    void render() override;

    // --- the section builders, each appending to its own list ---
    void update_section_vehicle(std::vector<text_line>& Output);
    void update_section_engine(std::vector<text_line>& Output);
    void update_section_ai(std::vector<text_line>& Output);
    void update_section_scantable(std::vector<text_line>& Output);
    void update_section_scenario(std::vector<text_line>& Output);
    void update_section_eventqueue(std::vector<text_line>& Output);
    void update_section_powergrid(std::vector<text_line>& Output);
    void update_section_camera(std::vector<text_line>& Output);
    void update_section_renderer(std::vector<text_line>& Output);
    void update_section_uart(std::vector<text_line>& Output);

    // The description of the coupler at the end (0 front, 1 rear) of the inspected vehicle's physics object.
    std::string coupler_text(int End) const;
    // The letters of the brake delay bits of the inspected vehicle: "G", "P", "R", "+Mg".
    std::string brake_delay_text() const;
    static std::string brake_delay_text(int Bits);
    // How the AI section marks the slope (the pull of gravity along the train, m/s², positive downhill): "\\" down,
    // "/" up, "-" within a hundredth of level.
    static char const* slope_mark(double Slope);

    // The two characters of the compass point of the angle (radians) in a table of eight points, each covering a
    // quarter of a right angle either side of its own, the first centred on 0.
    static std::string compass_point(char const* Points, double Angle);
    // The delay of a queued event, s, at least 0, with one decimal in the last six characters.
    static std::string delay_text(double Delay);
    // The position of a logarithmic slider for the value; one at or below 0 stands at the left end, Low.
    static float log_slider_position(float Value, float Low);
    // The time-acceleration slider: its position 1..4 for a time speed, and the time speed of a position.
    static int time_acceleration_position(double Timespeed);
    static double time_acceleration(int Position);
    // The shadow angle cut-off to the nearest 0.05.
    static float snap_shadow_angle(float Value);
    // The number as two digits (0..99).
    static std::string two_digits(int Value);

    // Chooses what the panel inspects without taking it from the simulation (the tests pick their own).
    void inspect(TDynamicObject* Vehicle, TDriverCab* PlayerTrain);

    TDynamicObject* vehicle() const { return m_vehicle; }

    std::vector<text_line> vehicle_lines;
    std::vector<text_line> engine_lines;
    std::vector<text_line> ai_lines;
    std::vector<text_line> scantable_lines;
    std::vector<text_line> scenario_lines;
    std::vector<text_line> eventqueue_lines;
    std::vector<text_line> powergrid_lines;
    std::vector<text_line> camera_lines;
    std::vector<text_line> renderer_lines;
    std::vector<text_line> uart_lines;

    // the event queue's filter
    char eventqueue_search[128]{};
    bool eventqueue_this_vehicle_only{false};

private:
    // the lines of one list, each in its colour, drawn as they stand
    static void render_lines(std::vector<text_line> const& Lines);
    // a header shown only while the list has lines, and under it the lines
    static void lines_section(char const* Label, std::vector<text_line> const& Lines);
    // the environment and time controls, and the graphics and sound settings
    void render_section_scenario();
    void render_section_settings();
    void rebuild_sections();

    TDriverCab* m_train{nullptr};
    TDynamicObject* m_train_vehicle{nullptr};
    TDynamicObject* m_vehicle{nullptr};
    TVehicleParameters* m_physics{nullptr};
    TAIDriver* m_driver{nullptr};
};

} // namespace ui
