// The view camera: turning and its decay, the limits of the angles, the movement curves of the free and the tied
// camera, facing a target, and the view matrix.

#include "ui/driving_cameras.h"
#include "ui/view_camera.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/timer.h"
#include "tests/support/saved_value.h"
#include "tests/support/test_clock.h"
#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

constexpr double pi = std::numbers::pi;
constexpr command_recipient camera_recipient = make_recipient(command_recipient_kind::camera);

// Only builds the record. A test either hands it straight to OnCommand or puts it into the mailbox
// for Update to find.
queued_command command(std::string_view name, double p1, double p2 = 0.0)
{
    queued_command record;
    record.command = binding_command(std::string(name));
    record.param1 = p1;
    record.param2 = p2;
    return record;
}

// The mailbox is shared by the whole process, so a command left by another test would steer this
// camera on its first update. The loop ends when pop reports an empty queue.
void drain_camera_queue()
{
    queued_command record;
    while (command_mailbox_instance().pop(camera_recipient, record))
    {
    }
}

class view_camera : public testing::Test
{
protected:
    view_camera()
    {
        // The members are built before this body runs, so the test clock already exists when the
        // timer is reset. The update after it gives the first frame a starting point to measure
        // from.
        timer_reset();
        timer_update(false);
        drain_camera_queue();
    }
    ~view_camera() override
    {
        drain_camera_queue();
        // The timer is reset while the clock member still exists, since members are destroyed only
        // after this body.
        timer_reset();
    }

    // One frame of the given real duration, then the camera's step.
    void frame(double seconds)
    {
        // The order matters: the clock moves, the timer measures the move, and only then does the
        // camera take its step. With the camera first, it would step by the length of the previous
        // frame.
        test_clock::advance(seconds);
        timer_update(false);
        camera.Update();
    }

    test_clock clock;
    // A zoom and mouse scales of one leave the turn factors plain, and the flags start off. Tests
    // that need other values write these globals themselves.
    saved_value<float> zoom{Global.zoom_factor, 1.f};
    saved_value<std::array<float, 2>> mouse{Global.mousescale, std::array<float, 2>{1.f, 1.f}};
    saved_value<bool> fly{freefly, false};
    saved_value<bool> debug_active{debug_camera_active, false};
    saved_value<bool> ctrl{Global.ctrl_state, false};
    TViewCamera camera;
};

TEST_F(view_camera, a_turn_decays_into_the_yaw_over_the_frames)
{
    ASSERT_TRUE(camera.OnCommand(command("viewturn", 100.0, 0.0)));
    // The yaw factor is 0.005, so 100 x 0.005 = 0.5. The command only stores the turn, and the
    // angle changes in Update.
    EXPECT_DOUBLE_EQ(camera.yaw_rate, 0.5);
    EXPECT_DOUBLE_EQ(camera.pitch_rate, 0.0);

    // at 60 frames a second a third of the pending turn is taken each frame
    double expected_yaw = 0.0;
    double pending = 0.5;
    for (int i = 0; i < 3; ++i)
    {
        frame(1.0 / 60.0);
        // A positive turn lowers the yaw. Over the three frames the yaw goes to -0.1667, -0.2778
        // and -0.3519 while the pending part falls to 0.3333, 0.2222 and 0.1481, so the two always
        // add up to the 0.5 that was asked for.
        expected_yaw -= pending / 3.0;
        pending *= 2.0 / 3.0;
        // the test clock counts whole nanoseconds
        EXPECT_NEAR(camera.yaw, expected_yaw, 1e-7) << "frame " << i;
        EXPECT_NEAR(camera.yaw_rate, pending, 1e-7) << "frame " << i;
    }
    EXPECT_NEAR(-0.5 / 3.0, -0.1667, 1e-4);

    // the zoom and the mouse scales divide and multiply the turn
    TViewCamera zoomed;
    Global.zoom_factor = 2.f;
    Global.mousescale = {1.5f, 0.2f};
    zoomed.OnCommand(command("viewturn", 100.0, 50.0));
    // The yaw turns by 100 x 0.005 x 1.5 / 2 = 0.375 and the pitch, with its own factor of 0.01,
    // by 50 x 0.01 x 0.2 / 2 = 0.05. The scales are floats, hence the wider tolerance.
    EXPECT_NEAR(zoomed.yaw_rate, 100.0 * 0.005 * 1.5 / 2.0, 1e-6);
    EXPECT_NEAR(zoomed.pitch_rate, 50.0 * 0.01 * 0.2 / 2.0, 1e-6);
}

