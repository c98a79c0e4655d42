// The driving mode's frame, its entering of the player train, its own keys and the views of its camera.

#include "tests/ui/driving_fixture.h"

#include "application/external_messaging.h"
#include "core/parser.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "tests/support/log_lines.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

using namespace driving_test;
using ui::sub_step;

// Drives the driving mode the way the application does, through keys, mouse buttons and frames,
// and checks the cameras, the global state and the commands it posts. Entering the mode only asks
// for the player train by a posted command; a later frame takes the train over once a cab for it
// exists, and the in_cab fixture repeats these steps for the tests that start inside. Tests of
// posted commands empty the mailbox first, so that what they take is their own. Two plain tests
// cover the split of a frame's time into sub-steps and the table of hint fallbacks.
constexpr double pi = std::numbers::pi;

TEST(frame_time_split, sub_steps_of_at_most_a_hundredth_in_batches_of_five_with_full_physics)
{
    struct row
    {
        double dt;
        bool full;
        std::vector<sub_step> steps;
    };
    // The number of sub-steps is the time over 0.01 rounded up, and all of them are equally long:
    // 0.037 needs 4, each of 0.037 / 4 = 0.00925. Full physics cuts the same count into batches of
    // five with the remainder last, so 0.06 becomes 5 + 1, while without it one batch holds them
    // all. A time that is not a number gives no steps.
    row const rows[] = {
        {0.005, true, {{0.005, 1}}},
        {0.01, true, {{0.01, 1}}},
        {0.1, true, {{0.01, 5}, {0.01, 5}}},
        {0.1, false, {{0.01, 10}}},
        {0.037, false, {{0.00925, 4}}},
        {0.06, true, {{0.01, 5}, {0.01, 1}}},
        // 0.07 / 0.01 lies just above 7 in double precision
        {0.07, false, {{0.07 / 8.0, 8}}},
        {0.0, true, {}},
        // an override out of range is bounded first: a negative one is no time, a huge one a second
        {-5.0, true, {}},
        {1e12, false, {{0.01, 100}}},
        {std::nan(""), false, {}},
    };
    for (row const& r : rows)
    {
        auto const steps = ui::split_frame_time(r.dt, r.full);
        // Ends the test on a wrong count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(steps.size(), r.steps.size()) << r.dt << " " << r.full;
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            EXPECT_NEAR(steps[i].step, r.steps[i].step, 1e-15) << r.dt << " " << r.full << " #" << i;
            EXPECT_EQ(steps[i].iterations, r.steps[i].iterations) << r.dt << " " << r.full << " #" << i;
        }
    }
    // The bounded second makes 100 sub-steps, which are 20 batches of five.
    EXPECT_EQ(ui::split_frame_time(1e12, true).size(), 20u);
    // The expected value is written out here, whereas the table works it out by the division 0.07
    // / 8.
    EXPECT_NEAR(ui::split_frame_time(0.07, false)[0].step, 0.00875, 1e-15);
}

TEST(hint_fallbacks, set_commands_show_the_keys_of_their_steps)
{
    using pair = ui::driver_mode::command_pair;
    struct row
    {
        command_id command;
        pair shown;
    };
    // -1 stands for no command. A set command gives the pair that steps the control up and down, a
    // command for one state gives its toggle in the first place alone, and a command that is
    // itself a step has no fallback.
    row const rows[] = {
        {command_named("mastercontrollerset"),
         {command_named("mastercontrollerincrease"), command_named("mastercontrollerdecrease")}},
        {command_named("independentbrakeset"),
         {command_named("independentbrakeincrease"), command_named("independentbrakedecrease")}},
        {command_named("linebreakerclose"), {command_named("linebreakertoggle"), -1}},
        {command_named("batterydisable"), {command_named("batterytoggle"), -1}},
        {command_named("mastercontrollerincrease"), {-1, -1}},
        {-1, {-1, -1}},
    };
    for (row const& r : rows)
    {
        EXPECT_EQ(ui::driver_mode::hint_fallback(r.command), r.shown) << r.command;
    }
}

