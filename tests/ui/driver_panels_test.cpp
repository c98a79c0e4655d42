// The transcripts, time and environment, performance and vehicle list panels of the driver's layer, without drawing.

#include "tests/ui/driving_fixture.h"

#include "ai/driver.h"
#include "audio/sound_transcripts.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "ui/driver_panels.h"
#include "ui/driver_ui.h"

#include <algorithm>

namespace
{

using namespace driving_test;

// The rows fit one rule: a start at or before now is shown, however long ago it was, and a start
// ahead of now is shown only when it lies more than half a circle ahead, as it then belongs to the
// day before. So 359 at 1 is 358 ahead and shown, 300 at 100 is 200 ahead and shown, while 200 at
// 100 is only 100 ahead and still to come.
TEST(transcripts, a_line_shows_once_its_start_is_reached_also_across_midnight)
{
    struct row
    {
        float start;
        float now;
        bool shown;
    };
    for (row const r : {row{359.f, 1.f, true}, row{10.f, 9.f, false}, row{10.f, 10.f, true}, row{100.f, 290.f, true},
                        row{100.f, 279.f, true}, row{300.f, 100.f, true}, row{200.f, 100.f, false}})
    {
        EXPECT_EQ(ui::transcripts_panel::started(r.start, r.now), r.shown) << r.start << " at " << r.now;
    }
}

TEST(transcripts, the_panel_lists_the_started_lines_in_white_with_blanks_for_bars)
{
    saved_value<double> clock{Global.day_angle, 100.0};
    saved_value<sound_transcripts> lines{audio::Transcripts, sound_transcripts{}};
    // lines are added from now on the day clock, 240 s a degree
    audio::Transcripts.add("Train|one|departs", 0.f, 2400.f);
    // 1200 s at 240 s a degree is 5 degrees, so this line starts at 105: it is missing from the
    // update at 100 and present once the clock stands at 106.
    audio::Transcripts.add("later", 1200.f, 2400.f);
    ui::transcripts_panel panel("Transcripts", true);
    panel.update();
    ASSERT_EQ(panel.text_lines.size(), 1u);
    EXPECT_EQ(panel.text_lines[0].data, "Train one departs");
    EXPECT_EQ(panel.text_lines[0].color, glm::vec4(1.f));
    Global.day_angle += 6.0;
    panel.update();
    EXPECT_EQ(panel.text_lines.size(), 2u);
    audio::Transcripts = sound_transcripts{};
    panel.update();
    EXPECT_TRUE(panel.text_lines.empty()) << "nothing to show: no window, though open";
    EXPECT_TRUE(panel.is_open);
}

TEST(time_and_environment, apply_posts_the_date_the_weather_and_the_temperature)
{
    // Leftovers of earlier tests are taken out first, as the count of three records below holds
    // only for a mailbox that starts empty.
    command_mailbox_instance().take_pending();
    ui::time_panel panel("Time and environment");
    EXPECT_EQ(panel.size.x, 450);
    EXPECT_FALSE(panel.is_open);
    saved_value<float> fog{Global.fog_end, 1200.f};
    saved_value<float> overcast{Global.overcast, 0.5f};
    auto& clock = scenario_clock_instance();
    saved_value<scenario_clock> kept{clock};
    clock.hour = 13;
    clock.minute = 30;
    clock.year_day = 200;
    // The clock, fog and overcast have to be set before this call, since the fields are expected
    // to hold them right after it. 13 h 30 min becomes 13.5, hours with a fraction.
    panel.open();
    EXPECT_TRUE(panel.is_open);
    EXPECT_FLOAT_EQ(panel.time_of_day, 13.5f);
    EXPECT_EQ(panel.day_of_year, 200);
    EXPECT_EQ(panel.visibility, 1200.f);
    EXPECT_EQ(panel.overcast, 0.5f);

    // The time is edited in hours and posted in minutes: 24 * 60 = 1440. The upper end of the day
    // is passed on as it is, not wrapped to 0.
    panel.time_of_day = 24.f;
    panel.temperature = -5.f;
    panel.apply();
    auto posted = take_posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].command, command_named("setdatetime"));
    EXPECT_EQ(posted[0].param1, 200.0);
    EXPECT_EQ(posted[0].param2, 1440.0);
    EXPECT_EQ(posted[1].command, command_named("setweather"));
    EXPECT_EQ(posted[1].param1, 1200.0);
    EXPECT_EQ(posted[1].param2, 0.5);
    EXPECT_EQ(posted[2].command, command_named("settemperature"));
    EXPECT_EQ(posted[2].param1, -5.0);
    EXPECT_EQ(posted[2].param2, 0.0);
    for (auto const& record : posted)
    {
        EXPECT_EQ(record.action, command_press);
        EXPECT_TRUE(record.text.empty());
    }
}

