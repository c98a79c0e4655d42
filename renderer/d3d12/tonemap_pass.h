#pragma once

// The tone mapping: the last scene pass, a full-screen pass that turns the linear HDR scene colour into the back
// buffer's, for SDR output with the profile's gamma or for HDR10 output as PQ in BT.2020 (the curve is in
// shaders/tonemap.hlsl). The output profile is the configuration's active one, asked every frame. The user interface
// draws over it afterwards.

#include <cstdint>

#include "renderer/d3d12/config.h"
#include "renderer/d3d12/fullscreen_pass.h"

class NvRenderer;

class TonemapPass : public FullScreenPass
{
public:
    struct PushConstants
    {
        std::uint32_t mode; // 0 SDR, 1 HDR
        float exposure;     // 2 to the power of the profile's pre_tonemap_exposure
        float scene_nits;
        float scene_gamma;
    };
    static_assert(sizeof(PushConstants) == 16);

    TonemapPass(NvRendererBackend* Backend, rhi::texture_handle Input, rhi::pixel_format Format, NvRenderer* Renderer);

    bool Init() override;
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override;
    void Render(rhi::command_list& CommandList) override;

    static PushConstants MakePushConstants(VeOutputProfile const& Profile);
    PushConstants const& LastPushConstants() const { return m_last_constants; }
    rhi::texture_handle const& GetInput() const { return m_input; }

private:
    rhi::binding_layout_handle m_binding_layout;
    rhi::binding_set_handle m_binding_set;
    rhi::shader_handle m_pixel_shader;
    rhi::texture_handle m_input;
    rhi::pixel_format m_format;
    NvRenderer* m_renderer;
    PushConstants m_last_constants{};
};
