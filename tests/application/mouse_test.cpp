/*
 * Feeds made-up button, cursor and wheel events to a mouse_handler and checks which commands come
 * out. A press in the cab only asks the renderer for a pick; the answer then decides between a
 * repeating command, a lever drag and turning the view, so the tests control when it arrives.
 * Repeats need frames, in which the test clock moves, the timer measures it and the handler polls.
 * Reading the posted records also removes them, so each check covers what happened since the last
 * one. Global settings, the hooks and the renderer are shared by the process and are put back
 * after each test.
 */
#include "input_fakes.h"
#include "main_loop_test_support.h"

#include "application/command_queue.h"
#include "application/mouse_input.h"
#include "core/globals.h"
#include "core/timer.h"
#include "gfx/renderer.h"
#include "tests/support/files.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{

using loop_test::camera;
using loop_test::driven_cab;
using loop_test::player;

// The names are looked up while compiling, and the tests compare posted records with these ids.
constexpr command_id hornlow = command_named("hornlowactivate");
constexpr command_id reverserincrease = command_named("reverserincrease");
constexpr command_id secondincrease = command_named("secondcontrollerincrease");
constexpr command_id secondincreasefast = command_named("secondcontrollerincreasefast");
constexpr command_id masterincrease = command_named("mastercontrollerincrease");
constexpr command_id masterincreasefast = command_named("mastercontrollerincreasefast");
constexpr command_id masterdecrease = command_named("mastercontrollerdecrease");
constexpr command_id masterset = command_named("mastercontrollerset");
constexpr command_id viewturn = command_named("viewturn");

// Stand-ins for cab sub-models: only their addresses are handed around.
TSubModel* submodel(std::uintptr_t n)
{
    // Made-up addresses 64 bytes apart, the first at 0x10040: distinct and not null, which is all
    // that comparing needs. They must never be dereferenced.
    return reinterpret_cast<TSubModel*>(0x10000 + n * 64);
}
TSubModel* const horn = submodel(1);
TSubModel* const dirkey = submodel(2);
TSubModel* const shuntmode = submodel(3);
TSubModel* const mainctrl = submodel(4);
TSubModel* const brakectrl = submodel(5);
TSubModel* const localbrake = submodel(6);
TSubModel* const scndctrl = submodel(7);
TSubModel* const jointctrl = submodel(8);
TSubModel* const screen = submodel(9);

// Holds a handler in cab-control mode with the nine made-up controls registered under their cab
// names. The last name has no binding, so screen stands for a control that clicks cannot operate.
class mouse : public loop_test::environment
{
protected:
    void SetUp() override
    {
        environment::SetUp();
        auto fake = std::make_unique<picking_renderer>();
        // Ownership moves to current_renderer on the next line; this pointer is good until
        // TearDown resets it.
        renderer = fake.get();
        current_renderer = std::move(fake);
        Global.cab_control_mouse_mode = true;
        // Fixes the lever track used in the drag tests: it runs from 0.8 of the height, y 576, up
        // to 0.2 of it, y 144, and is 432 pixels long.
        Global.height = 720;
        // A drag has to bring the cursor back to this place when it ends.
        Global.cursor_position = {100, 200};
        Global.fieldofview = 45.f;
        freefly = false;
        driven_cab().controls = {{horn, "hornlow_bt:"},   {dirkey, "dirkey:"},       {shuntmode, "shuntmodepower:"},
                                 {mainctrl, "mainctrl:"}, {brakectrl, "brakectrl:"}, {localbrake, "localbrake:"},
                                 {scndctrl, "scndctrl:"}, {jointctrl, "jointctrl:"}, {screen, "nosuchcontrol:"}};
        handler.init();
    }
    void TearDown() override
    {
        current_renderer.reset();
        // The hooks are process-wide and hold references to local variables of a test body, so a
        // later click must not find them.
        mouse_hooks::installed().screen_touch = nullptr;
        mouse_hooks::installed().scenery_click = nullptr;
        Global.height = 0;
        Global.cursor_position = {0, 0};
        Global.fieldofview = 45.f;
        stopwatches::mainloop_total.accumulator = 666.67f;
        freefly = false;
        environment::TearDown();
    }

