// The wipers' strokes and the mirrors in the vehicle's update.

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Steps of an eighth of a second keep the times exact.
constexpr double step = 0.125;

// A cab vehicle with wipers, its battery on and its front cab active; mode 0 parks them, mode 1 runs wiper 0 with a
// 1 s stroke, 3 s before it leaves rest and 2 s before it comes back, both counted as below.
class Wipers : public ::testing::Test
{
protected:
    Wipers()
    {
        auto& physics = *vehicle->Physics;
        physics.BatterySwitch = true;
        physics.ActiveCab = 1;
        physics.WiperMask[0] = '0';
        physics.WiperMask[1] = '1';
        physics.WipePeriod[1] = 1.0;
        physics.WipePause1[1] = 3.0;
        physics.WipePause2[1] = 2.0;
        physics.WiperSwitchPosition = 1;
        vehicle->WiperStates.assign(1, 0.0);
    }
    // The times at which the wiper's position changed from at rest to moving, reached the end of its stroke, left it
    // and came back to rest, over the steps.
    std::vector<double> run(int Steps)
    {
        std::vector<double> events;
        double previous = 0.0;
        for (int i = 1; i <= Steps; ++i)
        {
            vehicle->UpdateWipers(step);
            double const position = vehicle->WiperStates[0];
            double const time = i * step;
            bool const left_rest = previous == 0.0 && position > 0.0;
            bool const reached_top = previous < 1.0 && position == 1.0;
            bool const left_top = previous == 1.0 && position < 1.0;
            bool const reached_rest = previous > 0.0 && position == 0.0;
            if (left_rest || reached_top || left_top || reached_rest)
            {
                events.push_back(time);
            }
            previous = position;
        }
        return events;
    }

    std::unique_ptr<TDynamicObject> vehicle{make_vehicle("v1")};
};

TEST_F(Wipers, ACycleKeepsItsPauses)
{
    // out after 3 s since it last stood at the end of its stroke, back 2 s after it left rest
    EXPECT_EQ(run(80), (std::vector<double>{3.125, 4.0, 5.125, 6.0, 8.125, 9.0}));
}

TEST_F(Wipers, OneSwitchedOffMidStrokeCompletesItsReturn)
{
    run(28); // half way out
    ASSERT_EQ(vehicle->WiperStates[0], 0.5);
    vehicle->Physics->WiperSwitchPosition = 0;
    std::vector<double> positions;
    for (int i = 0; i < 6; ++i)
    {
        vehicle->UpdateWipers(step);
        positions.push_back(vehicle->WiperStates[0]);
    }
    EXPECT_EQ(positions, (std::vector<double>{0.375, 0.25, 0.125, 0.0, 0.0, 0.0}));
    EXPECT_FALSE(vehicle->Wipers[0].Returning);

    // the battery switched off parks them as well, also on their way back
    vehicle->Physics->WiperSwitchPosition = 1;
    run(20);
    ASSERT_TRUE(vehicle->Wipers[0].Returning);
    ASSERT_GT(vehicle->WiperStates[0], 0.0);
    vehicle->Physics->BatterySwitch = false;
    run(16);
    EXPECT_EQ(vehicle->WiperStates[0], 0.0);
    EXPECT_EQ(run(40), std::vector<double>{});
}

TEST_F(Wipers, TheRearCabRunsTheWipersTheOtherWayRound)
{
    vehicle->WiperStates.assign(3, 0.0);
    auto& physics = *vehicle->Physics;
    physics.WiperMask[1] = 'A'; // 0x41: wiper 0 (and the seventh, which there is not)
    physics.WipePause1[1] = 0.0;
    vehicle->UpdateWipers(step);
    EXPECT_EQ(vehicle->WiperStates, (std::vector<double>{0.125, 0.0, 0.0}));
    physics.ActiveCab = -1;
    vehicle->WiperStates.assign(3, 0.0);
    vehicle->Wipers.clear();
    vehicle->UpdateWipers(step);
    EXPECT_EQ(vehicle->WiperStates, (std::vector<double>{0.0, 0.0, 0.125}));
    // without an active cab none runs on
    physics.ActiveCab = 0;
    vehicle->UpdateWipers(step);
    EXPECT_EQ(vehicle->WiperStates, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(Mirrors, FoldAtSpeedAndOpenWithTheirSidesDoorPermit)
{
    auto vehicle = make_vehicle("v1");
    auto& physics = *vehicle->Physics;
    physics.ActiveCab = 1;
    physics.MirrorVelClose = 5.0;
    physics.Doors[1].Permit = true;
    for (int i = 0; i < 3; ++i)
    {
        vehicle->UpdateMirrors(0.4);
    }
    EXPECT_EQ(vehicle->MirrorPosition, (std::array<double, 2>{0.0, 1.0}));

    struct case_row
    {
        char const* what;
        double speed;
        int cab;
        bool closed;
    };
    for (auto const& row : {case_row{"fast", 5.5, 1, false}, case_row{"no cab", 0.0, 0, false},
                            case_row{"switched closed", 0.0, -1, true}})
    {
        vehicle->MirrorPosition = {0.5, 1.0};
        physics.Speed = row.speed;
        physics.ActiveCab = row.cab;
        physics.MirrorsClosed = row.closed;
        vehicle->UpdateMirrors(0.25);
        EXPECT_EQ(vehicle->MirrorPosition, (std::array<double, 2>{0.25, 0.75})) << row.what;
        vehicle->UpdateMirrors(1.0);
        EXPECT_EQ(vehicle->MirrorPosition, (std::array<double, 2>{0.0, 0.0})) << row.what;
    }
    // at the speed itself they stay out
    physics.Speed = 5.0;
    physics.ActiveCab = -1;
    physics.MirrorsClosed = false;
    vehicle->UpdateMirrors(0.25);
    EXPECT_EQ(vehicle->MirrorPosition, (std::array<double, 2>{0.0, 0.25}));
}

} // namespace
