#pragma once

// What the advanced renderer's frame computes on the processor before it records any pass: the camera-relative view
// rotation, the reversed-depth projections of the camera and of the environment's cube faces, the projection
// constants the shaders read, and the draw switches of the cube faces by the reflections' fidelity.

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace frame_math
{

// The near plane of every projection, in metres.
inline constexpr double near_plane = 0.1;

// Right-handed, depth 0 to 1, reversed: the near plane maps to depth 1 and `Far` to depth 0. Focal length
// cot(fovy / 2) on y and that times height / width on x. A far distance not beyond the near plane is raised to 1 m.
glm::dmat4 ReversedDepthProjection(double FovyRadians, double Width, double Height, double Far);

// The camera's view matrix with the camera's translation taken out: drawing is relative to the camera position.
glm::dmat4 ViewRotation(glm::dmat4 const& View, glm::dvec3 const& Position);

// The look-at of cube face 0 .. 5 (−x, +x, +y, −y, +z, −z) from the origin.
glm::dmat4 CubeFaceView(int Face);

// The 192 bytes of the per-frame projection constants: jittered projection, projection, previous projection.
struct DrawConstants
{
    glm::mat4 jittered_projection{1.f};
    glm::mat4 projection{1.f};
    glm::mat4 previous_projection{1.f};
};
static_assert(sizeof(DrawConstants) == 192);

// The draw switches a pass takes.
struct DrawSwitches
{
    bool shapes = true;
    bool lines = true;
    bool animated_models = true;
    bool dynamics = true;
    bool tracks = true;
    bool instances = true;
    bool sort_batches = true;
    bool sort_transparents = true;
    bool operator==(DrawSwitches const&) const = default;
};

// The switches of an environment cube face: shapes and tracks from fidelity 0, animated models from 1, lines and
// dynamics from 2; instances and the sorting as they stand.
DrawSwitches CubeFaceSwitches(DrawSwitches const& Switches, int Fidelity);

} // namespace frame_math
