/*
 * Checks the state of a vehicle straight after construction and what copying one does. The
 * constructor turns its speed, names and cab into fields, fills in defaults and writes to the log,
 * but creates no brake objects. Copying duplicates values, texts and containers, while the brake
 * objects are shared and the pointers to neighbours are carried over unchanged. Whoever works on a
 * copy therefore also acts on the pressures of its source.
 */
#include "physics/vehicle_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_lines.h"

TEST(vehicle_parameters, construction_sets_motion_cab_track_and_writes_two_log_lines)
{
    // Has to exist before the vehicle does, because the constructor writes the lines it is to
    // catch.
    log_lines log;
    TVehicleParameters const mvp(-36.0, "t1", "v1", -1);

    // The speed is given in km/h: -36 divided by 3.6 makes -10 m/s. Velocity keeps the sign, Speed
    // is the size in km/h.
    EXPECT_DOUBLE_EQ(mvp.Velocity, -10.0);
    EXPECT_DOUBLE_EQ(mvp.Speed, 36.0);
    EXPECT_EQ(mvp.CabOccupied, -1);
    EXPECT_EQ(mvp.TypeName, "t1");
    EXPECT_EQ(mvp.Name, "v1");
    EXPECT_EQ(mvp.TypeFolder, "");
    EXPECT_EQ(mvp.Category, 1);

    EXPECT_DOUBLE_EQ(mvp.TrackShape.Radius, 0.0);
    EXPECT_DOUBLE_EQ(mvp.TrackShape.Length, 1.0);
    // The width comes from a single-precision constant. Widened to double, 1.435f is not quite
    // 1.435, so the expected value has to take the same way.
    EXPECT_DOUBLE_EQ(mvp.TrackData.Width, static_cast<double>(1.435f));
    EXPECT_DOUBLE_EQ(mvp.TrackData.Friction, 0.15);
    EXPECT_EQ(mvp.TrackData.Category, 1);
    EXPECT_EQ(mvp.TrackData.Quality, 20);
    EXPECT_EQ(mvp.TrackData.Condition, 0);
    EXPECT_DOUBLE_EQ(mvp.TrackData.SpeedLimit, 100.0);

    EXPECT_EQ(log.take(), (std::vector<std::string>{std::string(54, '-'), "init default physic values for v1, [t1]"}));
}

TEST(vehicle_parameters, a_fresh_vehicle_has_its_defaults)
{
    TVehicleParameters const mvp(0.0, "t1", "v1", 0);

    // a few from every kind of group, those kept in single precision among them
    EXPECT_DOUBLE_EQ(mvp.Vmax, -1.0);
    EXPECT_EQ(mvp.Tw, 1.435f);
    EXPECT_EQ(mvp.Floor, 0.96f);
    // Held as a double but set from a single-precision constant, so comparing it with plain 0.6
    // would fail.
    EXPECT_DOUBLE_EQ(mvp.DimmedMultiplier, static_cast<double>(0.6f));
    EXPECT_DOUBLE_EQ(mvp.HighBeamMultiplier, static_cast<double>(2.8f));
    EXPECT_EQ(mvp.LampBlue, 255);
    EXPECT_DOUBLE_EQ(mvp.AirLeakRate, 0.01);
    EXPECT_EQ(mvp.SpringBrake.MTC, 127);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.PressOn, -2.0);
    EXPECT_DOUBLE_EQ(mvp.SecuritySystem.AwareDelay, 30.0);
    EXPECT_DOUBLE_EQ(mvp.SecuritySystem.MaxHoldTime, 1.5);
    EXPECT_TRUE(mvp.SpringBrakeCutsOffDrive);
    EXPECT_EQ(mvp.DBAM, 2);
    EXPECT_DOUBLE_EQ(mvp.DieselNmax, 2.0);
    EXPECT_EQ(mvp.OilMaxPressure, 0.65f);
    EXPECT_EQ(mvp.WaterAuxCoolingTemperature, -1.f);
    EXPECT_EQ(mvp.MotorBlowers[1].StartVelocity, -1.f);
    EXPECT_EQ(mvp.DoorOpenWithPermit, -1.f);
    EXPECT_TRUE(mvp.ModernDimmerOffPosition);
    EXPECT_EQ(mvp.ModernDimmerState, 0);
    EXPECT_EQ(mvp.CompressorListDefault, 1);
    EXPECT_EQ(mvp.TurboPos, 0);
    // A new vehicle has no brake, pipe or spring brake cylinder, so code that uses one on a
    // vehicle not yet set up must check for null.
    EXPECT_EQ(mvp.Brake, nullptr);
    EXPECT_EQ(mvp.Pipe, nullptr);
    EXPECT_EQ(mvp.SpringBrake.Cylinder, nullptr);
}

