/*
 * Draws the contents of the map's popup windows with ImGui and turns clicks in them into
 * simulation commands. Whatever they ask of the simulation goes through post_simple and names its
 * target as text: an event, a model or a vehicle. The obstacle windows also edit map::objects at
 * once, so the map's list and the simulation's models are changed by two separate steps. The
 * switch window feeds the panel's highlighted_branches while it is drawn, and the choice window
 * hands the picked object back to the panel, which opens the next window.
 */
#include "ui/map_popups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <imgui.h>

#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/translation.h"
#include "events/basic_event.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "scene/region.h"
#include "ui/map_drawing.h"
#include "ui/map_panel.h"

namespace ui
{

namespace
{

char const* translated_cstr(char const* Text)
{
    return translation_table_instance().lookup_cstr(Text, true);
}

void post_simple(command_id Command, double First, double Second, std::string_view Text,
                 glm::vec3 const& Location = glm::vec3(0.f))
{
    post_command(Command, First, Second, command_press, 0, Location, Text);
}

// Posts the event by name. A null event is ignored, so callers may pass an unset one.
void queue_event(basic_event const* Event)
{
    if (Event != nullptr)
    {
        post_simple(command_named("queueevent"), 0.0, 0.0, Event->name());
    }
}

} // namespace

// --- lights ---

std::vector<light_swatch> light_swatches(TAnimModel& Model)
{
    // The hook is optional; without one the lights are read as the model holds them.
    if (auto const update = map_drawing_hooks::installed().update_model)
    {
        update(Model);
    }
    std::vector<light_swatch> swatches;
    for (int slot = 0; slot < 8; ++slot)
    {
        auto const info = Model.LightInfo(slot);
        // Slots without light info or with a negative state are left out, so a swatch's index is
        // not its slot: lights in slots 0 and 3 give two swatches, and only swatch.slot identifies
        // the light to "setlight".
        if (!info || info->state < 0.f)
        {
            continue;
        }
        light_swatch swatch;
        swatch.slot = slot;
        swatch.colour = info->colour.value_or(glm::vec3(0.5f));
        swatch.level = info->level;
        // The fraction is dropped, 1.5 becoming 1, because next_light_state steps through whole
        // states.
        swatch.state = static_cast<int>(info->state);
        swatches.push_back(swatch);
    }
    return swatches;
}

int next_light_state(int State)
{
    // 0 gives 1 and 1 gives 2; from 2 the sum reaches 3 and wraps to 0, as does any higher state.
    return State + 1 >= 3 ? 0 : State + 1;
}

std::string signal_event_label(std::string const& Event, std::string const& Signal)
{
    // At least two characters must remain after the signal's name, as label[1] is written below.
    // Only lengths are compared: the event is taken to begin with the signal's name.
    if (Event.size() <= Signal.size() + 1)
    {
        return {};
    }
    // Event "Sig1_s1" of signal "Sig1" leaves "_s1", which becomes "_S1".
    std::string label = Event.substr(Signal.size());
    label[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[1])));
    return label;
}

namespace
{

// The swatches of the model as buttons; Clicked receives the swatch of a clicked one.
template <typename Clicked>
void swatch_buttons(TAnimModel& Model, bool With_hover, Clicked On_click)
{
    // The buttons below are labelled by slot alone, so the model's address keeps slot 0 of one
    // model apart from slot 0 of the next in the same window.
    ImGui::PushID(&Model);
    ImGui::TextUnformatted(Model.name().c_str());
    for (auto const& swatch : light_swatches(Model))
    {
        if (With_hover)
        {
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(swatch.colour.r, swatch.colour.g, swatch.colour.b, 1.f));
        }
        // The button's resting colour is dimmed by the light's level, so a level of 0 shows black,
        // while hovering shows the full colour.
        glm::vec3 const lit = swatch.colour * swatch.level;
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(lit.r, lit.g, lit.b, 1.f));
        // ImGui shows only the two spaces; the text after "##" just makes the ID unique.
        std::string const label = "  ##" + std::to_string(swatch.slot);
        if (ImGui::Button(label.c_str()))
        {
            On_click(swatch);
        }
        // The count must match the pushes above, or the colours would leak into later widgets.
        ImGui::PopStyleColor(With_hover ? 2 : 1);
        ImGui::SameLine();
    }
    // Ends the row that the last SameLine left open.
    ImGui::NewLine();
    ImGui::PopID();
}

} // namespace

