#pragma once

// Auto exposure: the average luminance of the lit scene ("scene_lit_texture") measured on the GPU, and the scene
// scaled in place by the exposure it asks for, before the upscaler and bloom read it.
//
// "autoexp_compute_avg_luminance" reduces the image in one dispatch: each group sums the logarithm of the luminance
// over its tile into "Auto Exposure 6th Mip" and counts itself on "Auto Exposure Atomic Counter"; the last group
// sums the tiles, limits the average to the EV range of the configuration, adapts it and leaves the exposure (and
// the adapted luminance) in "Auto Exposure Output (FSR2)". "autoexp_apply" multiplies the image by that exposure.
// The rule and its speed are written down in the luminance shader.

#include <cstdint>

#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
class NvRendererBackend;
struct VeConfig;

class VeAutoExposure : public VeResourceRegistry
{
public:
    // What the luminance pass receives, 20 bytes.
    struct PushConstants
    {
        std::uint32_t mip_count = 0;
        std::uint32_t group_count = 0;
        float min_luminance = .01f; // the lower bound of a pixel's luminance before the logarithm
        float min_luminance_ev = -3.f;
        float max_luminance_ev = 3.f;
    };
    static_assert(sizeof(PushConstants) == 20);

    // The passes' sizes for an image of the size given.
    struct Dispatches
    {
        std::uint32_t mip_count = 0;
        std::uint32_t tiles_width = 0; // the intermediate texture, at least 1 by 1
        std::uint32_t tiles_height = 0;
        std::uint32_t luminance_groups_x = 0;
        std::uint32_t luminance_groups_y = 0;
        std::uint32_t apply_groups_x = 0;
        std::uint32_t apply_groups_y = 0;
    };
    static Dispatches DispatchesFor(std::uint32_t Width, std::uint32_t Height);

    explicit VeAutoExposure(NvRenderer* Renderer);
    VeAutoExposure(VeResourceRegistry* Parent, NvRendererBackend* Backend, VeConfig const* Config);
    ~VeAutoExposure() override;

    // Finds "scene_lit_texture" (the registry throws when it is not there) and makes the textures, the counter
    // and the two pipelines; false when one cannot be made.
    bool Init();
    void Render(rhi::command_list& List);

    // The push constants the next Render gives, the limits as the configuration holds them now.
    PushConstants CurrentConstants() const;
    Dispatches const& Sizes() const { return m_sizes; }
    rhi::texture_handle const& ExposureTexture() const { return m_output; }
    rhi::texture_handle const& TilesTexture() const { return m_tiles; }
    rhi::buffer_handle const& Counter() const { return m_counter; }

private:
    NvRendererBackend* m_backend = nullptr;
    VeConfig const* m_config = nullptr;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_mip_count = 0;
    Dispatches m_sizes;
    rhi::texture_handle m_scene;
    rhi::texture_handle m_output;
    rhi::texture_handle m_tiles;
    rhi::buffer_handle m_counter;
    rhi::binding_layout_handle m_luminance_layout;
    rhi::binding_layout_handle m_apply_layout;
    rhi::binding_set_handle m_luminance_set;
    rhi::binding_set_handle m_apply_set;
    rhi::compute_pipeline_handle m_luminance_pipeline;
    rhi::compute_pipeline_handle m_apply_pipeline;
};