TEST_F(driving, binding_hints_join_the_keys_of_both_commands)
{
    mode->init();
    auto const& keys = mode->keyboard();
    command_id const increase = command_named("mastercontrollerincrease");
    command_id const decrease = command_named("mastercontrollerdecrease");
    std::string const a = keys.binding_hint(increase);
    std::string const b = keys.binding_hint(decrease);
    // With an empty hint the joined text would not show whether both commands were used, so both
    // must be bound for the checks below to mean anything.
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // The joint closes one bracket and opens the next, so the text reads as two keys once it
    // stands within one outer pair: [a] [b].
    EXPECT_EQ(mode->binding_hint_text({increase, decrease}), a + "] [" + b);
    EXPECT_EQ(mode->binding_hint_text({increase, -1}), a);
    EXPECT_EQ(mode->binding_hint_text({-1, decrease}), b);
    EXPECT_EQ(mode->binding_hint_text({-1, -1}), "");
}

TEST_F(driving, in_ghost_view_the_camera_starts_free_at_the_first_slot)
{
    // Slot 0 is filled before enter(), which reads it. The second of the three angles is the yaw,
    // hence the 0.2 below.
    Global.freefly_positions[0] = {10.0, 20.0, 30.0};
    Global.freefly_angles[0] = {0.1, 0.2, 0.0};
    log_lines const log;
    mode->enter();
    EXPECT_TRUE(freefly);
    EXPECT_EQ(mode->main_camera().position, glm::dvec3(10.0, 20.0, 30.0));
    EXPECT_EQ(mode->main_camera().yaw, 0.2);
    EXPECT_EQ(mode->main_camera().vehicle, nullptr);
    EXPECT_EQ(mode->debug_camera().position, mode->main_camera().position);
    // The global camera is already placed by enter(), before the first frame has run.
    EXPECT_EQ(Global.camera.position, glm::dvec3(10.0, 20.0, 30.0));
    EXPECT_TRUE(take_posted().empty());
    EXPECT_EQ(log.count_starting_with("Trying to enter"), 0u);
    EXPECT_EQ(log.count_starting_with("Bad scenario"), 0u);

    frame();
    EXPECT_TRUE(simulation::is_ready) << "nothing to wait for in ghost view";
    EXPECT_TRUE(freefly);
}

TEST_F(driving, a_missing_player_train_turns_to_ghost_view)
{
    Global.humanctrlvehicle = "nosuch";
    log_lines const log;
    mode->enter();
    EXPECT_EQ(log.count_starting_with("Bad scenario: failed to locate player train, \"nosuch\""), 1u);
    // The setting itself is rewritten, so the mode goes on as in ghost view and does not wait for
    // a train that cannot come.
    EXPECT_EQ(Global.humanctrlvehicle, "ghostview");
    EXPECT_TRUE(take_posted().empty());
    EXPECT_TRUE(mode->pending_train_name().empty());
}

TEST_F(driving, the_player_train_is_taken_over_once_its_cab_exists)
{
    auto& vehicle = add_vehicle("loco", {100.0, 0.0, 200.0});
    Global.humanctrlvehicle = "loco";
    log_lines const log;
    mode->enter();
    EXPECT_EQ(log.count_starting_with("Trying to enter player train, \"loco\""), 1u);
    // enter() does not take the train over itself. It posts a request with the vehicle's name and
    // place and remembers the name, and the frames then look for the cab.
    auto posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("entervehicle"));
    EXPECT_EQ(posted[0].text, "loco");
    EXPECT_EQ(posted[0].location, glm::vec3(100.f, 0.f, 200.f));
    EXPECT_EQ(mode->pending_train_name(), "loco");

    // no cab yet: the name stays pending, the camera free, and nothing is ready
    frame();
    EXPECT_EQ(mode->pending_train_name(), "loco");
    EXPECT_TRUE(freefly);
    EXPECT_FALSE(simulation::is_ready);

    // Nothing in this test answers the posted request, so the cab is added by hand. The next frame
    // finds it by the pending name.
    auto& cab = add_cab(vehicle);
    frame();
    EXPECT_EQ(simulation::PlayerTrain, &cab);
    EXPECT_EQ(player_vehicle, &vehicle);
    EXPECT_TRUE(mode->pending_train_name().empty());
    EXPECT_FALSE(freefly) << "the camera went into the cab";
    EXPECT_FALSE(mode->outside_view());
    EXPECT_TRUE(vehicle.InteriorView);
    EXPECT_EQ(mode->main_camera().vehicle, &vehicle);
    // The earlier request was taken out of the mailbox above, so this one command comes from the
    // takeover.
    posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("aidriverdisable"));

    // the head stands in the cab: at the vehicle's point of the head position
    EXPECT_NEAR(glm::length(Global.camera.position - (vehicle.Position + head.x * vehicle.VectorSide +
                                                      head.y * vehicle.VectorUp + head.z * vehicle.VectorFront)),
                0.0, 1e-9);
    EXPECT_FALSE(simulation::is_ready) << "the cab's definition is not loaded";
    // Being in the cab is not enough: the simulation counts as ready at the first frame after the
    // cab is loaded as well.
    cab.Loaded = true;
    frame();
    EXPECT_TRUE(simulation::is_ready);
}

