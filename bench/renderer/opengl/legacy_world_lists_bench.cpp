// Frames of the legacy renderer over the generated line with its geometry in display lists ("usevbo" off).

#include "bench/renderer/opengl/legacy_frames.h"

namespace
{

void BM_legacy_world_frame(benchmark::State& State)
{
    legacy_frames::draw(State, false, false);
}

void BM_legacy_world_frame_headlights_and_picks(benchmark::State& State)
{
    legacy_frames::draw(State, false, true);
    // the last benchmark of the program: the world goes while its context is there
    legacy_frames::drawn_world().reset();
}

} // namespace

BENCHMARK(BM_legacy_world_frame)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_legacy_world_frame_headlights_and_picks)->Unit(benchmark::kMillisecond)->Iterations(60);
