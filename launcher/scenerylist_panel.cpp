/*
 * Draws the scenario list with the chosen scenario's texts, links, picture and trainsets, lets the
 * user rearrange vehicles by dragging, and starts the simulation. The selection is held as raw
 * pointers into the scanner's catalogue, so the catalogue must not grow or be sorted while
 * something is selected. Drops edit the trainsets in place, and launching turns the scenario's own
 * trainsets back into scenery text, stored by first line for the loader. Links are opened by child
 * processes whose ids are kept until they have been collected.
 */
#include "launcher/scenerylist_panel.h"

#include "application/application.h"
#include "application/application_mode.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "launcher/dynamic_edit_popup.h"
#include "launcher/panel_parts.h"
#include "simulation/scenarioloader_mode.h"

#include <imgui.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

// POSIX leaves this declaration to the program; it is passed to posix_spawnp so that the opener
// inherits the environment.
extern char** environ;

namespace ui
{

// the launcher's labels and pictures
using namespace launcher;

namespace
{

constexpr float row_height = 30.f;
constexpr float slot_width = 15.f;

// Texts of a vehicle line are single words of the scenery text: no blank, tab, ';' or line break, and not empty.
bool is_word(std::string const& text)
{
    return !text.empty() && text.find_first_of(" \t;\r\n") == std::string::npos;
}

// An empty driver type counts as unoccupied, just like the default "nobody". launch() takes the
// first vehicle that passes this test.
bool occupied(dynamic_desc const& vehicle)
{
    return !vehicle.occupancy.empty() && vehicle.occupancy != "nobody";
}

// the vehicle line, or nothing when the vehicle cannot be written
std::optional<std::string> vehicle_line(dynamic_desc const& vehicle)
{
    if (!vehicle.skin || !vehicle.vehicle)
    {
        return std::nullopt;
    }
    // A path "pkp/ep07/303e.mmd" is split into the folder "pkp/ep07" and the model "303e", which
    // stand as separate words in the line.
    std::filesystem::path const type(vehicle.vehicle->path);
    std::string const folder = type.parent_path().generic_string();
    std::string const model = type.stem().string();
    bool const with_load = vehicle.load_count > 0;
    // These texts each become one token of the line. A blank inside one, or an empty one, would
    // shift all the tokens after it, so the vehicle is refused instead.
    for (std::string const* text :
         std::initializer_list<std::string const*>{&vehicle.name, &folder, &vehicle.skin->skin, &model, &vehicle.occupancy})
    {
        if (!is_word(*text))
        {
            return std::nullopt;
        }
    }
    // Empty parameters are fine because their dot is then left out too, and the load type matters
    // only when it will be written.
    if ((!vehicle.parameters.empty() && !is_word(vehicle.parameters)) || (with_load && !is_word(vehicle.load_type)))
    {
        return std::nullopt;
    }
    // The order mirrors parse_vehicle, for example "node -1 0 red_12 dynamic pkp/ep07 red 303e
    // 0.000000 headdriver 3.B10 0 enddynamic".
    std::string line = "node -1 0 " + vehicle.name + " dynamic " + folder + " " + vehicle.skin->skin + " " + model +
                       " " + format_string("%f", vehicle.offset) + " " + vehicle.occupancy + " " +
                       format_string("%u", vehicle.coupling);
    if (!vehicle.parameters.empty())
    {
        line += "." + vehicle.parameters;
    }
    line += " " + format_string("%d", vehicle.load_count) + " ";
    // With a count of 0 no load type is written, since the reader takes the word after the count
    // as a load type unless it is the closing word.
    if (with_load)
    {
        line += vehicle.load_type + " ";
    }
    return line + "enddynamic\n";
}

} // namespace

std::string scenario_group(std::filesystem::path const& path)
{
    std::string const stem = path.stem().string();
    // "coast-night" and "coast_day" both give "coast". A separator at the very start would leave
    // an empty group, so "_test" keeps its whole stem.
    std::size_t const cut = stem.find_first_of("-_");
    return cut == std::string::npos || cut == 0 ? stem : stem.substr(0, cut);
}

std::string vehicle_type_name(vehicle_desc const& type)
{
    std::filesystem::path const path(type.path);
    // Drops the extension but keeps the folder: "pkp/ep07/303e.mmd" becomes "pkp/ep07/303e".
    return (path.parent_path() / path.stem()).generic_string();
}

std::string trainset_text(trainset_desc const& trainset)
{
    std::string text = "trainset " + trainset.name + " " + trainset.track + " " +
                       format_string("%f", trainset.offset) + " " + format_string("%f", trainset.velocity) + "\n";
    for (dynamic_desc const& vehicle : trainset.vehicles)
    {
        // A vehicle that cannot be written is logged and left out, and the rest of the trainset is
        // still written.
        if (auto const line = vehicle_line(vehicle))
        {
            text += *line;
        }
        else
        {
            write_error_log("trainset contains invalid vehicle " + vehicle.name, log_type::generic);
        }
    }
    return text + "endtrainset\n";
}

std::string new_vehicle_name(std::string const& skin)
{
    // The cast drops the fraction, giving names such as "red_4821733". The wide range makes it
    // unlikely that two vehicles with the same skin get the same name.
    return skin + "_" + std::to_string(static_cast<std::int64_t>(random_between_local(0.0, 10000000.0)));
}

scenerylist_panel::scenerylist_panel(scenery_scanner& scenarios)
    : ui_panel(launcher::translated_name("Scenario list"), false), m_scenarios(scenarios)
{
    // the regions take their heights from the window's, which would otherwise fit the regions: the window opens
    // big enough for the lists and can be made larger
    size_min = {800, 500};
    size_max = {16384, 16384};
    hand_over = []
    {
        // a load that fails comes back here
        simulation::launched_from_launcher = true;
        // The current mode is popped before the loader is pushed, so the loader takes its place
        // instead of being stacked on top of it.
        Application.pop_mode();
        Application.push_mode(mode_id::scenarioloader);
    };
}

scenerylist_panel::~scenerylist_panel()
{
    // This does not wait: an opener that is still running is left to run when the panel goes away.
    reap_openers();
}

// --- layout ---

void scenerylist_panel::render_contents()
{
    reap_openers();
    ImGui::Columns(3);
    // The three upper regions leave 200 pixels for the separator and the trainset region below,
    // which takes whatever height remains.
    float const height = ImGui::GetContentRegionAvail().y - 200.f;
    if (ImGui::BeginChild("child1", ImVec2(0.f, height)))
    {
        draw_scenery_list();
    }
    // ImGui wants EndChild after BeginChild whatever that returned, so this call stays outside the
    // condition.
    ImGui::EndChild();
    ImGui::NextColumn();

    if (ImGui::BeginChild("child2", ImVec2(0.f, height)) && selected_scenery != nullptr)
    {
        ImGui::TextWrapped("%s", selected_scenery->name.c_str());
        ImGui::TextWrapped("%s", selected_scenery->description.c_str());
        ImGui::Separator();
        for (scenery_link const& link : selected_scenery->links)
        {
            // Labels may be equal or empty, so the link's address serves as the identifier that
            // keeps the buttons apart.
            ImGui::PushID(&link);
            if (ImGui::Button(link.label.c_str(), ImVec2(-1.f, 0.f)))
            {
                open_link(link);
            }
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::NextColumn();

    if (selected_scenery != nullptr)
    {
        if (ImGui::BeginChild("child3", ImVec2(0.f, height), false, ImGuiWindowFlags_NoScrollbar))
        {
            draw_scenario_picture(*selected_scenery);
        }
        ImGui::EndChild();
    }
    ImGui::Columns(1);
    ImGui::Separator();

    if (ImGui::BeginChild("child4") && selected_scenery != nullptr)
    {
        // the trainset may be chosen while its row is drawn
        bool const chosen = selected_trainset != nullptr;
        if (chosen)
        {
            ImGui::Columns(2);
        }
        if (ImGui::BeginChild("child5", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_HorizontalScrollbar))
        {
            auto& trainsets = selected_scenery->trainsets;
            // Rows scrolled out of view are not drawn, so their thumbnails are not requested
            // either. The clipper relies on rows of equal height, which row_height provides.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(trainsets.size()));
            while (clipper.Step())
            {
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
                {
                    draw_trainset(trainsets[static_cast<std::size_t>(row)]);
                }
            }
        }
        ImGui::EndChild();
        // Tests the value from before the rows were drawn, so that the two-column layout is closed
        // exactly when it was opened. A trainset chosen in this frame gets its column in the next
        // one.
        if (chosen)
        {
            ImGui::NextColumn();
            draw_chosen_trainset();
            ImGui::Columns(1);
        }
    }
    ImGui::EndChild();
}

void scenerylist_panel::draw_chosen_trainset()
{
    if (selected_trainset == nullptr)
    {
        return;
    }
    ImGui::PushTextWrapPos(0.f);
    // Drawn without formatting, so a '%' in the scenario's text has no effect.
    ImGui::TextUnformatted(selected_trainset->description.c_str());
    ImGui::PopTextWrapPos();
    // launch() runs only on a click, and its false result opens the popup. OpenPopup and
    // BeginPopup have to stay at the same identifier level to find each other.
    if (ImGui::Button(translated("Launch"), ImVec2(-1.f, 0.f)) && !launch())
    {
        ImGui::OpenPopup("missing_driver");
    }
    if (ImGui::BeginPopup("missing_driver"))
    {
        ImGui::TextUnformatted(translated("Trainset not occupied"));
        if (ImGui::Button(translated("OK"), ImVec2(-1.f, 0.f)))
        {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void scenerylist_panel::draw_scenario_picture(scenery_desc& scenario)
{
    // Asked for again in each frame in which the picture is drawn; until a texture is available
    // the region stays empty.
    request_picture(scenario.image_path, scenario.image);
    ITexture const* texture = drawable_picture(scenario.image);
    // The width is a divisor below, so a texture without one is not drawn.
    if (texture == nullptr || texture->width() <= 0)
    {
        return;
    }
    float const width = ImGui::GetContentRegionAvail().x;
    // Fills the column and keeps the proportions: an 800 by 600 texture in a column 400 wide is
    // drawn 300 high. The swapped vertical texture coordinates turn the picture upside down
    // relative to ImGui's default.
    ImGui::Image(image_id(*texture),
                 ImVec2(width, width / static_cast<float>(texture->width()) * static_cast<float>(texture->height())),
                 ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
}

void scenerylist_panel::draw_scenery_list()
{
    // Groups are found as runs of neighbours, which relies on the sorted catalogue: a group
    // interrupted by another would get a second header. The open state carries over from the
    // header to the rows after it.
    std::string group;
    bool open = false;
    for (std::size_t index = 0; index < m_scenarios.scenarios.size(); ++index)
    {
        scenery_desc& scenario = m_scenarios.scenarios[index];
        std::string const stem = scenario.path.stem().string();
        ImGui::PushID(static_cast<int>(index));
        bool const heads = index == 0 || scenario_group(scenario.path) != group;
        if (heads)
        {
            group = scenario_group(scenario.path);
            open = ImGui::CollapsingHeader(group.c_str());
        }
        if (open)
        {
            // Refers to the item drawn last, so it has to follow the header directly and is tested
            // only in the row that drew one. Opening a group selects its first scenario; closing
            // one leaves the selection alone.
            if (heads && ImGui::IsItemDeactivated())
            {
                selected_scenery = &scenario;
                selected_trainset = nullptr;
            }
            ImGui::Indent(10.f);
            // the group's header may show the same text: the row's identifier is its own
            if (ImGui::Selectable((stem + "##scenario").c_str(), selected_scenery == &scenario))
            {
                selected_scenery = &scenario;
                // The old trainset belongs to the scenario chosen before and must not be launched
                // with the new one.
                selected_trainset = nullptr;
            }
            ImGui::Unindent(10.f);
        }
        ImGui::PopID();
    }
}

// --- trainset rows ---

void scenerylist_panel::draw_trainset(trainset_desc& trainset)
{
    ImGui::PushID(&trainset);
    float const start = ImGui::GetCursorPosX();
    // The row is drawn first and lets later items overlap it, so the slots and vehicle pictures
    // placed on top can still take the mouse.
    if (ImGui::Selectable("##set", selected_trainset == &trainset, ImGuiSelectableFlags_AllowItemOverlap,
                          ImVec2(0.f, row_height)))
    {
        selected_trainset = &trainset;
    }
    ImGui::SameLine(start);
    // A slot's index is the number of vehicles before it, so three vehicles have slots 0 to 3 and
    // this one inserts at the front.
    draw_drop_slot(trainset, 0);
    ImGui::SameLine(slot_width);
    // a drop may change the list while it is drawn: each place is looked up anew
    for (std::size_t place = 1; place <= trainset.vehicles.size(); ++place)
    {
        dynamic_desc& vehicle = trainset.vehicles[place - 1];
        ITexture const* texture = nullptr;
        if (vehicle.skin)
        {
            // The handle lives in the skin set, which vehicles with the same skin share, so one
            // loaded picture serves them all.
            request_picture(vehicle.skin->thumbnail.texture_path, vehicle.skin->thumbnail.handle);
            texture = drawable_picture(vehicle.skin->thumbnail.handle);
        }
        if (texture == nullptr)
        {
            request_picture(placeholder.texture_path, placeholder.handle);
            texture = drawable_picture(placeholder.handle);
        }
        ImGui::PushID(&vehicle);
        // While not even the placeholder can be drawn, an empty square keeps the vehicle's place
        // so that it can still be clicked and dragged.
        ImVec2 const size(texture != nullptr ? picture_width(*texture, row_height) : row_height, row_height);
        float const x0 = ImGui::GetCursorPosX();
        if (texture != nullptr)
        {
            ImGui::Image(image_id(*texture), size, ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
        }
        else
        {
            ImGui::Dummy(size);
        }
        // the pictures of a trainset follow each other without a gap, like its vehicles
        float const x1 = x0 + size.x;
        ImGui::SameLine(x0);
        // An image is not an active item in ImGui; this button of the same size laid over it takes
        // the clicks and starts the drag.
        ImGui::InvisibleButton(vehicle.name.c_str(), size);
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAutoExpirePayload))
        {
            // The payload carries pointers and an index, not the vehicle itself, so drop_vehicle
            // checks them against the list before using them.
            vehicle_set_payload const payload{&trainset, &vehicle, static_cast<std::int32_t>(place - 1)};
            ImGui::SetDragDropPayload("vehicle_set", &payload, sizeof(payload));
            if (texture != nullptr)
            {
                ImGui::Image(image_id(*texture), size, ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
            }
            ImGui::EndDragDropSource();
        }
        // Selection waits for the release with the pointer still over the picture, so dragging a
        // vehicle away does not select its trainset.
        if (ImGui::IsItemDeactivated() && ImGui::IsItemHovered())
        {
            selected_trainset = &trainset;
        }
        else if (ImGui::IsItemClicked(ImGuiMouseButton_Right))
        {
            popups.push_back(std::make_unique<dynamic_edit_popup>(*this, vehicle));
        }
        else if (ImGui::IsItemHovered())
        {
            ImGui::BeginTooltip();
            draw_vehicle_summary(vehicle);
            ImGui::EndTooltip();
        }
        ImGui::PopID();
        // the slot after this vehicle straddles the joint to the next one
        ImGui::SameLine(x1 - slot_width * 0.5f);
        // A drop here may reallocate the list or shift its elements, so the vehicle reference must
        // not be used after this call.
        draw_drop_slot(trainset, place);
        ImGui::SameLine(x1);
    }
    // Ends the line that the last SameLine left open; without it the next row would continue on
    // this one.
    ImGui::NewLine();
    ImGui::PopID();
}

void scenerylist_panel::draw_drop_slot(trainset_desc& trainset, std::size_t index)
{
    // The empty item is the drop target: BeginDragDropTarget applies to the item drawn just before
    // it.
    ImGui::Dummy(ImVec2(slot_width, row_height));
    if (!ImGui::BeginDragDropTarget())
    {
        return;
    }
    if (ImGuiPayload const* payload = ImGui::AcceptDragDropPayload("vehicle_pure");
        payload != nullptr && payload->DataSize == sizeof(skin_set const*))
    {
        skin_set const* skin = nullptr;
        // Copied out instead of cast, because the payload is a plain byte buffer with no promise
        // of alignment. ImGui hands it over only on release, so hovering changes nothing.
        std::memcpy(&skin, payload->Data, sizeof(skin));
        if (skin != nullptr)
        {
            insert_skin(trainset, index, *skin);
        }
    }
    if (ImGuiPayload const* payload = ImGui::AcceptDragDropPayload("vehicle_set");
        payload != nullptr && payload->DataSize == sizeof(vehicle_set_payload))
    {
        vehicle_set_payload source{};
        std::memcpy(&source, payload->Data, sizeof(source));
        drop_vehicle(trainset, index, source);
    }
    ImGui::EndDragDropTarget();
}

bool scenerylist_panel::insert_skin(trainset_desc& trainset, std::size_t index, skin_set const& skin)
{
    // The skin refers to its vehicle type weakly; if the type no longer exists, nothing is
    // inserted.
    std::shared_ptr<vehicle_desc> const type = skin.owner.lock();
    if (!type)
    {
        return false;
    }
    // The payload holds a bare pointer, so the type's list is searched by address for the shared
    // pointer that the new vehicle is to hold.
    auto const found = std::find_if(type->skins.begin(), type->skins.end(),
                                    [&](std::shared_ptr<skin_set> const& candidate) { return candidate.get() == &skin; });
    if (found == type->skins.end())
    {
        return false;
    }
    dynamic_desc vehicle;
    vehicle.name = new_vehicle_name(skin.skin);
    vehicle.vehicle = type;
    vehicle.skin = *found;
    index = std::min(index, trainset.vehicles.size());
    trainset.vehicles.insert(trainset.vehicles.begin() + static_cast<std::ptrdiff_t>(index), std::move(vehicle));
    return true;
}

bool scenerylist_panel::drop_vehicle(trainset_desc& trainset, std::size_t index, vehicle_set_payload const& source)
{
    // The index is checked before the element is addressed, and the address must still match the
    // dragged vehicle. A list that changed since the drag began therefore usually fails the test,
    // and nothing moves.
    if (source.trainset == nullptr || source.index < 0 ||
        static_cast<std::size_t>(source.index) >= source.trainset->vehicles.size() ||
        &source.trainset->vehicles[static_cast<std::size_t>(source.index)] != source.vehicle)
    {
        return false;
    }
    // the copy first: the source lies in a list that may change below
    dynamic_desc vehicle = *source.vehicle;
    auto const from = static_cast<std::size_t>(source.index);
    if (source.trainset == &trainset)
    {
        trainset.vehicles.erase(trainset.vehicles.begin() + source.index);
        // Erasing shifts the later places down by one. Moving B from place 1 of A B C D to slot 3
        // leaves A C D, the slot becomes 2, and the result is A C B D.
        if (from < index)
        {
            --index;
        }
    }
    else
    {
        // A drop on another trainset copies the vehicle and leaves the source in place, so the
        // copy needs a name of its own.
        vehicle.name = new_vehicle_name(vehicle.skin ? vehicle.skin->skin : vehicle.name);
    }
    index = std::min(index, trainset.vehicles.size());
    trainset.vehicles.insert(trainset.vehicles.begin() + static_cast<std::ptrdiff_t>(index), std::move(vehicle));
    return true;
}

void scenerylist_panel::draw_vehicle_summary(dynamic_desc const& vehicle)
{
    if (vehicle.vehicle && vehicle.skin)
    {
        ImGui::Text(translated("ID: %s"), vehicle.name.c_str());
        ImGui::NewLine();
        ImGui::Text(translated("Type: %s"), vehicle_type_name(*vehicle.vehicle).c_str());
        ImGui::Text(translated("Skin: %s"), vehicle.skin->skin.c_str());
        ImGui::NewLine();
    }
    if (vehicle.occupancy != "nobody")
    {
        ImGui::Text(translated("Occupied: %s"), vehicle.occupancy.c_str());
    }
    if (vehicle.load_count > 0)
    {
        ImGui::Text(translated("Load: %s: %d"), vehicle.load_type.c_str(), vehicle.load_count);
    }
    if (!vehicle.parameters.empty())
    {
        ImGui::Text(translated("Parameters: %s"), vehicle.parameters.c_str());
    }
    ImGui::NewLine();
    ImGui::TextUnformatted(translated("Coupling:"));
    // Walks the nine bits from 1 to 256: a coupling of 3 lists the names for 1 and 2, and a
    // coupling of 0 lists none.
    for (std::uint32_t bit = 1; bit <= 256; bit <<= 1)
    {
        if ((vehicle.coupling & bit) != 0)
        {
            ImGui::Text("+ %s", coupling_type_name(bit).c_str());
        }
    }
}

// --- launch ---

bool scenerylist_panel::launch()
{
    if (selected_scenery == nullptr || selected_trainset == nullptr)
    {
        return false;
    }
    auto const& vehicles = selected_trainset->vehicles;
    // The first occupied vehicle in list order becomes the one the user drives. Without one the
    // launch is refused before any global state is changed.
    auto const driven = std::find_if(vehicles.begin(), vehicles.end(), occupied);
    if (driven == vehicles.end())
    {
        return false;
    }
    Global.humanctrlvehicle = to_lower_copy(driven->name);
    set_sceneryfile(selected_scenery->path.generic_string());
    // the scenario stays in the catalogue, which outlives the hand-over
    scenery_desc const& scenario = *selected_scenery;
    if (hand_over)
    {
        hand_over();
    }
    // All trainsets of the scenario are passed on, not just the chosen one, so edits made to the
    // others count as well. From here on no member of the panel is used.
    for (trainset_desc const& trainset : scenario.trainsets)
    {
        write_trainset(trainset);
    }
    return true;
}

void scenerylist_panel::write_trainset(trainset_desc const& trainset)
{
    // the loader looks up lines of the scenario's own file and reads included trainsets from their files
    if (!trainset.in_scenario_file)
    {
        return;
    }
    // The key is the line on which the block starts in the scenario file. A text already stored
    // for that line is kept.
    Global.trainset_overrides.try_emplace(trainset.first_line, trainset_text(trainset));
}

// --- links ---

namespace
{

bool is_web_address(std::string const& target)
{
    std::string const lower = to_lower_copy(target);
    return starts_with(lower, "http://") || starts_with(lower, "https://");
}

// The data-tree file or folder of the target as it is opened, or nothing when it may not be opened: outside the
// working folder (also through a link), absent, a program, a desktop entry, or neither a file nor a folder.
std::optional<std::string> openable_file(std::string const& target)
{
    namespace fs = std::filesystem;
    if (target.empty() || !inside_data_tree(target))
    {
        return std::nullopt;
    }
    std::optional<std::string> found;
    try
    {
        found = resolve_existing_path(target);
    }
    catch (fs::filesystem_error const&)
    {
        return std::nullopt;
    }
    if (!found)
    {
        return std::nullopt;
    }
    std::error_code error;
    fs::path const root = fs::canonical(fs::current_path(error), error);
    fs::path const real = fs::canonical(*found, error);
    if (error)
    {
        return std::nullopt;
    }
    // Compares whole path components, so with the root /a/data the path /a/data2/x differs at the
    // last root component, although it begins with the same characters.
    auto const [root_end, real_end] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (root_end != root.end())
    {
        return std::nullopt;
    }
    struct stat status{};
    if (::stat(real.c_str(), &status) != 0)
    {
        return std::nullopt;
    }
    if (S_ISREG(status.st_mode))
    {
        // One execute bit is enough, whether for owner, group or others: mode 0755 is refused,
        // while 0644 passes unless the extension is ".desktop".
        if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || to_lower_copy(real.extension().string()) == ".desktop")
        {
            return std::nullopt;
        }
    }
    else if (!S_ISDIR(status.st_mode))
    {
        return std::nullopt;
    }
    // a name that begins with '-' would read as an option
    return starts_with(*found, "-") ? "./" + *found : *found;
}

} // namespace

void scenerylist_panel::open_link(scenery_link const& link)
{
    reap_openers();
    std::optional<std::string> argument;
    if (is_web_address(link.target))
    {
        argument = link.target;
    }
    else
    {
        argument = openable_file(link.target);
    }
    if (!argument)
    {
        write_log("Link not opened: " + link.target);
        return;
    }
    // The target is passed as a single argument and no shell is involved, so blanks or shell
    // characters in it have no special meaning. The list has to end with a null pointer.
    char* const arguments[] = {link_opener.data(), argument->data(), nullptr};
    pid_t child = 0;
    // The error number is the return value rather than errno, which is why it goes straight into
    // the message.
    if (int const failed = posix_spawnp(&child, link_opener.c_str(), nullptr, nullptr, arguments, environ);
        failed != 0)
    {
        write_log("Link not opened: " + link.target + " (" + std::generic_category().message(failed) + ")");
        return;
    }
    // Kept because an ended child remains in the process table until its parent has waited for it.
    m_openers.push_back(child);
}

void scenerylist_panel::reap_openers()
{
    // waitpid gives 0 while the child still runs, its id once it has ended, and -1 when there is
    // nothing to wait for; the last two drop the entry. Waiting for specific ids leaves other
    // children of the process alone.
    std::erase_if(m_openers, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}

} // namespace ui
