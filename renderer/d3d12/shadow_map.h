#pragma once

// The sun's cascaded shadow maps: once per frame, one orthographic light view-projection per cascade, so that the
// shadow map covers the visible scene in slices of growing distance, uploaded with each cascade's far distance
// squared into "Shadow projections" (published as "shadow_projection_buffer"), where the lighting shaders pick a
// cascade and project into it. The frame draws the scene once per cascade into the layers of "shadow_depths".
//
// The fitting is stabilised: a cascade's box has the size of its slice's diameter whichever way the camera turns,
// the light view is anchored at the world origin rather than at the camera, and the box edges are snapped to whole
// shadow-map texels, so that moving the camera shifts the shadows by whole texels only. All fitting is in double
// precision; the upload narrows to floats.
//
// The "shadows" section of the configuration gives "resolution" (texels per side) and "cascades" (the far distance
// of each cascade, in metres); cascade 0 starts at the camera's near plane and cascade k at the far distance of
// cascade k - 1.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;

struct VeShadowMap : VeResourceRegistry
{
    static constexpr std::size_t uploaded_cascades = 8;
    static constexpr std::size_t buffer_size = uploaded_cascades * 64 + uploaded_cascades * 4;
    // metres of room kept in front of and behind the slice along the light, for casters outside the view
    static constexpr double depth_margin = 500.0;

    explicit VeShadowMap(NvRenderer* Renderer);

    // Takes the configured cascades, makes "Shadow projections" and publishes it; false when it cannot be made.
    bool Init();
    // The cascade distances and the texels per side; sizes the lists to them.
    void SetCascades(std::vector<double> const& Distances, std::int32_t Resolution);
    // `Projection`: the camera's right-handed perspective with depth 0 at the near plane and 1 at the far one;
    // `View`: the camera's view rotation (camera-relative); `CameraPosition`: the camera in the world;
    // `LightDirection`: the way the light travels (minus the direction towards the sun); the light's camera looks
    // the other way, towards the light.
    void CalcProjections(glm::dmat4 const& Projection, glm::dmat4 const& View, glm::dvec3 const& CameraPosition,
                         glm::dvec3 const& LightDirection);
    // The 544 bytes of "Shadow projections": the first eight matrices as floats, then the squared far distance of
    // each of those cascades.
    std::array<std::uint8_t, buffer_size> PackedProjections() const;
    void UploadProjections(rhi::command_list& List) const;

    std::size_t CascadeCount() const { return projections.size(); }
    glm::dmat4 const& Projection(std::size_t Cascade) const { return projections[Cascade]; }
    glm::dmat4 const& CullingProjection(std::size_t Cascade) const { return culling_projections[Cascade]; }
    std::vector<double> const& Splits() const { return splits; }

    NvRenderer* renderer;
    std::vector<double> cascades;
    std::int32_t resolution = 1;
    std::vector<double> splits;
    std::vector<glm::dmat4> projections;
    std::vector<glm::dmat4> culling_projections;
    rhi::buffer_handle projection_buffer;
};
