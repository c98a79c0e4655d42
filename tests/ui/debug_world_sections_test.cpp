// The debug panel's sections of the scenario, the event queue, the power grid, the camera, the renderer and the
// serial link, and the rules of its sliders, without drawing.

#include "application/uart_link.h"
#include "core/globals.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "gfx/null_renderer.h"
#include "simulation/world_environment.h"
#include "tests/events/event_directive.h"
#include "tests/support/saved_value.h"
#include "tests/support/scenery_text.h"
#include "tests/ui/debug_vehicles.h"
#include "track/traction.h"
#include "ui/debug_panel.h"
#include "ui/driving_cameras.h"
#include "ui/view_camera.h"
#include "vehicle/dynamic_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using ui::debug_panel;

// Checks what the debug panel writes for each section by calling its update functions directly and
// comparing the lines they append to a vector, so nothing is drawn. The sections read global
// state, so each test first puts known values into Global, the environment, the event queue, the
// power grid, the published cameras or the link's status. Those values outlive a test unless they
// are put back, which is done through saved_value, the fixtures' destructors or a last statement
// in the test. The helper here keeps the texts and drops the colours, and tests that need colours
// read the lines themselves. Static rules such as compass_point and delay_text are called without
// a panel.
std::vector<std::string> texts(std::vector<text_line> const& Lines)
{
    std::vector<std::string> result;
    for (auto const& line : Lines)
    {
        result.push_back(line.data);
    }
    return result;
}

TEST(debug_panel, the_compass_points_of_the_wind_and_of_the_camera)
{
    // The table is in degrees for reading; compass_point takes radians.
    constexpr double degree = std::numbers::pi / 180.0;
    struct row
    {
        char const* points;
        double angle; // degrees
        char const* point;
    };
    // The string holds eight names of two characters, one for each 45 degree sector centred on its
    // direction. The border between N and NE is therefore at 22.5, which 22.4 and 22.6 straddle.
    // 300 / 45 = 6.67 rounds to entry 7, NW, and 350 rounds to 8 and wraps to entry 0. In the
    // second string, which starts from S, -90 wraps to 270, entry 6, W.
    for (row const r : {row{"N NEE SES SWW NW", 22.4, "N "}, row{"N NEE SES SWW NW", 22.6, "NE"},
                        row{"N NEE SES SWW NW", 350.0, "N "}, row{"N NEE SES SWW NW", 180.0, "S "},
                        row{"N NEE SES SWW NW", 300.0, "NW"}, row{"S SEE NEN NWW SW", 0.0, "S "},
                        row{"S SEE NEN NWW SW", 180.0, "N "}, row{"S SEE NEN NWW SW", -180.0, "N "},
                        row{"S SEE NEN NWW SW", -90.0, "W "}})
    {
        EXPECT_EQ(debug_panel::compass_point(r.points, r.angle * degree), r.point) << r.points << " " << r.angle;
    }
}

TEST(debug_panel, the_scenario_lines_show_the_timings_the_light_the_wind_and_the_air)
{
    saved_value<float> direction{simulation::Environment.wind_direction, 22.6f};
    // The speed is the length of this vector, sqrt(9 + 16) = 5.0, while the azimuth comes from
    // wind_direction, so the two need not agree here.
    saved_value<glm::vec3> wind{simulation::Environment.wind_vector, glm::vec3(3.f, 0.f, 4.f)};
    saved_value<double> light{Global.daylight_level, 0.5};
    saved_value<bool> forced{Global.daylight_override, true};
    saved_value<float> elevation{Global.light_elevation, 12.345f};
    saved_value<float> temperature{Global.scenario_weather_temperature, -3.26f};
    // The panel shows a twentieth of the accumulator: 50 gives 2.50 msec and 100 gives 5.00 msec.
    saved_value<float> vehicles{stopwatches::sim_dynamics.accumulator, 50.f};
    saved_value<float> total{stopwatches::sim_total.accumulator, 100.f};
    debug_panel panel("Debug Data", true);
    std::vector<text_line> lines;
    panel.update_section_scenario(lines);
    // Light, wind and air share one text_line with line breaks inside it, so the vector has two
    // entries and not four.
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"vehicles: 2.50 msec update total: 5.00 msec",
                                                      "Light level: 0.500(*)12.35\nWind: azimuth 23 NE, 5.0 m/s\n"
                                                      "Air temperature: -3.3 deg C"}))
        << lines[1].data;
}

