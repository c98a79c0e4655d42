// The demo scenario of content/, read from a scratch copy of the content folder through the tests' scenery-text
// harness: the files its scenario includes, then the vehicles of its trainsets, each loaded onto the trainset's
// track behind the one before it as the trainset places them. The read writes no "Bad " line; the tracks join into
// one network with only the buffer stops' ends open; what the signals, stops and wires name is there.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "tests/events/event_directive.h"
#include "tests/events/launcher_kind.h"
#include "tests/events/memcell_kind.h"
#include "tests/model/model_test_support.h"
#include "tests/scene/sound_node_kind.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/instance_kind.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/track/track_kind.h"
#include "tests/track/traction_kind.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/track.h"
#include "track/traction.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

std::string const scenario = "kq29demo.scn";

struct vehicle_record
{
    std::string name, folder, skin, type, driver;
};

struct trainset_record
{
    std::string name, track;
    double offset{0.0};
    std::vector<vehicle_record> vehicles;
};

// The parts of the scenario that the harness does not read itself: its include lines and its trainsets, in the one
// layout the generator writes them.
struct scenario_parts
{
    std::string includes;
    std::vector<trainset_record> trainsets;
};

scenario_parts read_scenario(fs::path const& File)
{
    scenario_parts parts;
    std::ifstream input(File);
    for (std::string line; std::getline(input, line);)
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "include")
        {
            parts.includes += line + "\n";
        }
        else if (word == "trainset")
        {
            auto& added = parts.trainsets.emplace_back();
            words >> added.name >> added.track >> added.offset;
        }
        else if (word == "node" && !parts.trainsets.empty())
        {
            std::string range_max, range_min, kind, offset;
            vehicle_record vehicle;
            words >> range_max >> range_min >> vehicle.name >> kind >> vehicle.folder >> vehicle.skin >>
                vehicle.type >> offset >> vehicle.driver;
            if (kind == "dynamic")
            {
                parts.trainsets.back().vehicles.push_back(vehicle);
            }
        }
    }
    return parts;
}

// Everything the read fills, emptied before and after.
void empty_tables()
{
    simulation::Events = event_scheduler();
    scene::Groups = scene::grouping_registry();
    simulation::Region.reset();
    simulation::Memory.clear();
    simulation::Instances.clear();
    simulation::Traction.clear();
    simulation::Powergrid.clear();
    simulation::path_table.clear();
    sound_nodes.clear();
    TIsolated::DeleteAll();
}

class DemoScenery : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        state = std::make_unique<read_state>();
        auto& s = *state;
        fs::copy(fs::path(KQ29_SOURCE_DIR) / "content", s.folder.path(), fs::copy_options::recursive);
        working_folder work(s.folder.path());
        null_renderer_scope renderer;
        empty_tables();
        init_rail_profiles();
        // no region cache stands in for the terrain, which is read with the rest
        bool const cache_loaded = Global.region_cache_loaded;
        Global.region_cache_loaded = false;
        log_lines log;
        s.parts = read_scenario(fs::path("scenery") / scenario);
        s.summary = scenery_text::read(s.parts.includes, Global.scenery_path);
        for (auto const& trainset : s.parts.trainsets)
        {
            auto* track = simulation::path_table.find(trainset.track);
            double offset = trainset.offset;
            for (auto const& record : trainset.vehicles)
            {
                auto& vehicle = *s.vehicles.emplace_back(std::make_unique<TDynamicObject>());
                double const length =
                    vehicle.Init(record.name, record.folder, record.skin, record.type, track, offset, record.driver,
                                 0.0, trainset.name, 0.f, "", false, "");
                s.lengths.push_back(length);
                offset -= length;
            }
        }
        s.lines = log.take();
        Global.region_cache_loaded = cache_loaded;
    }

    static void TearDownTestSuite()
    {
        for (auto const& vehicle : state->vehicles)
        {
            if (vehicle->CurrentTrack != nullptr)
            {
                vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
            }
        }
        state.reset();
        empty_tables();
    }

    struct read_state
    {
        temp_folder folder{"kq29-demo-"};
        scenario_parts parts;
        scenery_text::summary summary;
        std::vector<std::unique_ptr<TDynamicObject>> vehicles;
        std::vector<double> lengths;
        std::vector<std::string> lines;
    };
    static inline std::unique_ptr<read_state> state;
};

TEST_F(DemoScenery, ReadsWithoutABadLine)
{
    auto const& s = *state;
    std::vector<std::string> bad;
    std::copy_if(s.lines.begin(), s.lines.end(), std::back_inserter(bad),
                 [](std::string const& Line) { return Line.find("Bad ") != std::string::npos; });
    EXPECT_EQ(bad, std::vector<std::string>{});
    EXPECT_EQ(s.summary.unknown_kinds, 0);
    EXPECT_EQ(s.summary.unexpected_tokens, 0);
    EXPECT_GT(s.summary.nodes, 400);
}

