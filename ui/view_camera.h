#pragma once

// The view camera: the observer of the world. A position with three angles (pitch, yaw, roll, radians), optionally
// tied to a vehicle, moved by the commands of the camera recipient (viewturn, movehorizontal, movehorizontalfast,
// movevertical, moveverticalfast) and turned into a view matrix, all in double precision.
//
// Each frame the owner places the camera (the driving mode: in the cab, outside the train or free), then calls
// Update, which takes the queued camera commands, lets the pending rotation decay into the angles and moves the
// camera by its velocity. ViewMatrix gives the renderers and the audio listener the view transform.
//
// Main thread only. The record is copied as a whole.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class TDynamicObject;
struct queued_command;

// Set while the debug camera is driven in place of the main one: the debug camera moves freely even when it is tied
// to a vehicle.
extern bool debug_camera_active;

class TViewCamera
{
public:
    // Sets the angles (pitch, yaw, roll), the position and the vehicle; up becomes (0, 1, 0), the velocity 0. The
    // offset, the commanded movement and the pending rotation keep their values.
    void Init(glm::dvec3 const& Position, glm::dvec3 const& Angles, TDynamicObject* Vehicle);
    // All three angles and the pending rotation become 0.
    void Reset();
    // Turns the camera towards look_at; an axis along which the target lies straight ahead keeps its angle.
    void FaceTarget();
    // Applies one camera command; false, changing nothing, for a command the camera does not handle.
    bool OnCommand(queued_command const& Command);
    // The frame step: takes every queued camera command, applies the pending rotation, follows the commanded
    // movement and moves the camera (its offset in the vehicle when tied, else its position).
    void Update();
    // Multiplies the matrix by the camera's view transform. Always true.
    bool ViewMatrix(glm::dmat4& Matrix) const;

    double pitch{0.0}; // within [-pi/2, pi/2]
    double yaw{0.0};   // within [-pi, pi]
    double roll{0.0};
    glm::dvec3 position{0.0};
    glm::dvec3 look_at{0.0}; // the point looked at while tied; the target of FaceTarget
    glm::dvec3 up{0.0};
    glm::dvec3 velocity{0.0};               // in the yawed frame, in units of the movement commands
    TDynamicObject* vehicle{nullptr};       // the vehicle the camera is tied to; not owned; null when free
    glm::dvec3 offset{0.0};                 // the position in the tied vehicle's frame
    glm::dvec3 move_rate{0.0};              // the commanded movement
    double pitch_rate{0.0};                 // pending rotation, consumed by Update
    double yaw_rate{0.0};
    double roll_rate{0.0};
};
