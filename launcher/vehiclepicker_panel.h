#pragma once

// The "Select vehicle" panel: the vehicle catalogue in three columns. The first lists the vehicle categories; the
// second the texture groups, or the vehicle types, of the chosen category; the third the skins of the chosen group
// or type, narrowed by a search line. Each skin row is a drag source ("vehicle_pure") that the scenario list takes
// into its trainsets.
//
// The search line is read as words: a word's text is looked for in the skin's name and in the words of its notes;
// "!" before it asks for the opposite, "|" makes it one of several alternatives of which one must hold, and "<" or
// ">" turn it into a bound on the year of the skin's last maintenance (inclusive).
//
// The panel reads a vehicle catalogue of its own as it is made. Main thread only; the lists are made anew every
// frame.

#include "application/ui_layer.h"
#include "launcher/vehicle_scanner.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui
{

struct search_term
{
    enum class comparison
    {
        none,
        at_least,
        at_most,
    };
    comparison kind = comparison::none;
    bool alternative = false;
    bool negated = false;
    std::string text;
    std::int32_t number = 0; // the year of a comparison
};

// A skin's row label: the name its notes give, unless that is empty or "?"; else the skin's name.
std::string const& skin_row_label(skin_set const& skin);

class vehiclepicker_panel : public ui_panel
{
public:
    // what the second and third columns list in one frame
    struct lists
    {
        std::vector<std::string const*> groups; // grouped by texture group
        std::vector<std::shared_ptr<vehicle_desc>> types; // grouped by type
        std::vector<std::shared_ptr<skin_set>> skins;      // the search applied
    };

    // reads its catalogue
    vehiclepicker_panel();

    void render() override;

    // One row: the label as a selectable 30 pixels high, the thumbnail (when there is one and it can be drawn) at
    // its right end, and for a skin the drag handle over the picture. True when the row was clicked.
    bool draw_item(std::string const& label, bool selected, thumbnail* picture, skin_set const* skin);
    static std::vector<search_term> parse_search(std::string_view text);
    static bool is_filtered_out(skin_set const& skin, std::vector<search_term> const& terms);

    // the lists for the current choices and search text
    lists build_lists() const;

    std::int32_t selected_category = -1;
    std::shared_ptr<vehicle_desc> selected_type;
    std::string const* selected_group = nullptr; // a key of the catalogue's texture groups
    skin_set const* selected_skin = nullptr;
    bool group_by_texture = true;
    thumbnail placeholder{"textures/mini/other", null_texture_handle};
    char search[128]{};
    vehicle_scanner catalogue;

private:
    void draw_categories();
    void draw_middle_list(lists const& shown);
    void draw_skin_list(lists const& shown);

    // the catalogue's category icons, kept with their handles once requested
    std::map<std::uint32_t, thumbnail> m_icons;
    // whether the pointer is over the row drawn last
    bool m_row_hovered = false;
};

} // namespace ui