TEST(debug_panel, the_delay_of_a_queued_event_stands_in_six_characters)
{
    struct row
    {
        double delay;
        char const* text;
    };
    // A delay already past shows as zero, and one too long for the column loses its leading
    // digits: 123456.7 keeps its last six characters, 3456.7.
    for (row const r : {row{-5.0, "   0.0"}, row{0.04, "   0.0"}, row{12.34, "  12.3"}, row{123456.7, "3456.7"}})
    {
        EXPECT_EQ(debug_panel::delay_text(r.delay), r.text) << r.delay;
    }
}

// Starts each test with an empty global event queue and a reset clock, and empties them again
// afterwards, so that delays can be worked out from the events' own seconds.
class debug_event_queue : public testing::Test
{
protected:
    debug_event_queue()
    {
        simulation::Events = event_scheduler();
        timer_reset();
    }
    ~debug_event_queue() override
    {
        simulation::Events = event_scheduler();
        simulation::Region.reset();
        timer_reset();
    }
    // events of no action that wait the seconds of their delay once queued
    static void read(std::string const& Text) { scenery_text::read(Text); }
    // The event must have been read before, since the result of find_event is dereferenced at
    // once. A failed ASSERT leaves this helper but not the test that called it.
    static void queue(std::string const& Name, TDynamicObject* Activator = nullptr, double Delay = 0.0)
    {
        ASSERT_TRUE(simulation::Events.add_to_queue(*simulation::Events.find_event(Name), Activator, Delay)) << Name;
    }
    // Moves the simulation clock by exactly Seconds in one update, then puts the override back to
    // -1.0 so that the chosen step does not carry over to later updates.
    static void advance(double Seconds)
    {
        timer_set_delta_override(Seconds);
        timer_update(false);
        timer_set_delta_override(-1.0);
    }
    std::vector<std::string> queue_lines()
    {
        std::vector<text_line> lines;
        panel.update_section_eventqueue(lines);
        return texts(lines);
    }
    // strncpy fills the rest of the copied range with nulls, so a shorter search leaves no tail of
    // the one before: "lph" after "ALPHA" is just "lph". The last byte of the buffer is not
    // written.
    void search(char const* Text) { std::strncpy(panel.eventqueue_search, Text, sizeof(panel.eventqueue_search) - 1); }

    debug_panel panel{"Debug Data", true};
};

TEST_F(debug_event_queue, an_empty_queue_and_one_with_nothing_matching)
{
    // Reading defines the event without queueing it, which is why the first list is still empty.
    read("event alpha multiple 5 none endevent\n");
    EXPECT_EQ(queue_lines(), std::vector<std::string>{"(no queued events)"});
    queue("alpha");
    search("ALPHA");
    EXPECT_EQ(queue_lines(), std::vector<std::string>{"(no matching events)"}) << "the search heeds the case";
    search("lph");
    // The search matches anywhere inside the name, and the heading row appears once there is a
    // match.
    EXPECT_EQ(queue_lines(), (std::vector<std::string>{"Delay:   Event:", "   5.0   alpha"}));
}

