// The map's objects as the scenery reader leaves them after a load: signals from their cells, switches or launchers
// by "map.manualswitchcontrol", the four-track switches with their state tables, and picking near a point.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/basic_event.h"
#include "events/memcell.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/saved_value.h"
#include "track/track.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"

namespace
{

namespace fs = std::filesystem;

// A switch track from (X, 0, 0) to (X, 0, 30), its second branch bending off.
std::string switch_track(std::string const& Name, double X)
{
    auto const x = std::to_string(X);
    return "node -1 0 " + Name + " track switch 30 1.435 0.15 25 20 0 flat unvis " + x + " 0 0 0  0 0 0  0 0 0  " +
           x + " 0 30 0 0  " + x + " 0 0 0  0 0 10  0 0 -10  " + std::to_string(X + 2) + " 0 30 0 300 endtrack\n";
}

std::string plain_event(std::string const& Name, std::string const& Children = "")
{
    return "event " + Name + " multiple 0 none " + Children + " endevent\n";
}

class map_objects_load : public SceneryReader
{
protected:
    map_objects_load() : m_renderer(std::move(current_renderer))
    {
        current_renderer = std::make_unique<null_renderer>();
        // each test its own model name: models stay cached by name for the whole run
        static int tests = 0;
        head_model = "signal_head" + std::to_string(++tests);
        fs::create_directories("models");
        fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests" / "simulation" / "data" / "models" / "house.t3d",
                      "models/" + head_model + ".t3d");
        map::objects.clear();
    }
    ~map_objects_load() override
    {
        map::objects.clear();
        simulation::release_scenario();
        current_renderer = std::move(m_renderer);
    }

    // The signal S with its cell (a speed command of Speed), its events and its head model.
    std::string signal_text(double Speed) const
    {
        return "node -1 0 s_sem_mem memcell 100 0 100 SetVelocity " + std::to_string(Speed) +
               " 0 none endmemcell\n" + plain_event("s_green") + plain_event("s_red") + plain_event("ssem2") +
               "node 900 0 s_head model 100 0 105 0 " + head_model + ".t3d none endmodel\n";
    }

    template <typename Kind>
    static std::vector<Kind*> objects_of()
    {
        std::vector<Kind*> found;
        for (auto const& object : map::objects)
        {
            if (auto* kind = dynamic_cast<Kind*>(object.get()))
            {
                found.push_back(kind);
            }
        }
        return found;
    }
    static std::vector<std::string> names_of(std::vector<basic_event*> const& Events)
    {
        std::vector<std::string> names;
        for (auto const* event : Events)
        {
            names.push_back(event->name());
        }
        return names;
    }

    std::string head_model;
    saved_value<bool> manual{Global.map_manualswitchcontrol, false};

private:
    std::unique_ptr<gfx_renderer> m_renderer;
};

TEST_F(map_objects_load, a_signal_cell_gives_the_signal_with_its_events_and_models)
{
    load_text(signal_text(40));
    auto const signals = objects_of<map::semaphore>();
    ASSERT_EQ(signals.size(), 1u);
    auto const& signal = *signals.front();
    EXPECT_EQ(signal.name, "s");
    EXPECT_EQ(signal.location, glm::vec3(100.f, 0.f, 100.f));
    ASSERT_NE(signal.memcell, nullptr);
    EXPECT_EQ(signal.memcell->name(), "s_sem_mem");
    // ssem2's remainder holds "sem"
    EXPECT_EQ(names_of(signal.events), (std::vector<std::string>{"s_green", "s_red"}));
    ASSERT_EQ(signal.models.size(), 1u);
    EXPECT_EQ(signal.models[0]->name(), "s_head");
    EXPECT_EQ(map::objects_changed, true) << "a new list asks the map for new icons";
}