// The history is a ring: sample() stores the last duration of the selected stopwatch in
// milliseconds at write_position and steps the position on, from 399 back to 0. Filling it with 1
// to 400 lets a slot be recognised, as it holds its index plus one.
TEST(performance, four_hundred_samples_then_the_oldest_is_overwritten)
{
    ui::perfgraph_panel panel("Performance", false);
    EXPECT_EQ(panel.selected_timer, 10);
    EXPECT_EQ(panel.range, 50.f);
    // This is the stopwatch behind the initial selection, 10. The test writes its last duration
    // directly, so the samples don't depend on real time.
    auto& watch = stopwatches::mainloop_total;
    saved_value<std::int64_t> kept{watch.last_duration};
    for (int i = 0; i < 400; ++i)
    {
        watch.last_duration = 1000 * (i + 1); // microseconds
        panel.sample();
    }
    EXPECT_EQ(panel.write_position, 0);
    EXPECT_EQ(panel.history[0], 1.f);
    EXPECT_EQ(panel.history[399], 400.f);
    watch.last_duration = 2500;
    EXPECT_EQ(panel.sample(), 2.5f);
    EXPECT_EQ(panel.history[0], 2.5f) << "the 401st sample overwrites the first";
    EXPECT_EQ(panel.write_position, 1);

    // another timer: the old values stay until overwritten
    panel.selected_timer = 0;
    // The next slot is 1, so 7000 microseconds land there as 7. Slot 2 still holds the 3 of the
    // first round, which shows that a change of timer clears nothing.
    saved_value<std::int64_t> kept_total{stopwatches::gfx_total.last_duration, std::int64_t{7000}};
    panel.sample();
    EXPECT_EQ(panel.history[1], 7.f);
    EXPECT_EQ(panel.history[2], 3.f);
}

TEST_F(driving, the_vehicle_list_opens_one_parameters_window_a_vehicle)
{
    saved_value<bool> training{Global.gui_trainingdefault, true};
    saved_value<bool> transcripts{Global.gui_showtranscripts, true};
    auto& mine = add_vehicle("ep07-101", {0.0, 0.0, 0.0});
    // A driver of its own is what puts a vehicle on the list. The wagon below gets none and so
    // must stay out of it.
    mine.OwnDriver.reset(new TAIDriver(false, &mine, true));
    add_vehicle("wagon", {0.0, 0.0, 30.0});
    // The name is in upper case here and in lower case on the vehicle, and the window is still
    // expected, under the vehicle's spelling.
    Global.humanctrlvehicle = "EP07-101";

    ui::driver_ui layer;
    EXPECT_TRUE(layer.vehicle_list.is_open) << "open at start with the training default";
    // The first call closes the list and opens the parameters window; the second, further down,
    // must return false and change nothing.
    ASSERT_TRUE(layer.vehicle_list.first_use());
    EXPECT_FALSE(layer.vehicle_list.is_open);
    ASSERT_EQ(layer.owned_panels.size(), 1u) << "the user's vehicle, not the wagon without a driver";
    EXPECT_EQ(layer.owned_panels.front()->name, ui::vehicle_parameters_name("ep07-101"));
    EXPECT_FALSE(layer.vehicle_list.first_use()) << "once";

    // The window for this name already exists from first_use(), so both calls have to find it
    // instead of adding another.
    layer.vehicle_list.open_parameters("ep07-101");
    layer.vehicle_list.open_parameters("ep07-101");
    EXPECT_EQ(layer.owned_panels.size(), 1u) << "one window a name";

    // the list: only the vehicles with a driver of their own, each button with its speed and an empty identifier
    EXPECT_EQ(ui::vehiclelist_panel::listed(), std::vector<TDynamicObject*>{&mine});
    mine.Physics->Speed = 42.5;
    mine.OwnDriver->Timetable.train_number = "IC 1234";
    // In ImGui the identifier of a label with ### is formed from that mark onwards, so the button
    // stays the same one while the speed in its text changes.
    EXPECT_EQ(ui::vehiclelist_panel::button_label(mine), "ep07-101, IC 1234, 42.500000 km/h###");
}

} // namespace

