#pragma once

// What the frame hands to the gathering and the draw functions for each pass it records (the opaque pass into the
// main G-buffer, the forward pass, each environment cube face and each shadow cascade), and the frustum the pass
// culls against. Everything in a pass is relative to its origin, the camera position: positions given to the
// frustum tests and the transforms given to the draw functions have the origin already taken out.

#include <array>
#include <cstdint>

#include <glm/mat3x3.hpp>
#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/rhi/rhi.h"

// Six planes (a, b, c, d) of a projection × view matrix; a point is inside a plane where a·x + b·y + c·z + d is
// positive. Planes 0 to 3 are the left, right, bottom and top sides; with the reversed depth of the renderer's
// projections plane 4 bounds the far end and plane 5 the near end.
class NvFrustumTester
{
public:
    using plane = std::array<double, 4>;

    virtual ~NvFrustumTester() = default;

    // A sphere is culled only when its centre lies farther than its radius outside one plane.
    virtual bool SphereVisible(glm::dvec3 const& Centre, double Radius) const;
    // A box under a transform (columns: the three axes and the translation): culled when all eight mapped corners
    // lie outside one plane (on the plane counts as outside). Conservative near the frustum's corners.
    virtual bool BoxVisible(glm::dmat4x3 const& Transform, glm::dvec3 const& Centre,
                            glm::dvec3 const& HalfExtents) const;
    // The same for an axis-aligned box.
    virtual bool AabbVisible(glm::dvec3 const& Centre, glm::dvec3 const& HalfExtents) const;

    // The planes of M (projection × view, column-major), each divided by the length of its (a, b, c); a plane whose
    // (a, b, c) has no length (a degenerate matrix) is kept as it is.
    void Build(glm::dmat4 const& M);

    std::array<plane, 6> const& Planes() const { return m_planes; }

private:
    // whether any of the eight corners lies strictly inside every plane's half-space, plane by plane
    bool corners_visible(std::array<glm::dvec3, 8> const& Corners) const;

    std::array<plane, 6> m_planes{};
};

// The kinds of pass.
enum class NvPassKind : std::int32_t
{
    gbuffer = 0,      // opaque geometry into the main G-buffer
    forward = 1,      // translucent geometry over the lit scene
    cubemap = 2,      // an environment cube face
    shadow = 3,       // a shadow cascade
    own_pipeline = 5, // a pass that binds its own pipeline
};

struct NvRenderPass
{
    NvPassKind kind = NvPassKind::gbuffer;
    double draw_range = 0.0;        // metres
    std::uint64_t frame_number = 0; // stamped into the geometry as its last use
    frame_math::DrawSwitches switches;
    rhi::command_list* command_list = nullptr;
    rhi::framebuffer_handle framebuffer;
    rhi::viewport viewport;
    glm::dvec3 origin{0.0}; // the camera position
    glm::dmat3 view_rotation{1.0};
    glm::dmat3 previous_view_rotation{1.0};
    // the projection the pass draws with; for a shadow cascade the cascade's matrix
    glm::dmat4 projection{1.0};
    // none: everything passes
    NvFrustumTester const* frustum = nullptr;

    bool SphereVisible(glm::dvec3 const& Centre, double Radius) const
    {
        return frustum == nullptr || frustum->SphereVisible(Centre, Radius);
    }
    bool BoxVisible(glm::dmat4x3 const& Transform, glm::dvec3 const& Centre, glm::dvec3 const& HalfExtents) const
    {
        return frustum == nullptr || frustum->BoxVisible(Transform, Centre, HalfExtents);
    }
    bool AabbVisible(glm::dvec3 const& Centre, glm::dvec3 const& HalfExtents) const
    {
        return frustum == nullptr || frustum->AabbVisible(Centre, HalfExtents);
    }
};
