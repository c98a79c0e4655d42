// The renderer's post-processing at 1920 x 1080 on the software rasteriser: auto exposure, the temporal upscaler
// (render and display size equal) and bloom recorded into one list per frame, each between the layer's timer
// queries. Software times say nothing about a GPU, so the counters are each pass's share of the three passes'
// GPU time, and of the whole list's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"

namespace
{

void post_passes(benchmark::State& State)
{
    if (std::getenv("VK_DRIVER_FILES") == nullptr)
    {
        setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
    }
    auto const before = std::filesystem::current_path();
    std::filesystem::current_path(std::string(KQ29_SOURCE_DIR) + "/content");
    Global.width = 1920;
    Global.height = 1080;
    NvRenderer renderer(NvRenderer::device_kind::direct3d12);
    if (!renderer.init(nullptr))
    {
        std::filesystem::current_path(before);
        State.SkipWithError("the renderer does not start");
        return;
    }
    std::filesystem::current_path(before);
    auto* device = renderer.GetBackend()->GetDevice();
    rhi::timer_query_handle whole = device->create_timer_query();
    std::array<rhi::timer_query_handle, 3> passes{device->create_timer_query(), device->create_timer_query(),
                                                  device->create_timer_query()};
    std::array<double, 3> seconds{};
    double whole_seconds = 0.0;
    for (auto _ : State)
    {
        renderer.GetFSR()->BeginFrame();
        auto list = device->create_command_list();
        list->open();
        list->begin_timer_query(whole);
        list->begin_timer_query(passes[0]);
        renderer.GetAutoExposure()->Render(*list);
        list->end_timer_query(passes[0]);
        list->begin_timer_query(passes[1]);
        renderer.GetFSR()->Dispatch(*list, 2000.f, .1f, 1.f);
        list->end_timer_query(passes[1]);
        list->begin_timer_query(passes[2]);
        renderer.GetBloom()->Render(*list);
        list->end_timer_query(passes[2]);
        list->end_timer_query(whole);
        list->close();
        device->execute_command_list(*list);
        for (std::size_t pass = 0; pass < passes.size(); ++pass)
        {
            seconds[pass] += device->timer_query_seconds(passes[pass]);
            device->reset_timer_query(passes[pass]);
        }
        whole_seconds += device->timer_query_seconds(whole);
        device->reset_timer_query(whole);
        device->collect_garbage();
    }
    double const sum = seconds[0] + seconds[1] + seconds[2];
    if (sum > 0.0 && whole_seconds > 0.0)
    {
        State.counters["exposure_share"] = seconds[0] / sum;
        State.counters["upscaler_share"] = seconds[1] / sum;
        State.counters["bloom_share"] = seconds[2] / sum;
        State.counters["passes_of_list"] = sum / whole_seconds;
    }
    device->wait_for_idle();
}

BENCHMARK(post_passes)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
