/*
 * Checks where PlaceOnTrack and Move leave a vehicle's axles and body, and what placing does to
 * the tracks involved. Each test builds its own pieces in test_network, puts the fixture's vehicle
 * on one and compares axle distances, positions, direction vectors, occupants and shade with
 * values worked out by hand. The axles come first: the body's centre, heading and ends follow from
 * the two axle positions, and the cant and the offsets are added to that. A placement also shifts
 * the axles by 0.0001 m the way the vehicle faces, which is why that figure recurs in the expected
 * distances.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr double pi = std::numbers::pi;

// A vehicle of 20 m with its axles 14 m apart, off the track.
class VehicleBody : public ::testing::Test
{
protected:
    fake_driver_hooks drivers;
    test_network network;
    // Declared after network, so it is destroyed first and its track still exists when the
    // destructor takes it off.
    std::unique_ptr<TDynamicObject> vehicle = make_vehicle("v1", 20.0, 4.0, 3.0);

    VehicleBody()
    {
        vehicle->AxleCount = 2;
        vehicle->AxleDistance = 14.f;
    }
    ~VehicleBody() override
    {
        // Tracks hold their occupants as plain pointers, so the vehicle leaves its track before it
        // is destroyed. A vehicle that was never placed has no track to leave.
        if (vehicle->CurrentTrack != nullptr)
        {
            vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
        }
    }
    void speed(double Kmh)
    {
        // Speed is an unsigned figure in km/h and Velocity a signed one in m/s: -36 gives 36 and
        // -10.
        vehicle->Physics->Speed = std::abs(Kmh);
        vehicle->Physics->Velocity = Kmh / 3.6;
    }
    double heading_of_chord() const
    {
        auto const front = glm::normalize(vehicle->Axle[0].Position - vehicle->Axle[1].Position);
        // Heading 0 looks along +z and grows towards -x, the sense in which Rotation.z is compared
        // with it.
        return std::atan2(-front.x, front.z);
    }
};

TEST_F(VehicleBody, FollowsAnArcWithBothAxlesOnTheCircle)
{
    glm::dvec3 const start{100.0, 0.0, 200.0};
    double const radius = 300.0;
    // At 300 m radius and 0.5 rad the piece is 150 m long, so the axles, which start near 33 m and
    // 47 m, are still on it after the 30 m move.
    auto& curve = network.arc("curve", start, 0.0, radius, 0.5);
    auto const centre = test_network::arc_centre(start, 0.0, radius, 0.5);
    vehicle->PlaceOnTrack(&curve, 50.0, false);
    speed(40.0);

    for (auto const& axle : vehicle->Axle)
    {
        EXPECT_NEAR(glm::distance(axle.Position, centre), radius, 1e-3);
    }
    // the chord of the axles at 33 m and 47 m is square to the radius at 40 m
    EXPECT_NEAR(vehicle->Rotation.z, heading_of_chord(), 1e-12);
    // The middle of the body is 40 m along the arc, so the heading is 40 / 300 = 0.133 rad.
    EXPECT_NEAR(vehicle->Rotation.z, 40.0 / radius, 1e-3);
    EXPECT_NEAR(glm::length(vehicle->VectorFront), 1.0, 1e-12);
    // The axles are 14 m apart along the arc but a little less in a straight line: 600 * sin(7 /
    // 300) is about 13.9987, an error of about -0.0013 m. The tolerance is well below that, so an
    // error left at zero would fail.
    EXPECT_NEAR(vehicle->AxleChordError, 2.0 * radius * std::sin(7.0 / radius) - 14.0, 1e-4);

    double const before = vehicle->Rotation.z;
    vehicle->Move(30.0);
    EXPECT_TRUE(vehicle->Enabled);
    // 30 m along a 300 m radius turns the body by 30 / 300 = 0.1 rad.
    EXPECT_NEAR(vehicle->Rotation.z - before, 0.1, 1e-3);
    EXPECT_NEAR(vehicle->Rotation.z, heading_of_chord(), 1e-12);
    for (auto const& axle : vehicle->Axle)
    {
        EXPECT_NEAR(glm::distance(axle.Position, centre), radius, 1e-3);
    }
    EXPECT_NEAR(glm::distance(vehicle->Position, 0.5 * (vehicle->Axle[0].Position + vehicle->Axle[1].Position)), 0.0,
                1e-12);

    // the ends lie half the length from the centre, along the body
    EXPECT_NEAR(glm::distance(vehicle->EndPosition[0], vehicle->Position + vehicle->VectorFront * 10.0), 0.0, 1e-12);
    EXPECT_NEAR(glm::distance(vehicle->EndPosition[1], vehicle->Position - vehicle->VectorFront * 10.0), 0.0, 1e-12);
    // a level body: the side is horizontal and square to the front, the up vector completes them
    EXPECT_NEAR(vehicle->VectorSide.y, 0.0, 1e-12);
    EXPECT_NEAR(glm::dot(vehicle->VectorSide, vehicle->VectorFront), 0.0, 1e-12);
    EXPECT_NEAR(glm::distance(vehicle->VectorUp, glm::cross(vehicle->VectorFront, vehicle->VectorSide)), 0.0, 1e-12);
    // the body matrix takes the body's axes to the model's
    auto const side = vehicle->BodyMatrix * glm::dvec4(vehicle->VectorSide, 0.0);
    auto const front = vehicle->BodyMatrix * glm::dvec4(vehicle->VectorFront, 0.0);
    EXPECT_NEAR(glm::distance(glm::dvec3(side), glm::dvec3(1.0, 0.0, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(glm::distance(glm::dvec3(front), glm::dvec3(0.0, 0.0, 1.0)), 0.0, 1e-9);
}

TEST_F(VehicleBody, OffsetsMoveTheBodyAside)
{
    auto& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    // Both offsets are set before the placement, which works them into the position.
    vehicle->Physics->LateralOffset = 1.5;
    vehicle->Physics->VerticalOffset = 0.25;
    vehicle->PlaceOnTrack(&line, 50.0, false);
    // The reference point at 50 m less half the length gives z = 40, plus the 0.0001 shift. With
    // the front along +z a positive lateral offset goes towards +x.
    EXPECT_NEAR(glm::distance(vehicle->Position, glm::dvec3(1.5, 0.25, 40.0001)), 0.0, 1e-9);
    EXPECT_NEAR(glm::distance(vehicle->EndPosition[0], glm::dvec3(1.5, 0.25, 50.0001)), 0.0, 1e-9);
    // moving by nothing leaves the body where it is
    vehicle->Move(0.0);
    // The offsets are applied afresh to the axle positions; if a move added them to the old
    // position, x would be 3.0 here.
    EXPECT_NEAR(glm::distance(vehicle->Position, glm::dvec3(1.5, 0.25, 40.0001)), 0.0, 1e-9);
}

TEST_F(VehicleBody, PlacingPutsTheAxlesAroundTheOffsetWithoutEvents)
{
    auto& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    auto& next = network.straight("next", {0.0, 0.0, 100.0}, {0.0, 0.0, 200.0});
    auto& elsewhere = network.straight("elsewhere", {50.0, 0.0, 0.0}, {50.0, 0.0, 100.0});
    test_network::join(line, 1, next, 0);
    for (auto* track : {&line, &next})
    {
        // Both kinds of event are hooked to both pieces, so a firing on either piece during a
        // placement would show up in network.firings.
        network.event(*track, &TTrack::eventall1, track->name() + ".all1");
        network.event(*track, &TTrack::eventall2, track->name() + ".all2");
    }
    // Registering the vehicle on another piece first shows that a placement also clears the old
    // occupancy.
    elsewhere.AddOccupant(vehicle.get());
    // A value other than 0, so that the check below proves the placement resets it.
    vehicle->EventAxle = 1;

    vehicle->PlaceOnTrack(&line, 50.0, false);
    // reference point 50 m, minus half the length, plus and minus half the axle distance
    EXPECT_NEAR(vehicle->Axle[0].Distance, 47.0001, 1e-9);
    EXPECT_NEAR(vehicle->Axle[1].Distance, 33.0001, 1e-9);
    EXPECT_EQ(vehicle->Axle[0].Direction, 1.0);
    EXPECT_TRUE(network.firings.empty());
    EXPECT_EQ(vehicle->CurrentTrack, &line);
    EXPECT_TRUE(elsewhere.occupants.empty());
    EXPECT_EQ(vehicle->EventAxle, 0);
    EXPECT_NEAR(vehicle->Rotation.z, 0.0, 1e-12);

    // across a joint the vehicle belongs to the piece of axle 0
    vehicle->PlaceOnTrack(&line, 105.0, false);
    // 105 - 10 + 7 = 102 m lies 2 m into the second piece, while axle 1 at 88 m stays on the
    // first.
    EXPECT_EQ(vehicle->Axle[0].Track, &next);
    EXPECT_NEAR(vehicle->Axle[0].Distance, 2.0001, 1e-9);
    EXPECT_EQ(vehicle->Axle[1].Track, &line);
    EXPECT_EQ(vehicle->CurrentTrack, &next);
    EXPECT_TRUE(line.occupants.empty());
    EXPECT_TRUE(network.firings.empty());
}

TEST_F(VehicleBody, PlacedReversedItStandsAgainstTheTrack)
{
    auto& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    vehicle->PlaceOnTrack(&line, 50.0, true);
    for (auto const& axle : vehicle->Axle)
    {
        EXPECT_EQ(axle.Direction, -1.0);
    }
    // The offset marks the same side of the body in either direction, so the centre stays at 40 m.
    // Reversed, axle 0 stands at 40 - 7 = 33 m, end 0 at 30 m, and the small shift changes sign.
    EXPECT_NEAR(vehicle->Axle[0].Distance, 33.0 - 0.0001, 1e-9);
    EXPECT_NEAR(vehicle->Axle[1].Distance, 47.0 - 0.0001, 1e-9);
    // Half a turn may come out as +pi or -pi, so only the size is compared.
    EXPECT_NEAR(std::abs(vehicle->Rotation.z), pi, 1e-12);
    EXPECT_NEAR(vehicle->EndPosition[0].z, 30.0 - 0.0001, 1e-9);

    // moving forward it runs towards the start of the piece
    vehicle->Move(10.0);
    EXPECT_NEAR(vehicle->Axle[0].Distance, 23.0 - 0.0001, 1e-9);
}

TEST_F(VehicleBody, LeansWithTheCantTheSameWayWhicheverWayItStands)
{
    auto& canted = network.straight("canted", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    // Lays the same straight again, now with 6 degrees of cant at both ends.
    canted.segment->InitStraight({0.0, 0.0, 0.0}, {0.0, 0.0, 100.0}, 10.0, 6.f, 6.f);
    double const cant = 6.0 * pi / 180.0;
    // turned about the front by the cant: the up vector leans towards -x
    glm::dvec3 const up{-std::sin(cant), std::cos(cant), 0.0};
    // The lean belongs to the track, so the up vector is the same both ways, about (-0.105, 0.995,
    // 0), although front and side turn round.
    for (bool const reversed : {false, true})
    {
        vehicle->PlaceOnTrack(&canted, 50.0, reversed);
        EXPECT_NEAR(glm::distance(vehicle->VectorUp, up), 0.0, 1e-6) << reversed;
        EXPECT_NEAR(glm::dot(vehicle->VectorSide, vehicle->VectorUp), 0.0, 1e-12) << reversed;
        EXPECT_NEAR(glm::dot(vehicle->VectorSide, vehicle->VectorFront), 0.0, 1e-12) << reversed;
        EXPECT_NEAR(glm::length(vehicle->VectorSide), 1.0, 1e-12) << reversed;
        EXPECT_NEAR(vehicle->VectorFront.z, reversed ? -1.0 : 1.0, 1e-12) << reversed;
    }
}

TEST_F(VehicleBody, PastAnOpenEndTheVehicleRunsOntoAClosedAutomaticPiece)
{
    auto& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    vehicle->PlaceOnTrack(&line, 50.0, false);
    speed(40.0);
    // Axle 0 goes from 47 m to 107 m, beyond the 100 m of the piece, whose end joins nothing. The
    // move itself has to supply the piece that next_track then names.
    vehicle->Move(60.0);
    EXPECT_TRUE(vehicle->Enabled);
    ASSERT_NE(line.next_track, nullptr);
    EXPECT_EQ(line.next_track->name(), "auto_null");
    EXPECT_EQ(vehicle->Axle[0].Track, line.next_track);
}

TEST_F(VehicleBody, TheSurroundingsShadeTheBody)
{
    auto& open = network.straight("open", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    auto& covered = network.straight("covered", {0.0, 0.0, 100.0}, {0.0, 0.0, 200.0});
    test_network::join(open, 1, covered, 0);

    struct case_row
    {
        track_environment open, covered;
        double offset; // of the vehicle's reference point along "open"
        float before, expected;
    };
    // With both axles in one environment the shade is that environment's value, 0 for flat, while
    // mountains and bridge leave the earlier shade alone. Astride a joint it is a mix by the
    // axles' share, with flat counting as 1: flat and tunnel give (1 + 0.2) / 2 = 0.6, tunnel and
    // canyon (0.2 + 0.65) / 2 = 0.425.
    for (auto const& row : {
             case_row{environment_flat, environment_tunnel, 50.0, 0.5f, 0.f},
             case_row{environment_tunnel, environment_flat, 50.0, 0.5f, 0.2f},
             case_row{environment_canyon, environment_flat, 50.0, 0.5f, 0.65f},
             case_row{environment_mountains, environment_flat, 50.0, 0.5f, 0.5f},
             case_row{environment_bridge, environment_flat, 50.0, 0.5f, 0.5f},
             // axle 0 half the axle distance into the tunnel, axle 1 in the open
             case_row{environment_flat, environment_tunnel, 100.0 + 10.0 - 0.0001, 0.5f, 0.6f},
             case_row{environment_flat, environment_canyon, 100.0 + 10.0 - 0.0001, 0.5f, 0.825f},
             case_row{environment_tunnel, environment_canyon, 100.0 + 10.0 - 0.0001, 0.5f, 0.425f},
         })
    {
        open.environment = row.open;
        covered.environment = row.covered;
        // Set again for each row, because a row that expects no change would otherwise see the
        // result of the row before.
        vehicle->EnvironmentShade = row.before;
        vehicle->PlaceOnTrack(&open, row.offset, false);
        EXPECT_NEAR(vehicle->EnvironmentShade, row.expected, 1e-5)
            << row.open << " " << row.covered << " " << row.offset;
    }
}

} // namespace
