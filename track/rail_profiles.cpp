/*
 * Loads rail cross-sections on demand and hands them out by index. A lookup first makes sure that
 * the default profile sits at entry 0, then consults the index by name, and reads a file only for
 * a new name. Each outcome is recorded in the index, so the vector and the map have to change
 * together.
 */
#include "track/rail_profiles.h"

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"

// Appending can move the entries in memory, so keep an index, not a reference to an entry, across
// lookups.
std::vector<gfx::vertex_array> rail_profiles;
std::unordered_map<std::string, int> rail_profile_index;

namespace
{

std::string const profile_folder = "models/";
std::string const profile_prefix = "tory/railprofile_";
std::string const key_prefix = "rail_";

struct profile_row
{
    float x, y, normal_x, normal_y, u;
};

// A flat-bottom rail (vertices 0 to 11) and its switch blade (12 to 23), 0.18 m high.
constexpr profile_row builtin_profile[] = {
    {0.111f, -0.18f, 1.f, 0.f, 0.f},
    {0.046f, -0.15f, 0.707f, 0.707f, 0.15f},
    {0.044f, -0.05f, 0.707f, -0.707f, 0.25f},
    {0.073f, -0.038f, 0.707f, -0.707f, 0.35f},
    {0.072f, -0.01f, 0.707f, 0.707f, 0.4f},
    {0.052f, 0.f, 0.f, 1.f, 0.45f},
    {0.02f, 0.f, 0.f, 1.f, 0.55f},
    {0.f, -0.01f, -0.707f, 0.707f, 0.6f},
    {-0.001f, -0.038f, -0.707f, -0.707f, 0.65f},
    {0.028f, -0.05f, -0.707f, -0.707f, 0.75f},
    {0.026f, -0.15f, -0.707f, 0.707f, 0.85f},
    {-0.039f, -0.18f, -1.f, 0.f, 1.f},
    {0.01f, -0.18f, 1.f, 0.f, 0.f},
    {0.01f, -0.155f, 1.f, 0.f, 0.15f},
    {0.01f, -0.07f, 1.f, 0.f, 0.25f},
    {0.01f, -0.04f, 1.f, 0.f, 0.35f},
    {0.01f, -0.01f, 1.f, 0.f, 0.4f},
    {0.01f, 0.f, 0.707f, 0.707f, 0.45f},
    {0.f, 0.f, 0.707f, 0.707f, 0.55f},
    {0.f, -0.01f, -1.f, 0.f, 0.6f},
    {0.f, -0.04f, -1.f, 0.f, 0.65f},
    {0.f, -0.07f, -1.f, 0.f, 0.75f},
    {0.f, -0.155f, -0.707f, 0.707f, 0.85f},
    {-0.04f, -0.18f, -1.f, 0.f, 1.f},
};

// Lays the cross-section in the z = 0 plane; the sweep later turns x into a sideways shift and y
// into a vertical one.
gfx::basic_vertex profile_vertex(profile_row const& row)
{
    return gfx::basic_vertex({row.x, row.y, 0.f}, {row.normal_x, row.normal_y, 0.f}, {row.u, 0.f});
}

} // namespace

gfx::vertex_array load_rail_profile(std::string const& path)
{
    gfx::vertex_array profile;
    cParser input(path + ".txt", cParser::buffer_FILE);
    // Commas, semicolons and braces separate numbers too, so a row may be written as {0.1, -0.18,
    // 1, 0, 0}.
    char const* const breaks = "\n\r\t ;,{}";
    while (input.fetchTokens(5, true, breaks))
    {
        profile_row row{};
        input.takeFloat(row.x).takeFloat(row.y).takeFloat(row.normal_x).takeFloat(row.normal_y).takeFloat(row.u);
        profile.push_back(profile_vertex(row));
    }
    return profile;
}

void init_rail_profiles()
{
    // Each lookup comes through here, so a filled table returns at once and entry 0 keeps its
    // place as the fallback.
    if (!rail_profiles.empty())
    {
        return;
    }
    auto& profile = rail_profiles.emplace_back(load_rail_profile(profile_folder + profile_prefix + "default"));
    if (profile.empty())
    {
        for (auto const& row : builtin_profile)
        {
            profile.push_back(profile_vertex(row));
        }
    }
    rail_profile_index[key_prefix + "default"] = 0;
}

std::pair<std::string, int> find_rail_profile(std::string const& name)
{
    init_rail_profiles();
    auto const key = key_prefix + name;
    if (auto const found = rail_profile_index.find(key); found != rail_profile_index.end())
    {
        return {name, found->second};
    }
    int index = 0;
    // profile names come from scenery text and become part of a file path, which no link may lead out of the tree
    std::string const file = profile_folder + profile_prefix + name;
    if (inside_data_tree(name) && !leads_out_of_tree(file + ".txt"))
    {
        auto profile = load_rail_profile(file);
        if (!profile.empty())
        {
            // The size before the append is the index of the new entry: with only the default
            // loaded, the first named profile gets 1.
            index = static_cast<int>(rail_profiles.size());
            rail_profiles.push_back(std::move(profile));
        }
    }
    else
    {
        write_error_log("Bad track: rail profile \"" + name + "\" lies outside the data folder, using the default",
                        log_type::generic);
    }
    // A rejected name is stored as 0 as well, so its error is logged once however many tracks use
    // it.
    rail_profile_index[key] = index;
    return {name, index};
}
