/*
 * Builds matrices and switches from their arguments alone: the functions keep no state and do not
 * call one another, so they can be used in any order.
 */
#include "renderer/d3d12/frame_math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace frame_math
{

glm::dmat4 ReversedDepthProjection(double FovyRadians, double Width, double Height, double Far)
{
    // a far plane at or before the near plane would divide by zero
    double const far = std::max(Far, 1.0);
    double const focal = 1.0 / std::tan(FovyRadians * 0.5);
    double const aspect = Height > 0.0 && Width > 0.0 ? Height / Width : 1.0;
    glm::dmat4 projection(0.0);
    projection[0][0] = focal * aspect;
    projection[1][1] = focal;
    // A point at view z = -d gets clip z = near_plane * (far - d) / (far - near_plane) and w = d,
    // so d = 0.1 gives depth 1 and d = far gives depth 0.
    projection[2][2] = near_plane / (far - near_plane);
    projection[2][3] = -1.0;
    projection[3][2] = far * near_plane / (far - near_plane);
    return projection;
}

glm::dmat4 ViewRotation(glm::dmat4 const& View, glm::dvec3 const& Position)
{
    // For a camera standing at Position this product cancels the view's translation up to
    // rounding; setting the last column afterwards removes the residue.
    glm::dmat4 rotation = View * glm::translate(glm::dmat4(1.0), Position);
    rotation[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    return rotation;
}

glm::dmat4 CubeFaceView(int Face)
{
    // Direction and up vector of each face. The two y faces take their up along z, since an up
    // parallel to the direction would leave lookAtRH without a sideways axis.
    static constexpr std::array<std::array<glm::dvec3, 2>, 6> faces{{
        {glm::dvec3(-1, 0, 0), glm::dvec3(0, 1, 0)},
        {glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0)},
        {glm::dvec3(0, 1, 0), glm::dvec3(0, 0, -1)},
        {glm::dvec3(0, -1, 0), glm::dvec3(0, 0, 1)},
        {glm::dvec3(0, 0, 1), glm::dvec3(0, 1, 0)},
        {glm::dvec3(0, 0, -1), glm::dvec3(0, 1, 0)},
    }};
    // An index out of range falls to the nearest face: 7 gives face 5, -1 gives face 0.
    auto const& face = faces[static_cast<std::size_t>(std::clamp(Face, 0, 5))];
    return glm::lookAtRH(glm::dvec3(0.0), face[0], face[1]);
}

DrawSwitches CubeFaceSwitches(DrawSwitches const& Switches, int Fidelity)
{
    // Fidelity can only switch things off: 1 drops lines and dynamics, a negative value drops all
    // five tested below.
    DrawSwitches face = Switches;
    face.shapes = Switches.shapes && Fidelity >= 0;
    face.lines = Switches.lines && Fidelity >= 2;
    face.animated_models = Switches.animated_models && Fidelity >= 1;
    face.dynamics = Switches.dynamics && Fidelity >= 2;
    face.tracks = Switches.tracks && Fidelity >= 0;
    return face;
}

} // namespace frame_math