// Starts each test with the player already in the front cab of "loco". The cab is added after
// enter() and taken over by the frame that follows, and the mailbox is emptied last, so the
// commands of entering are not counted by a test. The cab is not marked as loaded.
class in_cab : public driving
{
protected:
    in_cab()
    {
        vehicle = &add_vehicle("loco", {100.0, 0.0, 200.0});
        Global.humanctrlvehicle = "loco";
        mode->enter();
        cab = &add_cab(*vehicle);
        frame();
        empty_mailbox();
    }

    // These point at objects kept by the simulation and dangle once its vehicles are cleared.
    TDynamicObject* vehicle{nullptr};
    TDriverCab* cab{nullptr};
};

TEST_F(in_cab, f4_steps_out_beside_the_cab_and_back_to_the_same_head)
{
    glm::dvec3 const head_world = Global.camera.position;
    key(GLFW_KEY_F4);
    EXPECT_TRUE(freefly);
    EXPECT_EQ(mode->main_camera().vehicle, nullptr);
    EXPECT_FALSE(vehicle->InteriorView);
    // Copied, not referenced, because the camera moves again on the second F4.
    glm::dvec3 const out = mode->main_camera().position;
    // W + 1.25 m along the left vector (the front cab is occupied), 1.6 m above the vehicle
    EXPECT_NEAR(out.x, head_world.x + 3.0 + 1.25, 1e-9);
    EXPECT_NEAR(out.z, head_world.z, 1e-9);
    EXPECT_NEAR(out.y, vehicle->Position.y + 1.6, 1e-9);
    // facing the vehicle: its position lies straight ahead
    glm::dmat4 view{1.0};
    mode->main_camera().ViewMatrix(view);
    // In the camera's own space straight ahead is negative z, so zero x and y with z below 0 means
    // that both yaw and pitch aim at the vehicle.
    glm::dvec4 const seen = view * glm::dvec4(vehicle->Position, 1.0);
    EXPECT_NEAR(seen.x, 0.0, 1e-9);
    EXPECT_NEAR(seen.y, 0.0, 1e-9);
    EXPECT_LT(seen.z, 0.0);
    EXPECT_EQ(cab->DriverPosition, head);

    frame();
    key(GLFW_KEY_F4);
    EXPECT_FALSE(freefly);
    EXPECT_EQ(mode->main_camera().vehicle, vehicle);
    // While tied to a vehicle the camera holds an offset within it, and after the return this is
    // the driver's unchanged head position.
    EXPECT_EQ(mode->main_camera().offset, head);
    frame();
    EXPECT_NEAR(glm::length(Global.camera.position - head_world), 0.0, 1e-9);
}

TEST_F(in_cab, shift_f4_goes_round_the_outside_views)
{
    // the view last used outside is shown first
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // from the cab: view 0
    EXPECT_EQ(mode->external_view_index(), 0);
    // Already outside, each press steps on by one: view 0, then 1, then 2.
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
    ASSERT_EQ(mode->external_view_index(), 2);
    key(GLFW_KEY_F4); // back into the cab
    ASSERT_FALSE(freefly);

    std::vector<int> shown;
    for (int i = 0; i < 3; ++i)
    {
        key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
        shown.push_back(mode->external_view_index());
        frame();
    }
    // The first press from the cab shows view 2 again instead of stepping on; the next goes to 3,
    // and the one after wraps to 0.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 0}));
    EXPECT_TRUE(freefly);
    EXPECT_TRUE(mode->outside_view());
}