    // What reached the driven train since the last call, oldest first.
    static std::vector<posted> train() { return records_of(command_mailbox_instance().take_pending()[player]); }
    // View commands come from the camera's own queue, so reading them does not use up the train's
    // records.
    static std::vector<posted> view() { return records_of(loop_test::pop_all(camera)); }

    // A click of a button on a control: the press, then the renderer's answer.
    void press_on(TSubModel* control, int button = 0)
    {
        // The renderer's answer applies to the pick that this press asked for, so the order of the
        // two calls cannot be swapped.
        handler.button(button, GLFW_PRESS);
        renderer->answer_control_pick(control);
    }

    // One frame of `seconds`: the timer measures it, then the mouse polls.
    void frame(double seconds)
    {
        // poll works with the step that timer_update measured; polling first would use the
        // previous frame's time.
        test_clock::advance(seconds);
        timer_update(false);
        handler.poll();
    }

    picking_renderer* renderer = nullptr;
    // Declared before the handler, which is built with a reference to it; members are constructed
    // in the order of declaration.
    recording_cursor cursor;
    mouse_handler handler{cursor};
};

TEST_F(mouse, click_posts_at_the_answer_and_releases_with_the_button)
{
    // The press alone cannot know what lies under the cursor, so the command waits for the answer.
    handler.button(0, GLFW_PRESS);
    EXPECT_TRUE(train().empty()); // nothing before the pick is answered
    renderer->answer_control_pick(horn);
    EXPECT_EQ(train(), (std::vector<posted>{{hornlow, command_press}}));
    handler.button(0, GLFW_RELEASE);
    EXPECT_EQ(train(), (std::vector<posted>{{hornlow, command_release}}));

    // let go before the answer: press and release together, and nothing repeats
    handler.button(0, GLFW_PRESS);
    // The button is already up when the answer comes. The click must still count, so press and
    // release are posted together, in that order.
    handler.button(0, GLFW_RELEASE);
    EXPECT_TRUE(train().empty());
    renderer->answer_control_pick(horn);
    EXPECT_EQ(train(), (std::vector<posted>{{hornlow, command_press}, {hornlow, command_release}}));
    // 100 frames of 10 ms make one second, well past the quarter second and one interval after
    // which a button still taken as held would repeat.
    for (int i = 0; i < 100; ++i)
    {
        frame(0.01);
    }
    EXPECT_TRUE(train().empty());

    // a click on nothing, or on a control without a binding, posts nothing
    press_on(nullptr);
    handler.button(0, GLFW_RELEASE);
    press_on(screen);
    handler.button(0, GLFW_RELEASE);
    EXPECT_TRUE(train().empty());
}

// The first repeat comes a quarter second plus one interval after the answer, not after the
// quarter second alone. With an interval of 0.04 s the repeats are due at 0.29, 0.33, 0.37 and
// 0.41 s.
TEST_F(mouse, held_button_repeats_after_a_quarter_second_and_one_interval)
{
    double const interval = handler.repeat_interval();
    ASSERT_GT(interval, 0.0);
    // Much shorter than the interval, so each repeat is timed to within one step; the tolerances
    // below allow for exactly that.
    constexpr double step = 0.005;

    press_on(dirkey);
    EXPECT_EQ(train(), (std::vector<posted>{{reverserincrease, command_press}}));
    std::vector<double> repeats; // seconds after the answer
    double elapsed = 0.0;
    // The extra half interval ends the loop at 0.43 s, between the fourth repeat and the fifth, so
    // rounding cannot change the count.
    while (elapsed < 0.25 + 4.5 * interval)
    {
        frame(step);
        elapsed += step;
        for (auto const& record : train())
        {
            EXPECT_EQ(record, (posted{reverserincrease, command_repeat}));
            repeats.push_back(elapsed);
        }
    }
    handler.button(0, GLFW_RELEASE);
    EXPECT_EQ(train(), (std::vector<posted>{{reverserincrease, command_release}}));

    // Fatal, because the lines below index the list.
    ASSERT_EQ(repeats.size(), 4u);
    // The 1e-9 covers the rounding that adds up when 0.005 is summed many times.
    EXPECT_GT(repeats[0], 0.25 + interval - 1e-9);
    EXPECT_LE(repeats[0], 0.25 + interval + step + 1e-9);
    for (std::size_t i = 1; i < repeats.size(); ++i)
    {
        EXPECT_NEAR(repeats[i] - repeats[i - 1], interval, step + 1e-9);
    }
}

