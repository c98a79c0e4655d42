/*
 * Reads the YAML settings into a VeConfig and picks the output profile in use. Load and
 * LoadFromText differ only in where the text comes from; both end in read, which resets the object
 * and then goes through display, shadows, lighting and the top-level keys, throwing at the first
 * required value it cannot use. The HDR query is one pointer for the whole process, shared by all
 * VeConfig objects.
 */
#include "renderer/d3d12/config.h"

#include <cmath>

#include <yaml-cpp/yaml.h>

namespace
{

ve_config_hooks::hdr_query current_hdr_query = nullptr;

// A value that cannot work is reported as the key being absent: the renderer cannot start either way.
[[noreturn]] void refuse(YAML::Node const& node, std::string const& key)
{
    throw YAML::InvalidNode(key + " (at line " + std::to_string(node.Mark().line + 1) + ")");
}

VeOutputProfile read_profile(YAML::Node const& node, std::int32_t kind)
{
    VeOutputProfile profile;
    profile.pre_tonemap_exposure = node["pre_tonemap_exposure"].as<float>();
    profile.ui_nits = node["ui_nits"].as<float>();
    profile.scene_nits = node["scene_nits"].as<float>();
    profile.scene_gamma = node["scene_gamma"].as<float>();
    profile.kind = kind;
    return profile;
}

// An optional key: its default when absent or of another type.
template <typename Value>
void optional(YAML::Node const& map, char const* key, Value& field)
{
    field = map[key].as<Value>(field);
}

// An optional key whose value below the floor takes the default instead.
void optional_at_least(YAML::Node const& map, char const* key, std::int32_t& field, std::int32_t floor)
{
    // Saved first because the read overwrites the field. An envmap_resolution of 16 is below 32
    // and goes back to 256, while 32 itself is kept.
    auto const fallback = field;
    optional(map, key, field);
    if (field < floor)
    {
        field = fallback;
    }
}

} // namespace

void VeConfig::Load(std::string const& path)
{
    read(YAML::LoadFile(path));
}

void VeConfig::LoadFromText(std::string const& text)
{
    read(YAML::Load(text));
}

// The reset to a fresh VeConfig has to come first: optional keys fall back to what the fields
// hold, so without it a second load would keep values from the previous one.
void VeConfig::read(YAML::Node const& root)
{
    *this = VeConfig{};
    auto const& display = root["display"];
    sdr = read_profile(display["hdr_config"]["sdr"], 0);
    hdr = read_profile(display["hdr_config"]["hdr"], 1);
    adapter = display["adapter"].as<std::int32_t>();
    output = display["output"].as<std::int32_t>();
    optional(display, "disable_hdr", disable_hdr);

    auto const& shadows = root["shadows"];
    shadow_resolution = shadows["resolution"].as<std::int32_t>();
    if (shadow_resolution < 1 || shadow_resolution > 16384)
    {
        refuse(shadows["resolution"], "resolution");
    }
    shadow_cascades = shadows["cascades"].as<std::vector<double>>();
    if (shadow_cascades.empty())
    {
        refuse(shadows["cascades"], "cascades");
    }
    for (double const distance : shadow_cascades)
    {
        // Both tests are needed: NaN compares false with <= 0 and positive infinity is greater
        // than 0, so only isfinite stops these two.
        if (!std::isfinite(distance) || distance <= 0.0)
        {
            refuse(shadows["cascades"], "cascades");
        }
    }

    auto const& lighting = root["lighting"];
    // All keys in this map are optional, so none of them would stand for the map itself; its
    // presence is checked here.
    if (!lighting.IsDefined())
    {
        refuse(root, "lighting");
    }
    optional_at_least(lighting, "max_lights_per_scene", max_lights_per_scene, 1);
    optional(lighting, "selfillum_factor", selfillum_factor);
    optional(lighting, "freespot_factor", freespot_factor);
    optional(lighting, "luminance_threshold", luminance_threshold);
    optional(lighting, "min_luminance_ev", min_luminance_ev);
    optional(lighting, "max_luminance_ev", max_luminance_ev);

    optional(root, "wire_diameter_lines", wire_diameter_lines);
    optional(root, "wire_diameter_tractions", wire_diameter_tractions);
    optional_at_least(root, "envmap_resolution", envmap_resolution, 32);
}

// Asks the query at each call, so the answer can change while the settings stay the same. With no
// query installed the result is the SDR profile.
VeOutputProfile VeConfig::ActiveOutputProfile() const
{
    return (current_hdr_query != nullptr && current_hdr_query()) ? hdr : sdr;
}

// Replaces the earlier query; passing null brings back the SDR profile.
void ve_config_hooks::set_hdr_query(hdr_query query)
{
    current_hdr_query = query;
}

ve_config_hooks::hdr_query ve_config_hooks::installed_hdr_query()
{
    return current_hdr_query;
}
