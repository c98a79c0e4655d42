// Recorded runs of the vehicle table's step, as the scenario loader placed the trains. Work on the speed of the step
// must not change what it computes:
// - a train of 50 vehicles rolling for a minute: every vehicle's place, speed, brake pipe and cylinder pressures and
//   coupler forces every 5 s stay what they were recorded as, within 1e-9 of each value;
// - 200 trains meeting on one line for 30 s (trains running into standing ones and into each other, automatic
//   couplers joining, chains of trains pushed together, trains running close behind others and trains apart), with
//   signals that read the occupancy of the tracks every step: the same values of every vehicle every 5 s (with its
//   links and damage), and every change of every signal at the step it was recorded at.
//
// To record a run anew (only when a change of behaviour is meant), run its test with KQ29_RECORD_TRAJECTORY (the
// train of 50) or KQ29_RECORD_MEETING (the 200 trains) set to the file to write.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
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

void load(std::string const& Scenery)
{
    auto loaded = simulation::deserialize_begin(Scenery);
    while (simulation::deserialize_continue(loaded))
    {
    }
    bench_scenery::man_the_locomotives();
}

// Every vehicle's place, speed, brake pipe and cylinder pressures and coupler forces at the step, named by the
// second and the vehicle; with its links at both ends and its damage when asked.
void sample_vehicles(std::vector<sample>& Samples, int Step, bool WithLinks)
{
    for (auto const& vehicle : simulation::Vehicles)
    {
        auto const& physics = *vehicle->Physics;
        std::vector<double> values{physics.Location.x,        physics.Location.y,       physics.Location.z,
                                   physics.Velocity,          physics.PipePress,        physics.BrakePress,
                                   physics.Couplers[0].Force, physics.Couplers[1].Force};
        if (WithLinks)
        {
            values.insert(values.end(), {static_cast<double>(physics.Couplers[0].CouplingFlags),
                                         static_cast<double>(physics.Couplers[1].CouplingFlags),
                                         static_cast<double>(physics.DamageFlags)});
        }
        Samples.push_back({std::to_string(Step / 20) + " " + vehicle->Name, std::move(values)});
    }
}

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
    load("bench.scn");

    std::vector<sample> samples;
    for (int step = 1; step <= 1200; ++step)
    {
        simulation::Vehicles.update(0.01, 5);
        if (step % 100 != 0)
        {
            continue;
        }
        sample_vehicles(samples, step, false);
    }
    return samples;
}

// --- 200 trains meeting on one line ---

// The places where trains meet, 400 m apart, and what meets at each: four trains at each place, their heads where
// the given tracks (counted from the place's first track) begin and their tails back over the tracks before, rolling
// at the given speed (km/h, + along the line). Trains of a locomotive and two wagons (32 m, screw couplers) and trains
// of three wagons with automatic couplers and no brakes (24 m). The places come in five kinds, each ten times at speeds
// from half to 1.4 times those given: some meet at walking pace, some hard enough to derail the lighter vehicle.
struct placed_train
{
    int track;
    double velocity;
    bool automatic;
};

constexpr int places = 50;
constexpr int place_kinds = 5;
constexpr int place_tracks = 40;
constexpr int first_place_track = 60;
constexpr int meeting_steps = 600; // 30 s of steps of 5 sub-steps of 0.01 s

std::vector<placed_train> trains_of_place(int Place)
{
    std::vector<placed_train> trains;
    switch (Place % place_kinds)
    {
    case 0:
        // into a standing train (38 m apart); an automatic train into a standing one (16 m)
        trains = {{0, 40.0, false}, {7, 0.0, false}, {20, 8.0, true}, {24, 0.0, true}};
        break;
    case 1:
        // head on, 68 m apart (out of each other's reach at first); two trains 18 m apart at the same speed
        trains = {{0, 25.0, false}, {10, -25.0, false}, {25, 30.0, false}, {30, 30.0, false}};
        break;
    case 2:
        // a chain: one into two standing 8 m apart, and one against them from the other side
        trains = {{0, 15.0, false}, {6, 0.0, false}, {10, 0.0, false}, {20, -15.0, false}};
        break;
    case 3:
        // automatic couplers head on; screw couplers into a standing automatic train
        trains = {{0, 6.0, true}, {5, -6.0, true}, {20, 20.0, false}, {26, 0.0, true}};
        break;
    default:
        // four trains 68 m apart, each a little faster than the one ahead: they close in without meeting
        trains = {{0, 36.0, false}, {10, 32.0, false}, {20, 28.0, false}, {30, 24.0, false}};
        break;
    }
    double const scale = 0.5 + 0.1 * (Place / place_kinds);
    for (auto& train : trains)
    {
        train.velocity *= scale;
    }
    return trains;
}

// The signal of each 100 m of a place: a memory cell that reads "Free" or "Occupied" as its tracks do, each step.
constexpr int signal_tracks = 10;
constexpr int signals_per_place = place_tracks / signal_tracks;

std::string signal_name(int Place, int Block)
{
    return "sig" + std::to_string(Place) + "_" + std::to_string(Block);
}