// Speeds run from 0, the slowest, to 31, the fastest, and a larger value gives the same interval
// as 31. Rates below 2.5 or above 30 per second are held at the ends in the same way.
TEST_F(mouse, repeat_interval_follows_the_keyboard_speed)
{
    EXPECT_DOUBLE_EQ(mouse_repeat_interval(0), 0.5);
    EXPECT_DOUBLE_EQ(mouse_repeat_interval(31), 0.04);
    EXPECT_DOUBLE_EQ(mouse_repeat_interval(62), 0.04);
    EXPECT_EQ(keyboard_speed_from_rate(2.5), 0);
    EXPECT_EQ(keyboard_speed_from_rate(1.0), 0);
    EXPECT_EQ(keyboard_speed_from_rate(30.0), 31);
    EXPECT_EQ(keyboard_speed_from_rate(50.0), 31);
    EXPECT_EQ(keyboard_speed_from_rate(25.0), 25); // the X server's usual rate
    // without a window system the fastest speed
    EXPECT_DOUBLE_EQ(handler.repeat_interval(), 0.04);
}

TEST_F(mouse, tracked_commands_repeat_slower_until_the_cursor_travels_and_shift_gives_the_untracked_fast_variant)
{
    // Runs one second in frames of 10 ms and counts only repeats. It takes the posted records as
    // it goes, so a press or release must be checked before it is called.
    auto const repeats_in_a_second = [&]
    {
        int count = 0;
        for (int i = 0; i < 100; ++i)
        {
            frame(0.01);
            for (auto const& record : train())
            {
                count += record.action == command_repeat;
            }
        }
        return count;
    };
    double const interval = handler.repeat_interval();

    // the cursor stays where it was clicked: 0.15 of the rate
    handler.move(300, 300);
    press_on(shuntmode);
    EXPECT_EQ(train(), (std::vector<posted>{{secondincrease, command_press}}));
    int const still = repeats_in_a_second();
    // At 0.15 of the rate the interval grows from 0.04 to about 0.267 s. The 0.75 s left after the
    // delay hold 2.8 of those, so two or three repeats pass.
    EXPECT_NEAR(still, (1.0 - 0.25) / (interval / 0.15), 1.0);
    // half the window height away: the normal rate (after the time gathered at the slow rate has been spent)
    handler.move(300, 300 + 360);
    // Time gathered at the slow rate may release a repeat as soon as the rate rises; this frame
    // lets that happen, and its records are thrown away before counting.
    frame(0.01);
    train();
    int const moved = repeats_in_a_second();
    // The initial delay is over by now, so the whole second counts: 25 repeats, give or take one.
    EXPECT_NEAR(moved, 1.0 / interval, 1.0);
    handler.button(0, GLFW_RELEASE);
    train();

    // with shift: the fast variant, at the normal rate while the cursor stays
    Global.shift_state = true;
    handler.move(300, 300);
    press_on(shuntmode);
    EXPECT_EQ(train(), (std::vector<posted>{{secondincreasefast, command_press}}));
    // The cursor has not moved, yet 0.75 / 0.04 gives about 19 repeats: the fast variant is not
    // slowed for a still cursor.
    EXPECT_NEAR(repeats_in_a_second(), (1.0 - 0.25) / interval, 1.0);
    handler.button(0, GLFW_RELEASE);
    EXPECT_EQ(train(), (std::vector<posted>{{secondincreasefast, command_release}}));

    // and the wheel's master controller increase becomes its fast variant too
    handler.scroll(1.0);
    EXPECT_EQ(train(), (std::vector<posted>{{masterincreasefast, command_press}}));
}

