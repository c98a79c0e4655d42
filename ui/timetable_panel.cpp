/*
 * `update` rebuilds the title, the text lines and the table lines from the driver of the described
 * vehicle, and `render` draws what it finds there. `update` returns at the first point with
 * nothing more to show: panel closed, no vehicle or driver, collapsed, no stations; past all of
 * these it calls `build_table`. Without a text line `render` opens no window. The table is plain
 * text in a monospaced font, so its columns line up only while each cell keeps its width.
 */
#include "ui/timetable_panel.h"

#include "ai/driver.h"
#include "ai/timetable.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/scenario_clock.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"
#include "ui/driver_panels.h"
#include "ui/drivingaid_panel.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui
{

namespace
{

constexpr char const* table_top = "┌─────┬────────────────────────────────────┬─────────┬─────┐";
constexpr char const* table_bottom = "└─────┴────────────────────────────────────┴─────────┴─────┘";

glm::vec4 rgb(float r, float g, float b)
{
    return {r / 255.f, g / 255.f, b / 255.f, 1.f};
}

// Padded with blanks or cut to the width, in bytes.
std::string fitted(std::string text, std::size_t width)
{
    // Bytes match columns only for single-byte characters, and a cut could split a longer one.
    // Station names and infos therefore go through ascii_transliterate before they come here.
    text.resize(width, ' ');
    return text;
}

// The time cell: blank without an hour, else the hour in two digits, ":" and the minutes with their tenths.
std::string time_cell(int hour, float minute)
{
    if (hour < 0)
    {
        return std::string(6, ' ');
    }
    char text[8];
    // The clamp keeps the hour to two digits, so this part takes three characters: 7 gives "07:".
    std::snprintf(text, sizeof(text), "%02d:", std::clamp(hour, 0, 99));
    return text + format_minutes_fraction(minute, true, 3);
}

char const* marker(TTimetableEntry const& entry)
{
    // A single stroke for one track, a double one for any other number. Both texts are four
    // columns wide, so the choice does not shift the row.
    return entry.tracks == 1 ? " ┃  " : " ║  ";
}

// Mass of the vehicle and of the vehicles coupled to it for good (coupling flag 128), kg.
double unit_mass(TDynamicObject const& vehicle)
{
    double mass = vehicle.Physics ? vehicle.Physics->TotalMass : 0.0;
    // At most one neighbour on each side is added.
    for (TDynamicObject const* neighbour : {vehicle.CoupledAhead(128), vehicle.CoupledBehind(128)})
    {
        if (neighbour != nullptr && neighbour->Physics)
        {
            mass += neighbour->Physics->TotalMass;
        }
    }
    return mass;
}

} // namespace

void timetable_panel::update()
{
    if (!is_open)
    {
        return;
    }
    // Cleared ahead of the checks below, so that losing the vehicle or its driver leaves `render`
    // no old lines to draw.
    text_lines.clear();
    table_lines.clear();
    auto& translations = translation_table_instance();
    auto const& clock = scenario_clock_instance();
    // Width and precision are both 37: a shorter caption is padded and a longer one cut, which
    // keeps the clock at the same place in the title.
    std::snprintf(m_buffer, sizeof(m_buffer), checked_format("%-*.*s    Time: %d:%02d:%02d"), 37, 37,
                  translations.lookup("Timetable", true).c_str(), clock.hour, clock.minute, clock.second);
    title = m_buffer;

    TDynamicObject* const vehicle = described_vehicle();
    TAIDriver const* const driver = shown_driver(vehicle);
    if (vehicle == nullptr || driver == nullptr)
    {
        return;
    }
    glm::vec4 const colour = Global.uitextcolor;
    TTimetable const& timetable = driver->Timetable;
    std::string relation = ascii_transliterate(timetable.RelationText(), true);
    if (!relation.empty())
    {
        relation += " (" + ascii_transliterate(driver::train_name(*driver), true) + ")";
    }
    // Pushed even when the relation is empty, since `render` needs at least one text line to open
    // the window.
    text_lines.push_back({relation, colour});

    if (!is_expanded)
    {
        if (std::string const next = driver->TimetableText(); !next.empty())
        {
            text_lines.push_back({" -> " + next, colour});
        }
        return;
    }
    TVehicleParameters const* const occupied = driver->OccupiedPhysics;
    if (occupied != nullptr && (occupied->Category & 1) != 0)
    {
        double mass = driver->ConsistMass;
        int const type = driver->ControlledPhysics != nullptr ? driver->ControlledPhysics->TrainType : 0;
        // For types other than 1 and 512 the driver's own vehicle and its permanently coupled
        // neighbours are taken off the consist's mass. Without controlled physics the type is 0,
        // so they are taken off then too.
        if (type != 1 && type != 512 && driver->Vehicle != nullptr)
        {
            mass -= unit_mass(*driver->Vehicle);
        }
        // The casts drop fractions: a mass of 412900 kg is shown as 412 t.
        std::snprintf(m_buffer, sizeof(m_buffer),
                      checked_format("Consist weight: %d t (specified) %d t (actual)\nConsist length: %d m"),
                      static_cast<int>(timetable.engine_load), static_cast<int>(mass / 1000.0),
                      static_cast<int>(driver->ConsistLength));
        text_lines.push_back({m_buffer, colour});
        text_lines.push_back({"", colour});
    }
    if (timetable.station_count <= 0)
    {
        text_lines.push_back({translations.lookup("(no timetable)", true), colour});
        return;
    }
    build_table(*driver, timetable, vehicle->Physics ? vehicle->Physics->Speed : 0.0);
}

// Each station takes two rows, arrival above departure, with a separator between stations. Entries
// are used from index 1 up to max_stations at most; a current index beyond the last station leaves
// only the two borders.
void timetable_panel::build_table(TAIDriver const& Driver, TTimetable const& Timetable, double Speed)
{
    glm::vec4 const colour = Global.uitextcolor;
    auto const& clock = scenario_clock_instance();
    // Minutes since midnight, with 0.0167 for a sixtieth: 14:30:30 gives 870.501.
    double const clock_minutes = clock.hour * 60.0 + clock.minute + clock.second * 0.0167;
    int const first = std::max(Timetable.current_index, 1);
    int const last = std::min(Timetable.station_count, TTimetable::max_stations);
    table_lines.push_back({table_top, colour});
    std::string previous_km;
    for (int index = first; index <= last; ++index)
    {
        auto const& entry = Timetable.entries[static_cast<std::size_t>(index)];
        char km_text[32];
        std::snprintf(km_text, sizeof(km_text), "%.0f", static_cast<double>(entry.km));
        std::string km = km_text;
        bool const km_changed = km != previous_km;
        previous_km = km;
        // Three columns for the last three digits: "1234" becomes "234" and "7" is padded on the
        // left. The cell stays blank while the rounded kilometre is that of the row above.
        std::string km_cell = km_changed ? (km.size() > 3 ? km.substr(km.size() - 3) : km) : std::string();
        km_cell.insert(0, 3 - std::min<std::size_t>(3, km_cell.size()), ' ');

        std::string travel = "   ";
        // The first row shown has no travel time, even when the timetable has an earlier entry.
        if (index > first)
        {
            auto const& before = Timetable.entries[static_cast<std::size_t>(index - 1)];
            double minutes = 0.0;
            if (entry.arrival_hour >= 0)
            {
                minutes = minutes_difference(before.departure_hour, before.departure_minute, entry.arrival_hour,
                                             entry.arrival_minute);
            }
            else
            {
                // Without an arrival time the departure less half a minute stands in for it:
                // departures at 10:00 and 10:04 give 3.5 minutes. The lower bound keeps departures
                // closer than half a minute from giving a negative time.
                minutes = std::max(0.0, minutes_difference(before.departure_hour, before.departure_minute,
                                                           entry.departure_hour, entry.departure_minute) -
                                            0.5);
            }
            travel = format_minutes_fraction(static_cast<float>(minutes), false, 3);
        }

        glm::vec4 row_colour = colour;
        if (index == Timetable.current_index)
        {
            double const departure = entry.departure_hour * 60.0 + entry.departure_minute;
            // An entry without an arrival, or with pt set, does not wait for the clock; the others
            // may leave once the departure minute is reached.
            bool const may_leave = (entry.arrival_hour < 0 || entry.pt || clock_minutes >= departure) &&
                                   Timetable.current_index <= Timetable.station_count;
            // Rounding up makes any negative WaitTimer count: -0.2 gives ceil(0.2) = 1. This case
            // comes first, so it hides the colour for a permitted departure.
            if (std::ceil(-Driver.WaitTimer) >= 1.0)
            {
                row_colour = rgb(164, 84, 84);
            }
            else if (may_leave)
            {
                row_colour = rgb(84, 164, 132);
            }
            else if (Driver.StopReason == stop_time && Speed < 1.0)
            {
                // Reached only while the departure time is still ahead: the train stands, or
                // nearly so, and time is its reason to stop.
                row_colour = rgb(164, 132, 84);
            }
        }

        std::string const name = fitted(ascii_transliterate(entry.station_name, true), 34);
        table_lines.push_back({"│ " + km_cell + " │ " + name + marker(entry) +
                                   time_cell(entry.arrival_hour, entry.arrival_minute) + " │ " + travel + " │",
                               row_colour});
        std::string speed;
        if (entry.vmax > 0.f)
        {
            char speed_text[32];
            std::snprintf(speed_text, sizeof(speed_text), "%.2f", static_cast<double>(entry.vmax));
            speed = speed_text;
        }
        std::string info = ascii_transliterate(entry.station_info, true);
        std::string column = speed;
        // The speed goes to the left edge and the info to the right: 5 and 10 characters get 19
        // blanks between them. If the two exceed 34 together, no blanks are added and `fitted`
        // cuts the end of the info.
        if (column.size() + info.size() < 34)
        {
            column += std::string(34 - column.size() - info.size(), ' ');
        }
        column = fitted(column + info, 34);
        table_lines.push_back({"│     │ " + column + marker(entry) +
                                   time_cell(entry.departure_hour, entry.departure_minute) + " │     │",
                               row_colour});
        if (index < last)
        {
            auto const& next = Timetable.entries[static_cast<std::size_t>(index + 1)];
            char next_km[32];
            std::snprintf(next_km, sizeof(next_km), "%.0f", static_cast<double>(next.km));
            // Compared as rounded text, as in the cells: 11.6 and 12.4 km are both "12", so the
            // kilometre column stays open between them instead of being ruled off.
            bool const next_changed = next_km != km;
            std::string separator = next_changed ? "├─────┼" : "│     ├";
            // 36 columns are the 34 of the name and a blank on either side.
            for (int i = 0; i < 36; ++i)
            {
                separator += "─";
            }
            // The stroke follows the next entry's tracks, so an entry's track count marks the line
            // leading to it from the station before.
            separator += next.tracks == 1 ? "╂" : "╫";
            separator += "─────────┼─────┤";
            table_lines.push_back({separator, colour});
        }
    }
    table_lines.push_back({table_bottom, colour});
}

void timetable_panel::render()
{
    if (!is_open || text_lines.empty())
    {
        return;
    }
    ImGui::PushFont(ui_layer::font_mono);
    if (begin_panel_window(*this, Global.ui_fontsize / 13.f))
    {
        for (auto const& line : text_lines)
        {
            // Passing the text through "%s" keeps a percent sign in it from being read as a
            // format.
            ImGui::TextColored(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a), "%s", line.data.c_str());
        }
        if (is_expanded)
        {
            // Vertical spacing between the lines would break the upright strokes of the table into
            // pieces.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(1.f, 0.f));
            for (auto const& line : table_lines)
            {
                ImGui::TextColored(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a), "%s",
                                   line.data.c_str());
            }
            ImGui::PopStyleVar();
        }
    }
    // ImGui wants End for a begun window whatever Begin returned, so this stands outside the
    // condition; the font is popped on the same path that pushed it.
    ImGui::End();
    ImGui::PopFont();
}

} // namespace ui
