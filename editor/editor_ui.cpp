/*
 * Builds the text that describes the shown node and draws it, with the rotation choices, in ImGui
 * windows. The layer's update hands its current node to both panels; the property panel then
 * rebuilds its lines, starting with name and position, going on to the details of a model, memcell
 * or track, and ending with the group. Drawing is a separate step that only reads the stored
 * lines, so a window shows the state of the last update. The renderer may be absent, and each use
 * of it is checked first.
 */
#include "editor/editor_ui.h"

#include "core/globals.h"
#include "core/utilities.h"
#include "events/basic_event.h"
#include "events/memcell.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "scene/grouping_registry.h"
#include "scene/scene_node.h"
#include "track/isolated.h"
#include "track/segment.h"
#include "track/switch_extension.h"
#include "track/track.h"
#include "ui/window_layout.h"
#include "vehicle/axle_tracker.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace editor
{
namespace
{

std::string position_text(glm::dvec3 const& Point)
{
    return "[" + to_string_fixed(Point.x, 2) + ", " + to_string_fixed(Point.y, 2) + ", " + to_string_fixed(Point.z, 2) +
           "]";
}

// Uses the stream's default format, six significant digits without trailing zeros, so 80.0 shows
// as 80 and 0.25 as 0.25, where a fixed count of decimals would pad them.
std::string plain(double Value)
{
    std::ostringstream out;
    out << Value;
    return out.str();
}

// The text without its leading folder when it is longer than the folder and begins with it.
std::string without_folder(std::string Text, std::string_view Folder)
{
    // A text equal to the folder itself is left whole, so stripping never turns a non-empty text
    // into an empty one.
    if (Text.size() > Folder.size() && Text.compare(0, Folder.size(), Folder) == 0)
    {
        Text.erase(0, Folder.size());
    }
    return Text;
}

void model_lines(TAnimModel const& Model, std::deque<text_line>& Lines)
{
    auto const& colour = Global.uitextcolor;
    std::string lights = "(none)";
    if (Model.lightCount > 0)
    {
        lights = "[";
        // Bounded by the light count and by the size of the state array, so a count larger than
        // the array cannot read past its end.
        for (int slot = 0; slot < Model.lightCount && slot < static_cast<int>(Model.lightStates.size()); ++slot)
        {
            lights += (slot > 0 ? ", " : "") + plain(Model.lightStates[slot]);
        }
        lights += "]";
    }
    Lines.push_back({"angle_x: " + to_string_fixed(wrap_positive(Model.angles.x, 360.0), 2) + " deg, " +
                         "angle_y: " + to_string_fixed(wrap_positive(Model.angles.y, 360.0), 2) + " deg, " +
                         "angle_z: " + to_string_fixed(wrap_positive(Model.angles.z, 360.0), 2) + " deg" +
                         ";\nlights: " + lights,
                     colour});
    Lines.push_back(
        {"mesh: " + (Model.model != nullptr ? without_folder(Model.model->fileName, "models/") : "(none)"), colour});
    std::string skin = "(none)";
    // The skin stays "(none)" unless the first material handle is positive and there is a renderer
    // to look its name up in.
    if (Model.skinSet.SkinMaterials[0] > 0 && current_renderer)
    {
        skin = without_folder(current_renderer->material(Model.skinSet.SkinMaterials[0]).name(), "textures/");
    }
    Lines.push_back({"skin: " + skin, colour});
}

void memcell_lines(TMemCell const& Cell, std::deque<text_line>& Lines)
{
    auto const& colour = Global.uitextcolor;
    Lines.push_back({"data: [" + Cell.Text() + "] [" + to_string_fixed(Cell.Value1(), 2) + "] [" +
                         to_string_fixed(Cell.Value2(), 2) + "]",
                     colour});
    Lines.push_back(
        {"track: " + (Cell.TrackName().empty() ? std::string("(none)") : ascii_transliterate(Cell.TrackName())),
         colour});
}

std::string point_text(glm::dvec3 const& Point)
{
    return "[" + to_string_fixed(Point.x, 3) + ", " + to_string_fixed(Point.y, 3) + ", " + to_string_fixed(Point.z, 3) +
           "]";
}

std::string material_text(material_handle Material)
{
    if (Material == null_material_handle || !current_renderer)
    {
        return "(none)";
    }
    return without_folder(current_renderer->material(Material).name(), "textures/");
}

void track_lines(TTrack const& Track, std::deque<text_line>& Lines)
{
    auto const& colour = Global.uitextcolor;
    std::string isolated;
    for (auto const* section : Track.isolated_sections)
    {
        isolated += (isolated.empty() ? "" : ", ") + section->name;
    }
    // A track with a switch extension shows the extension's velocity in place of its own; the
    // widening to double lets both go through the same formatting.
    double const velocity =
        Track.switch_extension ? static_cast<double>(Track.switch_extension->velocity) : Track.velocity;
    Lines.push_back({"isolated: " + (isolated.empty() ? std::string("(none)") : isolated) + "\nvelocity: " +
                         plain(velocity) + "\nwidth: " + plain(Track.width) + " m" + "\nfriction: " +
                         to_string_fixed(Track.friction, 2) + "\nquality: " + std::to_string(Track.quality),
                     colour});
    Lines.push_back({"skins:\n " + material_text(Track.material_1) + "\n " + material_text(Track.material_2), colour});
    std::string paths = "paths: ";
    // Skips null segments, so a track or switch with an unset path adds no line for it.
    auto add_path = [&](TSegment const* Segment)
    {
        if (Segment != nullptr)
        {
            paths += "\n " + point_text(Segment->start_point()) + "->" + " " + point_text(Segment->end_point()) + " ";
        }
    };
    // A switch lists every segment of its extension, one per line; a plain track has its single
    // segment.
    if (Track.switch_extension)
    {
        for (auto const& segment : Track.switch_extension->segments)
        {
            add_path(segment.get());
        }
    }
    else
    {
        add_path(Track.segment.get());
    }
    Lines.push_back({paths, colour});
    std::string events;
    // The labels are paired with the addresses of the track's own lists, so nothing is copied, and
    // the order here is the order on screen.
    std::pair<char const*, track_event_list const*> const lists[] = {
        {"ev0", &Track.event0},    {"ev0all", &Track.eventall0}, {"ev1", &Track.event1},
        {"ev1all", &Track.eventall1}, {"ev2", &Track.event2},    {"ev2all", &Track.eventall2}};
    for (auto const& [label, list] : lists)
    {
        if (list->empty())
        {
            continue;
        }
        events += std::string(events.empty() ? "" : "\n") + label + ": [";
        for (std::size_t i = 0; i < list->size(); ++i)
        {
            auto const& entry = (*list)[i];
            // An entry without an event object still shows, by the name it holds and marked
            // "(missing)", so an unresolved reference can be told from an empty list, which is
            // left out.
            events += (i > 0 ? ", " : "") + (entry.event != nullptr ? ascii_transliterate(entry.event->name())
                                                                    : entry.name + " (missing)");
        }
        events += "] ";
    }
    Lines.push_back({events, colour});
}

} // namespace

bool begin_panel_window(ui_panel& Panel)
{
    // Panel sizes are kept unscaled and multiplied here, so a width of 300 at a scale of 1.5 opens
    // 450 wide. A positive fixed size wins and locks resizing; otherwise a positive minimum gives
    // a resizable range. Both calls apply to the next window, so they must come before Begin.
    float const scale = Global.ui_scale;
    int flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;
    if (Panel.size.x > 0)
    {
        flags |= ImGuiWindowFlags_NoResize;
        ImGui::SetNextWindowSize(ImVec2(Panel.size.x * scale, Panel.size.y * scale));
    }
    else if (Panel.size_min.x > 0)
    {
        ImGui::SetNextWindowSizeConstraints(ImVec2(Panel.size_min.x * scale, Panel.size_min.y * scale),
                                            ImVec2(Panel.size_max.x * scale, Panel.size_max.y * scale));
    }
    // ImGui takes the window's identity from the part starting at "###", so the visible title can
    // change while the window keeps its place and state. An empty title falls back to the name.
    auto const label = (Panel.title.empty() ? Panel.name : Panel.title) + "###" + Panel.name;
    ui::keep_to_contents(Panel, label);
    return ImGui::Begin(label.c_str(), nullptr, flags);
}

// properties

void itemproperties_panel::describe(scene::basic_node* Node)
{
    // Stored before the open check, so the panel follows the selection even while closed. The
    // lines are then left as they were, and render does not draw them until the panel is open.
    node = Node;
    if (!is_open)
    {
        return;
    }
    text_lines.clear();
    group_lines.clear();
    auto const& colour = Global.uitextcolor;
    auto const& camera = Global.camera.position;
    if (Node == nullptr)
    {
        auto const under = current_renderer ? current_renderer->mouse_world_position() : glm::dvec3(0.0);
        // The mouse position is relative to the camera, so the camera's position is added to get
        // world coordinates.
        text_lines.push_back({"mouse location: " + position_text(under + camera), colour});
        return;
    }
    auto const& at = Node->area.center;
    // Measured on the ground plane, height left out: 30 m along x and 40 m along z give 50.0 m
    // however high the camera is.
    double const distance = std::hypot(at.x - camera.x, at.z - camera.z);
    text_lines.push_back({"name: " + (Node->name().empty() ? std::string("(none)") : ascii_transliterate(Node->name())) +
                              "\nlocation: " + position_text(at) + " (distance: " + to_string_fixed(distance, 1) +
                              " m)",
                          colour});
    // The kinds are tried in turn and the first match adds its lines; a node of another kind keeps
    // just the name and location, and its group is still described.
    if (auto const* model = dynamic_cast<TAnimModel const*>(Node))
    {
        model_lines(*model, text_lines);
    }
    else if (auto const* cell = dynamic_cast<TMemCell const*>(Node))
    {
        memcell_lines(*cell, text_lines);
    }
    else if (auto const* track = dynamic_cast<TTrack const*>(Node))
    {
        track_lines(*track, text_lines);
    }
    describe_group(*Node);
}

// The counts are read anew on each call, but the name prefix is worked out only when the handle
// differs from the last one described, because that means walking all the members on every update.
// A name changed within the same group therefore shows in the prefix only after another group, or
// a node with handle 0, has been described.
void itemproperties_panel::describe_group(scene::basic_node const& Node)
{
    auto const handle = Node.group();
    if (handle == 0)
    {
        // Resetting the handle along with the prefix makes the next grouped node compute its
        // prefix afresh.
        group_handle = 0;
        group_prefix.clear();
        return;
    }
    auto const* nodes = scene::Groups.nodes(handle);
    auto const* events = scene::Groups.events(handle);
    if (handle != group_handle)
    {
        std::vector<std::string> names;
        auto keep = [&](std::string const& Name)
        {
            // Unnamed members, including those literally called "none", are left out, since one of
            // them would shorten the common prefix to nothing.
            if (!Name.empty() && Name != "none")
            {
                names.push_back(Name);
            }
        };
        if (nodes != nullptr)
        {
            for (auto const* member : *nodes)
            {
                keep(member->name());
            }
        }
        if (events != nullptr)
        {
            for (auto const* event : *events)
            {
                keep(event->name());
            }
        }
        group_prefix.clear();
        // At least two names are needed; with one, the whole name would pass as the prefix.
        if (names.size() >= 2)
        {
            // Comparing each name with the first is enough to find what all share. For lamp_01,
            // lamp_02 and lamp_13 the length goes 7, 6, 5, which leaves "lamp_".
            std::size_t length = names.front().size();
            for (auto const& name : names)
            {
                length = std::min(length, common_prefix_length(names.front(), name));
            }
            group_prefix = names.front().substr(0, length);
        }
        group_handle = handle;
    }
    auto const& colour = Global.uitextcolor;
    group_lines.push_back({"nodes: " + std::to_string(nodes != nullptr ? nodes->size() : 0) + "\nevents: " +
                               std::to_string(events != nullptr ? events->size() : 0),
                           colour});
    group_lines.push_back({"names prefix: " + (group_prefix.empty() ? std::string("(none)") : group_prefix), colour});
}

void itemproperties_panel::render()
{
    if (!is_open || text_lines.empty())
    {
        return;
    }
    if (begin_panel_window(*this))
    {
        for (auto const& line : text_lines)
        {
            // The text goes in as an argument to "%s", so a percent sign in a node or file name is
            // shown and not read as a format.
            ImGui::TextColored(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a), "%s", line.data.c_str());
        }
        // The header appears only for a node with group lines, and the lines under it are drawn
        // only while the user has it unfolded.
        if (node != nullptr && !group_lines.empty() && ImGui::CollapsingHeader("Parent Group"))
        {
            for (auto const& line : group_lines)
            {
                ImGui::TextColored(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a), "%s",
                                   line.data.c_str());
            }
        }
    }
    ImGui::End();
}