TEST_F(mouse, dragging_the_master_controller_sets_every_position_and_puts_the_cursor_back)
{
    // Ten positions divide the 432-pixel track into bands of 43.2 pixels. Position 3 is the band
    // from 129.6 to 172.8 pixels above the bottom, and its middle is y 424.8.
    vehicle_controls controls;
    controls.main_controller_positions = 10;
    controls.main_controller_position = 3;
    driven_cab().controlled = controls;

    press_on(mainctrl);
    EXPECT_TRUE(train().empty()); // the click itself posts nothing
    // The cursor is disabled once, when the drag begins, and set to normal again on release.
    ASSERT_EQ(cursor.modes, std::vector<int>{GLFW_CURSOR_DISABLED});
    ASSERT_EQ(cursor.positions.size(), 1u);
    // the cursor goes to the middle of position 3's band: 0.8 H - 3.5 × (0.6 H / 10)
    EXPECT_DOUBLE_EQ(cursor.positions[0].first, 720.0);
    EXPECT_NEAR(cursor.positions[0].second, 576.0 - 3.5 * 43.2, 1e-9);
    // An event at the very place the cursor was put must give the current position back; otherwise
    // grabbing the lever would already move it.
    handler.move(720.0, cursor.positions[0].second);
    EXPECT_EQ(train(), (std::vector<posted>{{masterset, command_press, 3.0}}));

    // from the top of the track to the bottom
    std::vector<double> values;
    // Moves down one pixel at a time, starting above the track. Position 10 belongs to y 144 and
    // above, and 0 to the lowest band and everything under it.
    for (int y = 0; y <= 720; ++y)
    {
        handler.move(720.0, y);
        for (auto const& record : train())
        {
            ASSERT_EQ(record.command, masterset);
            // Moves inside one band may post the same value again, so only changes are kept. The
            // final list then shows that no position is skipped or comes back.
            if (values.empty() || values.back() != record.param1)
            {
                values.push_back(record.param1);
            }
        }
    }
    EXPECT_EQ(values, (std::vector<double>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    handler.button(0, GLFW_RELEASE);
    // The release carries the last value set, which is 0 at the bottom of the track.
    EXPECT_EQ(train(), (std::vector<posted>{{masterset, command_release, 0.0}}));
    EXPECT_EQ(cursor.positions.back(), std::pair(100.0, 200.0));
    EXPECT_EQ(cursor.modes.back(), GLFW_CURSOR_NORMAL);
    handler.move(720.0, 0.0);
    EXPECT_TRUE(train().empty()); // the drag is over
}

TEST_F(mouse, every_lever_kind_starts_where_it_stands_and_spans_the_track)
{
    // One lever with the state of both vehicles, since the controllers read the controlled one and
    // the brakes the occupied one. Members left out of the initialisers keep their defaults.
    struct lever_case
    {
        char const* name;
        TSubModel* control;
        vehicle_controls controlled;
        vehicle_controls occupied;
        double start_y; // where the drag puts the cursor
        double top;     // posted with the cursor above the track
        double bottom;  // posted with the cursor below the track
    };
    vehicle_controls const joint{.main_controller_positions = 8, .main_controller_position = 4};
    vehicle_controls const seated{.independent_brake_position = 0.5};
    // The main lever covers both sets of positions here: 6 + 4 make ten bands, 2 + 1 puts it in
    // band 3, and the top posts 10.
    vehicle_controls const split{.main_controller_positions = 6,
                                 .second_controller_positions = 4,
                                 .second_positions_in_main = true,
                                 .main_controller_position = 2,
                                 .second_controller_position = 1};
    vehicle_controls const second{.second_controller_positions = 4, .second_controller_position = 1};
    vehicle_controls const local{.independent_brake_position = 0.25};
    vehicle_controls const brake{.train_brake_position = 2.5, .train_brake_notch0 = 1.0, .train_brake_notch1 = 5.0};

    // The start is 576 minus the way up the track. Stepped levers add half a step to land in the
    // middle of a band; continuous ones do not. For the train brake, 0.375 reversed is 0.625,
    // which is 270 pixels up, at y 306.
    lever_case const cases[] = {
        // 0.5 × 4 / 8 + 0.5 - 0.5 × 0.5 = 0.5
        {"joint controller", jointctrl, joint, seated, 576.0 - 0.5 * 432.0, 1.0, 0.0},
        // positions 2 + 1 of 6 + 4
        {"master with secondary positions", mainctrl, split, {}, 576.0 - 3.5 * 43.2, 10.0, 0.0},
        // reversed: position 1 of 4 lies at step 3
        {"secondary controller", scndctrl, second, {}, 576.0 - 3.5 * 108.0, 0.0, 4.0},
        // reversed and continuous; the brakes are those of the occupied vehicle
        {"independent brake", localbrake, {}, local, 576.0 - 0.75 * 432.0, 0.0, 1.0},
        // (2.5 - 1) / (5 - 1) = 0.375, reversed
        {"train brake", brakectrl, {}, brake, 576.0 - 0.625 * 432.0, 0.0, 1.0},
    };
    for (auto const& lever : cases)
    {
        SCOPED_TRACE(lever.name);
        driven_cab().controlled = lever.controlled;
        driven_cab().occupied = lever.occupied;
        // Cleared for each case, so that the first entry is where this drag put the cursor.
        cursor.positions.clear();
        press_on(lever.control);
        ASSERT_EQ(cursor.positions.size(), 1u);
        EXPECT_NEAR(cursor.positions[0].second, lever.start_y, 1e-9);
        // Both moves end outside the track, at y 0 and y 720. Each must post one value, held at
        // the end of the lever's range.
        handler.move(720.0, 0.0);
        handler.move(720.0, 720.0);
        auto const posts = train();
        ASSERT_EQ(posts.size(), 2u);
        EXPECT_DOUBLE_EQ(posts[0].param1, lever.top);
        EXPECT_DOUBLE_EQ(posts[1].param1, lever.bottom);
        handler.button(0, GLFW_RELEASE);
        // Discards the record of the release, which would otherwise be counted in the next case.
        train();
    }
}

// Each lever would need a division by zero or a vehicle that is not there. The press must then
// start no drag at all: no command, no cursor movement and no change of cursor mode.
TEST_F(mouse, a_lever_that_cannot_be_set_leaves_everything_alone)
{
    vehicle_controls no_positions;
    vehicle_controls no_notches; // both notches at 0
    // The handle's place would be (0.3 - 0) / (0 - 0), which has no meaning.
    no_notches.train_brake_position = 0.3;

    struct inert_case
    {
        char const* name;
        TSubModel* control;
        std::optional<vehicle_controls> controlled;
        std::optional<vehicle_controls> occupied;
    };
    inert_case const cases[] = {
        {"master controller without positions", mainctrl, no_positions, no_positions},
        {"secondary controller without positions", scndctrl, no_positions, no_positions},
        {"joint controller without positions", jointctrl, no_positions, no_positions},
        {"train brake with coinciding notches", brakectrl, no_positions, no_notches},
        {"no controlled vehicle", mainctrl, std::nullopt, no_positions},
        {"no occupied vehicle", brakectrl, no_positions, std::nullopt},
    };
    for (auto const& lever : cases)
    {
        SCOPED_TRACE(lever.name);
        driven_cab().controlled = lever.controlled;
        driven_cab().occupied = lever.occupied;
        press_on(lever.control);
        // Covers the place above the track, the middle of it and the place below it.
        for (double y : {0.0, 300.0, 720.0})
        {
            handler.move(720.0, y);
        }
        handler.button(0, GLFW_RELEASE);
        EXPECT_TRUE(train().empty());
        EXPECT_TRUE(cursor.positions.empty());
        EXPECT_TRUE(cursor.modes.empty());
    }

    // a window without height: the drag starts but its travel means nothing
    vehicle_controls controls;
    controls.main_controller_positions = 10;
    driven_cab().controlled = controls;
    // The track length is a share of the height and becomes 0 here, so a position cannot be worked
    // out from the cursor. The release still posts, with the starting value 0.
    Global.height = 0;
    press_on(mainctrl);
    handler.move(0.0, 0.0);
    EXPECT_TRUE(train().empty());
    handler.button(0, GLFW_RELEASE);
    EXPECT_EQ(train(), (std::vector<posted>{{masterset, command_release}}));
}

// A late answer still posts an ordinary click, but a drag or a turning view would have no release
// left to end it.
TEST_F(mouse, an_answer_after_the_release_starts_no_drag_and_no_view_turning)
{
    vehicle_controls controls;
    // With positions to set, this lever could be dragged, so only the early release keeps the drag
    // from starting.
    controls.main_controller_positions = 10;
    driven_cab().controlled = controls;

    handler.button(0, GLFW_PRESS);
    handler.button(0, GLFW_RELEASE);
    renderer->answer_control_pick(mainctrl);
    handler.move(720.0, 100.0);
    EXPECT_TRUE(train().empty());
    EXPECT_TRUE(cursor.modes.empty());

    handler.button(1, GLFW_PRESS);
    handler.button(1, GLFW_RELEASE);
    renderer->answer_control_pick(nullptr);
    handler.move(730.0, 120.0);
    EXPECT_TRUE(view().empty());
}

TEST_F(mouse, right_button_over_nothing_turns_the_view_while_held)
{
    // The first position is the base for the turning: from 10, 20 to 15, 27 posts 5 and 7, and the
    // next move posts -3 and 0 from there.
    handler.move(10.0, 20.0);
    press_on(nullptr, 1);
    handler.move(15.0, 27.0);
    handler.move(12.0, 27.0);
    EXPECT_EQ(view(), (std::vector<posted>{{viewturn, command_press, 5.0, 7.0}, {viewturn, command_press, -3.0, 0.0}}));
    handler.button(1, GLFW_RELEASE);
    handler.move(40.0, 40.0);
    EXPECT_TRUE(view().empty());

    // a right click on a control with a right-button command posts that command instead
    press_on(horn, 1); // "hornlow_bt:" has none
    handler.button(1, GLFW_RELEASE);
    press_on(dirkey, 1);
    handler.button(1, GLFW_RELEASE);
    EXPECT_EQ(train(), (std::vector<posted>{{command_named("reverserdecrease"), command_press},
                                            {command_named("reverserdecrease"), command_release}}));

    // with the cab-control mode off the cursor events are the view's movement
    Global.cab_control_mouse_mode = false;
    // In this mode the event's numbers go to the view as they are, without subtracting an earlier
    // position, and the left press asks for no pick.
    handler.move(3.0, -2.0);
    handler.button(0, GLFW_PRESS);
    EXPECT_EQ(view(), (std::vector<posted>{{viewturn, command_press, 3.0, -2.0}}));
    EXPECT_TRUE(renderer->control_picks.empty());
}

TEST_F(mouse, free_camera_clicks_pick_the_scenery)
{
    std::vector<scene::basic_node*> clicked;
    mouse_hooks::installed().scenery_click = [&](scene::basic_node* node) { clicked.push_back(node); };
    // A made-up address again; it is only handed through and compared.
    auto* const node = reinterpret_cast<scene::basic_node*>(0x20000);

    // With the free camera, a left press asks for a scenery node instead of a cab control.
    freefly = true;
    handler.button(0, GLFW_PRESS);
    handler.button(0, GLFW_RELEASE);
    ASSERT_EQ(renderer->node_picks.size(), 1u);
    EXPECT_TRUE(renderer->control_picks.empty());
    // The button is already up, yet the hook still receives the node: a scenery click needs no
    // held button.
    renderer->answer_node_pick(node);
    EXPECT_EQ(clicked, std::vector<scene::basic_node*>{node});

    // No pick is answered here, unlike in the cab, where turning waits until the answer says that
    // nothing was hit.
    handler.button(1, GLFW_PRESS); // turns the view at once
    handler.move(5.0, 5.0);
    EXPECT_EQ(view(), (std::vector<posted>{{viewturn, command_press, 5.0, 5.0}}));
    handler.button(1, GLFW_RELEASE);
    EXPECT_TRUE(train().empty());
}

// The hook gets the sub-model and the position within it even though this control has no binding.
// The right button's pick at 0.5, 0.5 must leave no touch.
TEST_F(mouse, left_picks_touch_screens)
{
    std::vector<std::pair<TSubModel*, glm::vec2>> touches;
    mouse_hooks::installed().screen_touch = [&](TSubModel* submodel, glm::vec2 position)
    { touches.emplace_back(submodel, position); };
    handler.button(0, GLFW_PRESS);
    renderer->answer_control_pick(screen, glm::vec2(0.25f, 0.75f));
    handler.button(0, GLFW_RELEASE);
    handler.button(1, GLFW_PRESS);
    renderer->answer_control_pick(screen, glm::vec2(0.5f, 0.5f));
    handler.button(1, GLFW_RELEASE);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].first, screen);
    EXPECT_EQ(touches[0].second, glm::vec2(0.25f, 0.75f));
}

