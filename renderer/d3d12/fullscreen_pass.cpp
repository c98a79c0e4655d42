/*
 * Draws one quad over a whole target and builds the pipeline for it. Init makes sure the shared
 * objects exist, lets the virtual CreatePipelineDesc fill the description and builds the pipeline
 * from it; for each draw, InitState gathers target, pipeline and quad, and Draw issues the
 * vertices. The shared objects hang on the back-end and are reached through Shared, which takes
 * the back-end's mutex on each call. Init has to succeed before drawing, as InitState binds
 * whatever m_pipeline holds.
 */
#include "renderer/d3d12/fullscreen_pass.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "renderer/d3d12/backend.h"

namespace
{

// The quad's corners in [0, 1] by [0, 1], in strip order.
constexpr float quad_corners[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
// The upload copies sizeof(quad_corners) bytes into a buffer of quad_bytes, so a mismatch would
// overrun the mapping or leave corners unset.
static_assert(sizeof(quad_corners) == FullScreenPass::quad_bytes);

bool make_shared_objects(NvRendererBackend& Backend, rhi::device& Device, FullScreenShared& Shared)
{
    Shared.vertex_shader = Backend.CreateUtilityShader("fx_vertex", rhi::shader_type::vertex);
    if (!Shared.vertex_shader)
    {
        write_error_log("Cannot create the full-screen vertex shader \"fx_vertex\"");
        return false;
    }
    // The layout is created against the vertex shader, so the shader has to exist first. A
    // position is two floats, 8 bytes, and four of them fill the 32 bytes of the quad.
    Shared.input_layout = Device.create_input_layout(
        {{"Position", rhi::pixel_format::rg32_float, 1, 0, 0, FullScreenPass::vertex_stride, false}},
        Shared.vertex_shader);
    rhi::buffer_desc desc;
    desc.byte_size = FullScreenPass::quad_bytes;
    desc.is_vertex_buffer = true;
    desc.cpu = rhi::cpu_access::write;
    desc.initial_state = rhi::resource_states::vertex_buffer;
    desc.keep_initial_state = true;
    Shared.quad = Device.create_buffer(desc);
    if (!Shared.input_layout || !Shared.quad)
    {
        return false;
    }
    void* mapped = Device.map_buffer(Shared.quad);
    if (mapped == nullptr)
    {
        return false;
    }
    std::memcpy(mapped, quad_corners, sizeof(quad_corners));
    Device.unmap_buffer(Shared.quad);
    return true;
}

} // namespace

std::shared_ptr<FullScreenShared> FullScreenPass::Shared(NvRendererBackend& Backend)
{
    // The lock spans both the check and the creation, so passes initialised on several threads
    // cannot each build a set.
    std::lock_guard const guard(Backend.full_screen_mutex);
    if (!Backend.full_screen_shared)
    {
        auto* device = Backend.GetDevice();
        auto shared = std::make_shared<FullScreenShared>();
        if (device == nullptr || !make_shared_objects(Backend, *device, *shared))
        {
            // A failure stores nothing: the partly filled object is dropped here and the next call
            // tries again.
            return nullptr;
        }
        Backend.full_screen_shared = std::move(shared);
    }
    return Backend.full_screen_shared;
}

FullScreenPass::~FullScreenPass()
{
    m_pipeline.reset();
}

bool FullScreenPass::Init()
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    auto const framebuffer = GetFramebuffer();
    if (device == nullptr || !framebuffer || !Shared(*m_backend))
    {
        return false;
    }
    rhi::graphics_pipeline_desc desc;
    CreatePipelineDesc(desc);
    // The pipeline is built for this framebuffer's info, so the targets GetFramebuffer returns
    // later have to stay compatible with it, above all in their formats.
    m_pipeline = device->create_graphics_pipeline(desc, framebuffer->info());
    return m_pipeline != nullptr;
}

void FullScreenPass::CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc)
{
    // Needs a non-null m_backend, which Init has checked by the time it calls this.
    auto const shared = Shared(*m_backend);
    PipelineDesc.primitive = rhi::primitive_type::triangle_strip;
    PipelineDesc.input_layout = shared ? shared->input_layout : nullptr;
    PipelineDesc.vs = shared ? shared->vertex_shader : nullptr;
    auto& state = PipelineDesc.state;
    // Each target is reset to plain replacement, source * one + target * zero with all four
    // channels written; a derived pass that blends changes this after calling the base.
    for (auto& blend : state.blend)
    {
        blend = rhi::blend_target{};
        blend.enabled = false;
        blend.src = blend.src_alpha = rhi::blend_factor::one;
        blend.dst = blend.dst_alpha = rhi::blend_factor::zero;
        blend.op = blend.op_alpha = rhi::blend_op::add;
        blend.write_mask = 0xf;
    }
    state.depth_test = false;
    state.depth_write = false;
    state.depth_func = rhi::compare_op::less;
    state.wireframe = false;
    // Without culling the winding of the quad's triangles does not matter.
    state.cull = rhi::cull_mode::none;
    state.depth_bias = 0.f;
    state.slope_scaled_depth_bias = 0.f;
}

rhi::framebuffer_handle FullScreenPass::GetFramebuffer()
{
    return m_backend != nullptr ? m_backend->GetCurrentFramebuffer() : nullptr;
}

void FullScreenPass::Render(rhi::command_list& CommandList)
{
    // Binds no resources of its own, so a pass whose shaders read bindings has to append them
    // between InitState and set_graphics_state.
    rhi::graphics_state state;
    InitState(state);
    CommandList.set_graphics_state(state);
    Draw(CommandList);
}

void FullScreenPass::InitState(rhi::graphics_state& State)
{
    // The framebuffer is asked for anew on each call, so the viewport follows a target whose size
    // has changed. Without one, width and height are 0 and nothing is covered.
    State.framebuffer = GetFramebuffer();
    auto const width = State.framebuffer ? static_cast<float>(State.framebuffer->info().width) : 0.f;
    auto const height = State.framebuffer ? static_cast<float>(State.framebuffer->info().height) : 0.f;
    // These lists are appended to, so State has to arrive empty. A 1920 by 1080 target gives a
    // viewport and a scissor from 0, 0 to 1920, 1080.
    State.viewports.push_back({0.f, width, 0.f, height, 0.f, 1.f});
    State.scissor_rects.push_back(
        {static_cast<std::int32_t>(std::floor(0.f)), static_cast<std::int32_t>(std::floor(0.f)),
         static_cast<std::int32_t>(std::ceil(width)), static_cast<std::int32_t>(std::ceil(height))});
    State.pipeline = m_pipeline;
    auto const shared = m_backend != nullptr ? Shared(*m_backend) : nullptr;
    State.vertex_buffers.push_back({shared ? shared->quad : nullptr, 0, 0});
}

void FullScreenPass::Draw(rhi::command_list& CommandList)
{
    rhi::draw_arguments arguments;
    arguments.vertex_count = 4;
    arguments.instance_count = 1;
    arguments.start_vertex = 0;
    arguments.start_instance = 0;
    CommandList.draw(arguments);
}
