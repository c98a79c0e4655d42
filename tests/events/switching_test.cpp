#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/timer.h"
#include "model/anim_model.h"
#include "tests/support/model_tree.h"
#include "tests/events/event_fixture.h"
#include "track/switch_extension.h"
#include "track/track.h"


namespace
{

using launch_list = std::vector<probe_event::launch>;

// A plain rail piece between two points.
std::string piece(std::string const& Name, glm::dvec3 const& Start, glm::dvec3 const& End,
                  std::string const& Properties = "")
{
    auto point = [](glm::dvec3 const& Point)
    { return std::to_string(Point.x) + " " + std::to_string(Point.y) + " " + std::to_string(Point.z) + " "; };
    return "node -1 0 " + Name + " track normal 10 1.435 0.15 -1 20 0 flat unvis " + point(Start) + "0 0 0 0 0 0 0 " +
           point(End) + "0 0 " + Properties + " endtrack\n";
}

// A turntable 20 m long along z across (100, 0, 0), between a track that ends at its start and one that starts at
// its end. (Clear of the cell edge at x = 0: the ends of a turned table lie a rounding off the line, and its end
// search looks only in the cell of each end.)
class Turntable : public EventTest
{
protected:
    ~Turntable() override
    {
        track_hooks::installed() = m_hooks;
        timer_set_delta_override(-1.0);
        timer_reset();
    }

    // One frame in which the model stands at the angle.
    void turn(float Angle)
    {
        turning->rotation.z = Angle;
        static int number = 0;
        timer_set_delta_override(0.1);
        timer_update(false);
        cell.update_animated_tracks(++number);
    }

private:
    track_hooks m_hooks{track_hooks::installed()};
    bool m_loaded{load()};

    bool load()
    {
        read(piece("in", {100, 0, -30}, {100, 0, -10}, "velocity 40") + piece("out", {100, 0, 10}, {100, 0, 30}) +
             "node -1 0 table track turn 20 1.435 0.15 -1 20 0 flat unvis "
             "100 0 -10 0  0 0 0  0 0 0  100 0 10 0 0 endtrack\n"
             "event table:joined probe 0 none endevent\n");
        auto& turntable = track("table");
        turntable.switch_extension->event_plus = find("table:joined");
        simulation::Region->connect_track_ends(turntable);
        return true;
    }

protected:
    TTrack& in = track("in");
    TTrack& out = track("out");
    TTrack& table = track("table");
    scene::cell& cell = *table.switch_extension->owner_cell;
    // the scenery model of the turntable, whose first animation container turns its disc about the vertical axis
    TModel3d shape;
    TSubModel& disc{add_model_node(shape, nullptr, "disc")};
    TAnimModel model{scene::node_data{}};
    std::shared_ptr<TAnimContainer> turning{(model.model = &shape, model.ContainerFor("disc"))};
};

TEST_F(Turntable, DetachesFromItsNeighboursAndJoinsThemAgain)
{
    ASSERT_EQ(table.prev_track, &in);
    ASSERT_EQ(table.next_track, &out);
    in.velocity = 0.0;
    cell.geometry_created = true;

    EXPECT_TRUE(table.SwitchTo(1));
    EXPECT_EQ(table.switch_extension->state, 1);
    EXPECT_EQ(table.prev_track, nullptr);
    EXPECT_EQ(table.next_track, nullptr);
    EXPECT_EQ(in.next_track, nullptr);
    EXPECT_EQ(out.prev_track, nullptr);
    EXPECT_EQ(table.velocity, 0.0);
    // without a model it has nothing to follow and leaves the chain at the next step
    EXPECT_EQ(cell.animation_chain, &table);
    turn(0.f);
    EXPECT_EQ(cell.animation_chain, nullptr);

    EXPECT_TRUE(table.SwitchTo(0));
    EXPECT_EQ(table.switch_extension->state, 0);
    EXPECT_EQ(table.prev_track, &in);
    EXPECT_EQ(table.next_track, &out);
    EXPECT_EQ(table.velocity, 6.0);
    // a closed neighbour opens at the turntable's speed; one with a limit of its own keeps it
    EXPECT_EQ(in.velocity, 6.0);
    EXPECT_EQ(out.velocity, -1.0);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"table:joined", nullptr}}));
}

TEST_F(Turntable, FollowsItsModelAndStaysApartWhereNoTrackEnds)
{
    table.switch_extension->model = &model;
    cell.geometry_created = true;
    TDynamicObject a{"a"};
    table.AddOccupant(&a);
    table.SwitchTo(1);
    turn(90.f);
    // the segment has turned about the centre to lie along x, and the vehicle on it was moved onto it
    auto const& turned = *table.segment;
    EXPECT_NEAR(turned.start_point().x, 90.0, 1e-4);
    EXPECT_NEAR(turned.end_point().x, 110.0, 1e-4);
    EXPECT_NEAR(turned.start_point().z, 0.0, 1e-4);
    EXPECT_EQ(table.switch_extension->blade_offset, 90.f);
    EXPECT_GT(a.moved, 0.0);
    EXPECT_EQ(cell.animation_chain, &table);

    EXPECT_TRUE(table.SwitchTo(0));
    EXPECT_EQ(table.prev_track, nullptr);
    EXPECT_EQ(table.next_track, nullptr);
    EXPECT_EQ(table.velocity, 0.0);
    step(0.1);
    EXPECT_TRUE(launches().empty());

    // half a turn on, the ends meet the tracks again, each at the other end
    table.SwitchTo(1);
    turn(180.f);
    EXPECT_TRUE(table.SwitchTo(0));
    EXPECT_EQ(table.prev_track, &out);
    EXPECT_EQ(table.next_track, &in);
    EXPECT_EQ(table.velocity, 6.0);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"table:joined", nullptr}}));
    // once joined it leaves the chain
    turn(180.f);
    EXPECT_EQ(cell.animation_chain, nullptr);
}

using Switches = EventTest;

TEST_F(Switches, AVehicleForcesASwitchSetTheOtherWay)
{
    read(straight("plain", rail_head) +
         "node -1 0 points track switch 30 1.435 0.15 25 20 0 flat unvis "
         "0 0 0 0  0 0 0  0 0 0  0 0 30 0 0  0 0 0 0  0 0 10  0 0 -10  2 0 30 0 300 endtrack\n"
         "event points:forced+ probe 0 none endevent\n"
         "event points:forced- probe 0 none endevent\n");
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    extension.event_plus = find("points:forced+");
    extension.event_minus = find("points:forced-");
    TDynamicObject a{"a"};
    TDynamicObject b{"b"};

    EXPECT_TRUE(points.ForceSwitchByVehicle(0, &a));
    EXPECT_EQ(extension.state, 0);
    EXPECT_TRUE(points.ForceSwitchByVehicle(1, &a));
    EXPECT_EQ(extension.state, 1);
    EXPECT_EQ(points.segment, extension.segments[1]);
    EXPECT_TRUE(points.ForceSwitchByVehicle(1, &b));
    EXPECT_TRUE(points.ForceSwitchByVehicle(0, &b));
    EXPECT_EQ(extension.state, 0);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"points:forced-", &a}, {"points:forced+", &b}}));

    // a plain track has nothing to force
    EXPECT_TRUE(track("plain").ForceSwitchByVehicle(1, &a));
}

} // namespace
