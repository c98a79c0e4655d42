// Binding a network of 50,000 tracks after loading: rows of straights, S-curves and switches joined end to end, read
// from scenery text and placed in the region the way the loader does it, then bound into a network. Only the binding
// is timed.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/track_network.h"
#include "scene/region.h"
#include "track/isolated.h"
#include "track/track.h"

namespace
{

using track_network::load;
using track_network::network_text;

void BM_BindNetwork(benchmark::State& State)
{
    static std::string const text = network_text();
    std::size_t joined = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        load(text);
        State.ResumeTiming();
        simulation::path_table.init();
        State.PauseTiming();
        joined = 0;
        for (auto const& track : simulation::path_table)
        {
            joined += (track->prev_track != nullptr) + (track->next_track != nullptr);
        }
        State.ResumeTiming();
    }
    State.counters["tracks"] = static_cast<double>(simulation::path_table.size());
    // both ends of every piece but the first, the last and the open branch ends of the switches
    State.counters["joined_ends"] = static_cast<double>(joined);
    simulation::Region.reset();
    simulation::path_table.clear();
}

BENCHMARK(BM_BindNetwork)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
