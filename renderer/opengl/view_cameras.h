#pragma once

// Where the renderer takes its view cameras from. The driving mode publishes its main and debug camera each frame;
// the renderer reads them only through these functions, which take the settings object's camera records: the
// position and, for the view, the world-to-view rotation when one was set, else the rotation made of the three
// angles (-roll about z, then -pitch about x, then -yaw about y).

#include <glm/glm.hpp>

namespace renderer_opengl
{

struct view_camera
{
    glm::dvec3 position{0.0};
    // rotation only: the scene is drawn relative to the position
    glm::dmat4 view{1.0};
};

view_camera main_camera();
view_camera debug_camera();
// the debug camera is the one the colour pass sees through
bool debug_camera_active();

} // namespace renderer_opengl
