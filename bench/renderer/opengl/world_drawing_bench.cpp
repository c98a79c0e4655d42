// Frames of the OpenGL 3.3 renderer over the generated line (see world_frames.h); the second benchmark lights every
// vehicle's headlights and keeps the hover picks going.

#include <memory>
#include <unordered_set>

#include <benchmark/benchmark.h>

#include "bench/renderer/opengl/world_frames.h"
#include "renderer/opengl/opengl33_renderer.h"

namespace
{

// The renderer, keeping the materials the colour pass binds.
class counting_renderer : public opengl33_renderer
{
public:
    void bind_material(material_handle material, TSubModel const* submodel,
                       scene::lighting_data const* lighting) override
    {
        if (current_pass().draw_mode == rendermode::color)
        {
            colour_materials.insert(material);
        }
        opengl33_renderer::bind_material(material, submodel, lighting);
    }
    std::unordered_set<material_handle> colour_materials;
};

std::unique_ptr<world_frames::world<counting_renderer>> drawn_world;

void draw(benchmark::State& State, bool lights_and_picks)
{
    if (!drawn_world)
    {
        drawn_world = std::make_unique<world_frames::world<counting_renderer>>(gl_context_kind::core_33);
        // the passes' shared vertex shader belongs to this context
        drawn_world->before_context_ends = [] { gl::postfx::release_shared(); };
    }
    world_frames::draw_frames<counting_renderer>(
        State, *drawn_world, lights_and_picks, [](benchmark::State& Counted, counting_renderer& Renderer) {
            Counted.counters["lights"] = static_cast<double>(Renderer.light_block().lights_count);
        });
}

void BM_world_frame(benchmark::State& State)
{
    draw(State, false);
}

void BM_world_frame_headlights_and_picks(benchmark::State& State)
{
    draw(State, true);
    // the last benchmark of the program: the world goes while its context is there
    drawn_world.reset();
}

} // namespace

BENCHMARK(BM_world_frame)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_world_frame_headlights_and_picks)->Unit(benchmark::kMillisecond)->Iterations(60);