// The trains, after the line's tracks are joined.
std::string meeting_trains()
{
    std::string text;
    int train = 0;
    for (int place = 0; place < places; ++place)
    {
        int const base = first_place_track + place * place_tracks;
        for (auto const& [track, velocity, automatic] : trains_of_place(place))
        {
            std::string const name = "m" + std::to_string(train++);
            text += "trainset " + name + " t" + std::to_string(base + track) + " 0 " + bench_scenery::number(velocity) +
                    "\n";
            for (int vehicle = 0; vehicle < 3; ++vehicle)
            {
                std::string const type = automatic ? "autowagon" : vehicle == 0 ? "loco" : "wagon";
                text += "node -1 0 " + name + "_" + std::to_string(vehicle) + " dynamic bench none " + type +
                        " 0 nobody " + (vehicle < 2 ? "3" : "0") + " 0 enddynamic\n";
            }
            text += "endtrainset\n";
        }
    }
    return text;
}

// The signals' cells and events, which are bound with the tracks.
std::string meeting_signals()
{
    std::string text;
    for (int place = 0; place < places; ++place)
    {
        int const base = first_place_track + place * place_tracks;
        for (int block = 0; block < signals_per_place; ++block)
        {
            std::string const signal = signal_name(place, block);
            int const first = base + block * signal_tracks;
            std::string tracks;
            for (int track = first; track < first + signal_tracks; ++track)
            {
                tracks += (track == first ? "t" : "|t") + std::to_string(track);
            }
            text += "node -1 0 " + signal + " memcell -10 0 " + bench_scenery::number(10.0 * first) +
                    "Free 0 0 none endmemcell\n";
            text += "event " + signal + "_free updatevalues 0 " + signal + " Free 0 * endevent\n";
            text += "event " + signal + "_occupied updatevalues 0 " + signal + " Occupied 1 * endevent\n";
            text += "event " + signal + "_check multiple 0 " + tracks + " " + signal + "_free else " + signal +
                    "_occupied condition trackfree endevent\n";
        }
    }
    return text;
}

void write_meeting_line()
{
    bench_scenery::counts counts;
    counts.tracks = first_place_track + places * place_tracks + 100;
    counts.track_length = 10.0;
    counts.wires = counts.tracks / 5;
    counts.models = 0;
    counts.events = 0;
    counts.memcells = 0;
    counts.trainsets = 0;
    counts.terrain = 0;
    counts.line_start = 0.0;
    bench_scenery::write_tree(counts, "meeting");
    bench_scenery::write_train_vehicles();
    write_file("dynamic/bench/autowagon.fiz", "Param. Category=train M=20000 Vmax=100 PWR=0\n"
                                              "Dimensions: L=8 H=4 W=3 Cx=0.3 Floor=1.1\n"
                                              "Wheels: D=0.92 Axle=2 Ad=5 Bd=0 BearingType=Roll\n"
                                              "BuffCoupl. CType=Automatic kC=15000 DmaxC=0.1 FmaxC=850 kB=5000 "
                                              "DmaxB=0.1 FmaxB=1500 beta=0.3 AllowedFlag=127 AutomaticFlag=3\n");
    write_file("dynamic/bench/autowagon.mmd", "models: wagon.t3d endmodels\n");
    auto text = read_file("scenery/meeting.scn");
    text.insert(text.find("firstinit\n"), meeting_signals());
    write_file("scenery/meeting.scn", text + meeting_trains());
}