TEST_F(debug_event_queue, the_lines_show_the_delay_the_activator_and_a_joint_event)
{
    saved_value<bool> join{Global.joinduplicatedevents, true};
    // With duplicates joined, the two definitions of sig_a make one event, which gives one row
    // marked as joint.
    read("event sig_a multiple 2 none endevent\n"
         "event sig_a multiple 3 none endevent\n"
         "event sig_b multiple 10 none endevent\n");
    auto vehicle = debug_test::make_vehicle("series", "Loco_7");
    queue("sig_a", vehicle.get());
    queue("sig_b", nullptr, 4.0);
    // After 3 s both delays of sig_a, 2 and 3, have run out, so it shows 0.0. For sig_b the 4 s
    // given on queueing add to its own 10: 10 + 4 - 3 = 11.0.
    advance(3.0);
    EXPECT_EQ(queue_lines(), (std::vector<std::string>{"Delay:   Event:", "   0.0   sig_a (by: Loco_7) (joint event)",
                                                       "  11.0   sig_b"}));

    // the search reads the activator's name too; the filter keeps the inspected vehicle's events
    search("loco");
    EXPECT_EQ(queue_lines(), std::vector<std::string>{"(no matching events)"});
    search("Loco");
    EXPECT_EQ(queue_lines(), (std::vector<std::string>{"Delay:   Event:", "   0.0   sig_a (by: Loco_7) (joint event)"}))
        << "found only in the activating vehicle's name";
    // The text search is emptied first, so that the next lists are narrowed by the vehicle filter
    // alone.
    search("");
    panel.eventqueue_this_vehicle_only = true;
    panel.inspect(vehicle.get(), nullptr);
    EXPECT_EQ(queue_lines(),
              (std::vector<std::string>{"Delay:   Event:", "   0.0   sig_a (by: Loco_7) (joint event)"}));
    panel.inspect(nullptr, nullptr);
    EXPECT_EQ(queue_lines(), (std::vector<std::string>{"Delay:   Event:", "  11.0   sig_b"}))
        << "with no vehicle inspected, the events that no vehicle started";
    // The vehicle is a local of the test and is destroyed before the fixture's destructor runs, so
    // leaving this to the fixture would keep a queued event pointing at a dead activator.
    simulation::Events = event_scheduler(); // before the vehicle goes
}

TEST_F(debug_event_queue, forty_matching_events_show_twenty_nine_rows)
{
    std::string text;
    // Delays rise with the index, from 1 s for e0 to 40 s for e39, so the order of the rows is
    // known.
    for (int i = 0; i < 40; ++i)
    {
        text += "event e" + std::to_string(i) + " multiple " + std::to_string(i + 1) + " none endevent\n";
    }
    read(text);
    for (int i = 0; i < 40; ++i)
    {
        queue("e" + std::to_string(i));
    }
    auto const lines = queue_lines();
    // One heading and 29 events. The last row is e28 with its 29 s, and e29 to e39 are left out.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[1], "   1.0   e0");
    EXPECT_EQ(lines[29], "  29.0   e28");
}

// The grid is global, so the destructor clears it and the next test starts without these sources.
class debug_power_grid : public testing::Test
{
protected:
    ~debug_power_grid() override { simulation::Powergrid.clear(); }

    TTractionPowerSource& add(std::string const& Name, double Nominal, double Output)
    {
        scene::node_data data;
        data.name = Name;
        auto source = std::make_unique<TTractionPowerSource>(data);
        source->nominal_voltage = Nominal;
        source->output_voltage = Output;
        // The reference is taken before the move because source is null afterwards. The object
        // itself stays where it is on the heap, so callers may go on changing it until the grid is
        // cleared.
        auto& kept = *source;
        simulation::Powergrid.insert(std::move(source));
        return kept;
    }
    std::vector<text_line> grid()
    {
        std::vector<text_line> lines;
        panel.update_section_powergrid(lines);
        return lines;
    }

    debug_panel panel{"Debug Data", true};
};