TEST_F(view_camera, the_angles_stay_within_their_limits)
{
    camera.pitch = 1.5;
    camera.pitch_rate = -1.0; // carries the pitch up past the vertical
    frame(0.1);
    // Compared for equality because the pitch is cut off at the limit itself, not merely brought
    // near it.
    EXPECT_EQ(camera.pitch, pi / 2.0);
    camera.pitch_rate = 10.0;
    frame(0.1);
    EXPECT_EQ(camera.pitch, -pi / 2.0);

    struct row
    {
        double yaw;
        double wrapped;
    };
    // The yaw is brought back by one full turn when it leaves the range from -pi to pi: 3.2
    // becomes about -3.083 and 7.0 about 0.717. Pi itself is inside the range and stays.
    for (row const r : {row{3.2, 3.2 - 2.0 * pi}, row{-3.2, -3.2 + 2.0 * pi}, row{7.0, 7.0 - 2.0 * pi},
                        row{pi, pi}, row{-1.0, -1.0}})
    {
        camera.yaw = r.yaw;
        // With no pending turn, the wrapping is the only thing that can change the yaw.
        camera.yaw_rate = 0.0;
        frame(0.01);
        EXPECT_NEAR(camera.yaw, r.wrapped, 1e-12) << r.yaw;
    }
}

TEST_F(view_camera, movement_inputs_follow_the_response_curve)
{
    struct row
    {
        std::string_view name;
        double p1;
        double p2;
        bool tied;
        bool fly;
        glm::dvec3 rate;
    };
    TDynamicObject vehicle;
    // Up to two thirds the curve is a plain 1.5 times the input, so -0.5 gives -0.75. From there a
    // free camera climbs from 1 to 10 at full input, so 5/6, halfway along, gives 5.5. Full input
    // gives 300 for the fast horizontal command, 5 for the vertical one and 50 for the fast
    // vertical one. Horizontal commands fill x and z, vertical ones y.
    row const rows[] = {
        {"movehorizontal", 2.0 / 3.0, 0.0, false, false, {1.0, 0.0, 0.0}},
        {"movehorizontal", 0.0, -1.0, false, false, {0.0, 0.0, -10.0}},
        {"movehorizontal", -0.5, 5.0 / 6.0, false, false, {-0.75, 0.0, 5.5}},
        {"movehorizontalfast", 0.0, 1.0, false, false, {0.0, 0.0, 300.0}},
        {"movevertical", 1.0, 0.0, false, false, {0.0, 5.0, 0.0}},
        {"moveverticalfast", -1.0, 0.0, false, false, {0.0, -50.0, 0.0}},
        // a camera in a vehicle moves at the plain rate, fast or not, free-fly or not
        {"movehorizontal", 1.0, 1.0, true, false, {1.0, 0.0, 1.0}},
        {"movehorizontalfast", 1.0, -1.0, true, true, {1.0, 0.0, -1.0}},
        {"moveverticalfast", 1.0, 0.0, true, false, {0.0, 1.0, 0.0}},
    };
    for (row const& r : rows)
    {
        // Each row gets a new camera, so a rate set by one row cannot show up on another axis in
        // the next.
        TViewCamera moved;
        // The vehicle pointer is what makes a camera tied. A null one gives a free camera.
        moved.vehicle = r.tied ? &vehicle : nullptr;
        freefly = r.fly;
        ASSERT_TRUE(moved.OnCommand(command(r.name, r.p1, r.p2))) << r.name;
        EXPECT_NEAR(moved.move_rate.x, r.rate.x, 1e-12) << r.name << " " << r.p1 << " " << r.p2;
        EXPECT_NEAR(moved.move_rate.y, r.rate.y, 1e-12) << r.name << " " << r.p1 << " " << r.p2;
        EXPECT_NEAR(moved.move_rate.z, r.rate.z, 1e-12) << r.name << " " << r.p1 << " " << r.p2;
    }
}

TEST_F(view_camera, a_free_camera_flies_along_its_yawed_axes)
{
    camera.OnCommand(command("movehorizontalfast", 0.0, 1.0));
    frame(1.0);
    EXPECT_DOUBLE_EQ(camera.velocity.z, 300.0);
    // A free camera covers 5 m a second for each unit of velocity: 300 x 5 x 1 s = 1500 m.
    EXPECT_NEAR(camera.position.z, 1500.0, 1e-9) << "1500 m in the second";

    // a quarter turn sends the camera's z axis along world x
    TViewCamera turned;
    turned.yaw = pi / 2.0;
    // An input of two thirds gives a rate of 1, so one second at 5 m per unit moves it 5 m.
    turned.OnCommand(command("movehorizontal", 0.0, 2.0 / 3.0));
    turned.Update(); // the last frame's time, 1 s, reaches the rate at once
    EXPECT_NEAR(turned.position.x, 5.0, 1e-9) << "5 m a second at the plain rate";
    EXPECT_NEAR(turned.position.z, 0.0, 1e-9);
}

