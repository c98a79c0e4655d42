// The launcher's catalogues on a generated data tree: 1,000 scenarios, each with header lines and three trainsets of
// four vehicles and all including one shared route file of 10,000 nodes, and 500 vehicle folders, each with a
// "textures.txt" of six skin lines with notes. Fresh catalogues every iteration, as the launcher's start makes them:
// one vehicle scan, one scenario scan, and the whole start (two vehicle scans, then the scenario scan).

#include <benchmark/benchmark.h>

#include "launcher/scenery_scanner.h"
#include "launcher/vehicle_scanner.h"
#include "tests/launcher/data_tree.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace
{

constexpr int scenario_count = 1'000;
constexpr int vehicle_folders = 500;
constexpr int route_nodes = 10'000;

// the vehicle of folder i, as a scenario names it
std::string vehicle_tokens(int i, int skin)
{
    std::string const name = "loco" + std::to_string(i);
    return "node -1 0 v" + std::to_string(i) + " dynamic road/" + name + " skin" + std::to_string(skin) + ".dds " +
           name + " 0 headdriver 3 0 enddynamic\n";
}

void make_tree()
{
    for (int i = 0; i < vehicle_folders; ++i)
    {
        std::string const name = "loco" + std::to_string(i);
        std::string list = "!x=e,icon\n";
        for (int skin = 0; skin < 6; ++skin)
        {
            list += "skin" + std::to_string(skin) + ".dds=" + name + ",group" + std::to_string(i % 20) + ",pic" +
                    std::to_string(skin) + " // x,note,PKP,DEP" + std::to_string(i) +
                    ",12.05.2014,works_one,author_a,photo_b\r\n";
        }
        put_file("dynamic/road/" + name + "/textures.txt", list);
    }
    std::string route;
    for (int node = 0; node < route_nodes; ++node)
    {
        route += "node -1 0 t" + std::to_string(node) + " track normal 25 1.435 0.2 0.3 0 10 rails stone 0.2 0.5 1.1 "
                 "vis 0 0 " + std::to_string(node * 25) + " 0 0 0 0 0 0 0 0 " + std::to_string(node * 25 + 25) +
                 " 0 0 endtrack\n";
    }
    put_file("scenery/route/tracks.scm", route);
    for (int i = 0; i < scenario_count; ++i)
    {
        std::string scenario = "//$n Scenario " + std::to_string(i) + "\n//$d A generated scenario\n"
                               "//$d with two lines\n//$i pic" + std::to_string(i) + ".png\n"
                               "//$f doc manual.pdf Read me\n"
                               "include route/tracks.scm end\n";
        for (int train = 0; train < 3; ++train)
        {
            scenario += "trainset t" + std::to_string(train) + " t" + std::to_string(train * 10) + " 0 0\n"
                        "//$o train " + std::to_string(train) + "\n";
            for (int vehicle = 0; vehicle < 4; ++vehicle)
            {
                scenario += vehicle_tokens((i * 12 + train * 4 + vehicle) % vehicle_folders, vehicle);
            }
            scenario += "endtrainset\n";
        }
        put_file("scenery/s" + std::to_string(i) + ".scn", scenario);
    }
}

void check(bool done, char const* what)
{
    if (!done)
    {
        throw std::runtime_error(what);
    }
}

std::size_t count_resolved(ui::scenery_scanner const& scenarios)
{
    std::size_t resolved = 0;
    for (auto const& scenario : scenarios.scenarios)
    {
        for (auto const& trainset : scenario.trainsets)
        {
            for (auto const& vehicle : trainset.vehicles)
            {
                resolved += vehicle.skin != nullptr ? 1 : 0;
            }
        }
    }
    return resolved;
}

void setup()
{
    // the working folder for the whole program, its files made once
    static data_tree const tree;
    static bool made = false;
    if (!made)
    {
        make_tree();
        made = true;
    }
}

void BM_vehicle_scan(benchmark::State& state)
{
    setup();
    for (auto _ : state)
    {
        ui::vehicle_scanner vehicles;
        vehicles.scan();
        check(vehicles.vehicles.size() == vehicle_folders, "not every vehicle folder read");
        benchmark::DoNotOptimize(vehicles.vehicles.size());
    }
}
BENCHMARK(BM_vehicle_scan)->Unit(benchmark::kMillisecond);

void BM_scenario_scan(benchmark::State& state)
{
    setup();
    ui::vehicle_scanner vehicles;
    vehicles.scan();
    for (auto _ : state)
    {
        ui::scenery_scanner scenarios(vehicles);
        scenarios.scan();
        check(scenarios.scenarios.size() == scenario_count, "not every scenario listed");
        check(count_resolved(scenarios) == scenario_count * 12u, "not every vehicle resolved");
    }
}
BENCHMARK(BM_scenario_scan)->Unit(benchmark::kMillisecond);

void BM_launcher_start(benchmark::State& state)
{
    setup();
    for (auto _ : state)
    {
        ui::vehicle_scanner picker;
        picker.scan();
        ui::vehicle_scanner vehicles;
        vehicles.scan();
        ui::scenery_scanner scenarios(vehicles);
        scenarios.scan();
        check(count_resolved(scenarios) == scenario_count * 12u, "not every vehicle resolved");
    }
}
BENCHMARK(BM_launcher_start)->Unit(benchmark::kMillisecond);

} // namespace