TEST_F(in_cab, the_outside_views_stand_where_the_table_puts_them)
{
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // view 0: high beside the front end
    // A reference to the live camera, so the checks after each key press see the new view. They
    // run without a frame between, as the key itself places the camera.
    auto const& camera = mode->main_camera();
    EXPECT_EQ(camera.vehicle, vehicle);
    // e = 1 (front cab, reverser neutral)
    EXPECT_NEAR(camera.offset.x, 3.0 * 1.5, 1e-12);
    // The offsets of views 0 to 2 are in the vehicle's own axes, with its width of 3 and length of
    // 20 as factors. Here that makes 4.5 to the left, 5 up and 20 * -0.4 = -8 along it.
    EXPECT_NEAR(camera.offset.y, 5.0, 1e-12);
    EXPECT_NEAR(camera.offset.z, 20.0 * -0.4, 1e-12);
    EXPECT_EQ(camera.yaw, 0.0);

    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // view 1: the rear end, looking back
    EXPECT_NEAR(camera.offset.x, -4.5, 1e-12);
    EXPECT_NEAR(camera.offset.z, 20.0 * 0.2 * -1.0, 1e-12);
    EXPECT_DOUBLE_EQ(camera.yaw, pi);

    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // view 2: low at the side
    EXPECT_NEAR(camera.offset.x, 3.0 * -0.65, 1e-12);
    EXPECT_NEAR(camera.offset.y, 0.9, 1e-12);
    EXPECT_NEAR(camera.offset.z, 3.0, 1e-12);

    // view 3: free, 50 m ahead of the occupied cab, 10 m to the side, 1.6 m up
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
    // Untied from the vehicle, this view is placed in world coordinates: with the vehicle at (100,
    // 0, 200) it stands at (90, 1.6, 250).
    EXPECT_EQ(camera.vehicle, nullptr);
    EXPECT_NEAR(camera.position.x, vehicle->Position.x - 10.0, 1e-9);
    EXPECT_NEAR(camera.position.y, vehicle->Position.y + 1.6, 1e-9);
    EXPECT_NEAR(camera.position.z, vehicle->Position.z + 50.0, 1e-9);

    // a view moved by the user comes back as it was left, while it belongs to the same vehicle
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // view 0 again
    mode->main_camera().offset.x += 2.0; // moved by the user
    // The frame saves the moved offset, 4.5 + 2.0 = 6.5, as the state of view 0.
    frame();
    auto const kept = camera.offset;
    ASSERT_NEAR(kept.x, 6.5, 1e-9);
    // Into the cab, then out to the free camera beside it. That camera is not one of the numbered
    // views, so Shift+F4 brings back view 0 as it was left and not view 1.
    key(GLFW_KEY_F4);
    key(GLFW_KEY_F4);
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
    EXPECT_EQ(camera.offset, kept);
}

TEST_F(in_cab, without_an_occupied_cab_the_free_view_has_no_forward_shift)
{
    // The forward shift is 50 m times the occupied cab, so 0 leaves the camera level with the
    // vehicle, while the 10 m to the side stay.
    vehicle->Physics->CabOccupied = 0;
    mode->place_free_camera(false);
    auto const& camera = mode->main_camera();
    EXPECT_NEAR(camera.position.x, vehicle->Position.x - 10.0, 1e-9);
    EXPECT_NEAR(camera.position.y, vehicle->Position.y + 1.6, 1e-9);
    EXPECT_NEAR(camera.position.z, vehicle->Position.z, 1e-9);
}

TEST_F(in_cab, the_middle_button_zooms_at_fifteen_a_second)
{
    // Holding the button raises the zoom by 15 * 0.1 = 1.5 an update, from 1 to 2.5. Three more
    // would reach 7 and stop at the upper limit. Once released it falls at the same rate, 4.5 -
    // 1.5 = 3.0, and a whole second would take it below 1, where it stops.
    mode->on_mouse_button(GLFW_MOUSE_BUTTON_MIDDLE, command_press, 0);
    mode->update_camera(0.1);
    EXPECT_FLOAT_EQ(Global.zoom_factor, 2.5f);
    for (int i = 0; i < 3; ++i)
    {
        mode->update_camera(0.1);
    }
    EXPECT_FLOAT_EQ(Global.zoom_factor, 4.5f) << "at most 4.5";
    mode->on_mouse_button(GLFW_MOUSE_BUTTON_MIDDLE, command_release, 0);
    mode->update_camera(0.1);
    EXPECT_FLOAT_EQ(Global.zoom_factor, 3.0f);
    mode->update_camera(1.0);
    EXPECT_FLOAT_EQ(Global.zoom_factor, 1.f) << "never below 1";
}

