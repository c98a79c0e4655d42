// The renderer's configuration file: required and optional keys, defaults, and values that cannot work.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "renderer/d3d12/config.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Only the required keys, and an empty "lighting" map.
std::string const minimal = R"(display:
  hdr_config:
    sdr: {pre_tonemap_exposure: 1.5, ui_nits: 80, scene_nits: 100, scene_gamma: 2.2}
    hdr: {pre_tonemap_exposure: 2.0, ui_nits: 300, scene_nits: 1000, scene_gamma: 1.0}
  adapter: 0
  output: 1
lighting: {}
shadows:
  resolution: 1024
  cascades: [10.0, 40.0, 160.0]
)";

// Changes the first occurrence only, so From has to be specific enough to hit the intended key. If
// it is absent, the expectation names it and the replace() call then throws std::out_of_range, so
// a row with a stale pattern cannot pass unnoticed.
std::string replaced(std::string Text, std::string const& From, std::string const& To)
{
    auto const at = Text.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    return Text.replace(at, From.size(), To);
}

// The floats can be compared exactly because a decimal default and the same literal here round to
// the same float. A changed default has to be changed here as well.
TEST(renderer_config, minimal_file_takes_every_default)
{
    VeConfig config;
    config.LoadFromText(minimal);
    EXPECT_EQ(config.max_lights_per_scene, 2048);
    EXPECT_EQ(config.selfillum_factor, 1.f);
    EXPECT_EQ(config.freespot_factor, 10.f);
    EXPECT_EQ(config.luminance_threshold, .01f);
    EXPECT_EQ(config.min_luminance_ev, -3.f);
    EXPECT_EQ(config.max_luminance_ev, 3.f);
    EXPECT_EQ(config.wire_diameter_lines, .01f);
    EXPECT_EQ(config.wire_diameter_tractions, .005f);
    EXPECT_EQ(config.envmap_resolution, 256);
    EXPECT_FALSE(config.disable_hdr);
    // and the required values as written
    EXPECT_EQ(config.sdr.pre_tonemap_exposure, 1.5f);
    EXPECT_EQ(config.sdr.ui_nits, 80.f);
    EXPECT_EQ(config.hdr.scene_nits, 1000.f);
    EXPECT_EQ(config.hdr.scene_gamma, 1.f);
    EXPECT_EQ(config.adapter, 0);
    EXPECT_EQ(config.output, 1);
    EXPECT_EQ(config.shadow_resolution, 1024);
    EXPECT_EQ(config.shadow_cascades, (std::vector<double>{10.0, 40.0, 160.0}));
}

// The two kinds are written into the file the wrong way round, 1 for sdr and 0 for hdr. A reader
// that took them from the file would fail both checks.
TEST(renderer_config, profile_kinds_are_the_readers_whatever_the_file_says)
{
    VeConfig config;
    config.LoadFromText(replaced(replaced(minimal, "ui_nits: 80", "kind: 1, ui_nits: 80"), "ui_nits: 300",
                                 "kind: 0, ui_nits: 300"));
    EXPECT_EQ(config.sdr.kind, 0);
    EXPECT_EQ(config.hdr.kind, 1);
}

TEST(renderer_config, optional_values_are_read_or_fall_back)
{
    // The text may contain a line break: what follows it starts in the first column and so becomes
    // a key of the top-level map, as envmap_resolution is, while keys inside the braces belong to
    // "lighting".
    struct row
    {
        char const* text; // replaces "lighting: {}"
        bool disable_hdr;
        std::int32_t lights;
        float selfillum;
        std::int32_t envmap;
    };
    // The last two rows fix the lower limits from both sides: 0 lights fall back to 2048 but 1 is
    // kept, and an environment map of 16 falls back to 256 but 32 is kept.
    row const rows[] = {
        {"lighting: {}\ndisplay_extra: 0", false, 2048, 1.f, 256},
        {"lighting: {max_lights_per_scene: 64, selfillum_factor: 0.5}\nenvmap_resolution: 512", false, 64, .5f, 512},
        // of another type: the default, no error
        {"lighting: {max_lights_per_scene: many, selfillum_factor: [1]}\nenvmap_resolution: big", false, 2048, 1.f,
         256},
        // values that cannot work take the default as well
        {"lighting: {max_lights_per_scene: 0}\nenvmap_resolution: 16", false, 2048, 1.f, 256},
        {"lighting: {max_lights_per_scene: 1}\nenvmap_resolution: 32", false, 1, 1.f, 32},
    };
    for (auto const& entry : rows)
    {
        VeConfig config;
        config.LoadFromText(replaced(minimal, "lighting: {}", entry.text));
        EXPECT_EQ(config.max_lights_per_scene, entry.lights) << entry.text;
        EXPECT_EQ(config.selfillum_factor, entry.selfillum) << entry.text;
        EXPECT_EQ(config.envmap_resolution, entry.envmap) << entry.text;
    }
}

TEST(renderer_config, disable_hdr_takes_yaml_booleans_only)
{
    // A plain 7 and the quoted word are valid YAML but no booleans, so they give the default of
    // false without an error.
    for (auto const& [value, expected] : std::vector<std::pair<std::string, bool>>{
             {"yes", true}, {"true", true}, {"On", true}, {"no", false}, {"7", false}, {"\"hdr\"", false}})
    {
        VeConfig config;
        // The two leading spaces put the new key into the "display" map, next to "output".
        config.LoadFromText(replaced(minimal, "  output: 1\n", "  output: 1\n  disable_hdr: " + value + "\n"));
        EXPECT_EQ(config.disable_hdr, expected) << value;
    }
}