// The vehicles with their links every 5 s; each change of a signal is a sample of its own, named by the step and the
// signal, with 1 for occupied.
std::vector<sample> run_meeting()
{
    write_meeting_line();
    load("meeting.scn");
    std::vector<basic_event*> checks;
    std::vector<TMemCell const*> signals;
    for (int place = 0; place < places; ++place)
    {
        for (int block = 0; block < signals_per_place; ++block)
        {
            checks.push_back(simulation::Events.find_event(signal_name(place, block) + "_check"));
            signals.push_back(simulation::Memory.find(signal_name(place, block)));
        }
    }
    std::vector<std::string> shown(signals.size(), "Free");

    std::vector<sample> samples;
    for (int step = 1; step <= meeting_steps; ++step)
    {
        timer_update(false);
        simulation::Vehicles.update(0.01, 5);
        for (auto* check : checks)
        {
            simulation::Events.add_to_queue(*check, nullptr);
        }
        simulation::Events.update();
        for (std::size_t signal = 0; signal < signals.size(); ++signal)
        {
            if (signals[signal]->Text() != shown[signal])
            {
                shown[signal] = signals[signal]->Text();
                samples.push_back({"step" + std::to_string(step) + " " + signals[signal]->name(),
                                   {shown[signal] == "Occupied" ? 1.0 : 0.0}});
            }
        }
        if (step % 100 != 0)
        {
            continue;
        }
        sample_vehicles(samples, step, true);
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

// The samples against their recording, the first ten differences reported; the number of values that differ.
int differing_values(std::vector<sample> const& Recorded, std::vector<sample> const& Computed)
{
    int differing = 0;
    for (std::size_t index = 0; index < std::min(Recorded.size(), Computed.size()); ++index)
    {
        if (Recorded[index].key != Computed[index].key)
        {
            ADD_FAILURE() << "sample " << index << ": recorded " << Recorded[index].key << ", computed "
                          << Computed[index].key;
            return ++differing;
        }
        EXPECT_EQ(Recorded[index].values.size(), Computed[index].values.size()) << Recorded[index].key;
        for (std::size_t value = 0; value < std::min(Recorded[index].values.size(), Computed[index].values.size());
             ++value)
        {
            if (!close_to(Recorded[index].values[value], Computed[index].values[value]) && ++differing <= 10)
            {
                ADD_FAILURE() << Recorded[index].key << " value " << value << ": recorded "
                              << Recorded[index].values[value] << ", computed " << Computed[index].values[value];
            }
        }
    }
    return differing;
}

// The scenario's drawing by the null renderer, the simulation's random numbers from a fixed seed and the scenery
// below a scratch folder, for one recorded run.
class recorded_run
{
public:
    explicit recorded_run(std::string const& Prefix) : m_folder(Prefix)
    {
        Global.simulation_random.seed(5489u);
        current_renderer = std::make_unique<null_renderer>();
        Global.scenery_path = "scenery/";
    }
    ~recorded_run()
    {
        simulation::release_scenario();
        current_renderer = std::move(m_renderer);
    }
    recorded_run(recorded_run const&) = delete;
    recorded_run& operator=(recorded_run const&) = delete;

private:
    restored<decltype(Global.simulation_random)> m_random{Global.simulation_random};
    restored<std::string> m_scenery_path{Global.scenery_path};
    std::unique_ptr<gfx_renderer> m_renderer{std::move(current_renderer)};
    scratch_folder m_folder;
};

// The samples recorded in the file, or (with the variable set) the computed ones written as the new recording.
std::vector<sample> recording(char const* Variable, std::string const& File, std::vector<sample> const& Computed)
{
    if (char const* record = std::getenv(Variable); record != nullptr)
    {
        write_file(record, text_of(Computed));
        return {};
    }
    return read_samples(read_file(fs::path(KQ29_SOURCE_DIR) / "tests/simulation/data/trajectories" / File));
}

TEST(TrainTrajectory, AMinuteOfAFiftyVehicleTrainStaysAsRecorded)
{
    std::vector<sample> computed;
    {
        recorded_run const run{"kq29-trajectory-"};
        computed = run_train();
    }
    auto const recorded = recording("KQ29_RECORD_TRAJECTORY", "train50.txt", computed);
    if (recorded.empty())
    {
        GTEST_SKIP() << "recorded";
    }
    ASSERT_EQ(recorded.size(), computed.size());
    ASSERT_EQ(recorded.size(), 12u * 50u);
    EXPECT_EQ(differing_values(recorded, computed), 0);
    // what was recorded is a train that rolled: its locomotive went more than 200 m from 5 s to 60 s
    EXPECT_EQ(recorded.front().key, "5 v0loco");
    EXPECT_GT(std::abs(recorded[11 * 50].values[1] - recorded.front().values[1]), 200.0);
}

TEST(TrainTrajectory, TwoHundredTrainsMeetingOnOneLineStayAsRecorded)
{
    std::vector<sample> computed;
    {
        recorded_run const run{"kq29-meeting-"};
        // without the random faults: which of two collisions of one step draws its chance of a broken coupler first
        // is the order the table takes the trains in, not what the step computes
        restored const no_faults{debugmode};
        debugmode = true;
        // every step advances the simulation's clock by its 0.05 s, so that the signals' events come due
        struct stepped_clock
        {
            stepped_clock()
            {
                timer_reset();
                timer_set_clock(&now);
                timer_set_delta_override(0.05);
            }
            ~stepped_clock()
            {
                timer_set_delta_override(-1.0);
                timer_set_clock(nullptr);
                timer_reset();
            }
            static std::int64_t now()
            {
                static std::int64_t nanoseconds = 0;
                return nanoseconds += 50'000'000;
            }
        } const clock;
        computed = run_meeting();
    }
    auto const recorded = recording("KQ29_RECORD_MEETING", "meeting200.txt", computed);
    if (recorded.empty())
    {
        GTEST_SKIP() << "recorded";
    }
    ASSERT_EQ(recorded.size(), computed.size());
    EXPECT_EQ(differing_values(recorded, computed), 0);
    // what was recorded is trains that met: links made on the way, vehicles derailed, signals that changed later
    auto const links_at = [&](std::string const& Time)
    {
        int links = 0;
        for (auto const& [key, values] : recorded)
        {
            if (key.starts_with(Time + " "))
            {
                links += (values[8] != 0.0 ? 1 : 0) + (values[9] != 0.0 ? 1 : 0);
            }
        }
        return links;
    };
    EXPECT_GT(links_at("30"), links_at("5"));
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(),
                            [](sample const& Sample) {
                                return Sample.key.starts_with("30 ") &&
                                       (static_cast<int>(Sample.values[10]) & damage_derailed);
                            }));
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(),
                            [](sample const& Sample)
                            { return Sample.key.starts_with("step") && std::stoi(Sample.key.substr(4)) > 100; }));
}

} // namespace
