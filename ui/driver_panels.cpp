/*
 * Gathers and draws the content of the driving mode's simpler panels. The scenario and transcripts
 * panels work in two steps: update() rebuilds text_lines and render() draws them in a window it
 * opens itself, so update() has to come first. The time, graph and vehicle list panels supply only
 * render_contents(), and their state lives in their own fields between drawings. The time panel
 * changes the simulation by posting commands, and the vehicle list hands new windows to the layer
 * that owns it.
 */
#include "ui/driver_panels.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "audio/sound_transcripts.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/translation.h"
#include "cab/train_table.h"
#include "scene/region.h"
#include "ui/driving_cameras.h"
#include "ui/drivingaid_panel.h"
#include "ui/vehicleparams_panel.h"
#include "ui/window_layout.h"
#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <imgui.h>

#include <cstdio>

namespace ui
{

namespace
{

char const* translated(char const* text)
{
    return translation_table_instance().lookup_cstr(text, true);
}

// The label, size, limits and flags of a panel that draws its own window; false when the window is collapsed away.
bool begin_own_window(ui_panel& panel)
{
    float const scale = Global.ui_scale;
    // A fixed size takes precedence here: the limits are applied only when size.x is not above
    // zero, unlike in begin_panel_window(), which applies both.
    if (panel.size.x > 0)
    {
        ImGui::SetNextWindowSize(ImVec2(panel.size.x * scale, panel.size.y * scale));
    }
    else if (panel.size_min.x > 0)
    {
        ImGui::SetNextWindowSizeConstraints(ImVec2(panel.size_min.x * scale, panel.size_min.y * scale),
                                            ImVec2(panel.size_max.x * scale, panel.size_max.y * scale));
    }
    int flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;
    if (panel.size.x > 0)
    {
        flags |= ImGuiWindowFlags_NoResize;
    }
    // ImGui builds a window's identity from the part after "###" alone. The visible title may
    // therefore be translated or change while the window keeps its place and state, as long as the
    // name stays the same and is unique.
    std::string const label = (panel.title.empty() ? panel.name : panel.title) + "###" + panel.name;
    keep_to_contents(panel, label);
    return ImGui::Begin(label.c_str(), &panel.is_open, flags);
}

} // namespace

// WidthScale stretches only the horizontal extents, while the user interface scale applies to
// both. A size.x of 450 with a WidthScale of 1.5 and a scale of 2 gives a window 1350 wide.
bool begin_panel_window(ui_panel& Panel, float WidthScale)
{
    float const scale = Global.ui_scale;
    if (Panel.size.x > 0)
    {
        ImGui::SetNextWindowSize(ImVec2(Panel.size.x * WidthScale * scale, Panel.size.y * scale));
    }
    // This is a separate test, not an alternative to the fixed size: with both set, ImGui keeps
    // the fixed size within these limits.
    if (Panel.size_min.x > 0)
    {
        ImGui::SetNextWindowSizeConstraints(ImVec2(Panel.size_min.x * WidthScale * scale, Panel.size_min.y * scale),
                                            ImVec2(Panel.size_max.x * WidthScale * scale, Panel.size_max.y * scale));
    }
    int flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;
    if (Panel.size.x > 0)
    {
        flags |= ImGuiWindowFlags_NoResize;
    }
    std::string const label = (Panel.title.empty() ? Panel.name : Panel.title) + "###" + Panel.name;
    keep_to_contents(Panel, label);
    return ImGui::Begin(label.c_str(), &Panel.is_open, flags);
}

// --- scenario ---

TDynamicObject* described_vehicle()
{
    // In the cab the cameras play no part: the answer is the player's vehicle, or null without a
    // train. In the free view a camera tied to a vehicle decides first, and the search around the
    // camera's position is only the fallback.
    if (!freefly)
    {
        return simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : nullptr;
    }
    auto const& camera = published_cameras().main;
    if (camera.vehicle != nullptr)
    {
        return camera.vehicle;
    }
    if (!simulation::Region)
    {
        return nullptr;
    }
    return simulation::Region->find_vehicle(camera.position, 20.f, false, false).vehicle;
}

// The pointer returned stays owned elsewhere, and which driver is in charge can change, so
// scenario_panel asks again in render() instead of keeping the result of update().
TAIDriver* shown_driver(TDynamicObject const* Vehicle)
{
    if (Vehicle == nullptr)
    {
        return nullptr;
    }
    if (Vehicle->OwnDriver && (Vehicle->OwnDriver->DriveFlags & drive_flag::in_charge) != 0)
    {
        return Vehicle->OwnDriver.get();
    }
    return Vehicle->ControllingDriver;
}

std::string hint_text(char const* Text, float Value)
{
    std::string const translated_text = translation_table_instance().lookup_cstr(Text, true);
    auto const conversions = format_conversions(Text);
    // The check reads the last character of the conversion, so "%.1f" passes through its 'f',
    // while a text with "%d" or with two conversions is returned unformatted. Only a double is
    // passed to snprintf below, and any other conversion would read the wrong argument.
    bool const one_float = conversions.size() == 1 && std::string_view("fFeEgGaA").find(conversions[0].back()) !=
                                                          std::string_view::npos;
    if (!one_float)
    {
        return translated_text;
    }
    // A longer text is cut by snprintf to 255 characters and stays terminated.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), checked_format(Text), static_cast<double>(Value));
    return buffer;
}

text_line hint_line(hint_record const& Hint)
{
    // A hint without a condition counts as not done and keeps the normal text colour.
    bool const done = Hint.condition && Hint.condition(Hint.value);
    glm::vec4 const colour = done ? glm::vec4(84.f, 164.f, 132.f, 255.f) / 255.f : Global.uitextcolor;
    // The range test guards the array index: a code below zero or past the last text yields an
    // empty line instead of a read outside the table.
    std::string const text = Hint.code >= 0 && Hint.code < driver_hint_count
                                 ? hint_text(driver_hint_texts[static_cast<std::size_t>(Hint.code)], Hint.value)
                                 : std::string{};
    return {text, colour};
}

// The old lines are cleared before the driver is looked up. With no driver the list therefore
// stays empty, and that is what makes render() skip the window.
void scenario_panel::update()
{
    if (!is_open)
    {
        return;
    }
    text_lines.clear();
    m_vehicle = described_vehicle();
    TAIDriver const* const driver = shown_driver(m_vehicle);
    if (driver == nullptr)
    {
        return;
    }
    text_lines.push_back({translation_table_instance().lookup("Current task:", true) + "\n " +
                              driver->OrderDescription(),
                          Global.uitextcolor});
}

void scenario_panel::render()
{
    if (!is_open || text_lines.empty() || m_vehicle == nullptr)
    {
        return;
    }
    // ImGui wants End() after each Begin(), even one that returned false, so only the contents
    // stand inside this test.
    if (begin_own_window(*this))
    {
        TAIDriver const* const driver = shown_driver(m_vehicle);
        if (driver != nullptr && !driver->Assignment.empty())
        {
            if (ImGui::CollapsingHeader(translated("Assignment")))
            {
                // The text goes in as an argument, never as the format, so a percent sign in an
                // assignment is shown as it is.
                ImGui::TextWrapped("%s", driver->Assignment.c_str());
                ImGui::Separator();
            }
        }
        for (auto const& line : text_lines)
        {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(line.color.r, line.color.g, line.color.b, line.color.a));
            ImGui::TextUnformatted(line.data.c_str());
            ImGui::PopStyleColor();
        }
        if (driver != nullptr && ImGui::CollapsingHeader(translated("Hints"), ImGuiTreeNodeFlags_DefaultOpen))
        {
            for (auto const& hint : driver->Hints)
            {
                text_line const line = hint_line(hint);
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(line.color.r, line.color.g, line.color.b, line.color.a));
                ImGui::TextWrapped("%s", line.data.c_str());
                ImGui::PopStyleColor();
            }
        }
    }
    ImGui::End();
}