// The removed pieces take their indentation and line break with them, so what is left still parses
// and the exception comes from the lookup, not from the parser. Renaming "scene_gamma: 2.2"
// touches the sdr profile alone, since hdr has 1.0. The spellings .nan and .inf are real YAML
// floats: they convert, and are turned down for their value.
TEST(renderer_config, missing_maps_and_keys_fail_as_invalid_nodes)
{
    std::vector<std::pair<std::string, std::string>> const removals{
        {"lighting: {}\n", ""},
        {"  adapter: 0\n", ""},
        {"    hdr: {pre_tonemap_exposure: 2.0, ui_nits: 300, scene_nits: 1000, scene_gamma: 1.0}\n", ""},
        {"scene_gamma: 2.2", "gamma: 2.2"},
        {"  cascades: [10.0, 40.0, 160.0]\n", ""},
        // values that cannot work fail as if the key were missing
        {"resolution: 1024", "resolution: 0"},
        {"resolution: 1024", "resolution: 16385"},
        {"cascades: [10.0, 40.0, 160.0]", "cascades: []"},
        {"cascades: [10.0, 40.0, 160.0]", "cascades: [10.0, .nan]"},
        {"cascades: [10.0, 40.0, 160.0]", "cascades: [10.0, -40.0]"},
        {"cascades: [10.0, 40.0, 160.0]", "cascades: [.inf]"},
    };
    for (auto const& [from, to] : removals)
    {
        VeConfig config;
        EXPECT_THROW(config.LoadFromText(replaced(minimal, from, to)), YAML::InvalidNode) << from << " -> " << to;
    }
}

// Here the key exists but its text does not convert: 10.5 is no integer, "near" is no sequence,
// and "far" is a bad element after a good one. In yaml-cpp BadConversion and InvalidNode are
// siblings, so neither of these two tests can pass on the other's exception.
TEST(renderer_config, required_values_of_another_type_fail_as_bad_conversions)
{
    for (auto const& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"resolution: 1024", "resolution: 10.5"},
             {"cascades: [10.0, 40.0, 160.0]", "cascades: near"},
             {"cascades: [10.0, 40.0, 160.0]", "cascades: [10.0, far]"},
             {"adapter: 0", "adapter: first"}})
    {
        VeConfig config;
        EXPECT_THROW(config.LoadFromText(replaced(minimal, from, to)), YAML::BadConversion) << to;
    }
}

TEST(renderer_config, malformed_or_missing_files_raise_the_readers_errors)
{
    VeConfig config;
    EXPECT_THROW(config.LoadFromText("display: [unclosed"), YAML::ParserException);
    EXPECT_THROW(config.Load("no/such/config.vesko"), YAML::BadFile);
}

// The source folder is compiled in, so the test does not depend on where it is started. It checks
// kinds and the presence of cascades but no tunable numbers, which may change in the file freely.
TEST(renderer_config, shipped_file_loads)
{
    VeConfig config;
    config.Load(std::string(KQ29_SOURCE_DIR) + "/content/config.vesko");
    EXPECT_EQ(config.sdr.kind, 0);
    EXPECT_EQ(config.hdr.kind, 1);
    EXPECT_FALSE(config.shadow_cascades.empty());
}

// A file written by another YAML writer (Python's safe_dump) reads to the same values.
TEST(renderer_config, safe_dump_output_loads_to_the_same_values)
{
    temp_folder const scratch;
    auto const& folder = scratch.path();
    auto const source = folder / "source.vesko";
    auto const dumped = folder / "dumped.vesko";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the Python process opens it.
    std::ofstream(source) << replaced(minimal, "lighting: {}",
                                      "lighting: {max_lights_per_scene: 300, min_luminance_ev: -5.5}\n"
                                      "wire_diameter_lines: 0.02");
    // Needs python3 with PyYAML on the machine; otherwise the exit status is not 0 and the test
    // stops at the assertion below. PyYAML sorts map keys by default, so the reader also meets
    // them in another order.
    auto const command = "python3 -c \"import sys, yaml; yaml.safe_dump(yaml.safe_load(open(sys.argv[1])), "
                         "open(sys.argv[2], 'w'))\" " +
                         source.string() + " " + dumped.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    VeConfig direct;
    direct.Load(source.string());
    VeConfig through;
    through.Load(dumped.string());
    // The three optional values are compared with what was written above, because two loads that
    // both fell back to defaults would agree with each other.
    EXPECT_EQ(through.max_lights_per_scene, 300);
    EXPECT_EQ(through.min_luminance_ev, -5.5f);
    EXPECT_EQ(through.wire_diameter_lines, .02f);
    EXPECT_EQ(through.sdr.scene_gamma, direct.sdr.scene_gamma);
    EXPECT_EQ(through.hdr.ui_nits, direct.hdr.ui_nits);
    EXPECT_EQ(through.shadow_cascades, direct.shadow_cascades);
    EXPECT_EQ(through.shadow_resolution, direct.shadow_resolution);
    EXPECT_EQ(through.output, direct.output);
}

TEST(renderer_config, active_profile_follows_the_current_renderers_output)
{
    VeConfig config;
    config.LoadFromText(minimal);
    EXPECT_EQ(config.ActiveOutputProfile().kind, 0);
    // The query is global state. Clearing it in a destructor keeps it from reaching later tests,
    // also when this one leaves early.
    struct query_guard
    {
        ~query_guard() { ve_config_hooks::set_hdr_query(nullptr); }
    } const guard;
    ve_config_hooks::set_hdr_query([] { return true; });
    // The same loaded object now answers with the other profile, so the choice is made at each
    // call and not while loading.
    EXPECT_EQ(config.ActiveOutputProfile().kind, 1);
    EXPECT_EQ(config.ActiveOutputProfile().ui_nits, 300.f);
}

} // namespace