// Each wheel event posts a single press with no release, and the size of the step does not matter:
// -2.0 posts one decrease. Zero counts as down.
TEST_F(mouse, wheel_posts_its_pair_and_a_zero_step_goes_down)
{
    handler.scroll(1.0);
    handler.scroll(-2.0);
    handler.scroll(0.0);
    EXPECT_EQ(train(),
              (std::vector<posted>{
                  {masterincrease, command_press}, {masterdecrease, command_press}, {masterdecrease, command_press}}));
}

TEST_F(mouse, ctrl_wheel_zooms_between_15_and_75_degrees)
{
    Global.ctrl_state = true;
    // Twenty frames' worth of time. Dividing by 20 gives 16 ms a frame, and one wheel step is then
    // 20 / 16 = 1.25 degrees.
    stopwatches::mainloop_total.accumulator = 20.f * 16.f; // 16 ms frames
    handler.scroll(-1.0);
    EXPECT_FLOAT_EQ(Global.fieldofview, 45.f + 20.f / 16.f);
    // 100 steps would add 125 degrees, more than the whole range, so the limit has to stop them.
    for (int i = 0; i < 100; ++i)
    {
        handler.scroll(-1.0);
    }
    EXPECT_FLOAT_EQ(Global.fieldofview, 75.f);
    for (int i = 0; i < 100; ++i)
    {
        handler.scroll(1.0);
    }
    EXPECT_FLOAT_EQ(Global.fieldofview, 15.f);
    // With ctrl held, the wheel must not reach the master controller as well.
    EXPECT_TRUE(train().empty());

    // no frame time to scale by: a step goes to the limit of its direction, a zero step changes nothing
    stopwatches::mainloop_total.accumulator = 0.f;
    Global.fieldofview = 45.f;
    handler.scroll(0.0);
    EXPECT_FLOAT_EQ(Global.fieldofview, 45.f);
    handler.scroll(-1.0);
    EXPECT_FLOAT_EQ(Global.fieldofview, 75.f);
    handler.scroll(0.5);
    EXPECT_FLOAT_EQ(Global.fieldofview, 15.f);
}

