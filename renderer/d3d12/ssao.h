#pragma once

// Screen-space ambient occlusion by ground-truth horizon search: a depth pre-filter builds a five-level pyramid of
// view-space depth, the main pass searches the horizons of a few screen-space slices per pixel on that pyramid and
// integrates the cosine-weighted visible arc into an AO term with packed depth edges, and four edge-aware denoise
// passes smooth it, the last one into "XeGTAO Output AO" (1 unoccluded, 0 fully occluded), which the deferred
// lighting reads (published as "ssao_output_ao"). It runs every frame right after the contact shadows.
//
// The main pass runs at the "High" quality; the other qualities' shaders are loaded with it. The sampling noise
// turns with the frame counter (64 steps).

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvGbuffer;
class NvRendererBackend;

struct NvSsao
{
    // The constant block of the passes (96 bytes).
    struct Constants
    {
        glm::ivec2 viewport_size{0};
        glm::vec2 viewport_pixel_size{0.f};
        glm::vec2 depth_unpack{0.f}; // the projection's [2][3] and its [2][2] (signed for reversed depth)
        glm::vec2 camera_tan_half_fov{0.f};
        glm::vec2 ndc_to_view_mul{0.f};
        glm::vec2 ndc_to_view_add{0.f};
        glm::vec2 ndc_to_view_mul_x_pixel_size{0.f};
        float effect_radius = 10.f;
        float effect_falloff_range = .615f;
        float radius_multiplier = 1.457f;
        float padding = 0.f;
        float final_value_power = 2.2f;
        float denoise_blur_beta = 1.2f;
        float sample_distribution_power = 2.f;
        float thin_occluder_compensation = .7f;
        float depth_mip_sampling_offset = 3.3f;
        std::uint32_t noise_index = 0;
    };
    static_assert(sizeof(Constants) == 96);

    static constexpr std::uint32_t depth_levels = 5;

    // The output is published as "ssao_output_ao" in the registry given, where the deferred lighting finds it.
    NvSsao(NvRendererBackend* Backend, NvGbuffer* Gbuffer, VeResourceRegistry* Registry = nullptr)
        : backend(Backend), gbuffer(Gbuffer), registry(Registry)
    {
    }

    // False when a shader, texture or binding cannot be made.
    bool Init();
    // `Projection`: the frame's reversed-depth projection as floats, column-major; `Frame`: the upscaler's counter.
    void Render(rhi::command_list& List, glm::mat4 const& Projection, std::uint64_t Frame);

    static Constants MakeConstants(std::uint32_t Width, std::uint32_t Height, glm::mat4 const& Projection,
                                   std::uint64_t Frame);
    // The levels of the depth pyramid: five, or the whole chain of a smaller target.
    static std::uint32_t DepthLevels(std::uint32_t Width, std::uint32_t Height);
    struct Dispatches
    {
        std::array<std::uint32_t, 3> prefilter, main, denoise;
    };
    static Dispatches DispatchSizes(std::uint32_t Width, std::uint32_t Height);

    rhi::texture_handle const& GetOutput() const { return output_ao; }
    // The bindings of denoise pass 0 .. 3.
    rhi::binding_set_desc DenoiseBindings(std::size_t Pass) const;

    NvRendererBackend* backend;
    NvGbuffer* gbuffer;
    VeResourceRegistry* registry;
    rhi::shader_handle prefilter_shader, low_shader, medium_shader, high_shader, ultra_shader, denoise_shader,
        denoise_last_shader;
    rhi::compute_pipeline_handle prefilter_pipeline;
    rhi::binding_set_handle prefilter_set;
    rhi::compute_pipeline_handle main_pipeline;
    rhi::binding_set_handle main_set;
    rhi::binding_layout_handle prefilter_layout, main_layout, denoise_layout;
    rhi::compute_pipeline_handle denoise_pipeline, denoise_last_pipeline;
    rhi::sampler_handle point_sampler;
    rhi::buffer_handle constants;
    rhi::texture_handle working_depths, working_edges, debug_image, working_ao_a, working_ao_b, output_ao;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Constants last_constants;
};
