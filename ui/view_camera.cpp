/*
 * Turns camera commands into motion and a view matrix. OnCommand only stores rates; Update empties
 * the mailbox through it and then moves the angles, the velocity and finally the place, so a
 * command takes effect in the frame that reads it. A tied camera changes only its offset here, so
 * position and look_at must be set from outside before ViewMatrix uses them. debug_camera_active
 * makes Update and ViewMatrix treat a tied camera as free.
 */
#include "ui/view_camera.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/timer.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

bool debug_camera_active = false;

namespace
{

// Constant expressions, because OnCommand uses them as case labels.
constexpr command_id viewturn = command_named("viewturn");
constexpr command_id movehorizontal = command_named("movehorizontal");
constexpr command_id movehorizontalfast = command_named("movehorizontalfast");
constexpr command_id movevertical = command_named("movevertical");
constexpr command_id moveverticalfast = command_named("moveverticalfast");

// The response of a movement input v, -1 to 1, with the curve's top m: up to 2/3 the rate grows to 1, above it
// towards m.
double response(double v, double m)
{
    if (v == 0.0)
    {
        return 0.0;
    }
    double const magnitude = std::abs(v);
    // With m = 10 an input of 0.5 gives 0.75, 2/3 gives 1, -0.8 gives -4.6 and 1 gives 10. An m of
    // 1 or less leaves the rate at 1 at most.
    double const rate =
        std::max(magnitude - 2.0 / 3.0, 0.0) / (1.0 / 3.0) * std::max(m - 1.0, 0.0) + std::min(1.0, 1.5 * magnitude);
    return v < 0.0 ? -rate : rate;
}

// The vector turned about the vertical axis by the yaw.
glm::dvec3 yawed(glm::dvec3 const& v, double yaw)
{
    // A positive yaw turns left: at a quarter turn (0, 0, -1) becomes (-1, 0, 0). FaceTarget
    // measures its yaw the same way.
    return {std::sin(yaw) * v.z + std::cos(yaw) * v.x, v.y, std::cos(yaw) * v.z - std::sin(yaw) * v.x};
}

// Whether the vehicle is driven by its driver (its own, else the one controlling it) from the rear cab.
bool driven_from_rear(TDynamicObject const& vehicle)
{
    TAIDriver const* const driver = vehicle.OwnDriver ? vehicle.OwnDriver.get() : vehicle.ControllingDriver;
    if (driver == nullptr)
    {
        return false;
    }
    TDynamicObject const* const driven = driver::vehicle_of(*driver);
    return driven != nullptr && driven->Physics && driven->Physics->CabOccupied < 0;
}

} // namespace

void TViewCamera::Init(glm::dvec3 const& Position, glm::dvec3 const& Angles, TDynamicObject* Vehicle)
{
    pitch = Angles.x;
    yaw = Angles.y;
    roll = Angles.z;
    position = Position;
    vehicle = Vehicle;
    up = {0.0, 1.0, 0.0};
    velocity = glm::dvec3{0.0};
}

void TViewCamera::Reset()
{
    pitch = yaw = roll = 0.0;
    pitch_rate = yaw_rate = roll_rate = 0.0;
}

void TViewCamera::FaceTarget()
{
    // A target straight above or below has no heading, so the yaw stays and only the pitch
    // changes. The pending rates are dropped, or the next Update would turn the camera off the
    // target again.
    glm::dvec3 const d = look_at - position;
    if (d.x != 0.0 || d.z != 0.0)
    {
        yaw = std::atan2(-d.x, -d.z);
        yaw_rate = 0.0;
    }
    double const length = glm::length(d);
    if (length > 0.0)
    {
        // Rounding can push the ratio just past 1, where asin would return NaN.
        pitch = std::asin(std::clamp(d.y / length, -1.0, 1.0));
        pitch_rate = 0.0;
    }
}