// --- transcripts ---

bool transcripts_panel::started(float Start, float Now)
{
    // The second test handles lines from before midnight on a 360 degree clock. With Start 359 and
    // Now 1 the difference is 358, above 180, so the line counts as started; with Start 10 and Now
    // 5 it is 5, so the line has to wait.
    return Start <= Now || Start - Now > 180.f;
}

void transcripts_panel::update()
{
    if (!is_open)
    {
        return;
    }
    text_lines.clear();
    auto const now = static_cast<float>(Global.day_angle);
    for (auto const& line : audio::Transcripts.lines())
    {
        if (!started(line.start, now))
        {
            continue;
        }
        // Works on a copy, because the '|' marks are replaced by spaces for display only and the
        // transcript's own text keeps them.
        std::string text = line.text;
        for (char& c : text)
        {
            if (c == '|')
            {
                c = ' ';
            }
        }
        text_lines.push_back({text, glm::vec4(1.f)});
    }
}

void transcripts_panel::render()
{
    // Returning before the window is begun also skips End(), which keeps the two calls paired.
    if (!is_open || text_lines.empty())
    {
        return;
    }
    if (begin_own_window(*this))
    {
        for (auto const& line : text_lines)
        {
            ImGui::TextWrapped("%s", line.data.c_str());
        }
    }
    ImGui::End();
}

