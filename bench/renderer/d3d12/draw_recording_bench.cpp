// Recording draws in the graphics layer: 10,000 draws per command list, each with its state, 120 bytes of push
// constants and an indexed draw of one triangle, on the software rasteriser. The states change from draw to draw as
// in a frame of the demo: the pipelines, the binding sets (a material's: its texture and sampler, the draw constants
// and the push constants), the vertex and the index buffers are as many, and change as often, as in what one frame in
// kq29-101's cab records (`demo_cab_frame` below), so that nearly every draw binds its state anew. The figure is the
// recording alone, in nanoseconds per draw (aim: at most 1 us); the last list is executed once to show the draws were
// really recorded (the device reports no error and the target was drawn into). Counters: the states bound anew per
// list and the objects drawn with.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "renderer/d3d12/rhi/rhi.h"

namespace
{

constexpr int draws = 10000;

// What one frame records, counted at the Vulkan calls of the release program (a preloaded counter,
// bench/support/frame_mix_counter.c) in the demo scenario in kq29-101's cab, standing at the start, with the advanced
// renderer on the software rasteriser, the shipped settings and 1280 x 720: all passes of the frame, the same in 435
// of its first 549 frames (110 others redraw the environment's faces: 702 draws in much the same proportions).
// Between two draws of a list the pipeline changed 17 times, the binding set 51 times, the vertex buffer 567 times and
// the index buffer 457 times: 567 of the 570 draws had a state of their own.
struct frame_mix
{
    int draws;
    int pipelines;
    int binding_sets;
    int vertex_buffers;
    int index_buffers;
    int pipeline_changes;
    int binding_changes;
    int vertex_changes;
    int index_changes;
};
constexpr frame_mix demo_cab_frame{570, 9, 17, 247, 89, 17, 51, 567, 457};

// The object of a kind the draw uses: `Changes` changes every `Draws` draws, spread evenly, going round the objects.
std::size_t object_of(int Draw, int Changes, int Draws, int Objects)
{
    auto const changes = static_cast<std::int64_t>(Draw) * Changes / Draws;
    return static_cast<std::size_t>(changes % Objects);
}

std::string read(std::string const& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The states of the draws of one list, made once: what the renderer builds for every draw.
struct draw_states
{
    std::vector<rhi::graphics_state> states;
    int changes = 0; // draws whose state differs from the one before
};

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
    auto const& mix = demo_cab_frame;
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
    // a material's set: its texture and sampler, the draw constants, the push constants
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::all_graphics;
    layout_desc.items = {{rhi::binding_kind::texture_srv, 0, 0},
                         {rhi::binding_kind::sampler, 0, 0},
                         {rhi::binding_kind::constant_buffer, 0, 0},
                         {rhi::binding_kind::push_constants, 1, 120}};
    auto layout = device->create_binding_layout(layout_desc);
    // the full-screen vertex shader reads one float2 corner a vertex
    auto input = device->create_input_layout({{"Position", rhi::pixel_format::rg32_float, 1, 0, 0, 8, false}}, vs);

    // the pipelines differ in their fixed state, as the passes' and the materials' do
    std::vector<rhi::graphics_pipeline_handle> pipelines;
    for (int index = 0; index < mix.pipelines; ++index)
    {
        rhi::graphics_pipeline_desc pipeline_desc;
        pipeline_desc.vs = vs;
        pipeline_desc.input_layout = input;
        pipeline_desc.binding_layouts = {layout};
        pipeline_desc.state.cull = index % 3 == 0 ? rhi::cull_mode::none : rhi::cull_mode::back;
        pipeline_desc.state.front_counter_clockwise = index % 2 == 0;
        pipeline_desc.state.blend[0].enabled = index % 4 == 3;
        pipeline_desc.state.depth_bias = static_cast<float>(index);
        pipelines.push_back(device->create_graphics_pipeline(pipeline_desc, framebuffer->info()));
    }
    rhi::buffer_desc constants_desc;
    constants_desc.byte_size = 256;
    constants_desc.is_constant_buffer = true;
    constants_desc.initial_state = rhi::resource_states::constant_buffer;
    constants_desc.keep_initial_state = true;
    auto draw_constants = device->create_buffer(constants_desc);
    auto sampler = device->create_sampler({});
    std::vector<rhi::texture_handle> textures;
    std::vector<rhi::binding_set_handle> binding_sets;
    for (int index = 0; index < mix.binding_sets; ++index)
    {
        rhi::texture_desc texture_desc;
        texture_desc.width = texture_desc.height = 4;
        texture_desc.format = rhi::pixel_format::rgba8_unorm;
        texture_desc.initial_state = rhi::resource_states::shader_resource;
        texture_desc.keep_initial_state = true;
        textures.push_back(device->create_texture(texture_desc));
        rhi::binding_set_desc set_desc;
        set_desc.items = {rhi::binding_set_item::texture_srv(0, textures.back()),
                          rhi::binding_set_item::sampler(0, sampler),
                          rhi::binding_set_item::constant_buffer(0, draw_constants),
                          rhi::binding_set_item::push_constants(1, 120)};
        binding_sets.push_back(device->create_binding_set(set_desc, layout));
    }
    auto const make_buffers = [&](int Count, std::size_t Size, bool Vertex) {
        std::vector<rhi::buffer_handle> buffers;
        for (int index = 0; index < Count; ++index)
        {
            rhi::buffer_desc buffer_desc;
            buffer_desc.byte_size = Size;
            buffer_desc.is_vertex_buffer = Vertex;
            buffer_desc.is_index_buffer = !Vertex;
            // kept in their drawing state, as the geometry banks' buffers are
            buffer_desc.initial_state =
                Vertex ? rhi::resource_states::vertex_buffer : rhi::resource_states::index_buffer;
            buffer_desc.keep_initial_state = true;
            buffers.push_back(device->create_buffer(buffer_desc));
        }
        return buffers;
    };
    std::array<float, 6> const corners{0.f, 0.f, 1.f, 0.f, 0.f, 1.f};
    std::array<std::uint32_t, 3> const indices{0, 1, 2};
    auto const vertex_buffers = make_buffers(mix.vertex_buffers, sizeof(corners), true);
    auto const index_buffers = make_buffers(mix.index_buffers, sizeof(indices), false);
    auto const all_made = [](auto const& Objects) {
        for (auto const& object : Objects)
        {
            if (!object)
            {
                return false;
            }
        }
        return true;
    };
    if (!all_made(pipelines) || !all_made(binding_sets) || !all_made(vertex_buffers) || !all_made(index_buffers) ||
        !draw_constants)
    {
        State.SkipWithError("no pipeline, binding set or buffer");
        return;
    }
    auto list = device->create_command_list();
    list->open();
    for (auto const& buffer : vertex_buffers)
    {
        list->write_buffer(buffer, corners.data(), sizeof(corners));
    }
    for (auto const& buffer : index_buffers)
    {
        list->write_buffer(buffer, indices.data(), sizeof(indices));
    }
    list->close();
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));

    draw_states drawn;
    for (int draw = 0; draw < draws; ++draw)
    {
        rhi::graphics_state state;
        state.pipeline = pipelines[object_of(draw, mix.pipeline_changes, mix.draws, mix.pipelines)];
        state.bindings = {binding_sets[object_of(draw, mix.binding_changes, mix.draws, mix.binding_sets)]};
        state.framebuffer = framebuffer;
        state.vertex_buffers = {
            {vertex_buffers[object_of(draw, mix.vertex_changes, mix.draws, mix.vertex_buffers)], 0, 0}};
        state.index_buffer = {index_buffers[object_of(draw, mix.index_changes, mix.draws, mix.index_buffers)],
                              rhi::pixel_format::r32_uint, 0};
        auto const& before = drawn.states.empty() ? state : drawn.states.back();
        drawn.changes += drawn.states.empty() || state.pipeline != before.pipeline ||
                         state.bindings != before.bindings ||
                         state.vertex_buffers.front().buffer != before.vertex_buffers.front().buffer ||
                         state.index_buffer.buffer != before.index_buffer.buffer;
        drawn.states.push_back(std::move(state));
    }

    std::array<std::uint8_t, 120> constants{};
    for (auto _ : State)
    {
        list->open();
        for (int draw = 0; draw < draws; ++draw)
        {
            constants[0] = static_cast<std::uint8_t>(draw);
            list->set_graphics_state(drawn.states[static_cast<std::size_t>(draw)]);
            list->set_push_constants(constants.data(), constants.size());
            list->draw_indexed({3});
        }
        State.PauseTiming();
        list->close();
        State.ResumeTiming();
    }
    State.counters["per_draw"] = benchmark::Counter(static_cast<double>(draws) * State.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["states_bound"] = drawn.changes;
    State.counters["pipelines"] = mix.pipelines;
    State.counters["binding_sets"] = mix.binding_sets;
    State.counters["vertex_buffers"] = mix.vertex_buffers;
    State.counters["index_buffers"] = mix.index_buffers;
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));
    device->wait_for_idle();
    if (errors != 0 || list->texture_state(target) != rhi::resource_states::render_target)
    {
        State.SkipWithError("the draws were not recorded");
    }
}
BENCHMARK(record_draws)->Unit(benchmark::kMillisecond);

} // namespace
