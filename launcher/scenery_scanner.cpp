/*
 * Builds the scenario catalogue by listing the scenery folder and reading each accepted file in
 * two passes into one catalogue entry. The token pass comes first and records the trainset blocks
 * with their line ranges; the line pass follows, because it matches trainset descriptions against
 * those ranges. Vehicles are looked up in the catalogue given to the constructor, so that one has
 * to be filled before a scan. Answers about included files are kept in a map shared by the
 * scenarios.
 */
#include "launcher/scenery_scanner.h"

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace ui
{

namespace
{

std::string take_string(cParser& parser)
{
    std::string value;
    parser.takeString(value);
    return value;
}

float take_float(cParser& parser)
{
    float value = 0.f;
    parser.takeFloat(value);
    return value;
}

// the line of the innermost file, as a line number field holds it
std::int32_t line_of(cParser const& parser)
{
    // A negative line number becomes 0 and one beyond the field's range becomes INT32_MAX, so the
    // narrowing cast never wraps.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(parser.currentLine(), 0, INT32_MAX));
}

} // namespace

void scenery_scanner::scan()
{
    namespace fs = std::filesystem;
    std::error_code error;
    // On failure the listing stays a default iterator, the loop is skipped, and the report after
    // the loop covers this error too.
    fs::path const root = fs::weakly_canonical("scenery", error);
    fs::directory_iterator listing;
    if (!error)
    {
        listing = fs::directory_iterator(root, error);
    }
    for (; !error && listing != fs::directory_iterator(); listing.increment(error))
    {
        fs::directory_entry const& entry = *listing;
        // An error code of its own keeps one unreadable entry from ending the whole listing, whose
        // loop condition tests the other one.
        std::error_code entry_error;
        fs::path const file = fs::weakly_canonical(entry.path(), entry_error);
        if (entry_error)
        {
            write_error_log("Bad scenario path: " + entry.path().string() + " (" + entry_error.message() + ")",
                            log_type::file);
            continue;
        }
        // Both paths are resolved first, so a link is catalogued under the name of its target.
        // With the root /d/scenery, a target /d/other/a.scn gives "../other/a.scn", which the
        // folder check below can recognise.
        fs::path const relative = file.lexically_relative(root);
        if (starts_with(relative.filename().string(), "$") || entry.is_directory(entry_error))
        {
            continue;
        }
        // an entry that a link leads out of the folder is not read: the loader would not read it either
        if (!inside_data_tree(relative.generic_string()))
        {
            write_error_log("Bad scenario path: " + entry.path().string() + " (it leads out of the scenery folder)",
                            log_type::file);
            continue;
        }
        if (ends_with(relative.string(), ".scn"))
        {
            add_scenery(relative);
        }
    }
    if (error)
    {
        write_error_log("Bad scenario folder: \"scenery\" cannot be listed (" + error.message() + ")",
                        log_type::file);
    }
    // Sorting moves the entries, so a pointer to a scenario taken before this point may refer to a
    // different one afterwards.
    std::sort(scenarios.begin(), scenarios.end(),
              [](scenery_desc const& left, scenery_desc const& right) { return left.path < right.path; });
}

void scenery_scanner::add_scenery(std::filesystem::path const& path)
{
    // The entry has to exist before the parsing starts, since parse_trainset writes into the last
    // scenario.
    scenarios.emplace_back().path = path;
    std::string const file = "scenery/" + path.generic_string();
    {
        // below the folder, as the scenario loader reads it, so that its includes are found where the loader finds them
        cParser parser(path.generic_string(), cParser::buffer_FILE, "scenery/", true);
        // Set before the first token is read, so that it already applies to an include at the very
        // top of the file.
        parser.setIncludeFilter([this](std::string const& included) { return may_hold_trainsets(included); });
        for (std::string token = parser.readString(); !token.empty(); token = parser.readString())
        {
            if (token == "trainset")
            {
                parse_trainset(parser);
            }
        }
    }
    parse_header_lines(scenarios.back(), resolve_path(file));
}

bool scenery_scanner::may_hold_trainsets(std::string const& path)
{
    // The answer starts as true, so a file that cannot be opened or read keeps it. A path seen
    // before returns the stored answer without touching the disk.
    auto const [known, added] = m_included.try_emplace(path, true);
    if (added)
    {
        std::ifstream input(resolve_path(path), std::ios::binary);
        if (input)
        {
            try
            {
                std::string const text = to_lower_copy(std::string(std::istreambuf_iterator<char>(input), {}));
                // A plain substring search errs towards true: a word inside a comment also counts,
                // which costs a needless tokenizing but loses no trainset. "(p" counts because a
                // parameter may bring in a keyword that the text does not spell out.
                known->second = contains(text, "trainset") || contains(text, "include") || contains(text, "(p");
            }
            catch (std::ios_base::failure const&)
            {
                // a folder opens as a stream on this system and fails at the first read: left to the tokenizer
            }
        }
    }
    return known->second;
}

void scenery_scanner::parse_header_lines(scenery_desc& scenario, std::filesystem::path const& file)
{
    std::ifstream input(file, std::ios::binary);
    std::string line;
    for (std::int64_t number = 1; std::getline(input, line); ++number)
    {
        // Six characters are the marker, the letter, one separator and at least one character of
        // value: "//$n Foo" gives the letter 'n' at index 3 and "Foo" from index 5.
        if (line.size() < 6 || !starts_with(line, "//$"))
        {
            continue;
        }
        std::string const value = line.substr(5);
        switch (line[3])
        {
        case 'i':
            scenario.image_path = "scenery/images/" + value;
            // The value comes from the scenario's text and may contain "..", so a picture outside
            // the data tree is treated as none.
            if (!inside_data_tree(scenario.image_path))
            {
                scenario.image_path.clear();
            }
            break;
        case 'n':
            scenario.name = win1250_to_utf8(value);
            break;
        case 'd':
            // Repeated lines add up here, whereas a repeated name or picture line replaces the
            // earlier one.
            scenario.description += win1250_to_utf8(value) + "\n";
            break;
        case 'f': {
            std::istringstream words(value);
            std::string ignored;
            scenery_link link;
            // For "en map.html Route map" the first word is dropped, the target is "map.html", and
            // the label is the rest, including the blank that ended the target.
            words >> ignored >> link.target;
            std::string label;
            std::getline(words, label);
            link.label = win1250_to_utf8(label);
            scenario.links.push_back(std::move(link));
            break;
        }
        case 'o':
            for (trainset_desc& trainset : scenario.trainsets)
            {
                if (trainset.first_line <= number && number <= trainset.last_line)
                {
                    trainset.description = win1250_to_utf8(value);
                }
            }
            break;
        default:
            break;
        }
    }
}

void scenery_scanner::parse_trainset(cParser& parser)
{
    // back() on an empty vector is undefined, so a call without a scenario does nothing.
    if (scenarios.empty())
    {
        return;
    }
    trainset_desc& trainset = scenarios.back().trainsets.emplace_back();
    trainset.first_line = line_of(parser);
    trainset.in_scenario_file = parser.mainLine() != -1;
    // The count has to equal the number of takes below, which run in the order of the text: name,
    // track, offset, velocity.
    parser.fetchTokens(4);
    trainset.name = take_string(parser);
    trainset.track = take_string(parser);
    trainset.offset = take_float(parser);
    trainset.velocity = take_float(parser);
    // The first token that is not "node" ends the block and is consumed, so last_line is the line
    // reached after reading it.
    for (std::string token = parser.readString(); token == "node"; token = parser.readString())
    {
        dynamic_desc& vehicle = trainset.vehicles.emplace_back();
        // These two node values are dropped; vehicle_line writes "-1 0" in their place.
        parser.fetchTokens(2);
        take_string(parser);
        take_string(parser);
        vehicle.name = parser.readString(false);
        if (parser.readString() != "dynamic")
        {
            break;
        }
        parse_vehicle(parser, vehicle);
    }
    trainset.last_line = line_of(parser);
}

void scenery_scanner::parse_vehicle(cParser& parser, dynamic_desc& vehicle)
{
    // The result tells whether all seven tokens were there; without the seventh, load_count keeps
    // its default of 0.
    bool const with_count = parser.fetchTokens(7, false);
    std::string folder = take_string(parser);
    std::string skin = take_string(parser);
    std::string const model = to_lower_copy(take_string(parser));
    vehicle.offset = take_float(parser);
    parser.takeString(vehicle.occupancy);
    std::string coupling = take_string(parser);
    if (with_count)
    {
        // a count that is not a number, or too large for its field, reads as none
        vehicle.load_count = leading_int(take_string(parser)).value_or(0);
    }
    // "3.B10" splits at the first dot into coupling 3 and parameters "B10"; vehicle_line joins
    // them again the same way.
    if (std::size_t const dot = coupling.find('.'); dot != std::string::npos)
    {
        vehicle.parameters = coupling.substr(dot + 1);
        coupling.erase(dot);
    }
    vehicle.coupling = leading_unsigned(coupling).value_or(0);

    skin = to_lower_copy(skin);
    erase_extension(skin);
    replace_slashes(folder);
    folder = to_lower_copy(folder);
    // The key has the form folder/model in lower case: "PKP/EP07" and "303E" give "pkp/ep07/303e".
    std::string const key = (std::filesystem::path(folder) / model).generic_string();
    auto const type = m_vehicles.vehicles.find(key);
    if (type == m_vehicles.vehicles.end())
    {
        write_error_log("vehicle type not found: " + key + ", file: " + parser.currentFileName(), log_type::file);
    }
    else
    {
        vehicle.vehicle = type->second;
        auto const& skins = type->second->skins;
        auto const match =
            std::find_if(skins.begin(), skins.end(), [&](auto const& candidate) { return candidate->skin == skin; });
        if (match != skins.end())
        {
            vehicle.skin = *match;
        }
        else if (skin != "none")
        {
            write_error_log("skin not found: " + skin + ", vehicle type: " + key + ", file: " +
                                parser.currentFileName(),
                            log_type::file);
        }
    }

    // After the count comes either the closing word or a load type and then the closing word. The
    // second read consumes that word; left unread, it would end the vehicle loop in parse_trainset
    // early.
    std::string const load = parser.readString();
    if (load != "enddynamic")
    {
        vehicle.load_type = load;
        parser.readString();
    }
}

} // namespace ui
