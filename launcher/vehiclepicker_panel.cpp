/*
 * Lets the user pick a vehicle skin by narrowing three columns: a category, then its vehicle types
 * or texture groups, then the skins, which a search text narrows further. In each frame
 * build_lists() works out the lists anew from the catalogue, the selections and the search text,
 * and a click in a draw method changes a selection. Rows in all three columns go through
 * draw_item(), which also notes in m_row_hovered whether the mouse is over the row just drawn.
 * Selections, lists and drag payloads point into the catalogue, so it must not change once the
 * constructor has filled it.
 */
#include "launcher/vehiclepicker_panel.h"

#include "core/globals.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "launcher/catalogue_text.h"
#include "launcher/panel_parts.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

namespace ui
{

// the launcher's labels and pictures
using namespace launcher;

namespace
{

constexpr float row_height = 30.f;

// Indexed by category code, so the order must follow the scanner's letter table: 'd' is 6,
// "Draisines". Raising vehicle_type::count without adding a label would still compile and leave a
// null pointer at the end.
constexpr std::array<char const*, vehicle_type::count> category_labels{
    "Electric locos", "Diesel locos", "Steam locos", "Railcars", "EMU",    "Utility", "Draisines", "Trams",
    "Carriages",      "Trucks",       "Buses",       "Cars",     "People", "Animals", "Unknown"};

bool has_picture(thumbnail const& picture)
{
    return picture.handle != null_texture_handle || !picture.texture_path.empty();
}

// Text is looked for in the skin's name and its notes, all lower-cased beforehand. Year bounds are
// inclusive, and a skin without a year fails them; negation comes last, so "!>2000" lets through
// skins dated before 2000 and also those without a date.
bool passes(skin_set const& skin, search_term const& term)
{
    bool result = false;
    if (term.kind == search_term::comparison::none)
    {
        result = contains(skin.skin, term.text) || (skin.meta && contains(skin.meta->search_text, term.text));
    }
    else if (skin.meta && skin.meta->year != -1)
    {
        result = term.kind == search_term::comparison::at_least ? skin.meta->year >= term.number
                                                                : skin.meta->year <= term.number;
    }
    return term.negated ? !result : result;
}

} // namespace

// Returns a reference into the skin or its notes, valid only while they live. A note of "?" counts
// as none.
std::string const& skin_row_label(skin_set const& skin)
{
    if (skin.meta && !skin.meta->note1.empty() && skin.meta->note1 != "?")
    {
        return skin.meta->note1;
    }
    return skin.skin;
}

vehiclepicker_panel::vehiclepicker_panel() : ui_panel(launcher::translated_name("Select vehicle"), false)
{
    catalogue.scan();
    for (auto const& [category, path] : catalogue.type_icons)
    {
        m_icons.emplace(category, thumbnail{path, null_texture_handle});
    }
}

// --- search ---

std::vector<search_term> vehiclepicker_panel::parse_search(std::string_view text)
{
    std::vector<search_term> terms;
    std::istringstream words(to_lower_copy(text));
    for (std::string word; words >> word;)
    {
        search_term term;
        std::size_t at = 0;
        // Steps over one mark if it is next, so marks count only in the order '|', '!', '<', '>':
        // "|!>2010" is a negated alternative of at least 2010, while "!|ab" is a negated search
        // for the text "|ab".
        auto const take = [&](char c)
        {
            if (at < word.size() && word[at] == c)
            {
                ++at;
                return true;
            }
            return false;
        };
        term.alternative = take('|');
        term.negated = take('!');
        if (take('<'))
        {
            term.kind = search_term::comparison::at_most;
        }
        if (take('>'))
        {
            term.kind = search_term::comparison::at_least;
        }
        term.text = word.substr(at);
        // A word of marks alone is passed over. While "!ab" is being typed, the lone "!" would
        // otherwise negate an empty text, which every name contains, and hide all skins.
        if (term.text.empty())
        {
            continue;
        }
        if (term.kind != search_term::comparison::none)
        {
            // a number that cannot be read, or is too large, counts as 0
            term.number = leading_int(term.text).value_or(0);
        }
        terms.push_back(std::move(term));
    }
    return terms;
}

// Terms without '|' must all pass; of those with it, one is enough. "ab |x |y" keeps skins that
// match ab and also x or y, and without terms nothing is filtered out.
bool vehiclepicker_panel::is_filtered_out(skin_set const& skin, std::vector<search_term> const& terms)
{
    bool alternatives = false;
    bool alternative_passed = false;
    for (search_term const& term : terms)
    {
        bool const passed = passes(skin, term);
        if (!term.alternative)
        {
            if (!passed)
            {
                return true;
            }
        }
        else
        {
            alternatives = true;
            alternative_passed = alternative_passed || passed;
        }
    }
    return alternatives && !alternative_passed;
}

// --- lists ---

vehiclepicker_panel::lists vehiclepicker_panel::build_lists() const
{
    lists shown;
    if (selected_category < 0)
    {
        return shown;
    }
    auto const category = static_cast<std::uint32_t>(selected_category);
    if (group_by_texture)
    {
        for (auto const& [group, types] : catalogue.texture_groups)
        {
            if (std::any_of(types.begin(), types.end(),
                            [&](std::shared_ptr<vehicle_desc> const& type) { return type->type == category; }))
            {
                shown.groups.push_back(&group);
            }
            // Compared by address: selected_group points at a key of this very map, and std::map
            // keys keep their place.
            if (&group != selected_group)
            {
                continue;
            }
            // the group's types in the catalogue's order
            for (auto const& [path, type] : catalogue.vehicles)
            {
                // types is ordered by pointer value, which means nothing to the user, so it only
                // answers whether a type belongs. The category test leaves the list empty when the
                // chosen group has nothing in the chosen category.
                if (type->type != category || !types.contains(type))
                {
                    continue;
                }
                for (std::shared_ptr<skin_set> const& skin : type->skins)
                {
                    if (skin->texture_group == group)
                    {
                        shown.skins.push_back(skin);
                    }
                }
            }
        }
    }
    else
    {
        for (auto const& [path, type] : catalogue.vehicles)
        {
            // Types that were only named in links, pairings or flags have no skins and so nothing
            // to pick.
            if (type->type == category && !type->skins.empty())
            {
                shown.types.push_back(type);
            }
        }
        // The chosen type outlives a change of category; its skins show again once its own
        // category is chosen.
        if (selected_type && selected_type->type == category)
        {
            // A copy, so the erase_if() below removes entries from this list and not from the
            // catalogue's type.
            shown.skins = selected_type->skins;
        }
    }
    auto const terms = parse_search(search);
    if (!terms.empty())
    {
        std::erase_if(shown.skins, [&](std::shared_ptr<skin_set> const& skin) { return is_filtered_out(*skin, terms); });
    }
    return shown;
}

// --- window ---

void vehiclepicker_panel::render()
{
    if (!is_open)
    {
        return;
    }
    // the regions fill the window, which would otherwise fit them and open as a stub: a first size, resizable
    ImGui::SetNextWindowSize(ImVec2(800.f * Global.ui_scale, 500.f * Global.ui_scale), ImGuiCond_FirstUseEver);
    // Begin() is false while the window is collapsed, yet End() must be called either way. The
    // close button clears is_open, which stops the drawing from the next frame.
    if (ImGui::Begin(name.c_str(), &is_open, 0))
    {
        ImGui::Columns(3);
        ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.f, 0.5f));
        draw_categories();
        ImGui::NextColumn();