TEST_F(in_cab, the_left_button_turns_a_free_camera_to_the_player_within_1500_m)
{
    key(GLFW_KEY_F4);
    Global.cab_control_mouse_mode = false;
    // The button stays pressed through both rows; the turning itself happens in update_camera.
    mode->on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, command_press, 0);

    struct row
    {
        double distance;
        bool turns;
    };
    for (row const r : {row{1200.0, true}, row{1600.0, false}})
    {
        ui::driver_mode& m = *mode;
        // put the free camera away from the train, looking elsewhere
        m.place_free_camera(false);
        m.main_camera().position = vehicle->Position + glm::dvec3(r.distance, 0.0, 0.0);
        m.main_camera().look_at = vehicle->Position + glm::dvec3(r.distance, 0.0, 500.0);
        // A yaw that neither row expects, so a camera that does not turn at all fails both.
        m.main_camera().yaw = 1.0;
        // The camera turns at once, not over time, so a step of zero seconds is enough.
        m.update_camera(0.0);
        // The aim is 0.4 of the vehicle's height of 4 above its position, 1.6 m up.
        glm::dvec3 const d = vehicle->Position + vehicle->VectorUp * 0.4 * 4.0 - m.main_camera().position;
        // Yaw 0 looks along negative z, hence the two minus signs. From 1200 m along x, d.x is
        // -1200 and d.z is 0, which gives pi / 2.
        double const to_player = std::atan2(-d.x, -d.z);
        // In the far row the point looked at lies 500 m along positive z, which is a yaw of pi. It
        // is compared modulo a full turn, because -pi is the same heading.
        if (r.turns)
        {
            EXPECT_NEAR(m.main_camera().yaw, to_player, 1e-9) << r.distance;
        }
        else
        {
            // no vehicle near, none looked at before: the camera faces the point it looked at
            EXPECT_NEAR(std::remainder(m.main_camera().yaw - pi, 2.0 * pi), 0.0, 1e-9) << r.distance;
        }
    }
}

TEST_F(in_cab, a_removed_vehicle_leaves_nothing_pointing_at_it)
{
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT); // an outside view tied to the vehicle, saved by the frame
    frame();
    ASSERT_EQ(mode->main_camera().vehicle, vehicle);
    // Drops the objects without telling the mode, so the next frame has to notice that its camera,
    // the player's train and vehicle are gone.
    simulation::Vehicles.clear(); // the cabs go first, then the vehicles
    frame();
    EXPECT_EQ(mode->main_camera().vehicle, nullptr);
    EXPECT_EQ(player_vehicle, nullptr);
    EXPECT_EQ(simulation::PlayerTrain, nullptr);
    frame();
    // The view saved for the removed vehicle must not come back, and with no train to return to F4
    // leaves the camera free.
    key(GLFW_KEY_F4, GLFW_MOD_SHIFT);
    key(GLFW_KEY_F4);
    frame();
    EXPECT_TRUE(freefly);
    EXPECT_EQ(mode->main_camera().vehicle, nullptr);
}

