// Recording draws in the graphics layer: 10,000 draws per command list, each with its state, 120 bytes of push
// constants and an indexed draw of one triangle, on the software rasteriser. The figure is the recording alone, in
// nanoseconds per draw (aim: at most 1 us); the last list is executed once to show the draws were really recorded
// (the device reports no error and the target was drawn into).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "renderer/d3d12/rhi/rhi.h"

namespace
{

constexpr int draws = 10000;

std::string read(std::string const& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void record_draws(benchmark::State& State)
{
    if (std::getenv("VK_DRIVER_FILES") == nullptr)
    {
        setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
    }
    int errors = 0;
    rhi::device_desc desc;
    desc.messages = [&errors](rhi::message_severity Severity, std::string const&) {
        errors += Severity >= rhi::message_severity::error;
    };
    auto device = rhi::create_vulkan_device(desc);
    if (!device)
    {
        State.SkipWithError("no Vulkan device");
        return;
    }
    rhi::texture_desc target_desc;
    target_desc.width = target_desc.height = 64;
    target_desc.format = rhi::pixel_format::rgba8_unorm;
    target_desc.is_render_target = true;
    auto target = device->create_texture(target_desc);
    rhi::framebuffer_desc framebuffer_desc;
    framebuffer_desc.colour.push_back({target});
    auto framebuffer = device->create_framebuffer(framebuffer_desc);
    auto const code = read(std::string(KQ29_SOURCE_DIR) + "/content/shaders/shaders_dxil/fx_vertex.bin");
    rhi::shader_desc shader_desc;
    shader_desc.type = rhi::shader_type::vertex;
    auto vs = device->create_shader(shader_desc, code.data(), code.size());
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::all_graphics;
    layout_desc.items = {{rhi::binding_kind::push_constants, 0, 120}};
    auto layout = device->create_binding_layout(layout_desc);
    // the full-screen vertex shader reads one float2 corner a vertex
    auto input = device->create_input_layout({{"Position", rhi::pixel_format::rg32_float, 1, 0, 0, 8, false}}, vs);
    rhi::buffer_desc vertex_desc;
    vertex_desc.byte_size = 3 * 8;
    vertex_desc.is_vertex_buffer = true;
    auto vertex_buffer = device->create_buffer(vertex_desc);
    rhi::graphics_pipeline_desc pipeline_desc;
    pipeline_desc.vs = vs;
    pipeline_desc.input_layout = input;
    pipeline_desc.binding_layouts = {layout};
    auto pipeline = device->create_graphics_pipeline(pipeline_desc, framebuffer->info());
    std::array<std::uint32_t, 3> const indices{0, 1, 2};
    rhi::buffer_desc index_desc;
    index_desc.byte_size = sizeof(indices);
    index_desc.is_index_buffer = true;
    auto index_buffer = device->create_buffer(index_desc);
    if (!pipeline || !index_buffer || !vertex_buffer)
    {
        State.SkipWithError("no pipeline");
        return;
    }
    auto list = device->create_command_list();
    list->open();
    list->write_buffer(index_buffer, indices.data(), sizeof(indices));
    std::array<float, 6> const corners{0.f, 0.f, 1.f, 0.f, 0.f, 1.f};
    list->write_buffer(vertex_buffer, corners.data(), sizeof(corners));
    list->close();
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));

    rhi::graphics_state state;
    state.pipeline = pipeline;
    state.framebuffer = framebuffer;
    state.index_buffer = {index_buffer, rhi::pixel_format::r32_uint, 0};
    state.vertex_buffers = {{vertex_buffer, 0, 0}};
    std::array<std::uint8_t, 120> constants{};
    for (auto _ : State)
    {
        list->open();
        for (int draw = 0; draw < draws; ++draw)
        {
            constants[0] = static_cast<std::uint8_t>(draw);
            list->set_graphics_state(state);
            list->set_push_constants(constants.data(), constants.size());
            list->draw_indexed({3});
        }
        State.PauseTiming();
        list->close();
        State.ResumeTiming();
    }
    State.counters["per_draw"] = benchmark::Counter(static_cast<double>(draws) * State.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));
    device->wait_for_idle();
    if (errors != 0 || list->texture_state(target) != rhi::resource_states::render_target)
    {
        State.SkipWithError("the draws were not recorded");
    }
}
BENCHMARK(record_draws)->Unit(benchmark::kMillisecond);

} // namespace