namespace
{

using namespace driving_test;

class scenario : public driving
{
protected:
    scenario() : panel("Scenario", true)
    {
        loco = &add_player_train("loco");
    }

    ui::scenario_panel panel;
    TDynamicObject* loco{nullptr};
};

// Two conditions can each bring up the text: the vehicle's own driver is in charge, or a
// controlling driver is set. The test goes from the first to neither and then to the second alone.
TEST_F(scenario, the_current_task_of_the_driver_in_charge)
{
    TAIDriver& driver = *loco->OwnDriver;
    panel.update();
    EXPECT_EQ(panel.vehicle(), loco);
    ASSERT_EQ(panel.text_lines.size(), 1u);
    EXPECT_EQ(panel.text_lines[0].data, "Current task:\n " + driver.OrderDescription());

    // not in charge and no controlling driver: nothing to show
    driver.DriveFlags &= ~drive_flag::in_charge;
    panel.update();
    EXPECT_TRUE(panel.text_lines.empty());
    // the driver controlling the vehicle then
    loco->ControllingDriver = &driver;
    panel.update();
    EXPECT_EQ(panel.text_lines.size(), 1u);
    loco->ControllingDriver = nullptr;
}

TEST_F(scenario, in_the_free_view_the_panel_follows_the_cameras_vehicle)
{
    auto& other = add_vehicle("other", {0.0, 0.0, 100.0});
    other.OwnDriver.reset(new TAIDriver(false, &other, true));
    // Without this flag the panel would find the vehicle but have no text, as the test above
    // shows.
    other.OwnDriver->DriveFlags |= drive_flag::in_charge;
    freefly = true;
    TViewCamera camera;
    camera.vehicle = &other;
    ui::publish_cameras(camera, camera);
    panel.update();
    EXPECT_EQ(panel.vehicle(), &other);
    EXPECT_EQ(panel.text_lines.size(), 1u);

    camera.vehicle = nullptr;
    // The camera is published again after its vehicle changed, before the panel's next update
    // looks for one.
    ui::publish_cameras(camera, camera);
    panel.update();
    EXPECT_EQ(panel.vehicle(), nullptr) << "no region: nothing near the camera";
    EXPECT_TRUE(panel.text_lines.empty());
}

TEST(hint_texts, a_hint_turns_green_once_its_condition_holds)
{
    float limit = 40.f;
    hint_record hint;
    hint.code = 0;
    hint.value = 40.f;
    // The limit is captured by reference, so changing it later changes the outcome: 40 <= 40
    // holds, with equality counting, and 60 <= 40 does not.
    hint.condition = [&limit](float Value) { return limit <= Value; };
    glm::vec4 const green = glm::vec4(84.f, 164.f, 132.f, 255.f) / 255.f;
    EXPECT_EQ(ui::hint_line(hint).color, green);
    limit = 60.f;
    EXPECT_EQ(ui::hint_line(hint).color, Global.uitextcolor) << "judged when drawn";
    EXPECT_FALSE(ui::hint_line(hint).data.empty());
    // Codes count from 0, so the count itself is the first one past the table.
    hint.code = driver_hint_count;
    EXPECT_TRUE(ui::hint_line(hint).data.empty()) << "a code outside the table has no text";
}

// The number is filled in only when the text has exactly one conversion and that one takes a
// float. Otherwise the text comes back untouched, even its %%, because handing a float to %s or %d
// is undefined in printf formatting.
TEST(hint_texts, a_hint_is_a_format_only_with_one_float_conversion)
{
    EXPECT_EQ(ui::hint_text("Test hint: set %.0f km/h", 40.f), "Test hint: set 40 km/h");
    EXPECT_EQ(ui::hint_text("Test hint: plain text", 1.f), "Test hint: plain text");
    EXPECT_EQ(ui::hint_text("Test hint: %s is not a float", 1.f), "Test hint: %s is not a float");
    EXPECT_EQ(ui::hint_text("Test hint: %d%% twice %f", 1.f), "Test hint: %d%% twice %f");
}

} // namespace