// GLFW numbers mouse buttons from 0 to 7. Anything outside must be ignored when stored and reads
// as 0, the value of GLFW_RELEASE.
TEST_F(mouse, button_states_cover_every_button_glfw_reports)
{
    for (int button = 0; button <= 7; ++button)
    {
        handler.button(button, GLFW_PRESS);
        EXPECT_EQ(handler.button_state(button), GLFW_PRESS) << button;
    }
    handler.button(7, GLFW_RELEASE);
    EXPECT_EQ(handler.button_state(7), GLFW_RELEASE);
    // others are not recorded
    handler.button(8, GLFW_PRESS);
    handler.button(-1, GLFW_PRESS);
    EXPECT_EQ(handler.button_state(8), 0);
    EXPECT_EQ(handler.button_state(-1), 0);
}

TEST_F(mouse, built_in_control_bindings)
{
    auto const& table = handler.control_bindings();
    // The exact size of the built-in table; adding or removing a binding means changing this
    // number too.
    EXPECT_EQ(table.size(), 203u);
    using pair = mouse_handler::command_pair;
    struct sample
    {
        char const* control;
        // The left button's command comes first and the right button's second; -1 means that the
        // button has none.
        pair commands;
    };
    // Several of these cannot be worked out from the control's name: horn_bt puts the high horn on
    // the left button, and alarmchainoff posts alarmchainenable.
    for (auto const& [control, commands] : {
             sample{"universal0:", {command_named("generictoggle0"), -1}},
             sample{"speedbutton9:", {command_named("speedcontrolbutton9"), -1}},
             sample{"invertertoggle12_bt:", {command_named("invertertoggle12"), -1}},
             sample{"universalbrake3_bt:", {command_named("universalbrakebutton3"), -1}},
             sample{"horn_bt:", {command_named("hornhighactivate"), command_named("hornlowactivate")}},
             sample{"wipers_sw:", {command_named("wiperswitchincrease"), command_named("wiperswitchdecrease")}},
             sample{"alarmchainoff:", {command_named("alarmchainenable"), -1}},
             sample{"converteroff_sw:", {command_named("convertertoggle"), -1}},
             sample{"speedctrlpowerdec_bt:", {command_named("speedcontrolpowerdecrease"), -1}},
         })
    {
        EXPECT_EQ(handler.bindings(control), commands) << control;
    }
    // An unknown or empty name gives a pair of -1, so callers need no separate check for a missing
    // control.
    EXPECT_EQ(handler.bindings("nosuchcontrol:"), pair(-1, -1));
    EXPECT_EQ(handler.bindings(""), pair(-1, -1));
}