TEST_F(in_cab, ctrl_and_a_digit_stores_the_free_camera_then_jumps_back_to_it)
{
    key(GLFW_KEY_F4);
    frame();
    ui::driver_mode& m = *mode;
    m.main_camera().position = {1.5, 2.25, -3.0};
    m.main_camera().pitch = 0.5;
    m.main_camera().yaw = -1.0;
    m.main_camera().roll = 0.0;
    {
        // This log ends with the block, so the second press below is counted by a log of its own.
        log_lines const log;
        key(GLFW_KEY_3, GLFW_MOD_CONTROL);
        // Two counts: one camera line in all, and that line with this text. The angles are written
        // in degrees, so pitch 0.5 becomes 28.647890 and yaw -1.0 becomes -57.295780, with the
        // slot's number after the roll.
        EXPECT_EQ(log.count_starting_with("camera "), 1u);
        EXPECT_EQ(log.count_starting_with("camera 1.500000 2.250000 -3.000000 28.647890 -57.295780 0.000000 3 "
                                          "endcamera"),
                  1u);
    }
    EXPECT_EQ(Global.freefly_positions[3], glm::dvec3(1.5, 2.25, -3.0));

    // Moved away so that the jump shows. The second press finds the slot filled and goes there,
    // storing and logging nothing.
    m.main_camera().position = {100.0, 0.0, 0.0};
    log_lines const log;
    key(GLFW_KEY_3, GLFW_MOD_CONTROL);
    EXPECT_EQ(log.count_starting_with("camera "), 0u);
    EXPECT_EQ(m.main_camera().position, glm::dvec3(1.5, 2.25, -3.0));
    EXPECT_EQ(m.main_camera().pitch, 0.5);
    // The global camera follows with the key press itself, without waiting for a frame.
    EXPECT_EQ(Global.camera.position, glm::dvec3(1.5, 2.25, -3.0));
}

TEST_F(driving, shift_and_a_digit_queues_the_keyboard_event_unless_paused)
{
    // A local object, so its destructor empties the global queue even when an ASSERT leaves the
    // test early.
    struct events_emptied
    {
        ~events_emptied() { simulation::Events = event_scheduler{}; }
    } const emptied;
    cParser definition("keyctrl01 multiple 0 none endevent");
    ASSERT_NE(simulation::Events.insert(make_event(definition)), nullptr);
    mode->enter();
    // Whatever enter() posted is removed, so the empty mailbox below speaks for the digit keys
    // alone.
    empty_mailbox();

    Global.pause_state = 1;
    key(GLFW_KEY_1, GLFW_MOD_SHIFT);
    EXPECT_TRUE(take_posted().empty()) << "paused";

    Global.pause_state = 0;
    key(GLFW_KEY_2, GLFW_MOD_SHIFT);
    EXPECT_TRUE(take_posted().empty()) << "no keyctrl02";
    // The digit is written with two places after "keyctrl", so 1 asks for keyctrl01. The event is
    // posted as a command and not queued directly.
    key(GLFW_KEY_1, GLFW_MOD_SHIFT);
    auto const posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("queueevent"));
    EXPECT_EQ(posted[0].text, "keyctrl01");
}

TEST_F(driving, alt_toggles_picking_without_a_log_line)
{
    mode->enter();
    // Alt toggles only while mouse control is on; the end of the test switches it off and finds
    // the mode unchanged.
    Global.mousecontrol = true;
    bool const before = Global.cab_control_mouse_mode;
    log_lines const log;
    mode->on_key(GLFW_KEY_LEFT_ALT, 0, command_press, GLFW_MOD_ALT);
    EXPECT_EQ(Global.cab_control_mouse_mode, !before);
    mode->on_key(GLFW_KEY_LEFT_ALT, 0, command_release, 0);
    EXPECT_EQ(Global.cab_control_mouse_mode, !before) << "a release does nothing";
    // Either Alt key toggles, so the second press undoes the first and brings back the starting
    // value.
    mode->on_key(GLFW_KEY_RIGHT_ALT, 0, command_press, GLFW_MOD_ALT);
    EXPECT_EQ(Global.cab_control_mouse_mode, before);
    EXPECT_EQ(log.count_starting_with("Key pressed"), 0u);

    Global.mousecontrol = false;
    mode->on_key(GLFW_KEY_LEFT_ALT, 0, command_press, GLFW_MOD_ALT);
    EXPECT_EQ(Global.cab_control_mouse_mode, before);
}

TEST_F(driving, own_keys_are_logged_by_name_with_their_modifiers)
{
    mode->enter();
    log_lines const log;
    key(GLFW_KEY_F6, GLFW_MOD_SHIFT | GLFW_MOD_CONTROL);
    key(GLFW_KEY_F7);
    auto const lines = log.take();
    // The modifiers are named in a fixed order, Shift before Ctrl, ahead of the key.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Key pressed: [Shift]+[Ctrl]+[F6]"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Key pressed: [F7]"), 1);
}