void semaphore_window::render_content()
{
    for (auto* model : m_signal->models)
    {
        swatch_buttons(*model, true,
                       [&](light_swatch const& Swatch)
                       {
                           // Asks for the state after the displayed one. The swatch is rebuilt
                           // from the model each frame, so it changes only once the model has.
                           post_simple(command_named("setlight"), Swatch.slot, next_light_state(Swatch.state),
                                       model->name());
                       });
    }
    ImGui::Separator();
    for (auto* event : m_signal->events)
    {
        auto const label = signal_event_label(event->name(), m_signal->name);
        if (label.empty())
        {
            continue;
        }
        if (ImGui::Button(label.c_str()))
        {
            queue_event(event);
        }
    }
}

void launcher_window::render_content()
{
    ImGui::TextUnformatted(m_launcher->name.c_str());
    // The flag changes only the captions: either way the first button queues first_event and the
    // second queues second_event.
    bool const plain = m_launcher->plain != 0;
    if (ImGui::Button(translation_table_instance().lookup(plain ? "Open |" : "Straight |", false).c_str()))
    {
        queue_event(m_launcher->first_event);
        ImGui::CloseCurrentPopup();
    }
    if (ImGui::Button(translation_table_instance().lookup(plain ? "Close -" : "Divert /", false).c_str()))
    {
        queue_event(m_launcher->second_event);
        ImGui::CloseCurrentPopup();
    }
}

track_switch_window::track_switch_window(map_panel& Owner, std::shared_ptr<map::track_switch> Switch)
    : window_popup(Owner), m_map(Owner), m_switch(std::move(Switch))
{
}

bool track_switch_window::render()
{
    // The alpha has to surround the base render so that it covers the window as well as its
    // contents, and it is popped before returning to leave other windows opaque.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
    bool const closed = window_popup::render();
    ImGui::PopStyleVar(1);
    return closed;
}

void track_switch_window::render_content()
{
    static constexpr std::array<char const*, 4> routes{"ac", "ad", "bc", "bd"};
    ImGui::TextUnformatted(m_switch->name.c_str());
    // Emptied on each draw, so a highlight lasts only while its route is hovered.
    m_map.highlighted_branches.clear();
    for (std::size_t route = 0; route < routes.size(); ++route)
    {
        // A route without an event gets no button, and so no highlight either.
        if (m_switch->events[route] == nullptr)
        {
            continue;
        }
        if (ImGui::Button(routes[route]))
        {
            queue_event(m_switch->events[route]);
        }
        if (ImGui::IsItemHovered())
        {
            // Tracks 0 to 3 stand for the letters a to d. Hovering "ad", route 1, adds tracks 0
            // and 3, with the branches read from state[1][0] and state[1][3].
            for (std::size_t track = 0; track < 4; ++track)
            {
                char const letter = static_cast<char>('a' + track);
                if (routes[route][0] == letter || routes[route][1] == letter)
                {
                    m_map.highlighted_branches.push_back(
                        {m_switch->track[track], m_switch->state[route][track] == '1'});
                }
            }
        }
        ImGui::SameLine();
    }
}