TEST_F(view_camera, the_velocity_ramps_towards_the_rate_and_stops_at_once)
{
    camera.move_rate = {1.0, -1.0, 0.0};
    // Towards a rate of 1 the velocity grows by 0.5 in 0.05 s, so two such frames reach it and the
    // third has nothing left to add. A negative rate is approached the same way from the other
    // side.
    frame(0.05);
    EXPECT_NEAR(camera.velocity.x, 0.5, 1e-12);
    EXPECT_NEAR(camera.velocity.y, -0.5, 1e-12);
    frame(0.05);
    EXPECT_NEAR(camera.velocity.x, 1.0, 1e-12);
    frame(0.05);
    EXPECT_NEAR(camera.velocity.x, 1.0, 1e-12) << "never beyond the rate";
    // A zero rate has no ramp: the velocity drops from 1 to exactly zero within one frame.
    camera.move_rate = glm::dvec3{0.0};
    frame(0.05);
    EXPECT_EQ(camera.velocity, glm::dvec3{0.0});
}

TEST_F(view_camera, a_tied_camera_moves_its_offset_in_the_vehicle)
{
    TDynamicObject vehicle;
    camera.vehicle = &vehicle;
    // The velocity starts at the rate, so no ramp enters the distances below.
    camera.velocity = {1.0, 1.0, 1.0};
    camera.move_rate = {1.0, 1.0, 1.0};
    frame(0.5);
    // In the vehicle a unit of velocity means 2 m a second: 1 x 2 x 0.5 s = 1 m. The x and z
    // offsets run against the velocity, and height follows it.
    EXPECT_NEAR(camera.offset.x, -1.0, 1e-12);
    EXPECT_NEAR(camera.offset.y, 1.0, 1e-12);
    EXPECT_NEAR(camera.offset.z, -1.0, 1e-12);
    EXPECT_EQ(camera.position, glm::dvec3{0.0});

    // Ctrl held keeps the velocity where it is (the rates are zero now)
    camera.move_rate = glm::dvec3{0.0};
    // Without Ctrl the zero rates would stop the camera at once, as in the ramp test.
    Global.ctrl_state = true;
    frame(0.5);
    EXPECT_EQ(camera.velocity, glm::dvec3(1.0));

    // with the debug camera active the tied camera flies free
    debug_camera_active = true;
    glm::dvec3 const offset = camera.offset;
    // The vehicle is still set, yet the free rule now applies: 1 x 5 x 0.5 s = 2.5 m goes into the
    // position and the offset stays as it was.
    camera.move_rate = glm::dvec3{1.0};
    frame(0.5);
    EXPECT_EQ(camera.offset, offset);
    EXPECT_NEAR(camera.position.z, 2.5, 1e-12);
}

TEST_F(view_camera, a_camera_in_a_train_driven_from_the_rear_cab_moves_the_other_way)
{
    TDynamicObject vehicle;
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "loco", -1);
    // The vehicle in the test before had neither parameters nor a driver. With both present, the
    // occupied cab decides the sign of the horizontal movement.
    vehicle.OwnDriver.reset(new TAIDriver(false, &vehicle, true));
    camera.vehicle = &vehicle;
    for (int cab : {1, -1})
    {
        vehicle.Physics->CabOccupied = cab;
        // The same camera serves both passes, so the offset and the velocity are put back before
        // each one.
        camera.offset = glm::dvec3{0.0};
        camera.velocity = {1.0, 1.0, 1.0};
        camera.move_rate = {1.0, 1.0, 1.0};
        frame(0.5);
        EXPECT_NEAR(camera.offset.x, -1.0 * cab, 1e-12) << cab;
        EXPECT_NEAR(camera.offset.y, 1.0, 1e-12) << cab << ": up stays up";
        // Cab 1 gives -1 on x and z, like a vehicle without a driver. Cab -1 turns both to +1.
        EXPECT_NEAR(camera.offset.z, -1.0 * cab, 1e-12) << cab;
    }
}

