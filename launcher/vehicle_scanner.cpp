/*
 * Turns the text lists of skins below "dynamic" into vehicle types that refer to one another.
 * scan() finds the lists and sets current_folder for each, read_skin_list() splits one into lines,
 * and parse_line() cuts off the notes and acts on each value by the kind of line. Types are
 * reached through get_vehicle(), which makes one on first mention, so a line may name a model
 * before its skins are listed. current_folder and current_category feed into each new type and
 * must be set before the lines that name it.
 */
#include "launcher/vehicle_scanner.h"

#include "core/log.h"
#include "core/utilities.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ui
{

namespace
{

// the lower-case letters of a "!" line and their category codes; upper-case letters are carriages
constexpr std::array<std::pair<char, std::uint32_t>, 13> category_letters{{
    {'e', 0},
    {'s', 1},
    {'p', 2},
    {'a', 3},
    {'z', 4},
    {'r', 5},
    {'d', 6},
    {'t', 7},
    {'c', 9},
    {'b', 10},
    {'o', 11},
    {'h', 12},
    {'f', 13},
}};

std::uint32_t category_of(char letter)
{
    for (auto const& [known, code] : category_letters)
    {
        if (known == letter)
        {
            return code;
        }
    }
    if (letter >= 'A' && letter <= 'Z')
    {
        return vehicle_type::carriage;
    }
    return vehicle_type::unknown;
}

// "textures/mini/" + the lower-cased name + ".bmp"; empty when that would leave the data tree
std::string mini_picture(std::string_view name)
{
    // The name comes from a text file and may hold "../", hence the check on the finished path.
    // "Loco1" gives "textures/mini/loco1.bmp"; an empty name gives "textures/mini/.bmp", not an
    // empty path, so parse_skin_line() tests for one first.
    std::string path = "textures/mini/" + to_lower_copy(name) + ".bmp";
    if (!inside_data_tree(path))
    {
        return {};
    }
    return path;
}

// the field of a ','-separated text, empty when missing
std::string field(std::vector<std::string> const& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

} // namespace

// Two types linked to each other hold shared pointers both ways and would not be freed by dropping
// the map alone. Skins need no such step, since they point back to their type weakly.
vehicle_scanner::~vehicle_scanner()
{
    for (auto& [path, vehicle] : vehicles)
    {
        vehicle->linked_vehicles.clear();
        vehicle->pairings.clear();
    }
}

void vehicle_scanner::scan()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path const root = fs::canonical("dynamic", error);
    if (error)
    {
        write_error_log("Bad vehicle folder: \"dynamic\" cannot be read (" + error.message() + ")", log_type::file);
        return;
    }
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
    {
        fs::directory_entry const& entry = *walk;
        if (entry.path().filename() != "textures.txt")
        {
            continue;
        }
        // Kept apart from error, which ends the walk: a folder that cannot be resolved costs only
        // its own list.
        std::error_code entry_error;
        fs::path const folder = fs::canonical(entry.path().parent_path(), entry_error);
        if (entry_error)
        {
            write_error_log("Bad vehicle folder: " + entry.path().parent_path().string() + " (" +
                                entry_error.message() + ")",
                            log_type::file);
            continue;
        }
        // a list that a link leads out of the data tree is not read
        if (leads_out_of_tree(entry.path().string()))
        {
            write_error_log("Bad vehicle folder: " + entry.path().parent_path().string() +
                                " (its textures.txt leads out of the data tree)",
                            log_type::file);
            continue;
        }
        // Both paths were resolved by canonical(), so one can be cut from the other: with root
        // "/data/dynamic", the folder "/data/dynamic/abc/loco" becomes "abc/loco", the first part
        // of the keys made from this list.
        current_folder = folder.lexically_relative(root).generic_string();
        // Binary mode keeps the '\r' on every platform, so the length test in read_skin_list()
        // counts the same characters everywhere.
        std::ifstream input(entry.path(), std::ios::binary);
        if (input)
        {
            read_skin_list(input);
        }
    }
    if (error)
    {
        write_error_log("Bad vehicle folder: the walk of \"dynamic\" stopped (" + error.message() + ")",
                        log_type::file);
    }
}

void vehicle_scanner::read_skin_list(std::istream& input)
{
    std::string line;
    while (std::getline(input, line))
    {
        // Comes before the '\r' is dropped, so back() never meets an empty line: "a=\r" has three
        // characters and is read as "a=", while a bare "a=" is skipped.
        if (line.size() < 3)
        {
            continue;
        }
        if (line.back() == '\r')
        {
            line.pop_back();
        }
        parse_line(line);
    }
}

void vehicle_scanner::parse_line(std::string_view line)
{
    std::shared_ptr<skin_meta> meta;
    // The notes go first, so an '=' in them never splits the line. One skin_meta is shared by all
    // skins the line makes.
    if (std::size_t const notes = line.find("//"); notes != std::string_view::npos)
    {
        meta = parse_meta(line.substr(notes));
        line = line.substr(0, notes);
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
    {
        return;
    }
    std::string_view const key = line.substr(0, equals);
    // "skin=a=b" applies its key to each value in turn: equals is 4 and next 6, giving "a"; then
    // equals is 6 and next npos, giving "b", and the loop ends.
    while (equals != std::string_view::npos)
    {
        std::size_t const next = line.find('=', equals + 1);
        std::string_view value =
            line.substr(equals + 1, next == std::string_view::npos ? std::string_view::npos : next - equals - 1);
        equals = next;
        if (!value.empty() && value.back() == ' ')
        {
            value.remove_suffix(1);
        }
        // "**" has to be tested before "*", or pairing lines would be read as links. No prefix
        // holds an '=', so key contains it whole and the substr() calls stay in range.
        if (starts_with(line, "!"))
        {
            parse_type_line(value);
        }
        else if (starts_with(line, "**"))
        {
            parse_pairing_line(key.substr(2), value);
        }
        else if (starts_with(line, "*"))
        {
            parse_link_line(key.substr(1), value);
        }
        else if (starts_with(line, "@"))
        {
            get_vehicle(key.substr(1))->flag = !value.empty() && value.front() == '1';
        }
        else
        {
            parse_skin_line(key, value, meta);
        }
    }
}

// The category is taken once, when the type is made: a model first named under an 'e' line stays 0
// even if more of its skins follow a later 'd' line.
std::shared_ptr<vehicle_desc> vehicle_scanner::get_vehicle(std::string_view model)
{
    std::string path = current_folder + "/" + to_lower_copy(model);
    auto found = vehicles.find(path);
    if (found != vehicles.end())
    {
        return found->second;
    }
    auto vehicle = std::make_shared<vehicle_desc>();
    vehicle->type = current_category;
    vehicle->path = path;
    vehicles.emplace(std::move(path), vehicle);
    return vehicle;
}

void vehicle_scanner::parse_type_line(std::string_view value)
{
    // Reset first, so a "!" line without a letter puts the new models after it under unknown, not
    // under the previous category.
    current_category = vehicle_type::unknown;
    std::vector<std::string> const fields = split_string(value, ',');
    if (fields.empty() || fields.front().empty())
    {
        return;
    }
    current_category = category_of(fields.front().front());
    type_icons.try_emplace(current_category, mini_picture(field(fields, 1)));
}

void vehicle_scanner::parse_skin_line(std::string_view key, std::string_view value,
                                      std::shared_ptr<skin_meta> const& meta)
{
    std::vector<std::string> const fields = split_string(value, ',');
    std::string const model = field(fields, 0);
    std::string const group = field(fields, 1);
    std::string const picture = field(fields, 2);
    std::shared_ptr<vehicle_desc> const vehicle = get_vehicle(model);
    if (!group.empty())
    {
        group_thumbnails.try_emplace(group, ui::thumbnail{mini_picture(group), null_texture_handle});
    }
    auto skin = std::make_shared<skin_set>();
    skin->owner = vehicle;
    skin->meta = meta;
    skin->skin = to_lower_copy(key);
    erase_extension(skin->skin);
    skin->texture_group = group;
    // The skin's own picture wins over the group's; with neither, the path stays empty and the
    // picker shows its placeholder.
    if (!picture.empty())
    {
        skin->thumbnail.texture_path = mini_picture(picture);
    }
    else if (!group.empty())
    {
        skin->thumbnail.texture_path = mini_picture(group);
    }
    texture_groups[group].insert(vehicle);
    vehicle->skins.push_back(std::move(skin));
}

void vehicle_scanner::parse_link_line(std::string_view key, std::string_view value)
{
    std::shared_ptr<vehicle_desc> const vehicle = get_vehicle(key);
    if (value == "?")
    {
        return;
    }
    std::int32_t const number = leading_int(value).value_or(0);
    // the other model follows the next ',' (looked for in the first 1000 characters)
    std::string other;
    std::size_t const comma = value.substr(0, 1000).find(',');
    if (comma != std::string_view::npos)
    {
        std::string_view const rest = value.substr(comma + 1);
        other = std::string(rest.substr(0, rest.find(',')));
    }
    // The link is stored with the other model and points back at the key's: "*a=3,b" appends {a,
    // 3} to b and leaves a's own list as it is.
    get_vehicle(other)->linked_vehicles.push_back({vehicle, number});
}

void vehicle_scanner::parse_pairing_line(std::string_view key, std::string_view value)
{
    std::shared_ptr<vehicle_desc> const vehicle = get_vehicle(key);
    std::vector<std::string> const fields = split_string(value, ',');
    if (fields.empty())
    {
        return;
    }
    std::shared_ptr<vehicle_desc> const other = get_vehicle(fields.front());
    // "**a=b,x-y,z,-,q" gives a two pairings with b, ("x", "y") and ("z", ""); the lone "-" ends
    // the list, so "q" is not read.
    for (std::size_t index = 1; index < fields.size(); ++index)
    {
        std::string_view const pair = fields[index];
        if (pair == "-")
        {
            break;
        }
        std::size_t const dash = pair.find('-');
        std::string a(pair.substr(0, dash));
        std::string b;
        if (dash != std::string_view::npos)
        {
            std::string_view const rest = pair.substr(dash + 1);
            b = std::string(rest.substr(0, rest.find('-')));
        }
        vehicle->pairings.push_back({other, {{std::move(a), std::move(b)}}});
    }
}

std::shared_ptr<skin_meta> vehicle_scanner::parse_meta(std::string_view notes)
{
    std::vector<std::string> const fields = split_string(notes, ',');
    auto meta = std::make_shared<skin_meta>();
    meta->note1 = win1250_to_utf8(field(fields, 1));
    meta->carrier_code = win1250_to_utf8(field(fields, 2));
    meta->depot = win1250_to_utf8(field(fields, 3));
    meta->maintenance_date = win1250_to_utf8(field(fields, 4));
    meta->maintenance_by = win1250_to_utf8(field(fields, 5));
    meta->skin_author = win1250_to_utf8(field(fields, 6));
    meta->photo_author = win1250_to_utf8(field(fields, 7));
    // Built before the underscores below become spaces: a search is split at spaces, so
    // "new_depot" can match as one word only in this form. The marks let a search aim at one
    // field, as "d:new" does.
    meta->search_text = to_lower_copy("n:" + meta->note1 + ":i:" + meta->carrier_code + ":d:" + meta->depot + ":r:" +
                                      meta->maintenance_date + ":c:" + meta->maintenance_by + ":t:" +
                                      meta->skin_author + ":p:" + meta->photo_author);
    for (std::string* text : {&meta->depot, &meta->maintenance_by, &meta->skin_author, &meta->photo_author})
    {
        *text = replace_char(*text, '_', ' ');
    }
    std::string const& date = meta->maintenance_date;
    if (!date.empty() && date != "?")
    {
        std::size_t const first = date.find('.');
        std::size_t const second = first == std::string::npos ? first : date.find('.', first + 1);
        // "12.5.2009" has dots at 2 and 4, so the year is read from position 5. With fewer than
        // two dots it stays -1, which year searches treat as no date, unlike 0.
        if (second != std::string::npos)
        {
            // a year that is not a number, or one too large for its field, reads as 0
            meta->year = leading_int(std::string_view(date).substr(second + 1)).value_or(0);
        }
    }
    return meta;
}

} // namespace ui