std::array<char const*, 20> const& vehicle_click_window::command_names()
{
    static std::array<char const*, 20> const names{
        "CabSignal",        "Overhead",      "Emergency_brake",     "Timetable:",      "SetVelocity",
        "SetProximityVelocity", "ShuntVelocity", "Wait_for_orders", "Prepare_engine", "Change_direction",
        "Obey_train",       "Bank",          "Shunt",               "Loose_shunt",     "Jump_to_first_order",
        "Jump_to_order",    "Warning_signal", "Radio_channel",      "SetLights",       "SetSignal"};
    return names;
}

void vehicle_click_window::send(std::string_view Command, int First, int Second) const
{
    // Vehicle and command travel in one text joined by "%", such as "loco1%SetSignal"; the two
    // numbers go as the command's parameters.
    post_simple(command_named("sendaicommand"), First, Second, m_vehicle->name + "%" + std::string(Command));
}

void vehicle_click_window::render_content()
{
    ImGui::TextUnformatted(translated_cstr("Light signal:"));
    struct signal_button
    {
        char const* label;
        int first;
        int second;
    };
    static constexpr std::array<signal_button, 3> signals{{{"none", 0, 0}, {"Pc6", 30, 1}, {"A1", 31, 1}}};
    for (auto const& button : signals)
    {
        if (ImGui::Button(translated_cstr(button.label)))
        {
            send("SetSignal", button.first, button.second);
            ImGui::CloseCurrentPopup();
        }
    }
    // Outside debug mode the window ends after the signal buttons.
    if (!debugmode)
    {
        return;
    }
    ImGui::NewLine();
    ImGui::TextUnformatted(translated_cstr("Send command:"));
    ImGui::InputText(translated_cstr("Command"), m_command.data(), m_command.size());
    ImGui::SameLine();
    // Without a preview the combo is only an arrow beside the text field.
    if (ImGui::BeginCombo("##cmd_select", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_HeightLarge))
    {
        for (char const* name : command_names())
        {
            if (ImGui::Selectable(name))
            {
                // Choosing a name only fills the text field, where it can still be edited before
                // "Send". snprintf cuts it to the buffer and keeps the terminating zero.
                std::snprintf(m_command.data(), m_command.size(), "%s", name);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::InputInt(translated_cstr("Param 1"), &m_first, 1, 100);
    ImGui::InputInt(translated_cstr("Param 2"), &m_second, 1, 100);
    if (ImGui::Button(translated_cstr("Send")))
    {
        send(m_command.data(), m_first, m_second);
        ImGui::CloseCurrentPopup();
    }
}

disambiguation_popup::disambiguation_popup(map_panel& Owner,
                                           std::multimap<float, std::shared_ptr<map::map_object>> Objects)
    : window_popup(Owner), m_map(Owner), m_objects(std::move(Objects))
{
}

void disambiguation_popup::render_content()
{
    int index = 0;
    for (auto const& [distance, object] : m_objects)
    {
        // Objects may share a name, so the running index keeps their buttons distinct.
        ImGui::PushID(index++);
        if (ImGui::Button(object->name.c_str()))
        {
            // Closes this choice before the panel is asked for the object's own window.
            ImGui::CloseCurrentPopup();
            m_map.open_popup_for(object);
        }
        ImGui::PopID();
    }
}

// --- obstacles ---

std::vector<obstacle_entry> parse_obstacle_bank(std::string_view Text, std::string const& File)
{
    std::vector<obstacle_entry> bank;
    std::size_t line_number = 0;
    // Empty and rejected lines count towards the limit too, which keeps the logged number equal to
    // the line's place in the file.
    while (!Text.empty() && line_number < max_obstacle_lines)
    {
        ++line_number;
        auto const end = Text.find('\n');
        std::string_view const line = Text.substr(0, end);
        // Without a final "\n" the rest of the text is the last line, and removing all of it ends
        // the loop. The view in `line` stays valid, since only the start of Text moves.
        Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
        if (line.empty())
        {
            continue;
        }
        auto const first = line.find(':');
        std::string_view model;
        if (first != std::string_view::npos)
        {
            // "Box:box.e3d:x" gives the label "Box" and the model "box.e3d".
            model = line.substr(first + 1);
            model = model.substr(0, model.find(':'));
        }
        if (model.empty())
        {
            write_error_log("Bad file: \"" + File + "\" line " + std::to_string(line_number) +
                                ": no model after the label",
                            log_type::file);
            continue;
        }
        bank.push_back({std::string(line.substr(0, first)), std::string(model)});
    }
    return bank;
}

std::vector<obstacle_entry> read_obstacle_bank()
{
    static constexpr char const* file_name = "obstaclebank.txt";
    std::ifstream input(file_name, std::ios::binary);
    if (!input)
    {
        return {};
    }
    std::string text;
    // The buffer is sized to the limit first, so a longer file is read only up to it and its last
    // line may be cut short.
    text.resize(max_obstacle_bank_size);
    input.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file makes the read stop early; gcount still holds the bytes received, and the
    // unused tail is dropped before parsing.
    text.resize(static_cast<std::size_t>(input.gcount()));
    return parse_obstacle_bank(text, file_name);
}

// The bank is read anew for each window, so changes to the file show the next time one is opened.
obstacle_insert_window::obstacle_insert_window(ui_panel& Owner, glm::dvec3 const& Position)
    : window_popup(Owner), m_position(Position), m_bank(read_obstacle_bank())
{
}

void obstacle_insert_window::render_content()
{
    // Without a bank there is nothing to offer, and the popup closes itself.
    if (m_bank.empty())
    {
        ImGui::CloseCurrentPopup();
        return;
    }
    ImGui::TextUnformatted(translated_cstr("Insert obstacle:"));
    for (std::size_t index = 0; index < m_bank.size(); ++index)
    {
        auto const& entry = m_bank[index];
        ImGui::PushID(static_cast<int>(index));
        bool const clicked = ImGui::Button(entry.label.c_str());
        ImGui::PopID();
        if (!clicked)
        {
            continue;
        }
        char number[64];
        // The random number gives each obstacle its own instance name, such as
        // "obstacle_1234.500000", which the remove window later sends to delete exactly this
        // model.
        std::snprintf(number, sizeof(number), "%f", random_between_local(0.0, 100000.0));
        std::string const instance = std::string("obstacle_") + number;
        glm::vec3 const location(m_position);
        post_simple(command_named("insertmodel"), 0.0, 0.0, instance + ":" + entry.model, location);
        auto obstacle = std::make_shared<map::obstacle>();
        obstacle->name = entry.label;
        obstacle->location = location;
        obstacle->model_name = instance;
        auto const& region = simulation::Region;
        // With map points already built, one vertex is appended instead of rebuilding all the
        // icons.
        if (region && region->map_points != gfx::null_handle && current_renderer)
        {
            gfx::vertex_array point{obstacle->vertex()};
            gfx::userdata_array userdata;
            current_renderer->append_geometry(point, userdata, region->map_points, 0);
        }
        else
        {
            // no icons drawn yet: the next draw builds them all
            map::objects_changed = true;
        }
        map::objects.push_back(std::move(obstacle));
        ImGui::CloseCurrentPopup();
        break;
    }
}

void obstacle_remove_window::render_content()
{
    if (!ImGui::Button(translated_cstr("Delete obstacle")))
    {
        return;
    }
    post_simple(command_named("deletemodel"), 0.0, 0.0, m_obstacle->model_name);
    // Matches by pointer, not by name, searching from the newest object back.
    auto const found = std::find(map::objects.rbegin(), map::objects.rend(), m_obstacle);
    if (found != map::objects.rend())
    {
        // A reverse iterator's base() lies one element after the one it refers to, so it is
        // advanced first: for the last of five objects this yields index 4.
        map::objects.erase(std::next(found).base());
    }
    // Points already handed to the region still include the removed icon, so they have to be
    // rebuilt from the list.
    map::objects_changed = true;
    ImGui::CloseCurrentPopup();
}

} // namespace ui