TEST_F(debug_power_grid, the_sources_with_their_names_cut_and_their_warning_colours)
{
    EXPECT_EQ(texts(grid()), std::vector<std::string>{"(no power stations)"});

    add("a_very_long_substation_name", 3000.0, 3000.0).current = 123.45;
    // 2399 / 3000 is just under 0.8, so this source gets the low voltage colour.
    auto& unnamed = add("", 3000.0, 2399.0);
    // At 0 V this source also meets the low voltage rule, so its colour below shows that the
    // overload is judged first.
    auto& blown = add("tripped", 3000.0, 0.0);
    blown.slow_fuse_blown = true;
    blown.trip_count = 3;
    blown.fuse_timer = 12.5;
    // A section node gets no row: the four lines are the heading and the three other sources.
    add("section_node", 3000.0, 3000.0).is_section = true;
    auto const lines = grid();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].data, "Name:               Output: Current: Timeout:");
    EXPECT_EQ(lines[1].data, "a_very_long_substati  3000    123.5      0.0");
    EXPECT_EQ(lines[2].data, "(unnamed)             2399      0.0      0.0");
    EXPECT_EQ(lines[3].data, "tripped                  0      0.0     12.5 (x3)");
    EXPECT_EQ(lines[1].color, Global.uitextcolor);
    EXPECT_EQ(lines[2].color, glm::vec4(0.643f, 0.518f, 0.329f, 1.f)) << "below 0.8 of the nominal voltage";
    EXPECT_EQ(lines[3].color, glm::vec4(0.643f, 0.329f, 0.329f, 1.f)) << "overloaded, whatever the voltage";
    // 2400 / 3000 is the limit itself, which still counts as normal. The lines are built anew by
    // the next call to grid(), so the change shows there.
    unnamed.output_voltage = 2400.0;
    EXPECT_EQ(grid()[2].color, Global.uitextcolor) << "exactly 0.8 of the nominal voltage";
}

TEST(debug_panel, the_camera_lines_show_where_the_camera_stands_and_looks)
{
    TViewCamera camera;
    camera.position = {1.0, 2.5, -3.456};
    debug_panel panel("Debug Data", true);
    // The azimuth is 180 degrees minus the yaw, wrapped to a full turn: yaw 0 gives 180, pi gives
    // 0 and -pi/2 gives 270.
    for (auto const& [yaw, azimuth] : {std::pair<double, char const*>{0.0, "Azimuth: 180 S "},
                                       {std::numbers::pi, "Azimuth: 0 N "},
                                       {-std::numbers::pi / 2.0, "Azimuth: 270 W "}})
    {
        camera.yaw = yaw;
        // The panel takes its camera from what was last published, so each new yaw has to be
        // published before the section is updated.
        ui::publish_cameras(camera, TViewCamera{});
        std::vector<text_line> lines;
        panel.update_section_camera(lines);
        EXPECT_EQ(texts(lines), (std::vector<std::string>{"Position: [1.00, 2.50, -3.46]", azimuth}));
    }
    // Replaces the published camera with a default one, so that later tests do not see this one.
    ui::publish_cameras(TViewCamera{}, TViewCamera{});
}

TEST(debug_panel, the_renderer_lines_show_the_view_the_mode_and_the_renderers_texts)
{
    saved_value<float> fov{Global.fieldofview, 45.f};
    saved_value<float> zoom{Global.zoom_factor, 1.f};
    saved_value<float> height{Global.heightbase, 2.f};
    saved_value<float> range{Global.basedrawrange, 1250.f};
    saved_value<bool> vsync{Global.vsync, false};
    saved_value<int> slow{Global.slowmotion_level, 0};
    saved_value<std::string> renderer{Global.gfxrenderer, std::string("default")};
    saved_value<bool> vbo{Global.usevbo, true};
    saved_value<std::string> error{Global.last_gl_error, std::string()};
    // The renderer is a global owner, so the current one is moved aside here and moved back on the
    // last line.
    auto kept = std::move(current_renderer);
    current_renderer = std::make_unique<null_renderer>();
    debug_panel panel("Debug Data", true);
    std::vector<text_line> lines;
    panel.update_section_renderer(lines);
    ASSERT_EQ(lines.size(), 6u);
    // The range shown is basedrawrange times heightbase, 1250 * 2 = 2500 m. The zoom divides the
    // field of view, so a factor of 2 below turns 45.0 into 22.5 and leaves the range as it is.
    EXPECT_EQ(lines[0].data, "FoV: 45.0, Draw range: 2500m, FPS: 10");
    EXPECT_EQ(lines[1].data, "Rendering mode: Shaders, VBO ") << "no error: the line ends with the blank";
    EXPECT_EQ(lines[4].data, "CPU:");
    // The thread that runs the test is counted on top of those listed in Global.threads.
    EXPECT_EQ(lines[5].data, "Running threads: " + std::to_string(Global.threads.size() + 1));

    Global.zoom_factor = 2.f;
    Global.vsync = true;
    Global.slowmotion_level = 2;
    Global.gfxrenderer = "legacy";
    Global.usevbo = false;
    Global.last_gl_error = "1282 (GL_INVALID_OPERATION)";
    // Without this the index 0 below would still be the line of the first update.
    lines.clear();
    panel.update_section_renderer(lines);
    EXPECT_EQ(lines[0].data, "FoV: 22.5, Draw range: 2500m, FPS: 10 (vsync on) (slowmotion 2)");
    EXPECT_EQ(lines[1].data, "Rendering mode: Legacy, Display Lists Last openGL error: 1282 (GL_INVALID_OPERATION)");
    current_renderer = std::move(kept);
}

