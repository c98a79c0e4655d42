#pragma once

// The scenario catalogue: every scenario file ".scn" directly in the folder "scenery" (none whose name begins with
// '$'), with what the launcher shows and edits of it. Each file is read twice: once as scenery tokens, for the
// "trainset" blocks (included files are followed, within the tokenizer's bounds), and once line by line for the
// header lines "//$<letter> <value>", which the tokenizer skips as comments:
//   n  the name, d  one line of the description, i  the picture below "scenery/images/",
//   f  a link (a word, the target, and the label: the rest of the line), o  the description of the trainset whose
//      lines hold it.
// An included file is tokenized only when it may hold a trainset (it names "trainset", "include" or a parameter);
// what the scan learns of a file is kept for the scan's scenarios, so a route file shared by many scenarios is looked
// at once.
// Each vehicle of a trainset is resolved against a vehicle catalogue; a type or skin it lacks is logged and the
// vehicle stays without it. Texts shown to the user are converted from windows-1250 to UTF-8.
//
// Main thread only.

#include "gfx/texture.h"
#include "launcher/vehicle_scanner.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class cParser;

namespace ui
{

struct dynamic_desc
{
    std::string name;                 // case kept
    std::string occupancy = "nobody"; // the scenery's driver type, kept as read
    float offset = 0.f;
    std::string load_type = "none";
    std::int32_t load_count = 0;
    std::uint32_t coupling = 0; // coupling-type bits
    std::string parameters;
    std::shared_ptr<vehicle_desc> vehicle;
    std::shared_ptr<skin_set> skin;
};

struct trainset_desc
{
    std::int32_t first_line = 0; // lines of the file that holds the block
    std::int32_t last_line = 0;
    // false for a block of an included file, whose lines are that file's
    bool in_scenario_file = true;
    std::string description;
    std::string name;
    std::string track;
    float offset = 0.f;
    float velocity = 0.f;
    std::vector<dynamic_desc> vehicles;
};

struct scenery_link
{
    std::string target;
    std::string label;
};

struct scenery_desc
{
    std::filesystem::path path; // relative to "scenery/"
    std::string name;
    std::string description; // each line followed by a line feed
    std::string image_path;  // "scenery/images/" and the picture; empty for none
    texture_handle image = null_texture_handle;
    std::vector<scenery_link> links;
    std::vector<trainset_desc> trainsets;
};

class scenery_scanner
{
public:
    explicit scenery_scanner(vehicle_scanner& vehicles) : m_vehicles(vehicles) {}

    // Lists "scenery" (below the working folder) and reads each scenario, then sorts them by path. A listing that
    // fails is logged and the catalogue keeps what was read.
    void scan();
    // Appends the scenario of that path (relative to "scenery/") and reads its file.
    void add_scenery(std::filesystem::path const& path);
    // Reads one trainset block, the "trainset" keyword just read, into the last scenario.
    void parse_trainset(cParser& parser);

    std::vector<scenery_desc> scenarios;

private:
    void parse_header_lines(scenery_desc& scenario, std::filesystem::path const& file);
    void parse_vehicle(cParser& parser, dynamic_desc& vehicle);
    // false for an included file whose tokens can hold no trainset; true for one that cannot be read (the
    // tokenizer reports it)
    bool may_hold_trainsets(std::string const& path);

    vehicle_scanner& m_vehicles;
    std::unordered_map<std::string, bool> m_included;
};

} // namespace ui