        ImGui::TextUnformatted(translated("Group by: "));
        ImGui::SameLine();
        // The choice is settled before build_lists() runs, so the lists fit the branch
        // draw_middle_list() takes in the same frame.
        if (ImGui::RadioButton(translated("type"), !group_by_texture))
        {
            group_by_texture = false;
        }
        ImGui::SameLine();
        if (ImGui::RadioButton(translated("texture group"), group_by_texture))
        {
            group_by_texture = true;
        }
        // the search line belongs to the third column, but the lists it narrows are made here
        lists const shown = build_lists();
        draw_middle_list(shown);
        ImGui::NextColumn();

        ImGui::PushItemWidth(-1.f);
        ImGui::InputText("##search", search, sizeof(search));
        ImGui::PopItemWidth();
        // the text typed this frame narrows the list at once
        draw_skin_list(build_lists());
        ImGui::PopStyleVar();
        ImGui::Columns(1);
    }
    ImGui::End();
}

void vehiclepicker_panel::draw_categories()
{
    if (ImGui::BeginChild("box1"))
    {
        for (std::uint32_t category = 0; category < vehicle_type::count; ++category)
        {
            std::string const label = translation_table_instance().lookup(category_labels[category], false);
            auto const icon = m_icons.find(category);
            // The address of the stored record is passed, so the handle draw_item() requests stays
            // in m_icons for later frames.
            if (draw_item(label, selected_category == static_cast<std::int32_t>(category),
                          icon != m_icons.end() ? &icon->second : nullptr, nullptr))
            {
                selected_category = static_cast<std::int32_t>(category);
            }
        }
    }
    ImGui::EndChild();
}

