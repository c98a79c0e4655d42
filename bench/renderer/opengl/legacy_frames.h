#pragma once

// Frames of the legacy renderer over the generated line (see world_frames.h), with one kind of geometry bank for the
// program: the model cache keeps the geometry of the banks it was read into, so that each kind runs in a program of
// its own (legacy_world_vbo_bench, legacy_world_lists_bench).

#include <memory>
#include <unordered_set>

#include <benchmark/benchmark.h>

#include "bench/renderer/opengl/world_frames.h"
#include "renderer/opengl/opengl_renderer.h"

namespace legacy_frames
{

// The renderer, keeping the materials the colour pass binds.
class counting_renderer : public opengl_renderer
{
public:
    void bind_material(material_handle material, TSubModel const* submodel,
                       scene::lighting_data const* lighting) override
    {
        if (current_pass().draw_mode == rendermode::color)
        {
            colour_materials.insert(material);
        }
        opengl_renderer::bind_material(material, submodel, lighting);
    }
    std::unordered_set<material_handle> colour_materials;
};

inline std::unique_ptr<world_frames::world<counting_renderer>>& drawn_world()
{
    static std::unique_ptr<world_frames::world<counting_renderer>> world;
    return world;
}

// "usevbo" as given, for the whole program
inline void draw(benchmark::State& State, bool vbo, bool lights_and_picks)
{
    if (!drawn_world())
    {
        Global.usevbo = vbo;
        drawn_world() = std::make_unique<world_frames::world<counting_renderer>>(gl_context_kind::compat_21);
    }
    world_frames::draw_frames<counting_renderer>(State, *drawn_world(), lights_and_picks);
    State.counters["vbo"] = Global.usevbo ? 1.0 : 0.0;
}

} // namespace legacy_frames
