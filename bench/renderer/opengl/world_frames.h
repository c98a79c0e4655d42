#pragma once

// Frames of an OpenGL renderer at 1280 x 720 (run under Xvfb on Mesa's llvmpipe) over the generated scenery of the
// loading benchmark cut down to a 10 km line of 2,000 track pieces under wires, 1,000 scenery models and 20
// vehicles, loaded through the scenario loader's steps with the renderer, seen from a camera moving along the line.
// Counters per frame: the main thread's CPU in `render` (culling, sorting, state changes, uploads and the driver's
// command processing, up to the end of the frame's GPU work), the other threads' CPU meanwhile (the rasteriser's),
// the colour pass's draw calls against the distinct materials it bound, and the simulation's CPU for one update of
// the same vehicles (1/60 s). With lights and picks every vehicle's headlights are lit and the hover picks go on.
//
// `Renderer_` is the renderer with `colour_materials`, the materials its colour pass bound, gathered by its
// `bind_material`. One world serves the program's benchmarks: the model cache keeps its models, with the materials
// and geometry of the renderer they were read with, until the process ends.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_set>

#include <benchmark/benchmark.h>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "gfx/renderer.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"
#include "tests/support/gl_context.h"
#include "tests/support/scratch_folder.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace world_frames
{

namespace fs = std::filesystem;

inline bench_scenery::counts drawing_scenery()
{
    bench_scenery::counts counts;
    counts.tracks = 2'000;
    counts.track_length = 5.0; // 10 km
    counts.wires = 200;
    counts.models = 1'000;
    counts.events = 10;
    counts.memcells = 10;
    counts.trainsets = 10;
    counts.vehicles_per_trainset = 2;
    counts.terrain = 0;
    counts.line_start = -5'000.0;
    return counts;
}

inline double cpu_ms(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The content tree of the sources, found from this file's path as the compiler saw it (relative to the build folder,
// the program's own), before the benchmark moves into its scratch folder.
inline fs::path const& content_tree()
{
    static fs::path const tree = [] {
        fs::path source(__FILE__);
        if (source.is_relative())
        {
            source = fs::read_symlink("/proc/self/exe").parent_path() / source;
        }
        return fs::canonical(source.parent_path() / ".." / ".." / ".." / "content");
    }();
    return tree;
}

// The content tree's shaders and textures beside the generated data, copied: a file found through a link that leads
// out of the data tree is refused.
inline void copy_content()
{
    auto const& content = content_tree();
    fs::copy(content / "shaders", "shaders", fs::copy_options::recursive);
    fs::create_directories("textures");
    fs::copy(content / "textures" / "fx", "textures/fx", fs::copy_options::recursive);
    for (auto const* file : {"invalid.mat", "colored.mat"})
    {
        fs::copy_file(content / "textures" / file, fs::path("textures") / file);
    }
    // the generated scenery's rails and track beds, in plain colours
    for (auto const* name : {"rail", "grass"})
    {
        std::ofstream(fs::path("textures") / (std::string(name) + ".mat")) << "shader: default_0\n";
    }
}

inline void place_camera(double z)
{
    TViewCamera camera;
    // turned about the vertical to look along the line, towards +z
    camera.Init(glm::dvec3(0.0, 3.0, z), glm::dvec3(0.0, 3.14159265358979, 0.0), nullptr);
    ui::publish_cameras(camera, camera);
}

// The drawn world: the context, the renderer and the loaded scenery.
template <class Renderer_>
struct world
{
    scratch_folder folder{"kq29-drawing-bench-"};
    std::unique_ptr<test_gl_context> context;
    std::unique_ptr<gfx_renderer> saved;
    Renderer_* renderer{nullptr};
    bench_scenery::counts counts{drawing_scenery()};
    bool started{false};
    // what belongs to the context beside the renderer, let go of while the context is there
    std::function<void()> before_context_ends;

    explicit world(gl_context_kind kind)
    {
        copy_content();
        context = std::make_unique<test_gl_context>(kind);
        glfwSetWindowSize(context->window(), 1280, 720);
        Global.width = 1280;
        Global.height = 720;
        Global.framebuffer_size = {1280, 720};
        Global.multisampling = 0;
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = false;
        Global.debuglog = 0;
        Global.humanctrlvehicle = "ghostview";
        Global.cursor_position = {640, 360};
        simulation::install();
        saved = std::move(current_renderer);
        renderer = new Renderer_;
        current_renderer.reset(renderer);
        if (!renderer->init(context->window()))
        {
            return;
        }
        bench_scenery::write_tree(counts);
        auto loaded = simulation::deserialize_begin("bench.scn");
        while (simulation::deserialize_continue(loaded))
        {
        }
        simulation::is_ready = true;
        started = true;
    }
    ~world()
    {
        simulation::release_scenario();
        simulation::is_ready = false;
        current_renderer = std::move(saved);
        if (before_context_ends)
        {
            before_context_ends();
        }
        context.reset();
    }
};

// The frames of the benchmark's iterations over the world; `counters` adds the renderer's own counters.
template <class Renderer_>
void draw_frames(benchmark::State& State, world<Renderer_>& scene, bool lights_and_picks,
                 std::function<void(benchmark::State&, Renderer_&)> const& counters = {})
{
    if (!scene.started)
    {
        State.SkipWithError("the renderer did not start");
        return;
    }
    auto* renderer = scene.renderer;
    Global.cab_control_mouse_mode = lights_and_picks;
    Global.daylight_level = lights_and_picks ? 0.0 : 1.0;
    // the generated vehicles carry no lamps: both ends of each are given a lit pair
    if (simulation::Lights.data.empty())
    {
        for (int trainset = 0; trainset < scene.counts.trainsets; ++trainset)
        {
            for (auto const* type : {"wagon", "coach"})
            {
                if (auto* vehicle = simulation::Vehicles.find("v" + std::to_string(trainset) + type))
                {
                    simulation::Lights.insert(vehicle);
                }
            }
        }
    }
    for (auto& light : simulation::Lights.data)
    {
        auto const front = glm::vec3(light.owner->VectorFront) * (light.end == 0 ? 1.f : -1.f);
        light.position = light.owner->Position + glm::dvec3(front) * 8.0 + glm::dvec3(0.0, 1.0, 0.0);
        light.direction = front;
        light.intensity = lights_and_picks ? 1.f : 0.f;
        light.count = lights_and_picks ? 2 : 0;
        light.states = glm::vec3(lights_and_picks ? 1.f : 0.f);
    }

    double z = scene.counts.line_start + 100.0;
    place_camera(z);
    // the first frame makes the sections' geometry
    renderer->render();
    glFinish();

    double render_ms = 0.0;
    double raster_ms = 0.0;
    double simulation_ms = 0.0;
    double drawcalls = 0.0;
    double materials = 0.0;
    for (auto _ : State)
    {
        z += 1.0;
        place_camera(z);
        renderer->colour_materials.clear();
        auto const thread_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        auto const process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        renderer->render();
        renderer->update(1.0 / 60.0);
        glFinish();
        auto const thread_spent = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread_start;
        render_ms += thread_spent;
        raster_ms += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start - thread_spent;
        drawcalls += renderer->colour_pass().draw_stats.drawcalls;
        materials += static_cast<double>(renderer->colour_materials.size());

        auto const simulation_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        simulation::Vehicles.update(1.0 / 60.0, 1);
        simulation_ms += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - simulation_start;
    }
    auto const frames = static_cast<double>(State.iterations());
    State.counters["render_cpu_ms"] = render_ms / frames;
    State.counters["raster_cpu_ms"] = raster_ms / frames;
    State.counters["drawcalls"] = drawcalls / frames;
    State.counters["materials"] = materials / frames;
    State.counters["calls_per_material"] = materials > 0.0 ? drawcalls / materials : 0.0;
    State.counters["simulation_cpu_ms"] = simulation_ms / frames;
    State.counters["vehicles"] = static_cast<double>(simulation::Vehicles.size());
    State.counters["vehicle_lights"] = static_cast<double>(simulation::Lights.data.size());
    if (counters)
    {
        counters(State, *renderer);
    }
    if (simulation::Vehicles.size() != static_cast<std::size_t>(scene.counts.vehicles()) || drawcalls == 0.0)
    {
        State.SkipWithError("the scenery did not load whole or nothing was drawn");
    }
}

} // namespace world_frames
