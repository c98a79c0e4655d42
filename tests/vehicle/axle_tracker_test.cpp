#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/log_lines.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/axle_tracker.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Two straights of 100 m end to start along +z, a vehicle on the first and one of its axle trackers.
class AxleTracker : public ::testing::Test
{
protected:
    fake_driver_hooks drivers;
    test_network network;
    TTrack& first = network.straight("first", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    TTrack& second = network.straight("second", {0.0, 0.0, 100.0}, {0.0, 0.0, 200.0});
    std::unique_ptr<TDynamicObject> vehicle = make_vehicle("v1");
    TAxleTracker& axle = vehicle->Axle[0];

    AxleTracker() { test_network::join(first, 1, second, 0); }
    ~AxleTracker() override
    {
        for (auto* track : {&first, &second})
        {
            track->occupants.clear();
        }
    }

    // The axle on the piece at the distance, the vehicle among the piece's occupants.
    void place(TTrack& Track, double Distance, double Direction = 1.0)
    {
        ASSERT_TRUE(axle.Init(&Track, vehicle.get(), Direction));
        Track.AddOccupant(vehicle.get());
        axle.Distance = Distance;
    }
    void speed(double Kmh)
    {
        vehicle->Physics->Speed = std::abs(Kmh);
        vehicle->Physics->Velocity = Kmh / 3.6;
    }
    // The names of the events fired since the last call.
    std::vector<std::string> fired()
    {
        std::vector<std::string> names;
        for (auto const& firing : network.firings)
        {
            EXPECT_EQ(firing.vehicle, vehicle.get()) << firing.event;
            names.push_back(firing.event);
        }
        network.firings.clear();
        return names;
    }
    using names = std::vector<std::string>;
};

TEST_F(AxleTracker, InitEntersTheStartOfAPieceWithACurve)
{
    EXPECT_TRUE(axle.Init(&first, vehicle.get(), -1.0));
    EXPECT_EQ(axle.Track, &first);
    EXPECT_EQ(axle.Segment, first.segment);
    EXPECT_EQ(axle.Direction, -1.0);
    EXPECT_EQ(axle.DriverEventArm, 3);
    EXPECT_EQ(axle.AllEventArm, 3);
    axle.Distance = 12.0;
    axle.Reset();
    EXPECT_EQ(axle.Distance, 0.0);

    // a piece without a curve
    TAxleTracker other;
    first.segment.reset();
    EXPECT_FALSE(other.Init(&first, vehicle.get(), 1.0));
}

TEST_F(AxleTracker, StandingFiresTheStandingListsAtEveryCall)
{
    network.event(first, &TTrack::event0, "drivers0");
    network.event(first, &TTrack::eventall0, "all0");
    network.event(first, &TTrack::eventall2, "all2");
    place(first, 50.0);
    speed(0.0);
    EXPECT_TRUE(axle.Move(0.0, true));
    EXPECT_TRUE(axle.Move(0.0, false));
    EXPECT_TRUE(axle.Move(0.001, true));
    EXPECT_EQ(fired(), (names{"all0", "all0", "all0"}));

    // "event0" only for a vehicle with its own driver made as the train's driver
    vehicle->OwnDriver.reset(new TAIDriver{});
    EXPECT_TRUE(axle.Move(0.0, true));
    EXPECT_EQ(fired(), (names{"all0"}));
    vehicle->OwnDriver->train_driver = true;
    speed(0.01);
    EXPECT_TRUE(axle.Move(0.0, false));
    EXPECT_EQ(fired(), (names{"drivers0", "all0"}));
}

TEST_F(AxleTracker, DirectionalListsFireOncePerEntryAndSense)
{
    for (auto* track : {&first, &second})
    {
        network.event(*track, &TTrack::event1, track->name() + ".drivers1");
        network.event(*track, &TTrack::event2, track->name() + ".drivers2");
        network.event(*track, &TTrack::eventall1, track->name() + ".all1");
        network.event(*track, &TTrack::eventall2, track->name() + ".all2");
    }
    place(first, 50.0);
    speed(30.0);
    vehicle->OwnDriver.reset(new TAIDriver{});
    vehicle->OwnDriver->train_driver = true;

    EXPECT_TRUE(axle.Move(1.0, true));
    EXPECT_TRUE(axle.Move(1.0, true));
    EXPECT_EQ(fired(), (names{"first.drivers2", "first.all2"}));
    // moving by nothing is no sense of travel
    EXPECT_TRUE(axle.Move(0.0, true));
    EXPECT_EQ(fired(), names{});
    EXPECT_TRUE(axle.Move(-1.0, true));
    EXPECT_TRUE(axle.Move(-1.0, true));
    EXPECT_EQ(fired(), (names{"first.drivers1", "first.all1"}));
    // an axle that fires nothing leaves the lists armed; entering the next piece arms its lists
    axle.DriverEventArm = axle.AllEventArm = 3;
    EXPECT_TRUE(axle.Move(1.0, false));
    EXPECT_EQ(fired(), names{});
    EXPECT_TRUE(axle.Move(60.0, true));
    EXPECT_EQ(axle.Track, &second);
    EXPECT_EQ(fired(), (names{"first.drivers2", "first.all2", "second.drivers2", "second.all2"}));
    EXPECT_TRUE(axle.Move(1.0, true));
    EXPECT_EQ(fired(), names{});

    // without its own train driver only the "eventall" lists fire
    vehicle->OwnDriver->train_driver = false;
    EXPECT_TRUE(axle.Move(-1.0, true));
    EXPECT_EQ(fired(), (names{"second.all1"}));
}

TEST_F(AxleTracker, TheControllingDriverGivesTheSenseOfTravel)
{
    network.event(first, &TTrack::eventall1, "all1");
    network.event(first, &TTrack::eventall2, "all2");
    auto leader = make_vehicle("leader");
    TAIDriver controlling;
    controlling.vehicle = leader.get();
    vehicle->ControllingDriver = &controlling;
    place(first, 50.0);
    speed(30.0);

    struct case_row
    {
        int driver_direction;
        int leader_flag; // DirectionFlag of the driver's vehicle; the axle's vehicle stands forward
        double axle_direction;
        double move;
        names expected;
    };
    for (auto const& row : {
             case_row{1, 1, 1.0, 1.0, {"all2"}},
             case_row{1, 1, 1.0, -1.0, {}}, // the driver drives on while the axle is moved back
             case_row{-1, 1, 1.0, -1.0, {"all1"}},
             case_row{1, 0, 1.0, -1.0, {"all1"}}, // the driver's vehicle stands the other way
             case_row{1, 1, -1.0, 1.0, {"all1"}}, // the axle runs against the piece
             case_row{0, 1, 1.0, 1.0, {}},
         })
    {
        controlling.direction = row.driver_direction;
        leader->DirectionFlag = row.leader_flag;
        axle.Direction = row.axle_direction;
        axle.DriverEventArm = axle.AllEventArm = 3;
        EXPECT_TRUE(axle.Move(row.move, true));
        EXPECT_EQ(fired(), row.expected) << row.driver_direction << " " << row.leader_flag << " " << row.axle_direction
                                         << " " << row.move;
    }
}

TEST_F(AxleTracker, EventsOfNegativeDelayFireAtEveryMoveOverThePiece)
{
    network.event(first, &TTrack::eventall2, "at once", -1.0);
    network.event(first, &TTrack::eventall2, "later", 2.0);
    network.event(first, &TTrack::event1, "drivers at once", -5.0);
    place(first, 50.0);
    speed(30.0);
    axle.AllEventArm = axle.DriverEventArm = 0;
    EXPECT_TRUE(axle.Move(1.0, true));
    EXPECT_TRUE(axle.Move(1.0, false));
    EXPECT_EQ(fired(), (names{"at once"}));
    // the drivers' list needs an occupied cab
    vehicle->Physics->CabOccupied = 1;
    EXPECT_TRUE(axle.Move(1.0, true));
    EXPECT_EQ(fired(), (names{"drivers at once", "at once"}));
}

TEST_F(AxleTracker, CarriesTheVehicleOverToTheNextPiece)
{
    auto& outer = test_network::section(first, "outer");
    test_network::section(second, "outer");
    auto& first_only = test_network::section(first, "first only");
    auto& second_only = test_network::section(second, "second only");
    place(first, 95.0);
    speed(30.0);
    EXPECT_EQ(first_only.occupancy, 1);
    EXPECT_EQ(outer.occupancy, 1);
    EXPECT_EQ(second_only.occupancy, 0);

    // an axle that does not fire carries nothing over, but counts the sections
    EXPECT_TRUE(axle.Move(10.0, false));
    EXPECT_EQ(axle.Track, &second);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_EQ(vehicle->CurrentTrack, &first);
    EXPECT_EQ(first_only.occupancy, 0);
    EXPECT_EQ(second_only.occupancy, 1);
    EXPECT_EQ(outer.occupancy, 1);

    EXPECT_TRUE(axle.Move(-10.0, true));
    EXPECT_EQ(axle.Track, &first);
    EXPECT_NEAR(axle.Distance, 95.0, 1e-9);
    EXPECT_EQ(first_only.occupancy, 1);
    EXPECT_EQ(second_only.occupancy, 0);
    EXPECT_EQ(vehicle->CurrentTrack, &first);

    EXPECT_TRUE(axle.Move(10.0, true));
    EXPECT_EQ(vehicle->CurrentTrack, &second);
    EXPECT_TRUE(first.occupants.empty());
    ASSERT_EQ(second.occupants.size(), 1u);
    EXPECT_EQ(second.occupants.front(), vehicle.get());
    EXPECT_NEAR(axle.Position.z, 105.0, 1e-6);
}

TEST_F(AxleTracker, GoesOnReversedOverAReversingJoint)
{
    // the second piece turned round: its end point meets the first one's end point
    auto& turned = network.straight("turned", {0.0, 0.0, 150.0}, {0.0, 0.0, 100.0});
    first.next_track = nullptr;
    test_network::join(first, 1, turned, 1);
    place(first, 95.0);
    speed(30.0);
    EXPECT_TRUE(axle.Move(10.0, true));
    EXPECT_EQ(axle.Track, &turned);
    EXPECT_EQ(axle.Direction, -1.0);
    EXPECT_NEAR(axle.Distance, 45.0, 1e-9);
    EXPECT_NEAR(axle.Position.z, 105.0, 1e-6);
    // the axle still faces +z: the piece's heading turned by pi
    EXPECT_NEAR(std::cos(axle.Angles.z), 1.0, 1e-9);

    // and back over the same joint
    EXPECT_TRUE(axle.Move(-10.0, true));
    EXPECT_EQ(axle.Track, &first);
    EXPECT_EQ(axle.Direction, 1.0);
    EXPECT_NEAR(axle.Distance, 95.0, 1e-9);

    // start point to start point
    auto& before = network.straight("before", {0.0, 0.0, 0.0}, {0.0, 0.0, -30.0});
    test_network::join(first, 0, before, 0);
    axle.Distance = 5.0;
    EXPECT_TRUE(axle.Move(-10.0, true));
    EXPECT_EQ(axle.Track, &before);
    EXPECT_EQ(axle.Direction, -1.0);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_NEAR(axle.Position.z, -5.0, 1e-6);
}

TEST_F(AxleTracker, AnAxleRunningAgainstAClimbingPieceFacesDownTheSlope)
{
    // 5 m up over 100 m along +z
    auto& slope = network.straight("slope", {10.0, 0.0, 0.0}, {10.0, 5.0, 100.0});
    struct sense_case
    {
        double direction;
        double heading_cosine; // of the axle's heading: along +z or against it
    } const senses[] = {{1.0, 1.0}, {-1.0, -1.0}};
    std::vector<double> pitches;
    for (auto const& sense : senses)
    {
        SCOPED_TRACE(sense.direction);
        place(slope, 40.0, sense.direction);
        ASSERT_TRUE(axle.Move(10.0, false));
        EXPECT_NEAR(axle.Distance, 40.0 + 10.0 * sense.direction, 1e-9);
        EXPECT_NEAR(axle.Position.y, 5.0 * axle.Distance / slope.segment->length(), 1e-6);
        EXPECT_NEAR(std::cos(axle.Angles.z), sense.heading_cosine, 1e-9);
        EXPECT_NEAR(std::abs(axle.Angles.y), std::atan(0.05), 1e-3);
        pitches.push_back(axle.Angles.y);
        slope.occupants.clear();
    }
    // the same slope climbed one way is descended the other
    EXPECT_NEAR(pitches[1], -pitches[0], 1e-12);
}

TEST_F(AxleTracker, RunsThroughASwitchFromItsDivergingSide)
{
    // the switch ends where the first piece starts; a siding joins its diverging branch
    auto& points = network.switch_track("points", {0.0, 0.0, -50.0}, {0.0, 0.0, 0.0}, {-4.0, 0.0, 0.0});
    auto& siding = network.straight("siding", {-4.0, 0.0, 0.0}, {-8.0, 0.0, 50.0});
    first.prev_track = nullptr;
    test_network::join_branch(points, 0, first, 0);
    test_network::join_branch(points, 1, siding, 0);
    ASSERT_EQ(siding.prev_link, 3);
    std::vector<firing> log;
    recorded_event forced_minus("points:forced-", log);
    points.switch_extension->event_minus = &forced_minus;

    // from the straight branch's side nothing changes
    place(first, 5.0);
    speed(30.0);
    EXPECT_TRUE(axle.Move(-10.0, true));
    EXPECT_EQ(axle.Track, &points);
    EXPECT_EQ(points.switch_extension->state, 0);
    EXPECT_TRUE(log.empty());

    // from the siding the switch set to the straight branch is thrown over to the diverging one
    first.occupants.clear();
    points.occupants.clear();
    place(siding, 5.0);
    EXPECT_TRUE(axle.Move(-10.0, true));
    EXPECT_EQ(axle.Track, &points);
    EXPECT_EQ(points.switch_extension->state, 1);
    EXPECT_EQ(axle.Segment, points.switch_extension->segments[1]);
    EXPECT_EQ(axle.Direction, 1.0);
    EXPECT_NEAR(axle.Distance, points.switch_extension->segments[1]->length() - 5.0, 1e-9);
    EXPECT_EQ(log, (std::vector<firing>{{"points:forced-", vehicle.get()}}));
}

TEST_F(AxleTracker, TakesTheDriversRouteThroughACrossing)
{
    // the crossing's four arms: 0 south, 1 north, 2 west, 3 east; its six ways by their codes' segments
    glm::dvec3 const south{0.0, 0.0, 0.0}, north{0.0, 0.0, 20.0}, west{-10.0, 0.0, 10.0}, east{10.0, 0.0, 10.0};
    auto& crossing = network.crossing(
        "crossing", {{{south, north}, {west, east}, {north, west}, {west, south}, {south, east}, {east, north}}});
    auto& road_in = network.straight("road in", {0.0, 0.0, -50.0}, south);
    auto& road_out = network.straight("road out", west, {-60.0, 0.0, 10.0});
    auto& extension = *crossing.switch_extension;
    extension.prev_tracks = {&road_in, &road_out};
    extension.prev_links = {1, 0};
    crossing.select_branch(0);
    road_in.next_track = &crossing;
    road_in.next_link = 0;
    road_out.prev_track = &crossing;
    road_out.prev_link = 2;

    // the driver's way from the south arm to the west one runs backwards along the way west -> south
    vehicle->OwnDriver.reset(new TAIDriver{});
    vehicle->OwnDriver->route = -4;
    place(road_in, 45.0);
    speed(20.0);
    EXPECT_TRUE(axle.Move(10.0, true));
    EXPECT_EQ(axle.Track, &crossing);
    EXPECT_EQ(axle.CrossingRoute, -4);
    EXPECT_EQ(axle.Segment, extension.segments[3]);
    EXPECT_EQ(axle.Direction, -1.0);
    double const way = extension.segments[3]->length();
    EXPECT_NEAR(axle.Distance, way - 5.0, 1e-9);

    EXPECT_TRUE(axle.Move(way, true));
    EXPECT_EQ(axle.Track, &road_out);
    EXPECT_EQ(axle.Direction, 1.0);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_EQ(vehicle->CurrentTrack, &road_out);

    // without a route the first way is taken
    vehicle->OwnDriver.reset();
    road_out.occupants.clear();
    place(road_in, 45.0);
    EXPECT_TRUE(axle.Move(10.0, false));
    EXPECT_EQ(axle.CrossingRoute, 1);
    EXPECT_EQ(axle.Segment, extension.segments[0]);
    EXPECT_EQ(axle.Direction, 1.0);
}

TEST_F(AxleTracker, PastAnOpenEndItGoesOnToAnAutomaticPiece)
{
    log_lines log;

    // past the end point the axle keeps its direction and takes the vehicle along
    place(second, 95.0);
    speed(30.0);
    EXPECT_TRUE(axle.Move(10.0, true));
    ASSERT_NE(axle.Track, nullptr);
    EXPECT_EQ(axle.Track->name(), "auto_null");
    EXPECT_EQ(axle.Track->SpeedLimit(), 0.0);
    EXPECT_EQ(second.next_track, axle.Track);
    EXPECT_EQ(axle.Direction, 1.0);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_NEAR(axle.Position.z, 205.0, 1e-6);
    EXPECT_EQ(vehicle->CurrentTrack, axle.Track);
    EXPECT_TRUE(axle.Move(100.0, true));
    EXPECT_NEAR(axle.Position.z, 305.0, 1e-6);
    axle.Track->occupants.clear();

    // past the start point the automatic piece runs away from it: the axle turns with it
    place(first, 5.0);
    EXPECT_TRUE(axle.Move(-10.0, true));
    ASSERT_NE(axle.Track, nullptr);
    EXPECT_EQ(axle.Track->name(), "auto_null");
    EXPECT_EQ(first.prev_track, axle.Track);
    EXPECT_EQ(axle.Direction, -1.0);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_NEAR(axle.Position.z, -5.0, 1e-6);
    // and comes back onto the piece it left over the joint now made
    EXPECT_TRUE(axle.Move(10.0, true));
    EXPECT_EQ(axle.Track, &first);
    EXPECT_EQ(axle.Direction, 1.0);
    EXPECT_NEAR(axle.Distance, 5.0, 1e-9);
    EXPECT_EQ(vehicle->CurrentTrack, &first);

    EXPECT_EQ(simulation::path_table.size(), 2u);
    EXPECT_EQ(log.count_starting_with("v1 at NULL track"), 0u);
}

TEST(WrapPositive, MovesTheRemainderIntoTheRange)
{
    EXPECT_DOUBLE_EQ(wrap_positive(370.0, 360.0), 10.0);
    EXPECT_DOUBLE_EQ(wrap_positive(-10.0, 360.0), 350.0);
    EXPECT_DOUBLE_EQ(wrap_positive(-720.0, 360.0), 0.0);
    EXPECT_DOUBLE_EQ(wrap_positive(5.0, 360.0), 5.0);
}

} // namespace
