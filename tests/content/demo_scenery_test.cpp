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

#include "ai/install.h"
#include "ai/timetable.h"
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
#include "vehicle/animation.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

std::string const scenario = "kq29demo.scn";

// The content folder's files and folders; what a run of the program leaves there (the message link's sockets) is
// no part of the data and cannot be copied.
void copy_content(fs::path const& From, fs::path const& To)
{
    for (auto const& entry : fs::recursive_directory_iterator(From))
    {
        auto const target = To / fs::relative(entry.path(), From);
        if (entry.is_directory())
        {
            fs::create_directories(target);
        }
        else if (entry.is_regular_file())
        {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

struct vehicle_record
{
    std::string name, folder, skin, type, driver;
    int coupling{0}; // to the next vehicle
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
                vehicle.type >> offset >> vehicle.driver >> vehicle.coupling;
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
        ai::install();
        state = std::make_unique<read_state>();
        auto& s = *state;
        copy_content(fs::path(KQ29_SOURCE_DIR) / "content", s.folder.path());
        working_folder work(s.folder.path());
        // the models stay in the process-wide cache with their geometry in this renderer's banks: it stays for the
        // rest of the run
        static null_renderer_scope renderer;
        empty_tables();
        init_rail_profiles();
        // no region cache stands in for the terrain, which is read with the rest
        bool const cache_loaded = Global.region_cache_loaded;
        Global.region_cache_loaded = false;
        s.parts = read_scenario(fs::path("scenery") / scenario);
        capture(s, "including terrain: ",
                [&] { s.summary = scenery_text::read(s.parts.includes, Global.scenery_path); });
        for (auto const& trainset : s.parts.trainsets)
        {
            auto* track = simulation::path_table.find(trainset.track);
            double offset = trainset.offset;
            TDynamicObject* previous = nullptr;
            int coupling = 0;
            for (auto const& record : trainset.vehicles)
            {
                auto& vehicle = *s.vehicles.emplace_back(std::make_unique<TDynamicObject>());
                capture(s, "init default physic values for " + record.name + ",",
                        [&]
                        {
                            double const length = vehicle.Init(record.name, record.folder, record.skin, record.type,
                                                               track, offset, record.driver, 0.0, trainset.name, 0.f,
                                                               "", false, "");
                            s.lengths.push_back(length);
                            offset -= length;
                            // as the trainset's end couples them: each to the one before it, with the coupling that
                            // one gives
                            if (previous != nullptr)
                            {
                                previous->CoupleTo(&vehicle, coupling);
                            }
                        });
                previous = &vehicle;
                coupling = record.coupling;
            }
        }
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

    struct read_state;
    // The log lines of one step of the read, which begin with the line that starts with First. The log keeps only
    // its latest lines, so each step is taken on its own; a step whose first line is missing wrote more than the
    // log keeps, and is noted as such instead of passing unseen.
    template <typename Step>
    static void capture(read_state& State, std::string const& First, Step&& Run)
    {
        log_lines log;
        Run();
        auto const lines = log.take();
        bool const whole = std::any_of(lines.begin(), lines.end(),
                                       [&](std::string const& Line) { return Line.starts_with(First); });
        if (!whole)
        {
            State.lost.push_back(First);
        }
        State.lines.insert(State.lines.end(), lines.begin(), lines.end());
    }

    struct read_state
    {
        temp_folder folder{"kq29-demo-"};
        scenario_parts parts;
        scenery_text::summary summary;
        std::vector<std::unique_ptr<TDynamicObject>> vehicles;
        std::vector<double> lengths;
        std::vector<std::string> lines;
        std::vector<std::string> lost; // the steps whose lines the log did not keep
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
    EXPECT_EQ(s.lost, std::vector<std::string>{});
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
    // within each train every vehicle couples to the next with coupler and brake hose
    std::size_t first = 0;
    for (auto const& trainset : s.parts.trainsets)
    {
        for (std::size_t i = first; i + 1 < first + trainset.vehicles.size(); ++i)
        {
            auto const& couplers = s.vehicles[i]->Physics->Couplers;
            auto const* next = s.vehicles[i + 1]->Physics.get();
            EXPECT_TRUE(std::any_of(couplers.begin(), couplers.end(), [&](auto const& Coupler)
                                    { return Coupler.Connected == next && Coupler.CouplingFlags == 3; }))
                << s.vehicles[i]->Name;
        }
        first += trainset.vehicles.size();
    }
    // the locomotives have their cab model, and their pantograph folds below the contact wire and reaches above it
    double const wire = 5.6; // above the rails
    for (std::size_t i : {std::size_t{0}, std::size_t{4}})
    {
        auto const& locomotive = *s.vehicles[i];
        SCOPED_TRACE(locomotive.Name);
        EXPECT_EQ(locomotive.CabModelMask & 1, 1);
        ASSERT_EQ(locomotive.AnimationCounts[5], 1);
        ASSERT_NE(locomotive.PantographAnims, nullptr);
        auto const* pantograph = locomotive.PantographAnims->Pantograph.get();
        ASSERT_NE(pantograph, nullptr);
        EXPECT_NEAR(pantograph->BaseHeight, 4.15, 1e-3);
        EXPECT_GT(pantograph->BaseAlong, 3.0);
        EXPECT_LT(pantograph->BaseHeight + pantograph->RestHeight, wire - 0.5);
        EXPECT_GT(pantograph->BaseHeight + pantograph->LowerArm + pantograph->UpperArm + pantograph->HeadHeight,
                  wire + 0.5);
        EXPECT_GT(pantograph->HalfWidth, 0.5);
    }
}

// Each trainset's timetable file reads with the real reader, and every station it stops at has its stop point.
TEST_F(DemoScenery, TimetablesReadAndTheirStationsHaveStopPoints)
{
    working_folder work(state->folder.path());
    struct expected
    {
        std::string train, from, to;
        int departure_minute, arrival_minute; // after 8:00
    } const trains[] = {{"kq29_101", "Millbrook", "Northend", 0, 6}, {"kq29_202", "Millbrook", "Southend", 2, 4}};
    ASSERT_EQ(state->parts.trainsets.size(), std::size(trains));
    for (std::size_t i = 0; i < std::size(trains); ++i)
    {
        auto const& train = trains[i];
        SCOPED_TRACE(train.train);
        EXPECT_EQ(state->parts.trainsets[i].name, train.train);
        TTimetable timetable(train.train);
        ASSERT_EQ(timetable.LoadFile(Global.scenery_path, 0), 0);
        EXPECT_EQ(timetable.relation_from, train.from);
        EXPECT_EQ(timetable.relation_to, train.to);
        ASSERT_EQ(timetable.station_count, 2);
        auto const& first = timetable.entries[1];
        auto const& last = timetable.entries[2];
        EXPECT_EQ(first.station_name, train.from);
        EXPECT_EQ(first.departure_hour, 8);
        EXPECT_FLOAT_EQ(first.departure_minute, static_cast<float>(train.departure_minute));
        EXPECT_EQ(last.station_name, train.to);
        EXPECT_EQ(last.arrival_hour, 8);
        EXPECT_FLOAT_EQ(last.arrival_minute, static_cast<float>(train.arrival_minute));
        for (int s = 1; s <= timetable.station_count; ++s)
        {
            auto const& station = timetable.entries[static_cast<std::size_t>(s)].station_name;
            bool const stop_point = std::any_of(simulation::Memory.begin(), simulation::Memory.end(),
                                                [&](auto const& Cell)
                                                { return Cell->Text() == "PassengerStopPoint:" + station; });
            EXPECT_TRUE(stop_point) << station;
        }
    }
}

// The cab reader is not there yet: what the cab definition of the locomotive names must at least be in its cab
// model. Controls and gauges name a sub-model (or it with "_off"), lamps the pair with "_on" and "_off".
TEST_F(DemoScenery, CabDefinitionNamesSubModelsOfTheCabModel)
{
    working_folder work(state->folder.path());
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
