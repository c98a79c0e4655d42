#pragma once

// The base of the renderer's passes that cover a whole target with one quad: it owns the pass's graphics pipeline
// and supplies the vertex stage ("fx_vertex"), the input layout, the quad, the default render state, the viewport
// and the draw. A derived pass adds its pixel shader and bindings and, as a rule, its own framebuffer; it creates its
// own resources in its Init and calls the base Init last, which builds the pipeline against GetFramebuffer.
//
// A derived pass draws with: begin a marker named after the pass, InitState, append its binding sets, set the
// graphics state, Draw, end the marker.
//
// The vertex shader, the input layout and the quad's vertex buffer are shared by every full-screen pass of one
// back-end: made on first use (under a lock) and released with the back-end, before its device.

#include <memory>
#include <mutex>

#include "renderer/d3d12/rhi/rhi.h"

class NvRendererBackend;

// What the full-screen passes of one back-end share.
struct FullScreenShared
{
    rhi::shader_handle vertex_shader;
    rhi::input_layout_handle input_layout;
    rhi::buffer_handle quad;
};

class FullScreenPass
{
public:
    // the quad: four float2 corners, drawn as a triangle strip
    static constexpr std::uint32_t quad_bytes = 32;
    static constexpr std::uint32_t vertex_stride = 8;

    explicit FullScreenPass(NvRendererBackend* Backend) : m_backend(Backend) {}
    virtual ~FullScreenPass();
    FullScreenPass(FullScreenPass const&) = delete;
    FullScreenPass& operator=(FullScreenPass const&) = delete;

    // Builds the pipeline from CreatePipelineDesc against GetFramebuffer; false when it cannot be made.
    virtual bool Init();
    virtual void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc);
    // The target: the back-end's current swap-chain framebuffer, asked again every frame.
    virtual rhi::framebuffer_handle GetFramebuffer();
    virtual void Render(rhi::command_list& CommandList);

    // The state of one draw: framebuffer, its viewport and scissor, the pipeline and the quad.
    void InitState(rhi::graphics_state& State);
    void Draw(rhi::command_list& CommandList);

    NvRendererBackend* GetBackend() const { return m_backend; }
    rhi::graphics_pipeline_handle const& GetPipeline() const { return m_pipeline; }
    // The back-end's shared objects, made when first asked for; null without a device.
    static std::shared_ptr<FullScreenShared> Shared(NvRendererBackend& Backend);

protected:
    NvRendererBackend* m_backend;
    rhi::graphics_pipeline_handle m_pipeline;
};