// --- time and environment ---

time_panel::time_panel(std::string const& name) : ui_panel(name, false)
{
    // A size.x above zero is what the window openers above read as a fixed size, which also takes
    // away the resize handle.
    size.x = 450;
}

// Takes a snapshot: 6:30 becomes 6.5 hours, and the sliders do not follow the clock afterwards.
// Setting is_open directly would show whatever values the panel held before.
void time_panel::open()
{
    auto const& clock = scenario_clock_instance();
    time_of_day = static_cast<float>(clock.hour) + static_cast<float>(clock.minute) / 60.f;
    day_of_year = clock.year_day;
    visibility = Global.fog_end;
    overcast = Global.overcast;
    temperature = Global.scenario_weather_temperature;
    is_open = true;
}

void time_panel::render_contents()
{
    // the window's width is fixed: each label stands above its slider, wrapped at the window's edge, and the slider
    // takes the whole width (beside it a long label or a large font would run past the edge)
    auto const labelled = [](char const* Label)
    {
        ImGui::PushTextWrapPos(0.f);
        ImGui::TextUnformatted(translated(Label));
        ImGui::PopTextWrapPos();
        // The width applies to the next item only, so the slider has to follow at once. The label
        // is drawn while the slider's arguments are evaluated, which puts it above the slider.
        ImGui::SetNextItemWidth(-1.f);
        // The "##" hides this label from view but keeps it as the slider's identifier. Using the
        // untranslated text keeps the identifier the same in every language.
        return std::string("##") + Label;
    };
    ImGui::SliderFloat(labelled("Time").c_str(), &time_of_day, 0.f, 24.f, "%.1f");
    ImGui::SliderInt(labelled("Day in year").c_str(), &day_of_year, 1, 365, "%d");
    ImGui::SliderFloat(labelled("Visibility").c_str(), &visibility, 50.f, 3000.f, "%.0f");
    ImGui::SliderFloat(labelled("Overcast and precipitation").c_str(), &overcast, 0.f, 2.f, "%.1f");
    ImGui::SliderFloat(labelled("Temperature").c_str(), &temperature, -20.f, 40.f, "%.0f");
    // Moving a slider changes only the panel's fields; nothing reaches the simulation until this
    // button is pressed.
    if (ImGui::Button(translated("Apply")))
    {
        apply();
    }
}

void time_panel::apply() const
{
    glm::vec3 const nowhere{0.f};
    // The time is sent in minutes of the day, so 6.5 hours goes out as 390.
    post_command(command_named("setdatetime"), day_of_year, time_of_day * 60.0, command_press, 0, nowhere);
    post_command(command_named("setweather"), visibility, overcast, command_press, 0, nowhere);
    post_command(command_named("settemperature"), temperature, 0.0, command_press, 0, nowhere);
}

// --- performance ---

float perfgraph_panel::sample()
{
    auto const& watch = *stopwatches::all[static_cast<std::size_t>(selected_timer)].watch;
    // The division by 1000 turns the stopwatch's microseconds into milliseconds: 2500 becomes 2.5.
    float const milliseconds = static_cast<float>(watch.last_duration) / 1000.f;
    history[static_cast<std::size_t>(write_position)] = milliseconds;
    // The index wraps from 399 to 0. After the step it points at the oldest sample, which
    // PlotLines takes as its starting offset, so the graph runs from the oldest value on the left
    // to the newest on the right.
    write_position = (write_position + 1) % static_cast<int>(history_size);
    return milliseconds;
}

