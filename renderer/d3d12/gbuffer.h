#pragma once

// One set of deferred-shading targets: five colour targets and a reversed depth target, with a framebuffer over all
// their array slices and one per slice. The renderer keeps three: the camera view's, a cube for the environment map
// and a depth-only array for the shadow cascades.
//
// Targets, all W by H, one mip, shader resource and render target, kept in the shader-resource state:
//   colour 0 "GBuffer Diffuse"  R10G10B10A2_UNORM  rgb base colour (linear), a unused
//   colour 1 "GBuffer Emission" RGBA16_FLOAT       rgb emitted light (linear, the lit image's units), a unused
//   colour 2 "GBuffer Params"   RGBA8_UNORM        r metalness, g roughness, b specular reflectance (0.5: 4 %),
//                                                  a the material's own ambient occlusion (1: none)
//   colour 3 "GBuffer Normal"   R10G10B10A2_UNORM  rgb = 0.5 * view-space unit normal + 0.5, a unused
//   colour 4 "GBuffer Motion"   RG16_FLOAT         motion in fractions of the render size
//   depth    "GBuffer Deph"     D32, typeless      reversed: 1 at the near plane, 0 (the clear value) far away
// The colour targets clear to 0 but the normal, which clears to (0.5, 0.5, 1.0, 0.0), the encoding of (0, 0, 1).
//
// Dimension: cube with 6 slices for a cube G-buffer, a 2D array for an array size above 1, else plain 2D.

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
class NvRendererBackend;

class NvGbuffer
{
public:
    explicit NvGbuffer(NvRenderer* Renderer);

    // Creates the targets and framebuffers, replacing earlier ones; false when one cannot be made.
    bool Init(std::uint32_t Width, std::uint32_t Height, bool Cube, bool DepthOnly, std::uint32_t ArraySize);
    // Clears every slice: the colour targets to their clear values (unless depth-only), the depth to 0.
    void Clear(rhi::command_list& CommandList) const;

    rhi::texture_handle const& GetDiffuse() const { return m_gbuffer_diffuse; }
    rhi::texture_handle const& GetEmission() const { return m_gbuffer_emission; }
    rhi::texture_handle const& GetNormal() const { return m_gbuffer_normal; }
    rhi::texture_handle const& GetParams() const { return m_gbuffer_params; }
    rhi::texture_handle const& GetMotion() const { return m_gbuffer_motion; }
    rhi::texture_handle const& GetDepth() const { return m_gbuffer_depth; }
    rhi::framebuffer_handle const& GetFramebuffer() const { return m_framebuffer; }
    // The framebuffer of one slice (a shadow cascade, a cube face); null beyond the slices.
    rhi::framebuffer_handle GetSliceFramebuffer(std::uint32_t Slice) const;
    std::uint32_t SliceCount() const { return static_cast<std::uint32_t>(m_slice_framebuffers.size()); }
    bool IsDepthOnly() const { return m_depth_only; }

    static constexpr std::array<float, 4> normal_clear{0.5f, 0.5f, 1.f, 0.f};

private:
    rhi::texture_handle m_gbuffer_diffuse;
    rhi::texture_handle m_gbuffer_emission;
    rhi::texture_handle m_gbuffer_normal;
    rhi::texture_handle m_gbuffer_params;
    rhi::texture_handle m_gbuffer_motion;
    rhi::texture_handle m_gbuffer_depth;
    rhi::framebuffer_handle m_framebuffer;
    std::vector<rhi::framebuffer_handle> m_slice_framebuffers;
    NvRendererBackend* m_backend;
    bool m_depth_only = false;
};
