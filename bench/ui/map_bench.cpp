// What the map window collects each frame before it draws, on the generated network of 50,000 tracks bound into a
// network with 100 trains standing on it, with 2,000 signals among the map objects: the sections in view at three
// zooms (a 2 km view, a 40 km one and the whole region), the walk over every track for the occupied ones and the
// tracks around them, two highlighted branches and the icons rebuilt. The null renderer keeps the map lines in its
// banks; nothing is drawn. Counters: the sections in view and the handles collected.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "bench/support/track_network.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "scene/region.h"
#include "track/track.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"
#include "vehicle/dynamic_object.h"

namespace
{

struct network
{
    network()
    {
        current_renderer = std::make_unique<null_renderer>();
        track_network::load(track_network::network_text());
        simulation::path_table.init();
        simulation::Region->create_map_geometry();
        // a train on every 500th track
        int index = 0;
        for (auto const& track : simulation::path_table)
        {
            if (index++ % 500 == 0)
            {
                trains.push_back(std::make_unique<TDynamicObject>());
                track->occupants.push_back(trains.back().get());
            }
            if (track->type == track_switch && highlighted.size() < 2)
            {
                highlighted.push_back({track.get(), highlighted.empty()});
            }
        }
        for (int signal = 0; signal < 2000; ++signal)
        {
            auto object = std::make_shared<map::semaphore>();
            object->location = glm::vec3(-200'000.f + signal * 10.f, 0.f, 0.f);
            map::objects.push_back(std::move(object));
        }
    }
    ~network()
    {
        for (auto const& track : simulation::path_table)
        {
            track->occupants.clear();
        }
        map::objects.clear();
        simulation::Region.reset();
        simulation::path_table.clear();
        current_renderer.reset();
    }

    std::vector<std::unique_ptr<TDynamicObject>> trains;
    std::vector<map::switch_highlight> highlighted;
};

void BM_MapCollecting(benchmark::State& State)
{
    static network const world;
    // the map centred on the first rows of the network, square
    float const zoom = 2.f / static_cast<float>(State.range(0));
    glm::mat4 projection = glm::scale(glm::mat4(1.f), glm::vec3(-1.f, 1.f, 1.f));
    projection = glm::translate(projection, glm::vec3(200'000.f * zoom, 0.f, 0.f));
    projection = glm::scale(projection, glm::vec3(zoom));
    std::vector<gfx::geometry_handle> sections;
    map::line_lists lines;
    for (auto _ : State)
    {
        map::collect_lines(projection, world.highlighted, sections, lines);
        map::objects_changed = true;
        map::update_points();
        benchmark::DoNotOptimize(lines.tracks.occupied.data());
    }
    State.counters["sections"] = static_cast<double>(sections.size());
    State.counters["occupied"] = static_cast<double>(lines.tracks.occupied.size());
    State.counters["around"] = static_cast<double>(lines.tracks.highlight.size());
    State.counters["switches"] = static_cast<double>(lines.switches.size());
    State.counters["branches"] = static_cast<double>(lines.tracks.switch_branch.size());
}

// the view's width in metres
BENCHMARK(BM_MapCollecting)->Arg(2'000)->Arg(40'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

} // namespace