TEST_F(map_objects_load, the_signal_icon_follows_its_cell)
{
    load_text(signal_text(40));
    auto signals = objects_of<map::semaphore>();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0]->vertex().texture, map::band_signal);
    EXPECT_EQ(signals[0]->vertex().position, glm::vec3(100.f, 0.f, 100.f));
    // the cell's contents are read whenever the icon is asked for
    signals[0]->memcell->UpdateValues("SetVelocity", 0.0, 0.0, 0x7);
    EXPECT_EQ(signals[0]->vertex().texture, map::band_signal_stop);
    signals[0]->memcell->UpdateValues("Wait_for_orders", 0.0, 0.0, 0x7);
    EXPECT_EQ(signals[0]->vertex().texture, map::band_signal) << "a stop that is no speed command";
}

TEST_F(map_objects_load, a_signal_cell_outside_any_group_gives_nothing)
{
    load_text(signal_text(40));
    ASSERT_EQ(objects_of<map::semaphore>().size(), 1u);
    // the same nodes, the cell left out of the group
    scene::grouping_registry groups;
    auto const group = groups.create();
    std::vector<scene::basic_node*> members;
    for (auto* node : *scene::Groups.nodes(scene::Groups.handles().front()))
    {
        if (node->name() != "s_sem_mem")
        {
            members.push_back(node);
        }
    }
    for (auto* node : members)
    {
        groups.insert_node(group, node);
    }
    for (auto* event : *scene::Groups.events(scene::Groups.handles().front()))
    {
        groups.insert_event(group, event);
    }
    groups.close();
    map::build_map_objects(groups);
    EXPECT_TRUE(objects_of<map::semaphore>().empty());
}

// Switch tracks with their events and a launcher of each kind, read with the setting off and on.
std::string const switches_and_launchers =
    switch_track("t", 0) + plain_event("t+") + plain_event("t-") +
    "node -1 0 none eventlauncher 300 0 300 10 a -10000 l+ l2 end\n" + plain_event("l+") + plain_event("l2") +
    "node -1 0 door eventlauncher 310 0 300 10 b -10000 open close end\n" + plain_event("open") +
    plain_event("close") + "node -1 0 half eventlauncher 320 0 300 10 c -10000 open none end\n";

TEST_F(map_objects_load, the_setting_chooses_switches_or_launchers)
{
    load_text(switches_and_launchers);
    EXPECT_TRUE(objects_of<map::track_switch>().empty());
    auto const launchers = objects_of<map::launcher>();
    ASSERT_EQ(launchers.size(), 2u) << "a launcher without its second event gives none";
    // a nameless launcher takes its first event's name; "+" in it makes it a switch's
    EXPECT_EQ(launchers[0]->name, "l+");
    EXPECT_EQ(launchers[0]->plain, 0);
    EXPECT_EQ(launchers[0]->vertex().texture, map::band_switch);
    EXPECT_EQ(launchers[0]->first_event->name(), "l+");
    EXPECT_EQ(launchers[0]->second_event->name(), "l2");
    EXPECT_EQ(launchers[1]->name, "door");
    EXPECT_EQ(launchers[1]->plain, 1);
    EXPECT_EQ(launchers[1]->vertex().texture, map::band_launcher);

    simulation::release_scenario();
    Global.map_manualswitchcontrol = true;
    load_text(switches_and_launchers);
    EXPECT_TRUE(objects_of<map::launcher>().empty());
    auto const switches = objects_of<map::track_switch>();
    ASSERT_EQ(switches.size(), 1u);
    auto& plain = *switches[0];
    EXPECT_EQ(plain.name, "t");
    EXPECT_EQ(plain.events[0]->name(), "t+");
    EXPECT_EQ(plain.events[1]->name(), "t-");
    EXPECT_EQ(plain.events[2], nullptr);
    EXPECT_EQ(std::string(plain.state[0].data(), 4), std::string("0\0\0\0", 4));
    EXPECT_EQ(std::string(plain.state[1].data(), 4), std::string("1\0\0\0", 4));
    EXPECT_EQ(plain.track[0]->name(), "t");
    EXPECT_EQ(plain.vertex().texture, map::band_switch);
}

