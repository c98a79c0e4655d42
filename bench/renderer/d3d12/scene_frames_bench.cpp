// The advanced renderer over the loading benchmark's generated line, on the software rasteriser: 20,000 scenery models
// of four textured models (every fifth a lamp whose lit part keeps it on the animated path, the rest batched), the
// 100 km of track and one vehicle, loaded through the scenario loader's steps. Timed: the one-time gathering, and a
// frame's CPU work, `UpdateScene` and the draws of the G-buffer pass and three shadow cascades recorded into a command
// list that is not waited for (it is closed and dropped; the last one runs once to show the draws were real). The
// camera moves along the line one metre a frame. Of the 20,000 models a frame draws some hundreds: the frame's cost is
// given per model it drew and per instance batch it drew, counted from what the G-buffer pass recorded (the instances
// of its instance batches, each generated model having one instanced mesh, and the lamps whose lit part it drew);
// beside them the frame's draw calls, the batches of the shadow cascades and the track batches.
// Aims: at most 2 ms a frame on one core, at most 200 ms for the gathering.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "bench/simulation/generated_scenery.h"
#include "core/globals.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/shadow_map.h"
#include "scene/region.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/support/scratch_folder.h"
#include "ui/driving_cameras.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

bench_scenery::counts frame_scenery()
{
    bench_scenery::counts counts;
    counts.model_map = "house";
    counts.lamp_every = 5;
    counts.events = 10;
    counts.memcells = 10;
    counts.trainsets = 1;
    counts.vehicles_per_trainset = 1;
    return counts;
}

