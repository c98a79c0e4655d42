/*
 * Keeps one stored pair of cameras, which publish_cameras() overwrites in place; a reference
 * obtained from the readers therefore shows the newest publishing, not the one it was taken at.
 */
#include "ui/driving_cameras.h"

#include <glm/mat3x3.hpp>

namespace ui
{

namespace
{
driving_cameras& cameras()
{
    static driving_cameras published;
    return published;
}
} // namespace

driving_cameras const& published_cameras()
{
    return cameras();
}

TViewCamera const& active_camera()
{
    return debug_camera_active ? cameras().debug : cameras().main;
}

camera_record camera_record_of(TViewCamera const& Camera)
{
    glm::dmat4 view{1.0};
    Camera.ViewMatrix(view);
    camera_record record;
    record.position = Camera.position;
    record.angle = {Camera.pitch, Camera.yaw, Camera.roll};
    // Taking the 3x3 part drops the translation, which the position already covers.
    record.rotation = glm::dmat3(view);
    return record;
}

void publish_cameras(TViewCamera const& Main, TViewCamera const& Debug)
{
    cameras().main = Main;
    cameras().debug = Debug;
    Global.camera = camera_record_of(Main);
    Global.debug_camera = camera_record_of(Debug);
}

} // namespace ui