TEST(vehicle_parameters, both_couplers_and_neighbours_start_alike)
{
    TVehicleParameters const mvp(0.0, "t1", "v1", 0);
    for (int end = 0; end < 2; ++end)
    {
        auto const& coupler = mvp.Couplers[end];
        EXPECT_EQ(coupler.AllowedFlag, 3);
        EXPECT_EQ(coupler.PowerFlag, 768);
        EXPECT_EQ(coupler.PowerCoupling, 128);
        EXPECT_EQ(coupler.AutomaticFlag, 1);
        EXPECT_TRUE(coupler.AutoCoupleArmed);
        EXPECT_DOUBLE_EQ(coupler.kB, 1.0);
        EXPECT_DOUBLE_EQ(coupler.DmaxC, 0.1);
        EXPECT_DOUBLE_EQ(coupler.FmaxC, 1000.0);
        EXPECT_EQ(coupler.CouplingFlags, 0);
        EXPECT_EQ(coupler.Connected, nullptr);
        EXPECT_FALSE(coupler.Power24V.Live);

        auto const& neighbour = mvp.Neighbours[end];
        EXPECT_EQ(neighbour.vehicle, nullptr);
        // No neighbour is shown by the null pointer and an end of -1, which is no valid index; the
        // distance of 10000 stands for nothing near.
        EXPECT_EQ(neighbour.vehicle_end, -1);
        EXPECT_EQ(neighbour.distance, 10000.f);
    }
}

TEST(vehicle_parameters, the_brake_position_table_holds_notches_minus_two_to_ten)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Notches -2 to 10 make 13 entries. The check ends the test on failure, because the next two
    // lines must not read from an empty map.
    ASSERT_EQ(mvp.BrakePosTable.size(), 13u);
    EXPECT_EQ(mvp.BrakePosTable.begin()->first, -2);
    EXPECT_EQ(mvp.BrakePosTable.rbegin()->first, 10);

    auto const& lowest = mvp.BrakePosTable.at(-2);
    EXPECT_DOUBLE_EQ(lowest.Value1, -1.0);
    EXPECT_DOUBLE_EQ(lowest.Value2, -1.0);
    EXPECT_DOUBLE_EQ(lowest.Value3, 0.0);
    for (auto const& [notch, position] : mvp.BrakePosTable)
    {
        EXPECT_EQ(position.Mode, 1) << notch;
        if (notch != -2)
        {
            EXPECT_EQ(position.Value1, 0.0) << notch;
        }
    }
    EXPECT_EQ(mvp.BrakePosRecord.Mode, 1);
    // a notch without an entry reads as zeros
    EXPECT_EQ(mvp.BrakePosTable[11].Mode, 0);
}

TEST(vehicle_parameters, a_copy_shares_the_brake_objects_and_duplicates_the_rest)
{
    TVehicleParameters neighbour(0.0, "t2", "v2", 0);
    TVehicleParameters source(0.0, "t1", "v1", 1);
    source.Pipe = std::make_shared<TReservoir>();
    source.Pipe->SetCapacity(50.0);
    source.Brake = std::make_shared<TBrake>(3.8, 0.178, 0.1, 70.0, 6, 3, 1, 4, 2);
    source.Handle = std::make_shared<TDriverHandle>();
    source.SpringBrake.Cylinder = std::make_shared<TReservoir>();
    source.Couplers[1].Connected = &neighbour;
    source.Couplers[1].ControlType = "ep";
    // Weak pointers watch the objects without owning them, so the use counts below include only
    // the two vehicles.
    std::weak_ptr<TReservoir> const pipe = source.Pipe;
    std::weak_ptr<TBrake> const valve = source.Brake;
    std::weak_ptr<TReservoir> const cylinder = source.SpringBrake.Cylinder;

    // Kept on the heap so that it can be destroyed in the middle of the test, with the source
    // still alive.
    auto copy = std::make_unique<TVehicleParameters>(source);
    // Comparing shared pointers compares addresses, so this shows one common object and not two
    // alike.
    EXPECT_EQ(copy->Brake, source.Brake);
    EXPECT_EQ(copy->Handle, source.Handle);
    EXPECT_EQ(copy->SpringBrake.Cylinder, source.SpringBrake.Cylinder);
    EXPECT_EQ(pipe.use_count(), 2);
    // a pressure change made through the copy is the source's
    copy->Pipe->SetPressure(5.0);
    EXPECT_DOUBLE_EQ(source.Pipe->Pressure(), 5.0);

    EXPECT_EQ(copy->Couplers[1].Connected, &neighbour);
    EXPECT_EQ(neighbour.Couplers[0].Connected, nullptr); // the neighbour does not point back
    EXPECT_EQ(copy->CabOccupied, 1);

    // texts and containers are the copy's own
    copy->BrakePosTable[3].Value1 = 0.5;
    // A text of the coupler changes in the copy alone, although both couplers point to the same
    // neighbour.
    copy->Couplers[1].ControlType = "none";
    EXPECT_DOUBLE_EQ(source.BrakePosTable[3].Value1, 0.0);
    EXPECT_EQ(source.Couplers[1].ControlType, "ep");

    // destroying the copy leaves the source its brakes
    copy.reset();
    // Only the source still owns the pipe. Had the copy owned it alone, or freed it directly, the
    // source would be left with a dead pointer.
    EXPECT_EQ(pipe.use_count(), 1);
    EXPECT_FALSE(valve.expired());
    EXPECT_FALSE(cylinder.expired());
    // The pressure set through the copy outlives it, since it belongs to the shared pipe.
    EXPECT_DOUBLE_EQ(source.Pipe->Pressure(), 5.0);
}
