#pragma once

// Where the renderer takes its view cameras from: the copies the driving mode publishes each frame
// (ui/driving_cameras.h), their positions and the rotation part of `TViewCamera::ViewMatrix`.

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