TEST_F(driving, debug_keys_act_only_in_debug_mode)
{
    mode->enter();
    Global.timespeed = 1.0;
    bool const wire = Global.wireframe;
    key(GLFW_KEY_F6, GLFW_MOD_CONTROL);
    key(GLFW_KEY_F7);
    EXPECT_EQ(Global.timespeed, 1.0);
    EXPECT_EQ(Global.wireframe, wire);

    debugmode = true;
    // Differs from the 1.0 set above, so plain F6 is seen to go to the configured speed and not
    // merely to 1.
    saved_value<double> configured{Global.default_timespeed, 2.0};
    struct row
    {
        int mods;
        double speed;
    };
    // The row with both modifiers would fail if either one were tested alone first: it must give
    // 60, not 20 or 5.
    for (row const r : {row{GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, 60.0}, row{GLFW_MOD_CONTROL, 20.0},
                        row{GLFW_MOD_SHIFT, 5.0}, row{0, 2.0}})
    {
        key(GLFW_KEY_F6, r.mods);
        EXPECT_EQ(Global.timespeed, r.speed) << r.mods;
    }
    key(GLFW_KEY_F7);
    EXPECT_EQ(Global.wireframe, !wire);
    key(GLFW_KEY_F7, GLFW_MOD_SHIFT);
    EXPECT_EQ(Global.wireframe, !wire) << "Shift alone does nothing";
    // With both modifiers F7 switches on the debug camera.
    key(GLFW_KEY_F7, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    EXPECT_TRUE(debug_camera_active);
}

TEST_F(driving, a_paused_frame_runs_no_simulation_but_the_camera_moves_on)
{
    mode->enter();
    double const clock_before = timer_sim_total();
    Global.pause_state = 1;
    // Pushed after the pause is set, so the command can take effect only if a paused frame still
    // hands the camera its commands.
    command_mailbox_instance().push(
        [] {
            queued_command record;
            record.command = command_named("movehorizontal");
            record.param2 = 2.0 / 3.0;
            return record;
        }(),
        make_recipient(command_recipient_kind::camera));
    frame(0.1);
    // The step is zero and the total has not moved, although the frame lasted 0.1 s.
    EXPECT_EQ(timer_sim_delta(), 0.0);
    EXPECT_EQ(timer_sim_total(), clock_before);
    EXPECT_GT(mode->main_camera().position.z, 0.0) << "the free camera flew on while paused";
}

// Sends nothing anywhere; counts the records.
class counted_transport : public external_messaging::transport
{
public:
    bool deliver(std::span<std::uint8_t const> record) override
    {
        // The span only views the sender's bytes, so they are copied to be read after the call.
        records.emplace_back(record.begin(), record.end());
        return true;
    }
    std::vector<std::vector<std::uint8_t>> records;
};

TEST_F(driving, a_pause_is_reported_once_to_the_companion)
{
    counted_transport sent;
    // The transport is a local registered by its address, so it is taken out again before the
    // first ASSERT that could leave the test.
    external_messaging::set_transport(&sent);
    Global.multiplayer = 1;
    mode->enter();
    frame(0.05);
    // Drops the reports of entering and of the first frame, so the count below belongs to the
    // pause.
    sent.records.clear();
    Global.pause_state = 1;
    // Ten paused frames must give one record: the change is reported, not the state of each frame.
    for (int i = 0; i < 10; ++i)
    {
        frame(0.05);
    }
    external_messaging::set_transport(nullptr);
    ASSERT_EQ(sent.records.size(), 1u);
    std::int32_t code = 0;
    // The code is the second 32-bit value of the record. Copying it avoids reading an integer from
    // a byte buffer that need not be aligned for one.
    std::memcpy(&code, sent.records[0].data() + 4, sizeof(code));
    EXPECT_EQ(code, 5);
}

TEST_F(driving, a_long_stall_and_huge_or_negative_steps_do_not_hang)
{
    mode->enter();
    frame(3600.0); // an hour of suspended machine: the real-time loop catches up 50 rounds and drops the rest
    frame();
    // The split bounds both steps: the huge one to a second, 100 sub-steps at most, and the
    // negative one to none.
    for (double override_step : {1e12, -5.0})
    {
        timer_set_delta_override(override_step);
        frame();
    }
    timer_set_delta_override(-1.0);
    // Coming this far is the check, since a loop without a bound would not return from frame().
    SUCCEED();
}

} // namespace