TEST_F(view_camera, facing_a_target)
{
    for (glm::dvec3 const target : {glm::dvec3{10.0, 0.0, 0.0}, glm::dvec3{-3.0, 4.0, -5.0},
                                    glm::dvec3{0.0, -2.0, 7.0}, glm::dvec3{1.0, 1.0, 1.0}})
    {
        TViewCamera facing;
        facing.position = {5.0, 2.0, -1.0};
        // The listed targets are offsets from the camera, so their length is also the expected
        // distance in the view.
        facing.look_at = facing.position + target;
        // Pending turns are set so that their clearing can be seen. If they survived, the next
        // updates would swing the camera off its target.
        facing.yaw_rate = facing.pitch_rate = 1.0;
        facing.FaceTarget();
        EXPECT_EQ(facing.yaw_rate, 0.0);
        EXPECT_EQ(facing.pitch_rate, 0.0);
        // the view puts the target straight ahead, down the view's -z axis
        glm::dmat4 view{1.0};
        facing.ViewMatrix(view);
        glm::dvec4 const seen = view * glm::dvec4(facing.look_at, 1.0);
        EXPECT_NEAR(seen.x, 0.0, 1e-9) << target.x << " " << target.y << " " << target.z;
        EXPECT_NEAR(seen.y, 0.0, 1e-9) << target.x << " " << target.y << " " << target.z;
        // Checking through the matrix tests yaw, pitch and their signs together. For (-3, 4, -5)
        // the target has to appear at (0, 0, -7.071).
        EXPECT_NEAR(seen.z, -glm::length(target), 1e-9) << target.x << " " << target.y << " " << target.z;
    }

    // straight above: the yaw stays, the camera looks up
    camera.yaw = 0.7;
    // The target has no horizontal distance from the camera at the origin, so no yaw can be worked
    // out from it and the old one is kept.
    camera.look_at = {0.0, 5.0, 0.0};
    camera.FaceTarget();
    EXPECT_EQ(camera.yaw, 0.7);
    EXPECT_DOUBLE_EQ(camera.pitch, pi / 2.0);

    // on the target itself nothing changes
    camera.look_at = camera.position;
    camera.FaceTarget();
    EXPECT_EQ(camera.yaw, 0.7);
    EXPECT_DOUBLE_EQ(camera.pitch, pi / 2.0);
}

TEST_F(view_camera, a_tied_view_looks_from_the_eye_to_the_point)
{
    TDynamicObject vehicle;
    camera.Init({100.0, 3.0, 50.0}, glm::dvec3{0.0}, &vehicle);
    // The point lies towards +z, while a free camera with zero angles looks towards -z. It can
    // appear 10 m ahead only if the view is taken from the point and not from the angles alone.
    camera.look_at = {100.0, 3.0, 60.0};
    glm::dmat4 view{1.0};
    ASSERT_TRUE(camera.ViewMatrix(view));
    glm::dvec4 const eye = view * glm::dvec4(camera.position, 1.0);
    glm::dvec4 const ahead = view * glm::dvec4(camera.look_at, 1.0);
    EXPECT_NEAR(glm::length(glm::dvec3(eye)), 0.0, 1e-9);
    EXPECT_NEAR(ahead.x, 0.0, 1e-9);
    EXPECT_NEAR(ahead.z, -10.0, 1e-9);

    // the camera's own angles turn the look-at view further: a yaw to the left shows the point to the right
    camera.yaw = 0.3;
    glm::dmat4 turned{1.0};
    camera.ViewMatrix(turned);
    EXPECT_GT((turned * glm::dvec4(camera.look_at, 1.0)).x, 0.0);
}