// Four switch tracks of base "sw" (the names are read in lower case; a track's name must be longer than 2), named with the separator or without, and their route events with or without ":".
struct crossover_case
{
    char const* what;
    char const* separator;
    char const* route_separator;
    std::vector<char const*> tracks;
    std::vector<char const*> routes;
    bool made;
};

std::string crossover_text(crossover_case const& Case)
{
    std::string text;
    double x = 0.0;
    for (char const* letter : Case.tracks)
    {
        text += switch_track(std::string("sw") + Case.separator + letter, x);
        x += 10.0;
    }
    // the route events: each sets the switches its name's children tell
    for (char const* route : Case.routes)
    {
        std::string const children = std::string(route) == "ac" ? "swa0 swb1 sw swxx" : "swc0 swd1";
        text += plain_event(std::string("sw") + Case.route_separator + route, children);
    }
    return text;
}

TEST_F(map_objects_load, four_switch_tracks_make_one_switch_only_when_all_are_there)
{
    std::vector<char const*> const all_tracks{"a", "b", "c", "d"};
    std::vector<char const*> const all_routes{"ac", "ad", "bc", "bd"};
    std::vector<crossover_case> const cases{
        {"sw_a..sw_d with sw:ac..sw:bd", "_", ":", all_tracks, all_routes, true},
        {"swa..swd with swac..swbd", "", "", all_tracks, all_routes, true},
        {"a track missing", "_", ":", {"a", "b", "d"}, all_routes, false},
        {"a route event missing", "_", ":", all_tracks, {"ac", "ad", "bd"}, false},
        {"a letter past d", "_", ":", {"a", "b", "c", "e"}, all_routes, false},
    };
    Global.map_manualswitchcontrol = true;
    for (auto const& item : cases)
    {
        SCOPED_TRACE(item.what);
        load_text(crossover_text(item));
        auto const switches = objects_of<map::track_switch>();
        if (!item.made)
        {
            EXPECT_TRUE(switches.empty());
            simulation::release_scenario();
            continue;
        }
        ASSERT_EQ(switches.size(), 1u);
        auto const& crossover = *switches[0];
        EXPECT_EQ(crossover.name, "sw");
        // the mean of the four tracks' centres
        glm::dvec3 sum{0.0};
        for (int track = 0; track < 4; ++track)
        {
            ASSERT_NE(crossover.track[track], nullptr);
            EXPECT_EQ(crossover.track[track]->name(), std::string("sw") + item.separator + all_tracks[track]);
            sum += crossover.track[track]->area.center;
        }
        EXPECT_EQ(crossover.location, glm::vec3(sum / 4.0));
        for (int row = 0; row < 4; ++row)
        {
            ASSERT_NE(crossover.events[row], nullptr);
            EXPECT_EQ(crossover.events[row]->name(), std::string("sw") + item.route_separator + all_routes[row]);
        }
        // "ac" launches swa0 (a to 0), swb1 (b to 1), sw (no letter: d, to 1) and swxx (no letter either: d, to 1)
        EXPECT_EQ(std::string(crossover.state[0].data(), 4), std::string("01\0" "1", 4));
        // the others launch swc0 and swd1
        EXPECT_EQ(std::string(crossover.state[3].data(), 4), std::string("\0\0" "01", 4));
        simulation::release_scenario();
    }
}

TEST_F(map_objects_load, each_child_name_of_a_route_sets_one_column_of_its_row)
{
    // the child of route "ac" and the entry it sets in row 0 (none: the row stays empty)
    struct entry
    {
        char const* child;
        int column;
        char state;
    };
    std::vector<entry> const entries{
        {"ba0", 0, '0'},  {"bb1", 1, '1'},  {"b", 3, '1'},    {"bc", 2, '1'},    {"bd10", 3, '0'},
        {"bd01", 3, '1'}, {"bab0", 1, '0'}, {"bca1", 0, '1'}, {"x_a_0", 0, '0'}, {"b_a__0", -1, 0},
    };
    Global.map_manualswitchcontrol = true;
    for (auto const& item : entries)
    {
        SCOPED_TRACE(item.child);
        std::string text;
        for (int track = 0; track < 4; ++track)
        {
            text += switch_track(std::string("b_") + static_cast<char>('a' + track), track * 10.0);
        }
        text += plain_event("b:ac", item.child) + plain_event("b:ad") + plain_event("b:bc") + plain_event("b:bd");
        load_text(text);
        auto const switches = objects_of<map::track_switch>();
        ASSERT_EQ(switches.size(), 1u);
        std::array<char, 4> expected{};
        if (item.column >= 0)
        {
            expected[static_cast<std::size_t>(item.column)] = item.state;
        }
        EXPECT_EQ(switches[0]->state[0], expected);
        simulation::release_scenario();
    }
}

