/*
 * Checks how a driver chooses its speed and acceleration, by setting the fields of a vehicle and
 * its driver by hand, calling one control step and reading back what it wrote. The results are
 * read from the driver's wishes (VelDesired, AccDesired), from the controller positions, or from
 * the codes in the hint list. Tests that look for a hint switch AIControl off, so that the advice
 * stays in the list. Many inputs are also outputs of the step, so loops over cases set them again
 * before every call.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "core/globals.h"
#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/saved_value.h"
#include "vehicle/vehicle_table.h"

namespace
{

// Shared base of the tests below. It reads hint codes in list order, which the test of traction
// before braking depends on, and it sets a vehicle in motion without running the physics.
class SpeedControl : public AiScenery
{
protected:
    static std::vector<std::int32_t> codes_of(TAIDriver const& Driver)
    {
        std::vector<std::int32_t> codes;
        for (auto const& hint : Driver.HintList())
        {
            codes.push_back(hint.code);
        }
        return codes;
    }

    // The driver moving forward at the speed, km/h.
    static void moving(TDynamicObject& Vehicle, double Speed)
    {
        Vehicle.OwnDriver->Direction = 1;
        Vehicle.Physics->Speed = Speed;
        // Speed is in km/h and Velocity in m/s, and both must describe the same motion: 30 km/h
        // goes in as 30 and as 8.33.
        Vehicle.Physics->Velocity = Speed / 3.6;
    }
};

// The factor falls as the velocity rises: 3 at 5 km/h, 2 at 35, 1 from 65 on. Zero is a case of
// its own and gives 1, not 3. Slippery rails divide the result, so 3 becomes about 3.53 at a
// friction of 0.85.
TEST_F(SpeedControl, TheBrakingDistanceFactorByVelocityAndWeather)
{
    read(vehicle("v", "series", "1", -50.0));
    auto const& driver = *find("v").OwnDriver;
    struct factor_case
    {
        double velocity;
        double factor;
    };
    for (float const friction : {1.f, 0.85f})
    {
        saved_value<float> const weather{simulation::rail_friction_factor, friction};
        for (auto const& c : {factor_case{5.0, 3.0}, factor_case{35.0, 2.0}, factor_case{65.0, 1.0},
                              factor_case{120.0, 1.0}, factor_case{0.0, 1.0}})
        {
            SCOPED_TRACE(std::to_string(c.velocity) + " km/h, friction " + std::to_string(friction));
            EXPECT_NEAR(driver.BrakingDistanceFactor(c.velocity), c.factor / friction, 1e-6);
        }
    }
}

// Shunting gives 8 and 13 m. EIMCtrlType 1 moves both up by 5, and rain adds 5 more to the larger
// one, so 13 becomes 18 and then 23. Under Obey_train the larger distance depends on the speed: 50
// m at a standstill, 15 m at 30 km/h.
TEST_F(SpeedControl, ProximityDistancesOfTheOrders)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    // More than one vehicle is needed here, or the addition for slippery rails further down would
    // not apply.
    driver.ConsistVehicleCount = 3;
    driver.OrdersClear(); // what the vehicle's timetable queued
    driver.OrderNext(Shunt);
    driver.SetProximityDistances();
    EXPECT_EQ(driver.MinProximityDist, 8.0);
    EXPECT_EQ(driver.MaxProximityDist, 13.0);
    v.Physics->EIMCtrlType = 1;
    driver.SetProximityDistances();
    EXPECT_EQ(driver.MinProximityDist, 13.0);
    EXPECT_EQ(driver.MaxProximityDist, 18.0);
    {
        // slippery rails add 5 more for a train of several vehicles
        saved_value<float> const rain{simulation::rail_friction_factor, 0.85f};
        driver.SetProximityDistances();
        EXPECT_EQ(driver.MaxProximityDist, 23.0);
    }
    // Back to 0 so that the distances expected for Obey_train are the plain ones.
    v.Physics->EIMCtrlType = 0;

    driver.OrderNext(Obey_train);
    v.Physics->Speed = 0.0;
    driver.SetProximityDistances();
    EXPECT_EQ(driver.MinProximityDist, 10.0);
    EXPECT_EQ(driver.MaxProximityDist, 50.0);
    v.Physics->Speed = 30.0;
    driver.SetProximityDistances();
    EXPECT_EQ(driver.MaxProximityDist, 15.0);
}

// Far from the stop the driver keeps its full acceleration. Once the distance falls below a
// threshold, it asks for just the deceleration that ends at the target velocity.
TEST_F(SpeedControl, BrakingForAStopStartsWhenTheDistanceAllowsNoLonger)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    moving(v, 80.0);
    driver.BrakeDeceleration = -0.2;
    // Stopping distance from km/h: v² / (2 · 3.6² · a), where 2 · 3.6² is 25.92. For 80 km/h and
    // 0.2 m/s² that is 6400 / 25.92 / 0.2, about 1234.6 m.
    driver.BrakingDistance = 80.0 * 80.0 / 25.92 / 0.2;
    EXPECT_NEAR(driver.BrakingDistance, 1234.6, 0.1);
    driver.MinProximityDist = 10.0;
    driver.MaxProximityDist = 15.0;
    double const o = driver.BrakingDistanceFactor(0.0) * driver.BrakingDistance;
    // With a friction factor of 1, o is about 1234.6 m and is the largest of the three, so start
    // is 1234.6 + 1234.6 + 15, about 2484 m. The cases 1 m to either side pin the threshold down,
    // and 500 m lies well inside it.
    double const start = std::max({driver.MaxProximityDist, 100.0, o}) + o + driver.MaxProximityDist;
    for (double const distance : {start + 1.0, start - 1.0, 500.0})
    {
        SCOPED_TRACE(distance);
        // AccDesired is expected to equal this 0.85 when no braking is due, which tells that case
        // from a computed deceleration.
        driver.AccelerationMax = 0.85;
        driver.VelDesired = 80.0;
        driver.VelocityNext = 0.0;
        driver.ActualProximityDist = distance;
        driver.BrakeToTarget(5000.0);
        if (distance > start)
        {
            EXPECT_EQ(driver.AccDesired, 0.85);
        }
        else
        {
            // The same relation solved for the acceleration: at 500 m it is -6400 / 12960.1, about
            // -0.49 m/s². The 0.1 keeps the divisor above zero when the distance is 0.
            EXPECT_NEAR(driver.AccDesired, (0.0 - 80.0 * 80.0) / (distance * 25.92 + 0.1), 1e-9);
        }
    }
}

// Runs a whole velocity step on awkward input: standing still, an obstacle at zero or negative
// distance, and stops too short for the brakes. The wish must stay finite and within 0.9 m/s² for
// the rail vehicle and 2.0 for the car.
TEST_F(SpeedControl, TheWishStaysWithinItsBoundsAndFinite)
{
    read(vehicle("rail", "series", "1", -50.0) + vehicle("ahead", "series", "1", -400.0) +
         vehicle("car", "car", "1", -700.0));
    struct wish_case
    {
        char const* vehicle;
        double speed;
        double obstacle; // m; above 10000 none
        double next;     // the velocity ahead
        double braking{0.0}; // the consist's deceleration from brakes already acting, m/s2
        // the plain need, u² / (25.92 e), is far past the bound: the wish stops at the bound
        bool at_bound{false};
    };
    for (auto const& c : {
             wish_case{"rail", 0.0, 20000.0, -1.0},
             wish_case{"rail", 80.0, 0.0, 0.0},
             wish_case{"rail", 80.0, -5.0, 0.0},
             wish_case{"rail", 120.0, 1.0, 0.0},
             wish_case{"rail", 30.0, 20000.0, 0.0},
             // 120 km/h to a standstill in 150 m asks about 3.7 m/s2
             wish_case{"rail", 120.0, 150.0, 0.0, 0.3, true},
             wish_case{"car", 50.0, 0.0, 0.0},
             wish_case{"car", 50.0, -1.0, 0.0},
             wish_case{"car", 0.0, 20000.0, -1.0},
             // 100 km/h in 40 m: about 9.6 m/s2
             wish_case{"car", 100.0, 40.0, 0.0, 0.5, true},
         })
    {
        SCOPED_TRACE(std::string(c.vehicle) + " at " + std::to_string(c.speed) + ", obstacle " +
                     std::to_string(c.obstacle));
        auto& v = find(c.vehicle);
        auto& driver = *v.OwnDriver;
        driver.OrderNext(Obey_train);
        driver.DriveFlags |= drive_flag::engine_prepared;
        driver.SetVelocityLimits(100.0, c.next, 0);
        moving(v, c.speed);
        // The floor of 2 km/h keeps the braking distance above zero for a standing vehicle, at
        // about 0.77 m.
        driver.BrakingDistance = std::max(c.speed, 2.0) * std::max(c.speed, 2.0) / 25.92 / 0.2;
        // A distance of 10000 m or more stands for a clear line: the pointer is then null and the
        // distance is capped at 10000.
        driver.ObstacleVehicle = c.obstacle < 10000.0 ? &find("ahead") : nullptr;
        driver.ObstacleDistance = static_cast<float>(std::min(c.obstacle, 10000.0));
        driver.ConsistBrakeDeceleration = c.braking;
        // Has to follow the new speed and order, since the proximity distances depend on both.
        driver.SetProximityDistances();
        driver.VelocityStep(1500.0);
        double const limit = std::string(c.vehicle) == "car" ? 2.0 : 0.9;
        EXPECT_TRUE(std::isfinite(driver.AccDesired));
        EXPECT_TRUE(std::isfinite(driver.VelDesired));
        EXPECT_LE(std::abs(driver.AccDesired), limit);
        if (c.at_bound)
        {
            // Staying under the limit is not enough here: 120 km/h in 150 m needs 14400 / 3888,
            // about 3.7 m/s², so the wish must sit exactly on -0.9.
            EXPECT_EQ(driver.AccDesired, -limit);
        }
        if (c.obstacle <= 0.0)
        {
            EXPECT_LT(driver.AccDesired, 0.0) << "a vehicle at the buffers: brake";
        }
    }
}

// A standing train gets a wish of 0 for either of two reasons: an exchange still running, or an
// ExchangeTimer still below zero. The timer starts at minus the exchange time, and the train may
// go once it has passed zero.
TEST_F(SpeedControl, TheTrainIsHeldWhileItsPassengersChangeAndUntilTheExchangeTimeIsOut)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    driver.AIControl = false; // the hint stays in the list for the user
    driver.OrderNext(Obey_train);
    driver.SetVelocityLimits(100.0, 100.0, 0);
    v.Physics->TrackData.SpeedLimit = 100.0;
    // Puts the wish back to 60 before each call, so a 0 can only come from ApplySpeedLimits and a
    // 60 means nothing held the train. The limits of 100 set above are too high to interfere.
    auto const wish = [&]
    {
        driver.VelDesired = 60.0;
        driver.ApplySpeedLimits();
        return driver.VelDesired;
    };
    auto const waiting = [&]
    {
        auto const codes = codes_of(driver);
        return std::find(codes.begin(), codes.end(), 93) != codes.end();
    };

    // nothing to exchange: the train may go
    EXPECT_EQ(wish(), 60.0);
    EXPECT_FALSE(waiting());

    // 20 passengers board on one side at 2 a second: 10 s of standing
    v.Physics->LoadSpeed = 2.f;
    v.QueueLoadExchange(0, 20, 1);
    EXPECT_EQ(wish(), 0.0);
    EXPECT_FLOAT_EQ(driver.PassengerExchangeTime, 10.f);
    // 20 passengers at 2 a second take 10 s, and the timer holds that time as a negative number.
    EXPECT_DOUBLE_EQ(driver.ExchangeTimer, -10.0);
    EXPECT_TRUE(waiting()) << "wait for passenger exchange to complete";

    // all aboard, but the time counted from the arrival is not out yet
    v.LoadExchangeLoad = 0.f;
    driver.ExchangeTimer = -4.0;
    EXPECT_EQ(wish(), 0.0);
    // out: away
    driver.ExchangeTimer = 0.5;
    EXPECT_EQ(wish(), 60.0);
    // a train on its way is never held by a timer left over
    driver.ExchangeTimer = -4.0;
    moving(v, 30.0);
    EXPECT_EQ(wish(), 60.0);
    // Movement also clears the timer, from -4 to 0, so the old wait cannot hold the train at its
    // next stop.
    EXPECT_DOUBLE_EQ(driver.ExchangeTimer, 0.0);
}

// A standing vehicle 300 m ahead lowers the wish to 20 km/h and becomes the stopping target. One
// running at 65 km/h, faster than the driver's 60, or one 6000 m away leaves all three values as
// they were.
TEST_F(SpeedControl, FollowingAStandingVehicleAndIgnoringAFasterOne)
{
    read(vehicle("v", "series", "1", -50.0) + vehicle("ahead", "series", "1", -400.0));
    auto& v = find("v");
    auto& ahead = find("ahead");
    auto& driver = *v.OwnDriver;
    driver.OrdersClear(); // what the vehicle's timetable queued
    driver.OrderNext(Obey_train);
    moving(v, 60.0);
    // About 694 m, so the vehicle at 300 m is inside the braking distance and the one at 6000 m
    // far outside it.
    driver.BrakingDistance = 60.0 * 60.0 / 25.92 / 0.2;
    driver.MaxProximityDist = 15.0;
    struct ahead_case
    {
        double speed;    // of the vehicle ahead
        double distance; // to it
        bool followed;
    };
    for (auto const& c : {ahead_case{0.0, 300.0, true}, ahead_case{65.0, 300.0, false},
                          ahead_case{0.0, 6000.0, false}})
    {
        SCOPED_TRACE(std::to_string(c.speed) + " km/h at " + std::to_string(c.distance) + " m");
        ahead.Physics->Speed = c.speed;
        driver.ObstacleVehicle = &ahead;
        driver.ObstacleDistance = static_cast<float>(c.distance);
        // These three start values differ from the ones following would write, so an untouched
        // field can be told from a changed one.
        driver.VelDesired = 100.0;
        driver.VelocityNext = -1.0;
        driver.ActualProximityDist = 1500.0;
        driver.FollowVehicleAhead();
        if (c.followed)
        {
            EXPECT_EQ(driver.VelDesired, 20.0);
            EXPECT_EQ(driver.VelocityNext, 0.0);
            EXPECT_EQ(driver.ActualProximityDist, c.distance - driver.StandingScanBase);
        }
        else
        {
            EXPECT_EQ(driver.VelDesired, 100.0);
            EXPECT_EQ(driver.VelocityNext, -1.0);
            EXPECT_EQ(driver.ActualProximityDist, 1500.0);
        }
    }
}

// Walks BrakeTestState from 0 to 5. The test starts at 58 km/h, goes through two timed waits,
// brakes until the speed is under the target of 50, then waits for the brakes to release. State 5
// is final.
TEST_F(SpeedControl, TheBrakeTestRunsOnceNearTheTimetableSpeed)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    driver.AIControl = true;
    driver.OrdersClear(); // what the vehicle's timetable queued
    driver.OrderNext(Obey_train);
    driver.Timetable.max_velocity = 80.0;
    driver.ConsistBrakeDeceleration = 0.0;
    auto const step = [&](double Speed, double Seconds)
    {
        moving(v, Speed);
        // The waits are measured on LogTime, so the seconds given here decide whether a state may
        // move on: 1.1 s takes it from 1 to 2, and 2.1 s from 2 to 3.
        driver.LogTime += Seconds;
        driver.VelDesired = 80.0;
        // Set to a positive value first, so that the -0.06 seen in state 2 can only come from
        // BrakeTest.
        driver.AccDesired = 0.5;
        driver.BrakeTest();
    };
    // min(60, 80) - 2 = 58 km/h
    step(57.0, 0.5);
    EXPECT_EQ(driver.BrakeTestState, 0);
    step(58.5, 0.5);
    EXPECT_EQ(driver.BrakeTestState, 1);
    step(58.5, 1.1);
    EXPECT_EQ(driver.BrakeTestState, 2);
    EXPECT_TRUE(driver.DirectBrakeHandle);
    EXPECT_EQ(driver.AccDesired, -0.06);
    step(58.0, 2.1);
    EXPECT_EQ(driver.BrakeTestState, 3);
    EXPECT_EQ(driver.BrakeTestTargetSpeed, 50.0);
    step(55.0, 1.0);
    EXPECT_EQ(driver.BrakeTestState, 3);
    step(49.0, 1.0);
    EXPECT_EQ(driver.BrakeTestState, 4);
    // Falling below the target speed is not enough to finish: state 4 holds for as long as the
    // brakes are still applied.
    driver.BrakesReleased = false;
    step(48.0, 1.0);
    EXPECT_EQ(driver.BrakeTestState, 4);
    driver.BrakesReleased = true;
    step(48.0, 1.0);
    EXPECT_EQ(driver.BrakeTestState, 5);
    EXPECT_FALSE(driver.DirectBrakeHandle);
    // Back above the starting speed of 58 km/h, yet the finished test does not begin again.
    step(58.5, 1.0);
    EXPECT_EQ(driver.BrakeTestState, 5);
}

// With power on and a stop wanted, the hint to cut traction (49) must stand in the list before the
// braking hint (87), so that the user does not brake against the motors.
TEST_F(SpeedControl, TractionIsCutBeforeAnyBrakingHint)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    driver.AIControl = false;
    driver.EngineReady = true;
    moving(v, 40.0);
    v.Physics->MainCtrlPos = 3;
    driver.VelDesired = 0.0;
    driver.AccDesired = -0.5;
    driver.AccelerationReference = 0.2;
    driver.ConsistBrakeDeceleration = 0.0;
    driver.BrakeChangeDelay = -1.0;
    v.Physics->BrakingForce = 0.0; // the brakes do not act yet, the handle is away from emergency
    v.Physics->BrakeCtrlPosR = v.Physics->Handle != nullptr ? v.Physics->Handle->PositionOf(7) - 1.0 : 0.0;
    driver.DrivingControls();
    auto const codes = codes_of(driver);
    auto const cut = std::find(codes.begin(), codes.end(), 49);
    auto const brake = std::find(codes.begin(), codes.end(), 87);
    // Both must be found before their places are compared. With 87 missing, its iterator would be
    // the end of the list and the comparison would pass wrongly.
    ASSERT_NE(cut, codes.end());
    ASSERT_NE(brake, codes.end());
    EXPECT_LT(cut - codes.begin(), brake - codes.begin());
}

// A pipe at 4.2 bar makes the driver start filling, shown by a BrakeLevel of -1 and an off time of
// -60. The cases then check when hint 52 ends it: with 0.2 in the cylinders 5.15 bar is enough,
// while with 0.3 it takes 5.25.
TEST_F(SpeedControl, PipeFillingAndItsRelease)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    driver.AIControl = false;
    driver.BrakeSystemKind = 1;
    p.BrakeHandle = 3;
    p.MainResPress = 8.0;
    driver.DriveFlags |= drive_flag::induction_consist;
    driver.ConsistVehicleCount = 20;
    moving(v, 30.0);
    driver.VelDesired = 60.0;
    driver.AccDesired = 0.1;
    driver.AccelerationReference = 0.0;
    driver.MaxBrakePressure = 0.4;
    driver.ActualProximityDist = 1000.0;
    driver.BrakeHandleOffTime = 0.0;
    p.PipePress = 4.2;
    driver.BrakePipeControl();
    EXPECT_EQ(driver.BrakeLevel, -1.0);
    EXPECT_EQ(driver.BrakeHandleOffTime, -60.0);

    struct release_case
    {
        double pipe;
        double cylinders;
        bool released;
    };
    for (auto const& c : {release_case{5.15, 0.2, true}, release_case{5.05, 0.2, false},
                          release_case{5.15, 0.3, false}, release_case{5.25, 0.3, true}})
    {
        SCOPED_TRACE(std::to_string(c.pipe) + " bar, cylinders " + std::to_string(c.cylinders));
        // Codes left from the previous case would look like a release in this one. The level of -1
        // below puts the driver back into filling.
        driver.Hints.clear();
        driver.BrakeLevel = -1.0;
        driver.MaxBrakePressure = c.cylinders;
        p.PipePress = c.pipe;
        driver.BrakePipeControl();
        auto const codes = codes_of(driver);
        EXPECT_EQ(std::find(codes.begin(), codes.end(), 52) != codes.end(), c.released);
    }
}

// With no engine kind to go by, the notch follows from VelDesired while the line_contactor bit is
// set: 85 km/h gives notch 4. The step up also sets the reaction timer to -5.
TEST_F(SpeedControl, AnEngineWithoutItsOwnKindNotchesByTheWantedVelocity)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    driver.AIControl = true;
    driver.BrakesReleased = true;
    driver.ReactionTimer = 0.0;
    driver.DriveFlags |= drive_flag::line_contactor;
    p.ActiveCab = 1;
    p.ActiveDir = 1;
    p.Mains = true;
    auto const kind = p.EngineType;
    p.EngineType = enginekind_none;
    driver.VelDesired = 85.0;
    driver.ControllerStep();
    EXPECT_EQ(p.MainCtrlPos, 4);
    EXPECT_EQ(driver.ReactionTimer, -5.0);
    // the bit cleared: back to neutral
    driver.DriveFlags &= ~drive_flag::line_contactor;
    // The timer still stands at -5 from the step up, and the return from 4 to 0 does not wait for
    // it.
    driver.ControllerStep();
    EXPECT_EQ(p.MainCtrlPos, 0);
    p.EngineType = kind;
}

// Being ahead of the wished acceleration by 5.0 still brings no hint to reduce power (84), while
// 10.1 does. A pulling coupler brings it even at an excess of 0.05.
TEST_F(SpeedControl, TractionIsKeptUnlessTheConsistRunsFarAheadOfTheWishOrACouplerPulls)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    driver.AIControl = false;
    moving(v, 30.0);
    struct keep_case
    {
        double excess; // measured over wished acceleration
        bool tension;
        bool reduced;
    };
    for (auto const& c : {keep_case{0.05, false, false}, keep_case{5.0, false, false}, keep_case{10.1, false, true},
                          keep_case{0.05, true, true}})
    {
        SCOPED_TRACE(std::to_string(c.excess) + (c.tension ? " pulling" : ""));
        driver.Hints.clear();
        v.Physics->DrivingForce = 50000.0;
        driver.BrakesReleased = true;
        driver.VelDesired = 60.0;
        driver.AccDesired = 0.1;
        // The measured value is built from the wish plus the excess: for the third case 0.1 + 10.1
        // = 10.2 against a wish of 0.1.
        driver.AccelerationReference = 0.1 + c.excess;
        driver.CouplerTension = c.tension;
        driver.VoltageMean = 3000.0; // enough line voltage for parallel running
        driver.TractionControl();
        auto const codes = codes_of(driver);
        EXPECT_EQ(std::find(codes.begin(), codes.end(), 84) != codes.end(), c.reduced);
    }
}

} // namespace

namespace
{

using GearChanges = SpeedControl;

// The ranges of the two gears overlap between 15 and 20 km/h, which keeps the box from hunting. At
// 16 km/h the first gear gives way to the second, which is dropped again only below 15, as at 14.
// Above the top gear's range, at 50 km/h, there is nothing higher and the gear stays.
TEST_F(GearChanges, TheDieselChangesGearByTheGearsSpeeds)
{
    // the shunter's gears: none at 0, the first from 0 to 20 km/h, the second from 15 to 40 km/h
    read(vehicle("v", "diesel", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    driver.AIControl = true;
    p.ActiveCab = 1;
    p.AutoRelay = 0;
    struct gear_case
    {
        double speed;
        int from;
        int to;
    };
    for (auto const& c : {gear_case{10.0, 0, 0}, gear_case{14.0, 1, 1}, gear_case{16.0, 1, 2}, gear_case{20.0, 2, 2},
                          gear_case{14.0, 2, 1}, gear_case{50.0, 2, 2}})
    {
        SCOPED_TRACE(std::to_string(c.speed) + " km/h in gear " + std::to_string(c.from));
        p.Speed = c.speed;
        p.ScndCtrlPos = c.from;
        // Power is on before every step, so a drop below 3 shows that it was taken off for the
        // change, and an unchanged 3 that no change was begun.
        p.MainCtrlPos = 3;
        driver.ControllerStep();
        EXPECT_EQ(p.ScndCtrlPos, c.to);
        if (c.to == c.from)
        {
            EXPECT_EQ(p.MainCtrlPos, 3);
        }
        else
        {
            EXPECT_LT(p.MainCtrlPos, 3) << "the power comes off for the change";
        }
    }
}

} // namespace
