// A train of 50 vehicles rolling for a minute through the vehicle table's step, as the scenario loader placed it:
// every vehicle's place, speed, brake pipe and cylinder pressures and coupler forces every 5 s must stay what they
// were recorded as, within 1e-9 of each value. Work on the speed of the step must not change what it computes.
//
// To record the trajectory anew (only when a change of behaviour is meant), run the test with
// KQ29_RECORD_TRAJECTORY set to the file to write.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "simulation/state_serializer.h"
#include "tests/support/files.h"
#include "tests/support/restored.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

// One sample: the time, the vehicle's name and its values.
struct sample
{
    std::string key;
    std::vector<double> values;
};

std::vector<sample> run_train()
{
    bench_scenery::counts counts;
    counts.tracks = 300;
    counts.track_length = 10.0;
    counts.wires = 60;
    counts.models = 0;
    counts.events = 0;
    counts.memcells = 0;
    counts.trainsets = 1;
    counts.vehicles_per_trainset = 50;
    counts.terrain = 0;
    counts.line_start = 0.0;
    counts.velocity = -60.0;
    counts.head_type = "loco";
    // 1.1 km of line behind the train's tail and 1.5 km ahead of its head: it runs 1 km at most in a minute
    counts.first_track = 150;
    bench_scenery::write_tree(counts);
    bench_scenery::write_train_vehicles();
    auto loaded = simulation::deserialize_begin("bench.scn");
    while (simulation::deserialize_continue(loaded))
    {
    }

    bench_scenery::man_the_locomotives();
    std::vector<sample> samples;
    for (int step = 1; step <= 1200; ++step)
    {
        simulation::Vehicles.update(0.01, 5);
        if (step % 100 != 0)
        {
            continue;
        }
        for (auto const& vehicle : simulation::Vehicles)
        {
            auto const& physics = *vehicle->Physics;
            samples.push_back({std::to_string(step / 20) + " " + vehicle->Name,
                               {physics.Location.x, physics.Location.y, physics.Location.z, physics.Velocity,
                                physics.PipePress, physics.BrakePress, physics.Couplers[0].Force,
                                physics.Couplers[1].Force}});
        }
    }
    return samples;
}

std::string text_of(std::vector<sample> const& Samples)
{
    std::ostringstream text;
    text.precision(17);
    for (auto const& [key, values] : Samples)
    {
        text << key;
        for (double value : values)
        {
            text << ' ' << value;
        }
        text << '\n';
    }
    return text.str();
}

std::vector<sample> read_samples(std::string const& Text)
{
    std::vector<sample> samples;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string time;
        std::string name;
        fields >> time >> name;
        sample read{time + " " + name, {}};
        for (double value; fields >> value;)
        {
            read.values.push_back(value);
        }
        samples.push_back(std::move(read));
    }
    return samples;
}

bool close_to(double Recorded, double Computed)
{
    return std::abs(Recorded - Computed) <= 1e-9 * std::max({std::abs(Recorded), std::abs(Computed), 1e-3});
}

TEST(TrainTrajectory, AMinuteOfAFiftyVehicleTrainStaysAsRecorded)
{
    restored const random{Global.simulation_random};
    Global.simulation_random.seed(5489u);
    struct null_drawing
    {
        std::unique_ptr<gfx_renderer> saved = std::move(current_renderer);
        null_drawing() { current_renderer = std::make_unique<null_renderer>(); }
        ~null_drawing() { current_renderer = std::move(saved); }
    } const drawing;
    restored const scenery_path{Global.scenery_path};
    Global.scenery_path = "scenery/";
    std::vector<sample> computed;
    {
        scratch_folder const folder{"kq29-trajectory-"};
        computed = run_train();
        simulation::release_scenario();
    }
    if (char const* record = std::getenv("KQ29_RECORD_TRAJECTORY"); record != nullptr)
    {
        write_file(record, text_of(computed));
        GTEST_SKIP() << "recorded into " << record;
    }
    auto const recorded =
        read_samples(read_file(fs::path(KQ29_SOURCE_DIR) / "tests/simulation/data/trajectories/train50.txt"));
    ASSERT_EQ(recorded.size(), computed.size());
    ASSERT_EQ(recorded.size(), 12u * 50u);
    int differing = 0;
    for (std::size_t index = 0; index < recorded.size(); ++index)
    {
        ASSERT_EQ(recorded[index].key, computed[index].key);
        ASSERT_EQ(recorded[index].values.size(), computed[index].values.size());
        for (std::size_t value = 0; value < recorded[index].values.size(); ++value)
        {
            if (!close_to(recorded[index].values[value], computed[index].values[value]) && ++differing <= 10)
            {
                ADD_FAILURE() << recorded[index].key << " value " << value << ": recorded "
                              << recorded[index].values[value] << ", computed " << computed[index].values[value];
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // what was recorded is a train that rolled: its locomotive went more than 200 m from 5 s to 60 s
    EXPECT_EQ(recorded.front().key, "5 v0loco");
    EXPECT_GT(std::abs(recorded[11 * 50].values[1] - recorded.front().values[1]), 200.0);
}

} // namespace
