#pragma once

// The advanced renderer's own settings, read once from "config.vesko" (YAML) when the renderer starts.
//
// The maps "display", "display" -> "hdr_config", "lighting" and "shadows" must exist; keys without a default are
// required. A missing map or key raises the YAML library's "invalid node" error, a required value of another type
// its "bad conversion" error; an optional key that is absent or of another type takes its default. Values that
// cannot work (a shadow map outside 1..16384 pixels, no cascade, a cascade distance that is not a finite positive
// number) fail like a missing key; an environment map below 32 pixels or fewer than one light take the default.

#include <cstdint>
#include <string>
#include <vector>

namespace YAML
{
class Node;
}

struct VeOutputProfile
{
    std::int32_t kind = 0; // 0 SDR, 1 HDR: set by the reader, not from the file
    float ui_nits = 0.f;
    float scene_nits = 0.f;
    float pre_tonemap_exposure = 0.f;
    float scene_gamma = 0.f;
};

struct VeConfig
{
    // display
    VeOutputProfile sdr;
    VeOutputProfile hdr;
    std::int32_t adapter = 0;
    std::int32_t output = 0;
    bool disable_hdr = false;
    // lighting
    std::int32_t max_lights_per_scene = 2048;
    float selfillum_factor = 1.f;
    float freespot_factor = 10.f;
    float luminance_threshold = .01f;
    float min_luminance_ev = -3.f;
    float max_luminance_ev = 3.f;
    // top level
    std::int32_t envmap_resolution = 256;
    float wire_diameter_lines = .01f;
    float wire_diameter_tractions = .005f;
    // shadows
    std::int32_t shadow_resolution = 0;
    std::vector<double> shadow_cascades;

    // Throws the YAML library's exceptions (file, parser, invalid node, bad conversion); fields read before the
    // error keep their values.
    void Load(std::string const& path);
    // Parses the text as the file's contents.
    void LoadFromText(std::string const& text);

    // The HDR profile while the current renderer presents HDR output, else the SDR profile.
    VeOutputProfile ActiveOutputProfile() const;

private:
    void read(YAML::Node const& root);
};

namespace ve_config_hooks
{
// Whether the current renderer presents HDR output; the advanced renderer answers once it is current.
using hdr_query = bool (*)();
void set_hdr_query(hdr_query query);
hdr_query installed_hdr_query();
} // namespace ve_config_hooks