TEST_F(mouse, binding_file_sets_only_the_wheel)
{
    // The file's text, the wheel commands it should lead to, and the exact messages reading it
    // should log.
    struct file_case
    {
        char const* text;
        command_id up;
        command_id down;
        std::vector<std::string> log;
    };
    // Names match in any letter case, and semicolons and comments are skipped. An unknown first
    // command logs two messages and keeps both defaults. A single known command sets the up
    // direction only, keeps the default for down and logs one message. Lines for other controls
    // are passed over silently.
    file_case const cases[] = {
        {"WHEEL MasterControllerDecrease mastercontrollerincrease\n", masterdecrease, masterincrease, {}},
        {"// comment\nwheel trainbrakeincrease; trainbrakedecrease /* block */\n",
         command_named("trainbrakeincrease"),
         command_named("trainbrakedecrease"),
         {}},
        {"wheel nosuchcommand\n",
         masterincrease,
         masterdecrease,
         {"Mouse binding for wheel specified unknown command, \"nosuchcommand\"",
          "Mouse binding for wheel didn't specify associated command(s)"}},
        {"wheel\n", masterincrease, masterdecrease, {"Mouse binding for wheel didn't specify associated command(s)"}},
        {"wheel radiotoggle\n",
         command_named("radiotoggle"),
         masterdecrease,
         {"Mouse binding for wheel didn't specify associated command(s)"}},
        {"horn_bt: radiotoggle radiotoggle\nbutton0 radiotoggle\n", masterincrease, masterdecrease, {}},
    };
    for (auto const& file : cases)
    {
        SCOPED_TRACE(file.text);
        write_file(mouse_bindings_file, file.text);
        // A new reader for each case starts from the default wheel commands, so nothing carries
        // over from the file before.
        mouse_handler reader(cursor);
        auto const log = logged_by([&] { reader.init(); });
        EXPECT_EQ(reader.wheel_up_command(), file.up);
        EXPECT_EQ(reader.wheel_down_command(), file.down);
        EXPECT_EQ(log, file.log);
        // Checked after each file, but it is the last case that tries to rebind the horn; the
        // built-in pair has to survive.
        EXPECT_EQ(reader.bindings("horn_bt:"),
                  mouse_handler::command_pair(command_named("hornhighactivate"), command_named("hornlowactivate")));
    }
}

TEST_F(mouse, shipped_bindings_keep_the_master_controller_on_the_wheel)
{
    // init() reads the file from the working directory, so the shipped one is copied there.
    // copy_file throws if the name is already taken, so no other bindings file may be present.
    std::filesystem::copy_file(std::filesystem::path(KQ29_SOURCE_DIR) / "content" / mouse_bindings_file,
                               mouse_bindings_file);
    mouse_handler reader(cursor);
    // An empty log means that both wheel commands in the shipped file were recognised.
    EXPECT_TRUE(logged_by([&] { reader.init(); }).empty());
    EXPECT_EQ(reader.wheel_up_command(), masterincrease);
    EXPECT_EQ(reader.wheel_down_command(), masterdecrease);
}

} // namespace
