#pragma once

// The vehicle catalogue: every "textures.txt" below the folder "dynamic" lists the skins (liveries) of its folder,
// the vehicle model each belongs to, the preview pictures and notes on each skin. The catalogue reads them all once,
// right after it is made, into vehicle types (`vehicle_desc`), their skins (`skin_set`) and the skins' notes
// (`skin_meta`); it is read-only afterwards.
//
// A vehicle type is keyed by its folder relative to "dynamic", '/', and its lower-cased model name; keys compare
// element by element without regard to ASCII case, so the scenario files' lower-cased names find folders written
// with capitals. A line of "textures.txt" is one of five kinds, by its first characters: "!" sets the vehicle
// category of the lines that follow (it carries over into the next file), "**" adds pairings, "*" adds a linked
// vehicle, "@" sets a vehicle's flag, anything else adds a skin. Malformed lines are not reported: missing fields are
// empty, numbers that cannot be read take their fallback. Picture paths are composed only, never loaded here; one
// that would leave the data tree stays empty.
//
// Main thread only.

#include "gfx/texture.h"
#include "launcher/catalogue_text.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui
{

// A preview picture to be loaded later by a panel.
struct thumbnail
{
    std::string texture_path; // such as "textures/mini/loco1.bmp"; empty for none
    texture_handle handle = null_texture_handle;
};

// The notes after "//" on a skin line.
struct skin_meta
{
    std::string note1;
    std::string carrier_code;
    std::string depot;
    std::string maintenance_date; // day.month.year
    std::int32_t year = -1;       // of the maintenance date; -1 when not read
    std::string maintenance_by;
    std::string skin_author;
    std::string photo_author;
    // lower-cased "n:" note ":i:" carrier ":d:" depot ":r:" date ":c:" by ":t:" author ":p:" photo author
    std::string search_text;
};

struct vehicle_desc;

struct skin_set
{
    std::weak_ptr<vehicle_desc> owner;
    std::shared_ptr<skin_meta> meta; // none when the line had no notes
    std::string skin;                // the line's key, lower-cased, its extension cut
    ui::thumbnail thumbnail;
    std::string texture_group; // as written
};

// Vehicle category codes; the letters of a "!" line select them.
namespace vehicle_type
{
inline constexpr std::uint32_t electric_loco = 0;
inline constexpr std::uint32_t carriage = 8; // any upper-case letter
inline constexpr std::uint32_t unknown = 14;
inline constexpr std::uint32_t count = 15;
} // namespace vehicle_type

struct vehicle_desc
{
    struct link
    {
        std::shared_ptr<vehicle_desc> vehicle;
        std::int32_t number = 0;
    };
    struct pairing
    {
        std::shared_ptr<vehicle_desc> vehicle;
        std::vector<std::pair<std::string, std::string>> pairs; // exactly one pair each
    };

    std::uint32_t type = vehicle_type::unknown; // fixed when made
    std::string path;                           // generic: folder / model, the key in the catalogue
    std::vector<std::shared_ptr<skin_set>> skins;
    std::vector<link> linked_vehicles;
    std::vector<pairing> pairings;
    bool flag = false;
};

class vehicle_scanner
{
public:
    vehicle_scanner() = default;
    // breaks the references between vehicle types (links and pairings), so that the types go with the catalogue
    ~vehicle_scanner();
    vehicle_scanner(vehicle_scanner const&) = delete;
    vehicle_scanner& operator=(vehicle_scanner const&) = delete;

    // Walks "dynamic" (below the working folder) and reads every "textures.txt" the walk meets, in the order the
    // file system lists them. A walk that fails is logged and the catalogue keeps what was read.
    void scan();
    // The lines of one "textures.txt" for the current folder: lines under three characters (a final '\r' counted)
    // are skipped, one final '\r' is dropped from the others.
    void read_skin_list(std::istream& input);
    // One line, without its line end.
    void parse_line(std::string_view line);
    // The type of the current folder and the lower-cased model; made with the current category when absent.
    std::shared_ptr<vehicle_desc> get_vehicle(std::string_view model);

    // category code -> "textures/mini/" name ".bmp"; the first for a code wins
    std::unordered_map<std::uint32_t, std::string> type_icons;
    // texture group (as written) -> its picture; the first for a group wins
    std::map<std::string, ui::thumbnail> group_thumbnails;
    std::map<std::string, std::shared_ptr<vehicle_desc>, path_less> vehicles;
    // texture group (as written, also empty) -> the types with a skin in it, each once
    std::map<std::string, std::set<std::shared_ptr<vehicle_desc>>> texture_groups;
    // not reset between files
    std::uint32_t current_category = vehicle_type::unknown;
    // the folder being read, relative to "dynamic", as the file system writes it
    std::string current_folder;

private:
    void parse_type_line(std::string_view value);
    void parse_skin_line(std::string_view key, std::string_view value, std::shared_ptr<skin_meta> const& meta);
    void parse_link_line(std::string_view key, std::string_view value);
    void parse_pairing_line(std::string_view key, std::string_view value);
    static std::shared_ptr<skin_meta> parse_meta(std::string_view notes);
};

} // namespace ui
