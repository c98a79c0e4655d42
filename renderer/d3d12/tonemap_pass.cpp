/*
 * Draws the scene texture over the whole target through a pixel shader that also reads a noise
 * texture. Init builds the bindings and the shader, which CreatePipelineDesc then adds to the base
 * class's pipeline description. Render takes fresh constants from the active output profile on
 * each call.
 */
#include "renderer/d3d12/tonemap_pass.h"

#include <cmath>

#include "core/log.h"
#include "renderer/d3d12/renderer.h"

TonemapPass::TonemapPass(NvRendererBackend* Backend, rhi::texture_handle Input, rhi::pixel_format Format,
                         NvRenderer* Renderer)
    : FullScreenPass(Backend), m_input(std::move(Input)), m_format(Format), m_renderer(Renderer)
{
}

bool TonemapPass::Init()
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    if (device == nullptr || !m_input)
    {
        return false;
    }
    // The cast gives null when the resource is absent or is no texture. The pass then gets no
    // binding set and Init fails.
    auto const noise = std::dynamic_pointer_cast<rhi::texture>(m_renderer->FindResource("noise_2d_ldr", 1).resource);
    rhi::sampler_desc sampler;
    sampler.min_filter = sampler.mag_filter = sampler.mip_filter = true;
    sampler.address_u = sampler.address_v = sampler.address_w = rhi::sampler_address::clamp;
    sampler.border_colour = {1.f, 1.f, 1.f, 1.f};
    sampler.max_anisotropy = 1.f;
    auto const linear = device->create_sampler(sampler);
    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::pixel;
    layout.items = {{rhi::binding_kind::texture_srv, 0, 0},
                    {rhi::binding_kind::texture_srv, 1, 0},
                    {rhi::binding_kind::sampler, 0, 0},
                    {rhi::binding_kind::push_constants, 0, sizeof(PushConstants)}};
    m_binding_layout = device->create_binding_layout(layout);
    rhi::binding_set_desc set;
    // The slots and the constants' size must match the layout above: textures 0 and 1, sampler 0,
    // constants 0.
    set.items = {rhi::binding_set_item::texture_srv(0, m_input), rhi::binding_set_item::texture_srv(1, noise),
                 rhi::binding_set_item::sampler(0, linear),
                 rhi::binding_set_item::push_constants(0, sizeof(PushConstants))};
    m_binding_set = noise && linear && m_binding_layout ? device->create_binding_set(set, m_binding_layout) : nullptr;
    m_pixel_shader = m_backend->CreateUtilityShader("tonemap", rhi::shader_type::pixel);
    if (!m_binding_set || !m_pixel_shader)
    {
        write_error_log("Cannot create the tone mapping pass");
        return false;
    }
    // Comes last, because the pipeline description needs the layout and the shader made above.
    return FullScreenPass::Init();
}

void TonemapPass::CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc)
{
    FullScreenPass::CreatePipelineDesc(PipelineDesc);
    PipelineDesc.binding_layouts = {m_binding_layout};
    PipelineDesc.ps = m_pixel_shader;
}

// The exposure is given in stops: 1 doubles the colour's factor, 0 leaves it at 1 and -1 halves
// it.
TonemapPass::PushConstants TonemapPass::MakePushConstants(VeOutputProfile const& Profile)
{
    return {static_cast<std::uint32_t>(Profile.kind), std::pow(2.f, Profile.pre_tonemap_exposure), Profile.scene_nits,
            Profile.scene_gamma};
}

void TonemapPass::Render(rhi::command_list& CommandList)
{
    if (!m_pipeline)
    {
        return;
    }
    CommandList.begin_marker("Tonemap");
    rhi::graphics_state state;
    InitState(state);
    state.bindings = {m_binding_set};
    CommandList.set_graphics_state(state);
    // Kept in a member so that LastPushConstants can report what the latest draw used.
    m_last_constants = MakePushConstants(m_renderer->GetConfig()->ActiveOutputProfile());
    CommandList.set_push_constants(&m_last_constants, sizeof(m_last_constants));
    Draw(CommandList);
    CommandList.end_marker();
}
