#pragma once

// The deferred lighting: a compute pass over the render size that lights the main G-buffer into the lit-scene
// image ("scene_lit_texture", RGBA16F, linear RGB), which then takes the forward pass's translucent surfaces. It
// publishes in the renderer's registry what the forward materials light with: its constants
// ("gbuffer_lighting_constants"), its four samplers and a float copy of the frame's depth ("gbuffer_depth", valid
// after the pass). The light model and the meaning of the G-buffer channels are in shaders/gbuffer_lighting.hlsl.
//
// The inputs of other passes are looked up by their registry names when the pass is made; until those passes exist,
// the renderer's stand-ins (lighting_inputs.h) stand under the names.

#include <array>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "renderer/d3d12/fullscreen_pass.h"
#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
class NvGbuffer;
struct NvSsao;
struct VeEnvironment;
struct VeShadowMap;
struct VeContactShadows;
struct Sky;

class GbufferBlitPass : public FullScreenPass, public VeResourceRegistry
{
public:
    // "GBuffer Lighting Constants", as the shader reads them (matrices column by column)
    struct Constants
    {
        float inverse_view[16];
        float inverse_projection[16];
        float light_direction[3];
        float camera_altitude;
        float light_colour[3];
        float simulation_time;
    };
    static_assert(sizeof(Constants) == 160);

    GbufferBlitPass(NvRenderer* Renderer, NvGbuffer* Gbuffer, NvGbuffer* ShadowGbuffer, NvSsao* Ssao,
                    VeEnvironment* Environment, VeShadowMap* ShadowMap, VeContactShadows* ContactShadows, Sky* Sky);

    // Makes and publishes the pass's resources, its binding sets and the compute pipeline; false when one cannot be
    // made. Throws, through the registry, when an input is not registered.
    bool Init() override;
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override;
    rhi::framebuffer_handle GetFramebuffer() override { return nullptr; }
    // The dispatch alone.
    void Render(rhi::command_list& CommandList) override;
    // The frame's lighting: the constants from the view rotation and the jittered projection, the dispatch, then
    // the depth copied into "Scene Depth".
    void RenderLighting(rhi::command_list& CommandList, glm::dmat4 const& View, glm::dmat4 const& JitteredProjection);

    // The constants of a frame: the inverses are taken in double precision.
    static Constants MakeConstants(glm::dmat4 const& View, glm::dmat4 const& JitteredProjection,
                                   glm::vec3 const& LightDirection, glm::vec3 const& LightColour, double Altitude,
                                   double Time);
    // Thread groups of 8 by 8 pixels that cover a target.
    static std::array<std::uint32_t, 2> GroupCount(std::uint32_t Width, std::uint32_t Height);

    rhi::texture_handle const& GetLitScene() const { return m_lit_scene; }
    rhi::texture_handle const& GetSceneDepth() const { return m_scene_depth; }
    rhi::buffer_handle const& GetConstantBuffer() const { return m_constant_buffer; }
    rhi::binding_layout_handle const& GetBindingLayout() const { return m_binding_layout; }
    rhi::binding_set_handle const& GetBindingSet(std::uint32_t Slot) const { return m_binding_sets[Slot & 1]; }
    // The groups the last dispatch ran.
    std::array<std::uint32_t, 2> LastGroupCount() const { return m_last_groups; }

private:
    // The binding set of the environment map's active slot.
    std::uint32_t environment_slot() const;
    bool make_samplers();

    NvRenderer* m_renderer;
    NvGbuffer* m_gbuffer;
    NvGbuffer* m_gbuffer_shadow;
    NvSsao* m_ssao;
    VeEnvironment* m_environment;
    VeShadowMap* m_shadow_map;
    VeContactShadows* m_contact_shadows;
    Sky* m_sky;

    rhi::binding_layout_handle m_binding_layout;
    std::array<rhi::binding_set_handle, 2> m_binding_sets;
    rhi::shader_handle m_compute_shader;
    rhi::buffer_handle m_constant_buffer;
    rhi::texture_handle m_scene_depth;
    rhi::compute_pipeline_handle m_compute_pipeline;
    rhi::texture_handle m_lit_scene;
    std::array<std::uint32_t, 2> m_last_groups{0, 0};
};