void perfgraph_panel::render_contents()
{
    auto const& timers = stopwatches::all;
    std::string const current(timers[static_cast<std::size_t>(selected_timer)].name);
    if (ImGui::BeginCombo(translated("Timer"), current.c_str()))
    {
        for (std::size_t i = 0; i < timers.size(); ++i)
        {
            bool const chosen = static_cast<int>(i) == selected_timer;
            std::string const name(timers[i].name);
            if (ImGui::Selectable(name.c_str(), chosen))
            {
                // The history is kept when the timer changes, so values of the earlier one scroll
                // out over the next 400 samples.
                selected_timer = static_cast<int>(i);
            }
            if (chosen)
            {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    char overlay[64];
    // Each drawing takes exactly one sample, so the graph advances only while the contents are
    // drawn. It has to happen before PlotLines, which reads the moved write position.
    std::snprintf(overlay, sizeof(overlay), "%fms", static_cast<double>(sample()));
    ImGui::SliderFloat(translated("Range"), &range, 0.1f, 250.f, "%.3f");
    ImGui::PlotLines("##timer", history.data(), static_cast<int>(history_size), write_position, overlay, 0.f, range,
                     ImVec2(500.f, 200.f), sizeof(float));
}

// --- vehicle list ---

std::string vehicle_parameters_name(std::string const& vehicle)
{
    return translation_table_instance().lookup("Vehicle parameters", true) + ": " + vehicle;
}

vehiclelist_panel::vehiclelist_panel(std::string const& name, ui_layer& owner) : ui_panel(name, false), m_owner(owner)
{
}

void vehiclelist_panel::open_parameters(std::string const& vehicle) const
{
    // The window is built from the vehicle's name, and ownership of the panel passes to the layer.
    m_owner.add_external_panel(std::make_unique<vehicleparams_panel>(vehicle));
}

bool vehiclelist_panel::first_use()
{
    // The chance is used up at the first call, even when the setting is off, so switching it on
    // later has no effect on this panel.
    if (!m_first_use || !Global.gui_trainingdefault)
    {
        m_first_use = false;
        return false;
    }
    std::string wanted = Global.humanctrlvehicle;
    // The character is taken as unsigned because tolower is undefined for negative values. Only
    // the wanted name is lowered, so a match relies on the vehicle's name being in lower case.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto const& vehicle : simulation::Vehicles)
    {
        if (vehicle && vehicle->OwnDriver && vehicle->Name == wanted)
        {
            open_parameters(vehicle->Name);
        }
    }
    // The list closes whether or not a vehicle matched, and the true result makes
    // render_contents() draw no buttons this time.
    m_first_use = false;
    is_open = false;
    return true;
}

// The pointers are borrowed from the vehicle table, so the result is meant for immediate use;
// render_contents() asks for a new list at each drawing.
std::vector<TDynamicObject*> vehiclelist_panel::listed()
{
    std::vector<TDynamicObject*> vehicles;
    for (auto const& vehicle : simulation::Vehicles)
    {
        if (vehicle && vehicle->OwnDriver)
        {
            vehicles.push_back(vehicle.get());
        }
    }
    return vehicles;
}

std::string vehiclelist_panel::button_label(TDynamicObject const& Vehicle)
{
    double const speed = Vehicle.Physics ? Vehicle.Physics->Speed : 0.0;
    char speed_text[64];
    std::snprintf(speed_text, sizeof(speed_text), "%f", speed);
    std::string const train = Vehicle.OwnDriver ? driver::train_name(*Vehicle.OwnDriver) : std::string{};
    // With nothing after "###" the changing speed does not alter the button's identity, which
    // would otherwise break a click in progress. It also makes the identifier equal for all
    // vehicles.
    return Vehicle.Name + ", " + train + ", " + speed_text + " km/h###";
}

void vehiclelist_panel::render_contents()
{
    if (first_use())
    {
        return;
    }
    for (TDynamicObject* vehicle : listed())
    {
        // The vehicle's address on the identifier stack tells the buttons apart, since their
        // labels all end in the same empty identifier.
        ImGui::PushID(vehicle);
        if (ImGui::Button(button_label(*vehicle).c_str()))
        {
            open_parameters(vehicle->Name);
        }
        ImGui::PopID();
    }
}

} // namespace ui