TEST(debug_panel, the_serial_link_lines_show_only_with_the_link_switched_on)
{
    saved_value<bool> enabled{Global.uart.enable, false};
    saved_value<uart_status_record> status{uart_status, uart_status_record{}};
    debug_panel panel("Debug Data", true);
    std::vector<text_line> lines;
    panel.update_section_uart(lines);
    EXPECT_TRUE(lines.empty()) << "no link: the header and its controls hide";

    Global.uart.enable = true;
    panel.update_section_uart(lines);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"Port: ", "Baud: 0", "* NOT CONNECTED *",
                                                      "Packets sent: 0 Packets received: 0"}));
    // Port and baud are shown from the status record, not from the settings in Global.uart, so
    // filling the record is enough.
    uart_status.port_name = "/dev/pts/7";
    uart_status.baud = 9600;
    uart_status.connected = true;
    uart_status.packets_sent = 12;
    uart_status.packets_received = 11;
    // The synced state matters once the link is connected; both values are tried with the same
    // counters.
    for (bool synced : {false, true})
    {
        uart_status.synchronised = synced;
        lines.clear();
        panel.update_section_uart(lines);
        EXPECT_EQ(texts(lines), (std::vector<std::string>{"Port: /dev/pts/7", "Baud: 9600",
                                                          synced ? "CONNECTED, SYNCED" : "CONNECTED, NOT SYNCED",
                                                          "Packets sent: 12 Packets received: 11"}));
    }
}

TEST(debug_panel, the_slider_rules)
{
    // the time acceleration: the four positions and the time speeds they stand for
    for (auto const& [speed, position] : {std::pair{60.0, 4}, {20.0, 3}, {5.0, 2}, {1.0, 1}, {10.0, 1}, {0.5, 1}})
    {
        // A speed that is none of the four falls to position 1 and not to the nearest one: 10.0,
        // between 5 and 20, gives 1.
        EXPECT_EQ(debug_panel::time_acceleration_position(speed), position) << speed;
    }
    for (auto const& [position, speed] : {std::pair{4, 60.0}, {3, 20.0}, {2, 5.0}, {1, 1.0}})
    {
        EXPECT_EQ(debug_panel::time_acceleration(position), speed) << position;
    }
    // the shadow angle in steps of 0.05
    for (auto const& [dragged, stored] : {std::pair{-0.43f, -0.45f}, {-0.42f, -0.4f}, {-1.f, -1.f}, {-0.2f, -0.2f}})
    {
        // Rounds to the nearest step: -0.43 / 0.05 = -8.6 goes to -9, which is -0.45, and -0.42
        // gives -8.4, which goes to -8, or -0.40.
        EXPECT_NEAR(debug_panel::snap_shadow_angle(dragged), stored, 1e-6f) << dragged;
    }
    // the logarithmic sliders: a value at or below 0 puts the slider at its left end
    EXPECT_FLOAT_EQ(debug_panel::log_slider_position(2000.f, 10.f), std::log(2000.f));
    // The second argument is the slider's smallest value. It takes the place of a value that has
    // no logarithm.
    EXPECT_FLOAT_EQ(debug_panel::log_slider_position(0.f, 10.f), std::log(10.f));
    EXPECT_FLOAT_EQ(debug_panel::log_slider_position(-5.f, 100.f), std::log(100.f));
    // the clock's two digits
    EXPECT_EQ(debug_panel::two_digits(7), "07");
    EXPECT_EQ(debug_panel::two_digits(23), "23");
    EXPECT_EQ(debug_panel::two_digits(0), "00");
}

} // namespace