TEST_F(view_camera, init_and_reset_touch_only_their_fields)
{
    // Each field gets a value of its own, so the checks after Init can tell the fields that are
    // kept from those that are overwritten.
    camera.offset = {1.0, 2.0, 3.0};
    camera.move_rate = {4.0, 5.0, 6.0};
    camera.yaw_rate = 0.25;
    camera.velocity = {7.0, 8.0, 9.0};
    // The three angles go in as pitch, yaw and roll. Init clears the velocity but keeps the
    // offset, the movement rates and the pending turn.
    camera.Init({1.0, 2.0, 3.0}, {0.1, 0.2, 0.3}, nullptr);
    EXPECT_EQ(camera.up, glm::dvec3(0.0, 1.0, 0.0));
    EXPECT_EQ(camera.velocity, glm::dvec3{0.0});
    EXPECT_EQ(camera.offset, glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(camera.move_rate, glm::dvec3(4.0, 5.0, 6.0));
    EXPECT_EQ(camera.yaw_rate, 0.25);
    EXPECT_EQ(camera.pitch, 0.1);
    EXPECT_EQ(camera.yaw, 0.2);
    EXPECT_EQ(camera.roll, 0.3);

    camera.pitch_rate = camera.roll_rate = 1.0;
    // Reset clears the angles and their pending turns and leaves the position where Init put it.
    camera.Reset();
    EXPECT_EQ(glm::dvec3(camera.pitch, camera.yaw, camera.roll), glm::dvec3{0.0});
    EXPECT_EQ(glm::dvec3(camera.pitch_rate, camera.yaw_rate, camera.roll_rate), glm::dvec3{0.0});
    EXPECT_EQ(camera.position, glm::dvec3(1.0, 2.0, 3.0));
}

TEST_F(view_camera, only_camera_commands_reach_it)
{
    // A copy from before the call shows that a refused command changes nothing, besides returning
    // false.
    TViewCamera const before = camera;
    EXPECT_FALSE(camera.OnCommand(command("mastercontrollerincrease", 1.0, 1.0)));
    EXPECT_EQ(camera.move_rate, before.move_rate);
    EXPECT_EQ(camera.yaw_rate, before.yaw_rate);

    // the update takes the camera's queue, oldest first, and leaves the vehicles' queues alone
    auto& mailbox = command_mailbox_instance();
    command_recipient const vehicle_recipient = make_recipient(command_recipient_kind::vehicle, 7);
    mailbox.deliver(command("movehorizontal", 0.0, 1.0), vehicle_recipient);
    mailbox.push(command("movehorizontal", 1.0, 0.0), camera_recipient);
    // Each horizontal command sets both axes, zero included, so this one wipes the x rate of 10
    // that the command before it gave. Taken in the opposite order, x would end up as 10.
    mailbox.push(command("movehorizontal", 0.0, -1.0), camera_recipient);
    frame(0.01);
    EXPECT_EQ(camera.move_rate.x, 0.0) << "the later command holds";
    EXPECT_NEAR(camera.move_rate.z, -10.0, 1e-12);
    queued_command left;
    EXPECT_FALSE(mailbox.pop(camera_recipient, left));
    // The command for the vehicle is still there after the camera's update. Taking it here also
    // leaves nothing behind, since the fixture empties only the camera's queue.
    ASSERT_TRUE(mailbox.pop(vehicle_recipient, left));
    EXPECT_EQ(left.param2, 1.0);
}

TEST(driving_cameras, publishing_fills_the_records_of_the_layers_below)
{
    saved_value<camera_record> saved_main{Global.camera};
    saved_value<camera_record> saved_debug{Global.debug_camera};
    saved_value<bool> debug_active{debug_camera_active, false};
    TViewCamera main;
    main.Init({10.0, 20.0, 30.0}, {0.1, 0.5, 0.0}, nullptr);
    TViewCamera debug = main;
    // The second camera is a copy moved elsewhere, so the position alone shows which record came
    // from which camera.
    debug.position = {-1.0, -2.0, -3.0};
    ui::publish_cameras(main, debug);

    EXPECT_EQ(ui::published_cameras().main.position, main.position);
    EXPECT_EQ(ui::published_cameras().debug.position, debug.position);
    // Addresses are compared because active_camera returns a reference into the published pair.
    // The flag is read on each call, so switching it below takes effect without publishing again.
    EXPECT_EQ(&ui::active_camera(), &ui::published_cameras().main);
    debug_camera_active = true;
    EXPECT_EQ(&ui::active_camera(), &ui::published_cameras().debug);

    EXPECT_EQ(Global.camera.position, main.position);
    // The record's angles are in the order pitch, yaw, roll, the same order Init takes them in.
    EXPECT_EQ(Global.camera.angle, glm::dvec3(0.1, 0.5, 0.0));
    EXPECT_EQ(Global.debug_camera.position, debug.position);
    // the rotation is the view's: the camera's forward direction maps to -z
    glm::dvec3 const forward{-std::sin(0.5) * std::cos(0.1), std::sin(0.1), -std::cos(0.5) * std::cos(0.1)};
    glm::dvec3 const seen = Global.camera.rotation * forward;
    EXPECT_NEAR(seen.x, 0.0, 1e-9);
    EXPECT_NEAR(seen.y, 0.0, 1e-9);
    EXPECT_NEAR(seen.z, -1.0, 1e-9);
}

} // namespace
