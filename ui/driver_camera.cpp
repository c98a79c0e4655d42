// Where the driving mode puts its camera: the cab view with the head position and angles the cab keeps, the outside
// views tied to a vehicle of the player's train, the free view, looking around with the mouse buttons, the zoom,
// and the cab shake applied every frame.

#include "ui/driver_mode.h"

#include "ai/driver.h"
#include "application/application.h"
#include "application/keyboard_input.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <numbers>

namespace ui
{

namespace
{

// The occupied cab of the vehicle, or 1 when none is occupied.
int cab_sign(TDynamicObject const& vehicle)
{
    // CabOccupied of 0, or a vehicle without physics, becomes 1, so an offset multiplied by the
    // sign never collapses to zero.
    int const occupied = vehicle.Physics ? vehicle.Physics->CabOccupied : 0;
    return occupied != 0 ? occupied : 1;
}

// The cab sign times the reverser direction (1 for neutral).
int travel_sign(TDynamicObject const& vehicle)
{
    // A neutral reverser counts as 1 for the same reason. Cab -1 with reverser -1 gives 1, and cab
    // 1 with reverser -1 gives -1.
    int const reverser = vehicle.Physics ? vehicle.Physics->ActiveDir : 0;
    return cab_sign(vehicle) * (reverser != 0 ? reverser : 1);
}

// Measures copied from the physics object. Without physics they stay 0, which leaves callers with
// just their fixed parts, such as the minimum height of 5 in the outside views.
struct dimensions
{
    double W{0.0};
    double L{0.0};
    double H{0.0};
};
dimensions dimensions_of(TDynamicObject const& vehicle)
{
    if (!vehicle.Physics)
    {
        return {};
    }
    return {vehicle.Physics->W, vehicle.Physics->L, vehicle.Physics->H};
}

} // namespace

// Turns an offset in the vehicle's own axes into a world point: x runs along VectorSide, y along
// VectorUp and z along VectorFront, so an offset of {0, 2, -4} lies 2 up and 4 towards the rear.
glm::dvec3 driver_mode::vehicle_point(TDynamicObject const& vehicle, glm::dvec3 const& offset)
{
    return vehicle.Position + vehicle.VectorSide * offset.x + vehicle.VectorUp * offset.y +
           vehicle.VectorFront * offset.z;
}

// Gives a point 5 units from the offset along VectorFront, or against it when the occupied cab is
// -1. The sign comes from the player's vehicle if a cab there is occupied, then from the player
// train's vehicle, and is otherwise 1; the vehicle passed in does not supply it.
glm::dvec3 driver_mode::look_ahead_point(TDynamicObject const& vehicle, glm::dvec3 const& offset) const
{
    int occupied = 1;
    if (player_vehicle != nullptr && player_vehicle->Physics && player_vehicle->Physics->CabOccupied != 0)
    {
        occupied = player_vehicle->Physics->CabOccupied;
    }
    else if (simulation::PlayerTrain != nullptr && simulation::PlayerTrain->Vehicle != nullptr)
    {
        occupied = cab_sign(*simulation::PlayerTrain->Vehicle);
    }
    return vehicle_point(vehicle, offset) + 5.0 * vehicle.VectorFront * static_cast<double>(occupied);
}

// Does nothing in the free view or without a train, so the right mouse button may call it in any
// mode, on each frame it is held.
void driver_mode::enter_cab_view()
{
    TDriverCab* const train = simulation::PlayerTrain;
    if (freefly || train == nullptr || train->Vehicle == nullptr)
    {
        return;
    }
    TDynamicObject& vehicle = *train->Vehicle;
    m_outside_view = false;
    m_main_camera.Reset();
    m_main_camera.vehicle = &vehicle;
    // The head goes back to DriverPosition, the place toggle_cab_view stores on leaving the cab,
    // while the angles are the ones last kept in ViewAngles.
    m_main_camera.offset = train->DriverPosition;
    m_main_camera.pitch = train->ViewAngles.x;
    m_main_camera.yaw = train->ViewAngles.y;
    glm::dvec2 const shake = vehicle.ShakeAngles();
    // The shake goes into the camera alone; ViewAngles stays free of it, so it does not build up
    // from one call to the next.
    m_main_camera.pitch -= shake.y * 0.5;
    m_main_camera.roll = shake.x;
    m_main_camera.look_at = look_ahead_point(vehicle, m_main_camera.offset);
    // update_camera reloads the offset from HeadPosition on its next step, which would undo the
    // move if HeadPosition kept its old value.
    train->HeadPosition = m_main_camera.offset;
}

// Places the untied camera either just outside the cab it is leaving or by the track near the
// vehicle. Without a player train it falls back on the vehicle last looked at, and with neither it
// leaves the camera alone.
void driver_mode::place_free_camera(bool beside_cab)
{
    TDynamicObject* const vehicle =
        simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : m_last_looked_at;
    if (vehicle == nullptr)
    {
        return;
    }
    double const c = cab_sign(*vehicle);
    double const width = dimensions_of(*vehicle).W;
    glm::dvec3 const& left = vehicle->VectorSide;
    glm::dvec3& position = m_main_camera.position;
    if (beside_cab)
    {
        // This is a step from where the camera already stands, so it must still be at its cab
        // position. With a width of 3 and cab sign 1 it moves 4.25 along the left vector; the
        // height is set afresh from the vehicle.
        position.x += left.x * c * (width + 1.25);
        position.z += left.z * c * (width + 1.25);
        position.y = vehicle->Position.y + left.y * c * width + 1.6;
    }
    else
    {
        // The raw cab value is used here instead of cab_sign: with no occupied cab it is 0 and the
        // camera stays level with the vehicle, while 1 puts it 50 ahead and -1 puts it 50 behind.
        double const o = vehicle->Physics ? vehicle->Physics->CabOccupied : 0;
        glm::dvec3 const& front = vehicle->VectorFront;
        position.x = vehicle->Position.x + front.x * o * 50.0 - 10.0 * left.x * c;
        position.y = vehicle->Position.y + front.y * o * 50.0 + 1.6;
        position.z = vehicle->Position.z + front.z * o * 50.0 - 10.0 * left.z * c;
    }
    // Untying the camera keeps the vehicle part of update_camera from overwriting this position.
    // FaceTarget comes last because it needs the new position and look_at.
    m_main_camera.vehicle = nullptr;
    m_main_camera.look_at = vehicle->Position;
    m_main_camera.FaceTarget();
}

void driver_mode::cycle_external_view()
{
    TDriverCab* const train = simulation::PlayerTrain;
    if (train == nullptr || train->Vehicle == nullptr)
    {
        return;
    }
    TDynamicObject& q = *train->Vehicle;
    q.InteriorView = false;
    // The index advances only when an outside view is already showing, so the first call after the
    // cab returns to the view used last. Later calls run 0, 1, 2, 3 and back to 0.
    if (m_outside_view)
    {
        m_external_view_index = (m_external_view_index + 1) % 4;
    }
    freefly = true;
    m_outside_view = true;
    m_main_camera.Reset();

    // View 3 is not tied to a vehicle, so it leaves before the per-vehicle offsets and the saved
    // views are reached.
    if (m_external_view_index == 3)
    {
        place_free_camera(false);
        return;
    }
    TDynamicObject* front = &q;
    TDynamicObject* rear = &q;
    // The ends of the train come from the AI driver. Without a driver, or with an end unset, the
    // player's own vehicle stands in, so neither pointer is null below.
    if (TAIDriver const* const driver = q.OwnDriver.get(); driver != nullptr)
    {
        front = driver->FirstVehicle != nullptr ? driver->FirstVehicle : &q;
        rear = driver->LastVehicle != nullptr ? driver->LastVehicle : &q;
    }
    double const e = travel_sign(q);
    bool const reversing = q.Physics && q.Physics->ActiveDir < 0;
    constexpr double half_turn = std::numbers::pi;
    TDynamicObject* const s = m_external_view_index == 1 ? rear : front;
    dimensions const d = dimensions_of(*s);
    auto& camera = m_main_camera;
    camera.vehicle = s;
    switch (m_external_view_index)
    {
    case 0:
        // With W 3, H 4, L 20 and e 1 this gives {4.5, 5, -8}; the height rises above 5 once H
        // exceeds 4.
        camera.offset = {d.W * 1.5 * e, std::max(d.H * 1.25, 5.0), d.L * -0.4 * e};
        camera.yaw = reversing ? half_turn : 0.0;
        break;
    case 1:
        camera.offset = {d.W * 1.5 * -e, std::max(d.H * 1.25, 5.0), d.L * 0.2 * -e};
        camera.yaw = reversing ? 0.0 : half_turn;
        break;
    default:
        // View 2 uses the front vehicle like view 0, but low down and on the opposite side: with W
        // 3, L 20 and e 1 the offset is {-1.95, 0.9, 3}.
        camera.offset = {d.W * -0.65 * e, 0.9, d.L * 0.15 * e};
        camera.yaw = reversing ? half_turn : 0.0;
        break;
    }
    auto const& saved = m_saved_external_views[static_cast<std::size_t>(m_external_view_index)];
    // The view the user last adjusted replaces the default, but only if it was saved for this same
    // vehicle. After a change of train end the default offset applies again.
    if (saved.vehicle == s)
    {
        camera.offset = saved.offset;
        camera.pitch = saved.pitch;
        camera.yaw = saved.yaw;
        camera.roll = saved.roll;
    }
    glm::dvec2 const shake = s->ShakeAngles();
    camera.pitch -= shake.y * 0.5;
    camera.roll = shake.x;
}

// Switches between the cab and the free view. Without a train to sit in, the result is the free
// view whichever mode was active.
void driver_mode::toggle_cab_view()
{
    bool const was_free = freefly;
    freefly = !freefly;
    TDriverCab* const train = simulation::PlayerTrain;
    if (train == nullptr || train->Vehicle == nullptr)
    {
        freefly = true;
        m_main_camera.vehicle = nullptr;
        return;
    }
    TDynamicObject& vehicle = *train->Vehicle;
    if (was_free)
    {
        vehicle.SetViewOffset(glm::dvec3(0.0));
        vehicle.InteriorView = true;
        enter_cab_view();
    }
    else
    {
        // enter_cab_view starts from DriverPosition, so storing the head position here lets the
        // driver return to the same spot.
        train->DriverPosition = train->HeadPosition;
        vehicle.InteriorView = false;
        place_free_camera(true);
        // Copied after the placement, so the debug camera starts from the same point and direction
        // as the free one.
        m_debug_camera = m_main_camera;
    }
    Application.set_title(Global.version_text + " (" + vehicle.Name + " @ " + Global.sceneryfile + ")");
}

// Picks a target in order: the player's vehicle within 1500 m, then a vehicle found near the
// camera, then the one looked at before. With none of these the camera turns to its existing
// look_at point.
void driver_mode::face_vehicle_on_left_button()
{
    TViewCamera& camera = m_main_camera;
    TDynamicObject* chosen = nullptr;
    auto squared_distance = [&camera](TDynamicObject const& vehicle)
    {
        glm::dvec3 const d = vehicle.Position - camera.position;
        return glm::dot(d, d);
    };
    if (player_vehicle != nullptr && squared_distance(*player_vehicle) <= 1500.0 * 1500.0)
    {
        chosen = player_vehicle;
    }
    else
    {
        TDynamicObject* found = nullptr;
        if (simulation::Region)
        {
            found = simulation::Region->find_vehicle(camera.position, 300.f, false, false).vehicle;
            if (found == nullptr)
            {
                found = simulation::Region->find_vehicle(camera.position, 1000.f, false, false).vehicle;
            }
        }
        // A new vehicle takes over only when it is at least ten times nearer, since the factor 100
        // applies to squared distances. If the last one is 500 m away, the new one must be within
        // 50 m, which keeps the view from jumping between neighbours.
        if (found != nullptr &&
            (m_last_looked_at == nullptr || squared_distance(*found) * 100.0 <= squared_distance(*m_last_looked_at)))
        {
            m_last_looked_at = found;
        }
        chosen = m_last_looked_at;
    }
    if (chosen == nullptr)
    {
        camera.FaceTarget();
        return;
    }
    camera.look_at = chosen->Position + chosen->VectorUp * 0.4 * dimensions_of(*chosen).H;
    camera.FaceTarget();
}

// The order matters: buttons and the camera's own movement settle the offset and angles first,
// then the vehicle part derives the world position and adds the shake, and the finished cameras
// are published last.
void driver_mode::update_camera(double rt)
{
    TDriverCab* const train = simulation::PlayerTrain;
    TViewCamera& camera = m_main_camera;
    // Captures by reference, so each call sees the current state, including a vehicle that
    // enter_cab_view has just tied in the same frame.
    auto in_cab_view = [&] { return !freefly && camera.vehicle != nullptr && train != nullptr; };

    // 1. looking around with the buttons
    if (!Global.cab_control_mouse_mode)
    {
        if (m_mouse.button_state(GLFW_MOUSE_BUTTON_LEFT) != 0)
        {
            camera.Reset();
            if (freefly && camera.vehicle == nullptr)
            {
                face_vehicle_on_left_button();
            }
            else if (in_cab_view())
            {
                // Step 3 reloads the angles from the cab, so without this copy the effect of Reset
                // on them would be lost.
                train->ViewAngles = {static_cast<float>(camera.pitch), static_cast<float>(camera.yaw)};
            }
        }
        else if (m_mouse.button_state(GLFW_MOUSE_BUTTON_RIGHT) != 0)
        {
            enter_cab_view();
        }
    }

    // 2. zoom
    if (m_mouse.button_state(GLFW_MOUSE_BUTTON_MIDDLE) != 0)
    {
        // The zoom changes by 15 per second between 1 and 4.5, so the full range takes about 0.23
        // s at any frame rate.
        Global.zoom_factor = std::min(static_cast<float>(Global.zoom_factor + 15.0 * rt), 4.5f);
    }
    else
    {
        Global.zoom_factor = std::max(static_cast<float>(Global.zoom_factor - 15.0 * rt), 1.f);
    }

    // 3. the camera's own step
    if (debug_camera_active)
    {
        m_debug_camera.Update();
    }
    else
    {
        // In the cab the train holds the head position and angles between frames: they are loaded
        // here, moved by Update, clamped to the cab and stored back. m_side_look still carries the
        // previous frame's value here, so the temporary side view is not stored as the driver's
        // own.
        if (in_cab_view() && !m_side_look)
        {
            camera.offset = train->HeadPosition;
            camera.pitch = train->ViewAngles.x;
            camera.yaw = train->ViewAngles.y;
        }
        camera.Update();
        if (in_cab_view())
        {
            camera.offset = train->ClampToCabBox(camera.offset);
            if (!m_side_look)
            {
                train->ViewAngles = {static_cast<float>(camera.pitch), static_cast<float>(camera.yaw)};
                train->HeadPosition = camera.offset;
            }
        }
        if (freefly && camera.vehicle != nullptr)
        {
            // Saved on each frame so that cycle_external_view can bring the view back. The
            // remainder keeps the subscript within 0..2.
            m_saved_external_views[static_cast<std::size_t>(m_external_view_index % 3)] = {
                camera.vehicle, camera.offset, camera.pitch, camera.yaw, camera.roll};
        }
    }

    // 4., 5. the view tied to a vehicle
    m_side_look = false;
    if (train != nullptr && camera.vehicle != nullptr && !debug_camera_active && train->Vehicle != nullptr)
    {
        TDynamicObject& tied = *camera.vehicle;
        TDynamicObject& driven = *train->Vehicle;
        // The positional shake is five times stronger outside: a sideways ShakeOffset of 0.01
        // moves the camera 0.075, against 0.015 in the cab.
        double const h = freefly ? 5.0 : 1.0;
        bool const left_down = keyboard_input::key_state(GLFW_KEY_LEFT) != 0;
        bool const right_down = keyboard_input::key_state(GLFW_KEY_RIGHT) != 0;
        glm::dvec2 const shake = tied.ShakeAngles();
        if (!freefly && Global.ctrl_state && (left_down || right_down))
        {
            m_side_look = true;
            double const c = cab_sign(driven);
            int const occupied = driven.Physics ? driven.Physics->CabOccupied : 0;
            // the cab answers a world point; its side 1 lies along the vehicle's left vector
            camera.position = train->SideViewPoint(left_down ? 1 : 0);
            camera.yaw = 0.0;
            if (occupied != 0 && !Global.shift_state)
            {
                camera.look_at = camera.position - driven.VectorFront * c;
            }
            else if (Global.shift_state)
            {
                camera.look_at = camera.position - driven.VectorSide * (left_down ? -1.0 : 1.0) * c;
            }
            else
            {
                camera.look_at = camera.position - driven.VectorFront;
            }
            camera.pitch = shake.y * 0.5;
            camera.roll = shake.x;
            camera.up = driven.VectorUp;
        }
        else
        {
            // ViewAngles was stored in step 3 before any shake, so starting from it each frame
            // stops the shake below from accumulating in the cab. It also restores the driver's
            // angles after a side look.
            if (!freefly)
            {
                camera.pitch = train->ViewAngles.x;
                camera.yaw = train->ViewAngles.y;
            }
            glm::dvec3 local{camera.offset.x + tied.ShakeOffset.x * 1.5 * h, camera.offset.y + tied.ShakeOffset.y * 2.0 * h,
                             camera.offset.z + tied.ShakeOffset.z * 1.5 * h};
            // Clamped again because the shake was added after the first clamp and could push the
            // eye out of the cab box.
            if (!freefly)
            {
                local = train->ClampToCabBox(local);
            }
            camera.position = vehicle_point(tied, local);
            if (Global.pause_state == 0)
            {
                camera.pitch -= shake.y * 0.5;
                camera.roll = shake.x;
            }
            camera.look_at = look_ahead_point(tied, camera.offset);
            camera.up = driven.VectorUp;
        }
    }

    // 6. publish
    publish_cameras(m_main_camera, m_debug_camera);
}

} // namespace ui