void vehiclepicker_panel::draw_middle_list(lists const& shown)
{
    if (ImGui::BeginChild("box2"))
    {
        // Only rows in view are drawn, and only drawn rows request their pictures, so a long list
        // does not load them all at once. The clipper reckons with equal row heights, which
        // row_height provides.
        ImGuiListClipper clipper;
        if (group_by_texture)
        {
            clipper.Begin(static_cast<int>(shown.groups.size()));
            while (clipper.Step())
            {
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
                {
                    std::string const* group = shown.groups[static_cast<std::size_t>(row)];
                    auto const picture = catalogue.group_thumbnails.find(*group);
                    // the catalogue is read-only; the handles are kept in its records all the same
                    thumbnail* shown_picture = picture != catalogue.group_thumbnails.end() ? &picture->second : nullptr;
                    ImGui::PushID(group);
                    if (draw_item(*group, selected_group == group, shown_picture, nullptr))
                    {
                        selected_group = group;
                    }
                    ImGui::PopID();
                }
            }
        }
        else
        {
            clipper.Begin(static_cast<int>(shown.types.size()));
            while (clipper.Step())
            {
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
                {
                    std::shared_ptr<vehicle_desc> const& type = shown.types[static_cast<std::size_t>(row)];
                    auto const first = std::find_if(type->skins.begin(), type->skins.end(),
                                                    [](auto const& skin) { return has_picture(skin->thumbnail); });
                    // The label is only the last part of the path, so "a/loco" and "b/loco" both
                    // read "loco"; the address keeps their ids apart.
                    ImGui::PushID(type.get());
                    if (draw_item(std::filesystem::path(type->path).stem().string(), selected_type == type,
                                  first != type->skins.end() ? &(*first)->thumbnail : nullptr, nullptr))
                    {
                        selected_type = type;
                    }
                    ImGui::PopID();
                }
            }
        }
    }
    ImGui::EndChild();
}

void vehiclepicker_panel::draw_skin_list(lists const& shown)
{
    if (ImGui::BeginChild("box3"))
    {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown.skins.size()));
        while (clipper.Step())
        {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            {
                skin_set& skin = *shown.skins[static_cast<std::size_t>(row)];
                // draw_item() offers dragging only on a picture that is drawn, so the placeholder
                // also makes a skin without a picture draggable.
                thumbnail* picture = has_picture(skin.thumbnail) ? &skin.thumbnail : &placeholder;
                if (draw_item(skin_row_label(skin), selected_skin == &skin, picture, &skin))
                {
                    selected_skin = &skin;
                }
                if (skin.meta && m_row_hovered)
                {
                    std::shared_ptr<vehicle_desc> const type = skin.owner.lock();
                    skin_meta const& meta = *skin.meta;
                    // The translated text is the format string: a translation must keep the eight
                    // %s in this order.
                    ImGui::SetTooltip(translated("Skin: %s\nType: %s\nCarrier code: %s\nDepot: %s\nMaintenance: %s, "
                                                 "by %s\nSkin author: %s\nPhoto author: %s"),
                                      skin.skin.c_str(), type ? type->path.c_str() : "", meta.carrier_code.c_str(),
                                      meta.depot.c_str(), meta.maintenance_date.c_str(), meta.maintenance_by.c_str(),
                                      meta.skin_author.c_str(), meta.photo_author.c_str());
                }
            }
        }
    }
    ImGui::EndChild();
}

bool vehiclepicker_panel::draw_item(std::string const& label, bool selected, thumbnail* picture, skin_set const* skin)
{
    ImGui::PushID(skin);
    // Measured before Selectable() moves the cursor on: with start 8, 300 available and a picture
    // 60 wide, the picture begins at 248, flush with the right edge.
    float const start = ImGui::GetCursorPosX();
    float const available = ImGui::GetContentRegionAvail().x;
    // Skin rows allow overlap so that the button laid over the picture further down can take the
    // mouse from the row.
    bool const clicked = ImGui::Selectable(label.c_str(), selected,
                                           skin != nullptr ? ImGuiSelectableFlags_AllowItemOverlap : 0,
                                           ImVec2(0.f, row_height));
    // Has to come before the next item is added, as the rectangle is that of the last one. Testing
    // the rectangle counts the mouse over the picture's button too.
    m_row_hovered = ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (picture != nullptr)
    {
        request_picture(picture->texture_path, picture->handle);
        if (ITexture const* texture = drawable_picture(picture->handle))
        {
            ImVec2 const size(picture_width(*texture, row_height), row_height);
            float const x = start + available - size.x;
            ImGui::SameLine(x);
            ImGui::Image(image_id(*texture), size, ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
            if (skin != nullptr)
            {
                // The button below uses the same label as the row, so it needs an id scope of its
                // own.
                ImGui::PushID(picture);
                ImGui::SameLine(x);
                ImGui::InvisibleButton(label.c_str(), size);
                if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAutoExpirePayload))
                {
                    // ImGui copies the bytes of the pointer, not the skin, so a receiver reads a
                    // skin_set const* and relies on the catalogue keeping the skin alive.
                    ImGui::SetDragDropPayload("vehicle_pure", &skin, sizeof(skin));
                    ImGui::Image(image_id(*texture), size, ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
                    ImGui::EndDragDropSource();
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::PopID();
    return clicked;
}

} // namespace ui