TEST_F(DemoScenery, TracksJoinIntoOneNetworkOpenOnlyAtTheBufferStops)
{
    int tracks = 0;
    int switches = 0;
    for (auto const& track : simulation::path_table)
    {
        ++tracks;
        SCOPED_TRACE(track->name());
        if (track->type == track_switch)
        {
            ++switches;
            continue;
        }
        // a buffer stop's piece is free at its far end, which it names with a star
        bool const buffer_end = track->name().starts_with("*");
        EXPECT_EQ(track->prev_track != nullptr, !buffer_end || track->next_track == nullptr);
        EXPECT_NE(track->next_track != nullptr || track->prev_track != nullptr, false);
        if (!buffer_end)
        {
            EXPECT_NE(track->prev_track, nullptr);
            EXPECT_NE(track->next_track, nullptr);
        }
    }
    EXPECT_EQ(switches, 4);
    EXPECT_GT(tracks, 25);
}

TEST_F(DemoScenery, SignalsStopsAndWiresFindWhatTheyName)
{
    for (auto const* name : {"a1_cell", "a2_cell", "b1_cell", "b2_cell", "a_millbrook_cell", "b_millbrook_cell"})
    {
        SCOPED_TRACE(name);
        auto const* cell = simulation::Memory.find(name);
        ASSERT_NE(cell, nullptr);
        EXPECT_NE(cell->Track(), nullptr);
    }
    for (auto const* name : {"a1", "a2", "b1", "b2"})
    {
        SCOPED_TRACE(name);
        auto const* signal = simulation::Instances.find(name);
        ASSERT_NE(signal, nullptr);
        EXPECT_NE(signal->model, nullptr);
        EXPECT_NE(simulation::Events.find_event(std::string(name) + "_clear"), nullptr);
    }
    ASSERT_EQ(simulation::Powergrid.size(), 1u);
    EXPECT_GT(simulation::Traction.size(), 100u);
    for (auto const& wire : simulation::Traction)
    {
        EXPECT_TRUE(wire->feeder != nullptr || wire->section != nullptr) << wire->name();
    }
}

TEST_F(DemoScenery, BothTrainsLoadOntoTheirTracks)
{
    auto const& s = *state;
    ASSERT_EQ(s.parts.trainsets.size(), 2u);
    EXPECT_EQ(s.parts.trainsets[0].vehicles.size(), 4u);
    EXPECT_EQ(s.parts.trainsets[1].vehicles.size(), 3u);
    ASSERT_EQ(s.vehicles.size(), 7u);
    for (std::size_t i = 0; i < s.vehicles.size(); ++i)
    {
        auto const& vehicle = *s.vehicles[i];
        SCOPED_TRACE(vehicle.Name);
        EXPECT_GT(s.lengths[i], 15.0);
        EXPECT_NE(vehicle.MainModel, nullptr);
        EXPECT_NE(vehicle.CurrentTrack, nullptr);
    }
    // the locomotives have their cab model and both pantographs
    for (std::size_t i : {std::size_t{0}, std::size_t{4}})
    {
        auto const& locomotive = *s.vehicles[i];
        SCOPED_TRACE(locomotive.Name);
        EXPECT_EQ(locomotive.CabModelMask & 1, 1);
        EXPECT_EQ(locomotive.AnimationCounts[5], 2);
    }
}

// The cab reader is not there yet: what the cab definition of the locomotive names must at least be in its cab
// model. Controls and gauges name a sub-model (or it with "_off"), lamps the pair with "_on" and "_off".
TEST_F(DemoScenery, CabDefinitionNamesSubModelsOfTheCabModel)
{
    working_folder work(state->folder.path());
    null_renderer_scope renderer;
    std::string const folder = "dynamic/kq29demo/e1/";
    std::ifstream input(fs::path(folder) / "e1.mmd");
    std::string word;
    while (input >> word && word != "cab1definition:")
    {
    }
    ASSERT_EQ(word, "cab1definition:");
    std::vector<std::pair<std::string, std::string>> entries;
    std::string model_file;
    for (std::string key, name; input >> key;)
    {
        if (key.starts_with("//"))
        {
            std::getline(input, name);
        }
        else if (key == "cab1model:")
        {
            input >> model_file;
        }
        else if (key.ends_with(":") && !key.starts_with("driver1") && input >> name)
        {
            entries.emplace_back(key, name);
        }
    }
    ASSERT_FALSE(model_file.empty());
    auto* cab = TModelCache::Acquire(folder + model_file, true, true, 0);
    ASSERT_NE(cab, nullptr);
    EXPECT_GT(entries.size(), 15u);
    for (auto const& [key, name] : entries)
    {
        SCOPED_TRACE(key + " " + name);
        if (key.starts_with("i-"))
        {
            EXPECT_NE(cab->FindSubModel(name + "_on"), nullptr);
            EXPECT_NE(cab->FindSubModel(name + "_off"), nullptr);
        }
        else
        {
            EXPECT_TRUE(cab->FindSubModel(name) != nullptr || cab->FindSubModel(name + "_off") != nullptr);
        }
    }
}

} // namespace
