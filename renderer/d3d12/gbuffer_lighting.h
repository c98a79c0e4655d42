#pragma once

// The forward+ light lists: the point and spot lights of the scene assigned to screen tiles of 8 by 8 pixels, so
// that the deferred lighting and the forward material shaders visit only the lights of a pixel's tile.
//
// Each frame, at "Deferred lights" (after the deferred lighting and the forward pass, which read the lists of the
// frame before), `CullLights` packs the first "max_lights_per_scene" lights into "Light Buffer", then runs two
// compute shaders: "forwardplus_compute_frustums" makes one view-space frustum per tile, "forwardplus_cull_lights"
// tests every light against every tile and fills, for opaque and for translucent surfaces apart, an index buffer
// (allocated through an atomic counter) and an index grid (per tile the offset and count of its indices).
//
// Lights are packed relative to the view origin in double precision; direction, colour (CIE XYZ) and the cone
// cosines go as half floats.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/scene_records.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;

struct GbufferLighting : VeResourceRegistry
{
    // One light of the renderer's per-frame list: linear RGB colour, world position, unit direction, range in
    // metres and the cosines of the inner and outer cone angles.
    using Light = nv_scene::LightRecord;

    // A light as the shaders read it.
    struct PackedLight
    {
        std::array<float, 3> position; // relative to the view origin
        float range;
        std::array<std::uint16_t, 4> direction_inner; // half floats: direction x, y, z, inner cone cosine
        std::array<std::uint16_t, 4> colour_outer;    // half floats: colour X, Y, Z, outer cone cosine
    };
    static_assert(sizeof(PackedLight) == 32);

    struct ViewParameters
    {
        glm::mat4 inverse_projection{1.f};
        glm::mat4 view_rotation{1.f};
        glm::vec2 size{0.f};
        std::uint32_t light_count = 0;
    };
    static_assert(sizeof(ViewParameters) == 140);

    struct DispatchParameters
    {
        std::array<std::uint32_t, 3> groups{};
        std::uint32_t padding0 = 0;
        std::array<std::uint32_t, 3> threads{};
        std::uint32_t padding1 = 0;
    };
    static_assert(sizeof(DispatchParameters) == 32);

    // What one frame's culling takes: the list to record into, the projection without jitter, the view origin
    // (the camera's position), the camera's view rotation and the lights.
    struct CullContext
    {
        rhi::command_list* list = nullptr;
        glm::dmat4 projection{1.0};
        glm::dvec3 origin{0.0};
        glm::dmat4 view_rotation{1.0};
        std::span<Light const> lights;
    };

    static constexpr std::uint32_t tile_size = 8;
    static constexpr std::uint32_t indices_per_tile = 64; // on average: the index buffers' capacity
    static constexpr std::uint32_t frustum_stride = 104;

    explicit GbufferLighting(NvRenderer* Renderer);

    // Makes the buffers, grids, registry entries and pipelines for the main G-buffer's size and the configured
    // light count; false when one of them cannot be made.
    bool Init();
    void CullLights(CullContext const& Context);

    // CIE XYZ of a linear RGB colour (sRGB primaries, D65).
    static glm::vec3 ToXYZ(glm::vec3 const& Rgb);
    static PackedLight PackLight(Light const& Source, glm::dvec3 const& Origin);
    // The two dispatches of a frame for tiles of TilesX by TilesY: the frustum pass (a thread per tile) and the
    // culling pass (a group per tile).
    static DispatchParameters FrustumDispatch(std::uint32_t TilesX, std::uint32_t TilesY);
    static DispatchParameters CullingDispatch(std::uint32_t TilesX, std::uint32_t TilesY);

    std::uint32_t TilesX() const { return tiles_x; }
    std::uint32_t TilesY() const { return tiles_y; }
    std::uint32_t MaxLights() const { return max_lights; }
    std::vector<PackedLight> const& PackedLights() const { return packed; }
    ViewParameters const& LastViewParameters() const { return view_parameters; }

    NvRenderer* renderer;
    std::uint32_t max_lights = 2048;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tiles_x = 0;
    std::uint32_t tiles_y = 0;
    std::vector<PackedLight> packed;
    ViewParameters view_parameters;

    rhi::buffer_handle frustum_buffer;
    rhi::buffer_handle view_constants;
    rhi::buffer_handle dispatch_constants;
    rhi::buffer_handle counter_opaque;
    rhi::buffer_handle counter_transparent;
    rhi::buffer_handle index_buffer_opaque;
    rhi::buffer_handle index_buffer_transparent;
    rhi::texture_handle index_grid_opaque;
    rhi::texture_handle index_grid_transparent;
    rhi::buffer_handle light_buffer;
    rhi::binding_layout_handle frustum_layout;
    rhi::binding_set_handle frustum_set;
    rhi::compute_pipeline_handle frustum_pipeline;
    rhi::binding_layout_handle culling_layout;
    rhi::binding_set_handle culling_set;
    rhi::compute_pipeline_handle culling_pipeline;
};