// A 2 × 2 TGA of one colour.
void write_tga(fs::path const& Path, std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    auto bytes = d3d12_texture_files::tga_header(2, 2, 2, 32);
    for (int texel = 0; texel < 4; ++texel)
    {
        bytes.insert(bytes.end(), {B, G, R, 255});
    }
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void place_camera(double Z)
{
    TViewCamera camera;
    // turned about the vertical to look along the line, towards +z
    camera.Init(glm::dvec3(0.0, 3.0, Z), glm::dvec3(0.0, 3.14159265358979, 0.0), nullptr);
    ui::publish_cameras(camera, camera);
}

// The renderer over the loaded line, made once for the program's benchmarks.
struct drawn_line
{
    scratch_folder folder{"kq29-scene-frames-bench-"};
    std::unique_ptr<gfx_renderer> saved{std::move(current_renderer)};
    NvRenderer* renderer = nullptr;
    bench_scenery::counts counts{frame_scenery()};
    int errors = 0;
    bool started = false;

    drawn_line()
    {
        if (std::getenv("VK_DRIVER_FILES") == nullptr)
        {
            setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        }
        fs::path const content = fs::path(KQ29_SOURCE_DIR) / "content";
        fs::create_directories("vesko/textures/noise");
        fs::create_directories("shaders");
        fs::copy_file(content / "config.vesko", "config.vesko");
        fs::copy_file(content / "shaders/shaders_dxil.vesko", "shaders/shaders_dxil.vesko");
        fs::copy_file(content / "shaders/project.vesko", "shaders/project.vesko");
        fs::copy_file(content / "vesko/textures/noise/LDR_RGB1_0.png", "vesko/textures/noise/LDR_RGB1_0.png");
        write_tga("textures/house.tga", 200, 120, 90);
        write_tga("textures/rail.tga", 120, 110, 100);
        write_tga("textures/grass.tga", 60, 140, 50);
        Global.width = 1280;
        Global.height = 720;
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = false;
        Global.debuglog = 0;
        Global.season = "summer:";
        Global.daylight_level = 0.0; // night: the lamps are lit
        simulation::install();
        current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        renderer = static_cast<NvRenderer*>(current_renderer.get());
        if (!renderer->init(nullptr))
        {
            return;
        }
        bench_scenery::write_tree(counts);
        auto loaded = simulation::deserialize_begin("bench.scn");
        while (simulation::deserialize_continue(loaded))
        {
        }
        simulation::is_ready = true;
        place_camera(counts.line_start + 100.0);
        // the first ready frame gathers, the second makes the batches' buffers at their first draws
        started = renderer->render() && renderer->SceneGathered();
        renderer->swap_buffers();
        started = started && renderer->render();
        renderer->swap_buffers();
    }
    ~drawn_line()
    {
        simulation::release_scenario();
        simulation::is_ready = false;
        current_renderer = std::move(saved);
    }
};

drawn_line& line()
{
    static drawn_line drawn;
    return drawn;
}

void BM_gathering(benchmark::State& State)
{
    auto& drawn = line();
    if (!drawn.started)
    {
        State.SkipWithError("the renderer did not start or the line did not load");
        return;
    }
    for (auto _ : State)
    {
        State.PauseTiming();
        drawn.renderer->ResetScene();
        State.ResumeTiming();
        drawn.renderer->GatherScene();
    }
    State.counters["instance_batches"] = static_cast<double>(drawn.renderer->InstanceBatches().size());
    State.counters["track_batches"] = static_cast<double>(drawn.renderer->TrackBatches().size());
    State.counters["animated_models"] = static_cast<double>(drawn.renderer->AnimObjs().size());
    State.counters["models"] = static_cast<double>(simulation::Instances.size());
}

void BM_frame(benchmark::State& State)
{
    auto& drawn = line();
    auto* const renderer = drawn.renderer;
    if (!drawn.started)
    {
        State.SkipWithError("the renderer did not start or the line did not load");
        return;
    }
    auto* const device = renderer->GetBackend()->GetDevice();
    double z = drawn.counts.line_start + 100.0;
    std::uint64_t frame = renderer->FrameIndex() + 1;
    double draws = 0.0;
    double shadow_draws = 0.0;
    double instance_batches = 0.0;
    double instances = 0.0;
    double shadow_batches = 0.0;
    double shadow_instances = 0.0;
    double track_batches = 0.0;
    double animated = 0.0;
    double animated_models = 0.0;
    // the instances of the batches the last instance pass drew (its first `Batches` in their order: a batch that
    // cannot be bound ends the pass), and the animated models the last pass drew
    auto const drawn_instances = [renderer](std::int32_t Batches) {
        auto const& order = renderer->BatchOrder();
        auto const drawn = std::min(order.size(), static_cast<std::size_t>(std::max(Batches, 0)));
        std::size_t count = 0;
        for (std::size_t entry = 0; entry < drawn; ++entry)
        {
            count += renderer->InstanceBatches()[order[entry].index].transforms.size();
        }
        return static_cast<double>(count);
    };
    auto const drawn_animated_models = [renderer] {
        return static_cast<double>(std::count_if(renderer->DrawOrder().begin(), renderer->DrawOrder().end(),
                                                 [](nv_scene::SortEntry const& Entry) { return Entry.kind == 0; }));
    };
    // one list, opened again each frame: its commands are recorded and never waited for
    auto list = device->create_command_list({rhi::queue_kind::graphics});
    for (auto _ : State)
    {
        State.PauseTiming();
        z += 1.0;
        place_camera(z);
        auto const values = renderer->frame_values();
        list->open();
        renderer->GetDrawStats() = {};
        State.ResumeTiming();

        renderer->UpdateScene(values.position, values.far_distance, frame);
        NvFrustumTester camera_frustum;
        camera_frustum.Build(values.projection * values.view);
        NvRenderer::RenderPass opaque;
        opaque.kind = NvPassKind::gbuffer;
        opaque.draw_range = values.far_distance;
        opaque.frame_number = frame;
        opaque.switches = renderer->GetDebugSwitches();
        opaque.command_list = list.get();
        opaque.framebuffer = renderer->GetGbuffer()->GetFramebuffer();
        opaque.viewport = {0.f, static_cast<float>(opaque.framebuffer->info().width), 0.f,
                           static_cast<float>(opaque.framebuffer->info().height), 0.f, 1.f};
        opaque.origin = values.position;
        opaque.view_rotation = glm::dmat3(values.view);
        opaque.previous_view_rotation = opaque.view_rotation;
        opaque.projection = values.projection;
        opaque.frustum = &camera_frustum;
        renderer->DrawControlledCab(opaque);
        renderer->DrawShapes(opaque);
        renderer->DrawInstances(opaque);
        renderer->DrawTracks(opaque);
        renderer->DrawDynamicsAndAnimObjs(opaque);
        renderer->DrawLines(opaque);
        auto const gbuffer_stats = renderer->GetDrawStats();
        auto const gbuffer_instances = drawn_instances(gbuffer_stats.instances.draws);
        auto const gbuffer_animated_models = drawn_animated_models();
        std::int32_t cascade_batches = 0;
        double cascade_instances = 0.0;

        auto* const shadows = renderer->GetShadowMap();
        auto const aspect = static_cast<double>(Global.width) / Global.height;
        shadows->CalcProjections(glm::perspectiveRH_ZO(values.fovy, aspect, frame_math::near_plane,
                                                       std::max(values.far_distance, 1.0)),
                                 values.view, values.position, glm::normalize(glm::dvec3(0.3, 1.0, 0.2)));
        for (std::size_t cascade = 0; cascade < 3 && cascade < shadows->CascadeCount(); ++cascade)
        {
            NvRenderer::RenderPass shadow = opaque;
            shadow.kind = NvPassKind::shadow;
            shadow.projection = shadows->Projection(cascade);
            NvFrustumTester cascade_frustum;
            cascade_frustum.Build(shadows->CullingProjection(cascade));
            shadow.frustum = &cascade_frustum;
            shadow.draw_range = 150.0;
            shadow.framebuffer = renderer->GetShadowGbuffer()->GetSliceFramebuffer(static_cast<std::uint32_t>(cascade));
            shadow.viewport = {0.f, static_cast<float>(shadow.framebuffer->info().width), 0.f,
                               static_cast<float>(shadow.framebuffer->info().height), 0.f, 1.f};
            renderer->DrawControlledCab(shadow);
            renderer->DrawShapes(shadow);
            auto const batches_before = renderer->GetDrawStats().instances.draws;
            renderer->DrawInstances(shadow);
            auto const batches = renderer->GetDrawStats().instances.draws - batches_before;
            cascade_batches += batches;
            cascade_instances += drawn_instances(batches);
            renderer->DrawTracks(shadow);
            renderer->DrawDynamicsAndAnimObjs(shadow);
        }

        State.PauseTiming();
        list->close();
        ++frame;
        auto const sum = [](NvRenderer::DrawStats const& Stats) {
            return Stats.shapes.draws + Stats.lines.draws + Stats.animated_models.draws + Stats.dynamics.draws +
                   Stats.tracks.draws + Stats.instances.draws;
        };
        auto const& all = renderer->GetDrawStats();
        draws += sum(gbuffer_stats);
        shadow_draws += sum(all) - sum(gbuffer_stats);
        instance_batches += gbuffer_stats.instances.draws;
        instances += gbuffer_instances;
        shadow_batches += cascade_batches;
        shadow_instances += cascade_instances;
        track_batches += gbuffer_stats.tracks.draws;
        animated += gbuffer_stats.animated_models.draws;
        animated_models += gbuffer_animated_models;
        State.ResumeTiming();
    }
    auto const frames = static_cast<double>(State.iterations());
    auto const models = static_cast<double>(simulation::Instances.size());
    // per drawn model and per drawn batch: the frame's time over the sum of what each frame drew
    auto const per = [](double Count) {
        return benchmark::Counter(Count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    };
    State.counters["us_per_drawn_model"] = per(instances);
    State.counters["us_per_instance_batch"] = per(instance_batches);
    State.counters["models_drawn"] = instances / frames;
    State.counters["instance_batches_drawn"] = instance_batches / frames;
    State.counters["lamps_drawn"] = animated_models / frames;
    State.counters["gbuffer_draws"] = draws / frames;
    State.counters["shadow_draws"] = shadow_draws / frames;
    State.counters["shadow_instance_batches"] = shadow_batches / frames;
    State.counters["shadow_instances"] = shadow_instances / frames;
    State.counters["track_batches_drawn"] = track_batches / frames;
    State.counters["animated_model_draws"] = animated / frames;
    State.counters["models"] = models;
    // the last list runs once: the draws were recorded for real
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));
    device->wait_for_idle();
    if (draws == 0.0 || instances == 0.0)
    {
        State.SkipWithError("nothing was drawn");
    }
}

} // namespace

// the frames first: the gathering empties the scene the frames draw
BENCHMARK(BM_frame)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_gathering)->Unit(benchmark::kMillisecond)->Iterations(3);
