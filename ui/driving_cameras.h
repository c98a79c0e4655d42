#pragma once

// Where the driving mode shows its cameras to the rest of the program. Every frame, after it has placed them, the
// driving mode publishes copies of its main and debug cameras here; panels and renderers read the copies (with the
// vehicle each is tied to), and the layers below the user interface read their positions and orientations from
// `Global.camera` and `Global.debug_camera`, which the publishing fills as well.
//
// Main thread only. Before the first publishing both cameras stand zeroed at the origin, tied to no vehicle.

#include "core/globals.h"
#include "ui/view_camera.h"

namespace ui
{

struct driving_cameras
{
    TViewCamera main;
    TViewCamera debug;
};

// The copies of the last publishing.
driving_cameras const& published_cameras();
// The camera the user looks through: the debug camera while `debug_camera_active` is set, else the main one.
TViewCamera const& active_camera();

// Copies both cameras, and their positions, angles and view rotations into `Global`.
void publish_cameras(TViewCamera const& Main, TViewCamera const& Debug);

// What the layers below keep of a camera: its position, its angles (pitch, yaw, roll) and the rotation part of its
// view matrix.
camera_record camera_record_of(TViewCamera const& Camera);

} // namespace ui
