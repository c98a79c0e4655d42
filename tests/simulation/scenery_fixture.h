// What the tests of the scenery reader share: a scratch data tree whose "scenery/" folder holds the files a test
// writes, the settings the reader reads and writes kept and given back, the scenario clock kept, and every object a
// load made released afterwards.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

// The settings a load touches, given back when the object goes.
class reader_settings_guard
{
public:
    reader_settings_guard()
        : m_scenery(Global.scenery_path), m_binary(Global.file_binary_terrain), m_cache(Global.region_cache_loaded),
          m_prepend(Global.prepend_scn), m_fog(Global.fog_end), m_overcast(Global.overcast),
          m_positions(Global.freefly_positions), m_angles(Global.freefly_angles), m_last(Global.freefly_last),
          m_override(Global.scenario_time_override), m_offset(Global.scenario_time_offset),
          m_current(Global.scenario_time_current), m_sky(Global.skyenabled), m_random(Global.simulation_random),
          m_clock(scenario_clock_instance())
    {
    }
    ~reader_settings_guard()
    {
        Global.scenery_path = m_scenery;
        Global.file_binary_terrain = m_binary;
        Global.region_cache_loaded = m_cache;
        Global.prepend_scn = m_prepend;
        Global.fog_end = m_fog;
        Global.overcast = m_overcast;
        Global.freefly_positions = m_positions;
        Global.freefly_angles = m_angles;
        Global.freefly_last = m_last;
        Global.scenario_time_override = m_override;
        Global.scenario_time_offset = m_offset;
        Global.scenario_time_current = m_current;
        Global.skyenabled = m_sky;
        Global.simulation_random = m_random;
        scenario_clock_instance() = m_clock;
    }
    reader_settings_guard(reader_settings_guard const&) = delete;
    reader_settings_guard& operator=(reader_settings_guard const&) = delete;

private:
    std::string m_scenery;
    bool m_binary;
    bool m_cache;
    std::string m_prepend;
    float m_fog;
    float m_overcast;
    std::array<glm::dvec3, 10> m_positions;
    std::array<glm::dvec3, 10> m_angles;
    int m_last;
    float m_override;
    float m_offset;
    bool m_current;
    std::string m_sky;
    std::mt19937 m_random;
    scenario_clock m_clock;
};

class SceneryReader : public ::testing::Test
{
protected:
    SceneryReader()
    {
        simulation::install();
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = false;
        Global.prepend_scn.clear();
        std::filesystem::create_directories("scenery");
    }
    ~SceneryReader() override { simulation::release_scenario(); }

    // Writes a file below the scenery folder.
    static void write(std::string const& Name, std::string const& Text) { write_file("scenery/" + Name, Text); }
    // Reads the scenario to its end; the number of continue steps it took.
    static int load(std::string const& Name)
    {
        auto state = simulation::Serializer.deserialize_begin(Name);
        int steps = 1;
        while (simulation::Serializer.deserialize_continue(state))
        {
            ++steps;
        }
        return steps;
    }
    // Writes the text as the scenario "test.scn" and reads it.
    static int load_text(std::string const& Text)
    {
        write("test.scn", Text);
        return load("test.scn");
    }

private:
    reader_settings_guard m_settings;
    scratch_folder m_folder{"kq29-scenery-"};
};

// A scenery text of Count events that do nothing ("e0", "e1", ...): enough of them take several slices to read.
inline std::string idle_events_text(int Count)
{
    std::string text;
    for (int event = 0; event < Count; ++event)
    {
        text += "event e" + std::to_string(event) + " multiple 0 none endevent\n";
    }
    return text;
}