bool TViewCamera::OnCommand(queued_command const& Command)
{
    double const p1 = Command.param1;
    double const p2 = Command.param2;
    bool const tied = vehicle != nullptr;
    // a tied camera moves at the plain rate; the free-fly flag gives the same curve
    double const tied_top = freefly ? 0.0 : 1.0;
    switch (Command.command)
    {
    case viewturn:
    {
        double const zoom = Global.zoom_factor;
        // Turns add up, so several commands in one frame all count. Dividing by the zoom, which
        // must not be 0, makes a magnified view turn more slowly.
        pitch_rate += p2 * 0.01 * Global.mousescale[1] / zoom;
        yaw_rate += p1 * 0.005 * Global.mousescale[0] / zoom;
        return true;
    }
    case movehorizontal:
    case movehorizontalfast:
    {
        double const top = tied ? tied_top : 10.0;
        double const speed = (!tied && Command.command == movehorizontalfast) ? 30.0 : 1.0;
        // Movement replaces the old rate instead of adding to it, and it holds until another
        // command changes it. A tied camera gets no extra speed from the fast commands.
        move_rate.x = response(p1, top) * speed;
        move_rate.z = response(p2, top) * speed;
        return true;
    }
    case movevertical:
    case moveverticalfast:
    {
        double const top = tied ? tied_top : 5.0;
        double const speed = (!tied && Command.command == moveverticalfast) ? 10.0 : 1.0;
        move_rate.y = response(p1, top) * speed;
        return true;
    }
    default:
        return false;
    }
}

void TViewCamera::Update()
{
    double const rt = timer_real_delta();

    queued_command command;
    auto& mailbox = command_mailbox_instance();
    while (mailbox.pop(make_recipient(command_recipient_kind::camera), command))
    {
        OnCommand(command);
    }

    // The share of the pending rotation applied in this frame: 0.2 at 10 ms, all of it from 50 ms
    // on. The cap keeps a slow frame from turning too far and leaving a rate of the opposite sign.
    double const d = std::min(rt * 20.0, 1.0);
    yaw -= yaw_rate * d;
    yaw_rate *= 1.0 - d;
    constexpr double pi = std::numbers::pi;
    if (yaw > pi || yaw < -pi)
    {
        // Takes off whole turns in one step: 3.5 becomes about -2.78, and -3.5 becomes about 2.78.
        yaw -= std::floor((yaw + pi) / (2.0 * pi)) * 2.0 * pi;
    }
    pitch = std::clamp(pitch - pitch_rate * d, -pi / 2.0, pi / 2.0);
    pitch_rate *= 1.0 - d;

    bool const tied = vehicle != nullptr && !debug_camera_active;
    if (!(tied && Global.ctrl_state))
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            double const rate = move_rate[axis];
            // From rest the velocity reaches its rate in a tenth of a second. With a rate of 0
            // both bounds are 0, so the camera stops at once.
            velocity[axis] = std::clamp(velocity[axis] + rate * 10.0 * rt, -std::abs(rate), std::abs(rate));
        }
    }

    if (tied)
    {
        // Both horizontal axes are reversed for the offset, and reversed back when the driver sits
        // in the rear cab.
        glm::dvec3 movement{-2.0 * velocity.x, 2.0 * velocity.y, -2.0 * velocity.z};
        if (driven_from_rear(*vehicle))
        {
            movement.x = -movement.x;
            movement.z = -movement.z;
        }
        offset += yawed(movement, yaw) * rt;
    }
    else
    {
        position += yawed(velocity, yaw) * 5.0 * rt;
    }
}

bool TViewCamera::ViewMatrix(glm::dmat4& Matrix) const
{
    // Each call multiplies on the right, so a world point meets these steps in reverse: the
    // translation or look-at first, then yaw, pitch and roll.
    Matrix = glm::rotate(Matrix, -roll, glm::dvec3{0.0, 0.0, 1.0});
    Matrix = glm::rotate(Matrix, -pitch, glm::dvec3{1.0, 0.0, 0.0});
    Matrix = glm::rotate(Matrix, -yaw, glm::dvec3{0.0, 1.0, 0.0});
    if (vehicle == nullptr || debug_camera_active)
    {
        Matrix = glm::translate(Matrix, -position);
    }
    else
    {
        // Here the angles turn the view away from the line to look_at. The up vector is zero until
        // Init sets it, and the look-at needs it nonzero and not parallel to that line.
        Matrix = Matrix * glm::lookAtRH(position, look_at, up);
    }
    return true;
}
