#pragma once

// Short-range contact shadows next to the cascaded shadow maps: a compute pass marches from every pixel of the
// G-buffer depth a short way towards the sun in view space and writes an 8-bit shadow term per pixel (1 lit,
// 0 shadowed), which the deferred lighting multiplies in. It runs every frame after the scene and the environment
// faces are drawn and before the ambient occlusion.
//
// The depth is reversed (1 at the near plane, 0 where nothing was drawn); the depth sampler returns the largest of
// the texels it filters, the nearest surface.

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvGbuffer;
class NvRendererBackend;

struct VeContactShadows
{
    struct Constants
    {
        glm::mat4 projection{1.f};
        glm::mat4 inverse_projection{1.f};
        glm::vec3 light_vector{0.f}; // towards the light, in view space
        float sample_count = 16.f;
        float max_distance = .1f; // metres along the light
        float thickness = .01f;   // metres a surface is taken to extend behind its depth
        std::uint32_t frame_index = 0;
    };
    static_assert(sizeof(Constants) == 156);

    // The output is published as "contact_shadows_output" in the registry given, where the deferred lighting finds it.
    VeContactShadows(NvRendererBackend* Backend, NvGbuffer* Gbuffer, VeResourceRegistry* Registry = nullptr)
        : backend(Backend), gbuffer(Gbuffer), registry(Registry)
    {
    }

    // False when the shader, the output or a binding cannot be made.
    bool Init();
    // `Projection`: the frame's reversed-depth projection; `View`: the camera's view matrix (its rotation is used);
    // `Daylight`: the direction the daylight travels; `Frame`: the upscaler's frame counter.
    static Constants MakeConstants(glm::dmat4 const& Projection, glm::dmat4 const& View, glm::dvec3 const& Daylight,
                                   std::uint64_t Frame);
    void UpdateConstants(rhi::command_list& List, glm::dmat4 const& Projection, glm::dmat4 const& View,
                         glm::dvec3 const& Daylight, std::uint64_t Frame);
    void Dispatch(rhi::command_list& List);
    // Thread groups of 8 by 8 pixels over a target.
    static std::array<std::uint32_t, 3> DispatchSize(std::uint32_t Width, std::uint32_t Height);

    rhi::texture_handle const& GetOutput() const { return output; }

    rhi::binding_layout_handle layout;
    rhi::binding_set_handle set;
    rhi::compute_pipeline_handle pipeline;
    rhi::shader_handle shader;
    rhi::buffer_handle constants;
    rhi::texture_handle output;
    NvRendererBackend* backend;
    NvGbuffer* gbuffer;
    VeResourceRegistry* registry;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