TEST_F(map_objects_load, picking_finds_objects_nearest_first_and_keeps_equal_distances)
{
    load_text("node -1 0 a_sem_mem memcell 100 5 103 x 0 0 none endmemcell\n"
              "node -1 0 b_sem_mem memcell 100 -5 110 x 0 0 none endmemcell\n"
              "node -1 0 c_sem_mem memcell 110 0 100 x 0 0 none endmemcell\n"
              "node -1 0 d_sem_mem memcell 100 0 200 x 0 0 none endmemcell\n");
    ASSERT_EQ(objects_of<map::semaphore>().size(), 4u);
    float const zoom = 0.001f;
    // a NaN height measures across the ground: A lies 3 m away, B and C 10 m, D far beyond the 30 m
    auto const near =
        map::find_objects_near(glm::vec3(100.f, std::numeric_limits<float>::quiet_NaN(), 100.f), 0.03f / zoom);
    std::vector<std::string> names;
    for (auto const& [distance, object] : near)
    {
        names.push_back(object->name);
    }
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(near.begin()->first, 9.f);
    std::vector<std::string> const rest{names[1], names[2]};
    EXPECT_TRUE(rest == (std::vector<std::string>{"b", "c"}) || rest == (std::vector<std::string>{"c", "b"}))
        << "both at 10 m";
    // with a height the height counts: B is now 31.6 m away
    auto const above = map::find_objects_near(glm::vec3(100.f, 25.f, 100.f), 0.03f / zoom);
    ASSERT_EQ(above.size(), 2u);
    EXPECT_EQ(above.begin()->second->name, "a");
    EXPECT_EQ(std::next(above.begin())->second->name, "c");
}

} // namespace

namespace
{

TEST_F(map_objects_load, a_right_click_picks_objects_else_a_track_point_within_60_m)
{
    // a straight track along z at x = 0 and two signals 3 m apart at x = 500
    load_text("node -1 0 t1 track normal 100 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 endtrack\n"
              "node -1 0 p_sem_mem memcell 500 0 50 x 0 0 none endmemcell\n"
              "node -1 0 q_sem_mem memcell 503 0 50 x 0 0 none endmemcell\n");
    float const zoom = 0.001f; // objects within 30 m
    struct click_case
    {
        char const* what;
        glm::vec3 point;
        float zoom;
        map::click_target::kind_type kind;
    };
    std::vector<click_case> const cases{
        {"two signals near", {501.f, 0.f, 50.f}, zoom, map::click_target::choice},
        {"one signal near at a closer zoom", {499.f, 0.f, 50.f}, 0.01f, map::click_target::object},
        {"59 m beside the track", {59.f, 0.f, 50.f}, zoom, map::click_target::obstacle},
        {"61 m beside the track", {61.f, 0.f, 50.f}, zoom, map::click_target::nothing},
        {"where no section was made", {-5000.f, 0.f, 50.f}, zoom, map::click_target::nothing},
    };
    for (auto const& item : cases)
    {
        SCOPED_TRACE(item.what);
        auto const target = map::pick_at(item.point, item.zoom);
        EXPECT_EQ(target.kind, item.kind);
        if (item.kind == map::click_target::obstacle)
        {
            EXPECT_NEAR(target.track_point.x, 0.f, 0.01f);
            EXPECT_NEAR(target.track_point.z, 50.f, 0.01f);
        }
    }
}

} // namespace