// functions

void functions_panel::update(scene::basic_node* Node)
{
    node = Node;
    if (is_open)
    {
        // Only the text is cleared; the rotation choice and its value persist from one node to the
        // next.
        text_lines.clear();
    }
}

void functions_panel::render()
{
    if (!is_open)
    {
        return;
    }
    if (begin_panel_window(*this))
    {
        // The three buttons share one int, which ImGui overwrites with the clicked button's value.
        // That is why the choice is stored as an int and cast back to the enumeration when read.
        ImGui::RadioButton("Random rotation", &rotation_mode, static_cast<int>(rotation_mode::random));
        ImGui::RadioButton("Fixed rotation", &rotation_mode, static_cast<int>(rotation_mode::fixed));
        // The slider shows only for fixed rotation, but its value is kept while another choice is
        // active.
        if (rotation_mode == static_cast<int>(rotation_mode::fixed))
        {
            ImGui::SliderFloat("Rotation Value", &rotation_value, 0.f, 360.f, "%.1f");
        }
        ImGui::RadioButton("Default rotation", &rotation_mode, static_cast<int>(rotation_mode::keep));
        for (auto const& line : text_lines)
        {
            ImGui::TextColored(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a), "%s", line.data.c_str());
        }
    }
    ImGui::End();
}

// layer

editor_ui::editor_ui()
{
    // The list receives the addresses of this object's own members, so the panels live as long as
    // the layer and must not be deleted through the list.
    clear_panels();
    panels.push_back(&properties);
    panels.push_back(&bank);
    panels.push_back(&functions);
}

void editor_ui::update()
{
    // Cleared first, so the tooltip disappears as soon as one of the conditions below no longer
    // holds.
    tooltip.clear();
    if (Global.cab_control_mouse_mode && debugmode && current_renderer)
    {
        // compared before it is read: it may be the model the editor deleted
        if (auto const* picked = current_renderer->last_picked_node(); picked != nullptr && picked != m_deleted)
        {
            tooltip = picked->name();
        }
    }
    ui_layer::update();
    // Repeated on every update even when the node is unchanged, so the distance and the point
    // under the mouse follow the camera and cursor.
    properties.describe(m_node);
    functions.update(m_node);
}

} // namespace editor
