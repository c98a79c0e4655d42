/*
 * Drives a vehicle through single simulation steps and checks the forces, motion, damage and wheel
 * slip that come out. Vehicles are built from definition text by one helper, and most tests
 * advance them through run_step, which refreshes the resistance coefficients, computes forces and
 * then moves the vehicle, in that order. State that a step leaves in the vehicle, such as its
 * velocity, damage flags and stored track shape, carries into the next step, so loops that need
 * independent trials reset it by hand. Tests that depend on chance hold a random_state for their
 * whole scope, which sets the debug mode and the seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "tests/physics/random_state.h"

namespace
{

constexpr double dt = 0.01;

// Plain rail track of standard gauge.
TTrackData rail_track(double Width = 1.435)
{
    // The third value is the kind of track: 1 is rail here, while the tests below use 2 for a road
    // and 4 for water. It has to fit the vehicle's category, or the first step derails it.
    return TTrackData{Width, 0.15, 1, 20, 0, 100.0};
}

// A positive gradient falls in the direction of positive velocity, so 0.01 speeds the wagon up and
// -0.01 makes it climb.
TTrackShape straight(double Gradient = 0.0)
{
    return TTrackShape{0.0, 25.0, Gradient, 0.0};
}

// A 40 t four-axle wagon on plain bearings, 4 m high.
TVehicleParameters make_wagon(char const* Category = "train")
{
    TVehicleParameters wagon(0.0, "wagon", "w1", 0);
    wagon.ReadParamSection(std::string("Param. M=40000 Vmax=100 Category=") + Category);
    wagon.ReadDimensionsSection("Dimensions: L=14 H=4 W=3 Cx=0.3");
    wagon.ReadWheelsSection("Wheels: D=0.9 Axle=2'2'");
    // The order matters: the total mass includes a share for the wheels, so the wheels must have
    // been read, and the resistance is a fraction of the weight that follows from that mass.
    wagon.ComputeTotalMass();
    wagon.UpdateResistanceCoefficients();
    return wagon;
}

// One simulation step of n sub-steps, as the vehicle table runs it; the distance moved.
double run_step(TVehicleParameters& Vehicle, TTrackShape const& Shape, TTrackData const& Track, int SubSteps = 1)
{
    glm::dvec3 const nowhere{0.0};
    Vehicle.UpdateResistanceCoefficients();
    double distance = 0.0;
    // All sub-steps but the last take the fast path; the last takes the full one and is also given
    // the length of the whole step. With SubSteps = 5 that is four fast moves and one full move
    // told 0.05 s; with 1 the loop does not run.
    for (int step = 1; step < SubSteps; ++step)
    {
        Vehicle.ComputeForces(dt);
        // An inactive vehicle skips the fast moves only; the full move below runs regardless.
        if (Vehicle.PhysicsActive)
        {
            distance += Vehicle.StepMovementFast(dt, Shape, Track, nowhere, nowhere);
        }
    }
    Vehicle.ComputeForces(dt);
    return distance + Vehicle.StepMovement(dt, SubSteps * dt, Shape, Track, nowhere, nowhere);
}

// Simulation steps of one sub-step until the condition holds, at most Limit of
// them; how many it took (Limit + 1 when the condition never held).
template <typename Condition>
int steps_until(TVehicleParameters& Vehicle, TTrackShape const& Shape, TTrackData const& Track, int Limit,
                Condition Done)
{
    // The condition is tested after each step, so at least one step is made and the smallest
    // result is 1, even if the condition held beforehand.
    for (int step = 1; step <= Limit; ++step)
    {
        run_step(Vehicle, Shape, Track);
        if (Done(Vehicle))
        {
            return step;
        }
    }
    return Limit + 1;
}

// Any damage bit counts, not just the derailed one, so a test that expects this to stay false also
// rules out wheel damage.
bool derailed(TVehicleParameters const& Vehicle)
{
    return Vehicle.DamageFlags != 0;
}

// Makes steps_until run its full Limit, for tests that want a fixed stretch of time.
bool never(TVehicleParameters const&)
{
    return false;
}

// --- resistance and adhesion ------------------------------------------------------

TEST(running_resistance, standing_exceeds_moving_by_half_a_per_mille_of_the_weight)
{
    auto wagon = make_wagon();
    // 0.81 is the wheel diameter squared and 4 the number of axles: 472 * 0.81 * 4 = 1529.28 kg on
    // top of the 40 t, so the weight is about 407.4 kN.
    EXPECT_NEAR(wagon.TotalMass, 40000.0 + 472 * 0.81 * 4, 0.01); // with the wheels' rotating mass
    EXPECT_DOUBLE_EQ(wagon.Weight, wagon.TotalMass * 9.81);
    EXPECT_NEAR(wagon.ResistanceStanding - wagon.ResistanceMoving, 0.5 * wagon.Weight * 0.001, 1e-9);

    // below 1 cm/s the vehicle counts as standing
    wagon.Velocity = 0.01;
    // Exactly 0.01 m/s still takes the standing figure. The factor 0.0001 is that velocity
    // squared.
    EXPECT_DOUBLE_EQ(wagon.RunningResistance(), 0.0001 * wagon.ResistanceV2 + wagon.ResistanceStanding);
    wagon.Velocity = -0.02;
    // The velocity enters squared, so running backwards gives the same air term.
    EXPECT_DOUBLE_EQ(wagon.RunningResistance(), 0.0004 * wagon.ResistanceV2 + wagon.ResistanceMoving);

    // thin wheels resist more, standing still more so
    wagon.DamageFlags = damage_thinwheel;
    wagon.UpdateResistanceCoefficients();
    // The gap between standing and moving doubles from 0.5 to 1.0 per mille of the weight, about
    // 204 N to 407 N.
    EXPECT_NEAR(wagon.ResistanceStanding - wagon.ResistanceMoving, (0.5 + 0.25 * 2) * wagon.Weight * 0.001, 1e-9);
}

TEST(running_resistance, a_curve_and_the_air_add_to_it_and_a_vehicle_in_front_shields_it)
{
    auto wagon = make_wagon();
    double const straight_moving = wagon.ResistanceMoving;
    double const open_air = wagon.ResistanceV2;
    // Height times width times Cx gives 12 * 0.3 = 3.6; the second term is a small share that
    // grows with the weight.
    EXPECT_DOUBLE_EQ(open_air, 4.0 * 3.0 * 0.3 + wagon.Weight * 0.05 / 10000.0);

    wagon.TrackShape.Radius = -500.0;
    wagon.UpdateResistanceCoefficients();
    // The negative radius must still add resistance. At 500 m the factor is 1, so the curve costs
    // Tw per mille of the weight.
    EXPECT_NEAR(wagon.ResistanceMoving - straight_moving, wagon.Tw * 500.0 / 500.0 * wagon.Weight * 0.001, 1e-6);

    auto front = make_wagon();
    wagon.Couplers[0].Connected = &front;
    wagon.UpdateResistanceCoefficients();
    // The neighbour has the same 12 square metres of front, of which 85 % is shielded: 1.8 * 0.3 =
    // 0.54 remains of the 3.6. Standing still counts as having the front neighbour ahead.
    EXPECT_NEAR(wagon.ResistanceV2, (12.0 - 0.85 * 12.0) * 0.3 + wagon.Weight * 0.05 / 10000.0, 1e-9);
    wagon.Velocity = -1.0; // backwards the front neighbour shields nothing
    wagon.UpdateResistanceCoefficients();
    EXPECT_DOUBLE_EQ(wagon.ResistanceV2, open_air);
}

TEST(adhesion, sand_adds_a_quarter_without_slip_and_slip_takes_grip_away)
{
    auto wagon = make_wagon();
    wagon.Velocity = 20.0;
    // Wheel rotation is in revolutions a second, so dividing by the circumference gives pure
    // rolling, without slip.
    wagon.WheelRotation = 20.0 / (std::numbers::pi * 0.9);
    double const rolling = wagon.AdhesionCoefficient(0.15);
    // The speed factor is (v + 28) / (v + 14), at 20 m/s 48 / 34, which turns 0.15 into about
    // 0.212.
    EXPECT_NEAR(rolling, 0.15 * 48.0 / 34.0, 1e-9);
    wagon.Sanding = true;
    EXPECT_NEAR(wagon.AdhesionCoefficient(0.15), 1.25 * rolling, 1e-12);

    // wheels spinning far faster than the vehicle moves: the factor tends to 1.25 - 0.75
    wagon.WheelRotation = 1e6;
    // The speed factor follows the rim speed, not the vehicle's 20 m/s. Dividing it out leaves the
    // slip factor alone, with the sand still on.
    double const rim = std::abs(wagon.WheelRotation * std::numbers::pi * 0.9);
    EXPECT_NEAR(wagon.AdhesionCoefficient(0.15) / (0.15 * (rim + 28.0) / (rim + 14.0)), 0.5, 1e-6);
}

// --- integration --------------------------------------------------------------

TEST(movement, a_free_vehicle_runs_down_a_gradient_at_gravity_less_its_resistance)
{
    auto wagon = make_wagon();
    steps_until(wagon, straight(0.01), rail_track(), 1000, never);
    // Ten seconds at less than 0.0981 m/s² stay below 1 m/s. The check makes sure the wagon is
    // rolling, so that RunningResistance below gives the moving figure.
    ASSERT_GT(wagon.Velocity, 0.5);
    double const expected = (wagon.Weight * 0.01 - wagon.RunningResistance()) / wagon.TotalMass;
    EXPECT_NEAR(wagon.Acceleration, expected, 0.01 * expected);
    EXPECT_GT(wagon.Odometer, 0.0);
}

TEST(movement, velocity_and_distance_grow_with_time_as_a_steady_force_gives_them)
{
    // from rest down a 1 % gradient, a the gradient's pull less the rolling resistance (the air's share stays below
    // a thousandth at these speeds): after the start, which lags a few steps, the velocity grows by a every second
    // and each stretch of way is the time times the mean of its velocities at its ends
    for (int const sub_steps : {1, 5})
    {
        SCOPED_TRACE(sub_steps);
        auto wagon = make_wagon();
        double const a = (wagon.Weight * 0.01 - wagon.ResistanceMoving) / wagon.TotalMass;
        double distance = 0.0;
        double last_velocity = 0.0;
        double last_distance = 0.0;
        // Both rounds cover the same 10 s, as 1000 single sub-steps or 200 steps of five, so the
        // splitting must not change the motion.
        for (int step = 1; step * sub_steps <= 1000; ++step)
        {
            distance += run_step(wagon, straight(0.01), rail_track(), sub_steps);
            // Checkpoints come every 2.5 s. A sub-step count that does not divide 250 would miss
            // some: with 3 the only one met would be at 750.
            if (step * sub_steps % 250 == 0)
            {
                double const t = step * sub_steps * dt;
                EXPECT_NEAR(wagon.Velocity, a * t, 0.1 * a) << t; // within a tenth of a second's growth
                // The first checkpoint, at 2.5 s, has no earlier one to compare with and contains
                // the lagging start.
                if (t > 2.6)
                {
                    EXPECT_NEAR((wagon.Velocity - last_velocity) / 2.5, a, 0.002 * a) << t;
                    double const expected = 0.5 * (wagon.Velocity + last_velocity) * 2.5;
                    EXPECT_NEAR(distance - last_distance, expected, 0.005 * expected) << t;
                }
                last_velocity = wagon.Velocity;
                last_distance = distance;
            }
        }
    }
}

TEST(movement, resistance_stops_a_vehicle_at_exactly_zero_and_gravity_may_turn_it)
{
    auto wagon = make_wagon();
    wagon.Velocity = 0.3;
    int steps = 0;
    // The step limit keeps the test from hanging if the velocity never reaches zero.
    while (wagon.Velocity > 0.0 && steps < 100000)
    {
        run_step(wagon, straight(), rail_track(), 5);
        ++steps;
    }
    EXPECT_EQ(wagon.Velocity, 0.0);
    // Another 5 s at rest: resistance may hold the wagon but must not push it backwards.
    for (int step = 0; step < 100; ++step)
    {
        run_step(wagon, straight(), rail_track(), 5);
        ASSERT_EQ(wagon.Velocity, 0.0);
    }

    // rolling slowly up a gradient steeper than its resistance, it rolls back
    auto climber = make_wagon();
    // The gradient alone takes off about 0.098 m/s each second, so the climb ends within some 3 s
    // of the 30 s run, and the rest is the roll back.
    climber.Velocity = 0.3;
    steps_until(climber, straight(-0.01), rail_track(), 3000, never);
    EXPECT_LT(climber.Velocity, 0.0);
}

TEST(movement, a_lone_vehicle_at_rest_goes_inactive_five_seconds_after_it_became_active)
{
    auto wagon = make_wagon();
    double time = 0.0;
    // Stopping at 4.98 s and then adding four steps keeps both checks clear of the 5 s mark, so
    // rounding in the summed time cannot decide them.
    while (time < 4.98)
    {
        run_step(wagon, straight(), rail_track());
        time += dt;
        ASSERT_TRUE(wagon.PhysicsActive) << time;
    }
    for (int step = 0; step < 4; ++step)
    {
        run_step(wagon, straight(), rail_track());
    }
    EXPECT_FALSE(wagon.PhysicsActive);
    // held by its resistance it neither moves nor accelerates
    EXPECT_EQ(wagon.Velocity, 0.0);
    EXPECT_EQ(wagon.Acceleration, 0.0);

    // an inactive vehicle keeps its forces
    double const force = wagon.TotalForce;
    wagon.TrackShape.Gradient = 0.002; // less than its standing resistance
    wagon.ComputeForces(dt);
    EXPECT_DOUBLE_EQ(wagon.TotalForce, force);

    // a moving neighbour wakes it, and it stays awake for five seconds more
    auto neighbour = make_wagon();
    // Only Speed is set, in km/h; the neighbour's Velocity stays zero, so the waking depends on
    // Speed.
    neighbour.Speed = 1.0;
    wagon.Couplers[1].Connected = &neighbour;
    wagon.ComputeForces(dt);
    EXPECT_TRUE(wagon.PhysicsActive);
    EXPECT_DOUBLE_EQ(wagon.ActiveTime, dt);
    neighbour.Speed = 0.0;
    // ActiveTime restarted at 0.01 s on waking, and 490 calls bring it to 4.91 s, still short of
    // the five seconds.
    for (int step = 0; step < 490; ++step)
    {
        wagon.ComputeForces(dt);
    }
    EXPECT_TRUE(wagon.PhysicsActive);
}

TEST(movement, an_occupied_cab_or_a_multiple_unit_keeps_a_vehicle_active)
{
    auto occupied = make_wagon();
    occupied.ActiveCab = -1;
    auto unit = make_wagon();
    unit.TrainType = trainkind_ezt;
    auto railcar = make_wagon();
    railcar.TrainType = trainkind_dmu;
    // Ten seconds, twice what sends a lone wagon to sleep. ComputeForces alone is enough, since it
    // keeps the activity timer.
    for (int step = 0; step < 1000; ++step)
    {
        for (auto* vehicle : {&occupied, &unit, &railcar})
        {
            vehicle->ComputeForces(dt);
        }
    }
    EXPECT_TRUE(occupied.PhysicsActive);
    EXPECT_TRUE(unit.PhysicsActive);
    EXPECT_TRUE(railcar.PhysicsActive);
}

TEST(movement, a_vessel_floats_by_its_mass_over_its_deck)
{
    auto vessel = make_wagon("ship");
    TTrackData water{10.0, 0.0, 4, 0, 0, 0.0};
    run_step(vessel, straight(), water);
    // The deck is 14 m by 3 m and a cubic metre of water weighs 1000 kg, so this is the depth at
    // which the displaced water matches the mass.
    EXPECT_DOUBLE_EQ(vessel.VerticalOffset, vessel.TotalMass / (14.0 * 3.0 * 1000.0));
    EXPECT_EQ(vessel.DamageFlags, 0);
}

// --- derailment ---------------------------------------------------------------

TEST(derailment, a_gauge_a_tenth_off_never_derails_and_more_soon_does)
{
    random_state const seeded(false, 36);
    auto close = make_wagon();
    // A tenth of the gauge is 0.1435 m, so an error of 0.1 m stays below the threshold and no
    // random draw can derail the wagon.
    EXPECT_GT(steps_until(close, straight(), rail_track(1.435 + 0.1), 2000, derailed), 2000);

    auto wagon = make_wagon();
    wagon.MCPN = 1; // a main controller, and with it a main switch
    wagon.Mains = true;
    // An error of 0.4 m derails with a chance of about 0.36 a step; missing twenty times in a row
    // has a chance of about 1 in 7000.
    EXPECT_LE(steps_until(wagon, straight(), rail_track(1.435 + 0.4), 50, derailed), 20);
    EXPECT_EQ(wagon.DamageFlags, damage_derailed);
    EXPECT_EQ(wagon.DerailCause, 3);
    EXPECT_TRUE(wagon.IncidentFlag);
    EXPECT_FALSE(wagon.Mains);
}

TEST(derailment, the_chance_of_a_gauge_derailment_is_the_tenth_of_the_gauge_over_the_error)
{
    random_state const seeded(false, 3600);
    auto wagon = make_wagon();
    int const trials = 4000;
    // This counter hides the helper function of the same name inside the test.
    int derailed = 0;
    for (int trial = 0; trial < trials; ++trial)
    {
        // Both fields are cleared so that each trial starts on the rails and an old cause is not
        // counted again.
        wagon.DamageFlags = 0;
        wagon.DerailCause = 0;
        run_step(wagon, straight(), rail_track(1.435 - 0.4));
        derailed += (wagon.DerailCause == 3) ? 1 : 0;
    }
    double const chance = 0.1435 / 0.4; // about 0.36
    // With 4000 trials the standard deviation is about 0.0076, so the tolerance is a little over
    // three of them.
    EXPECT_NEAR(static_cast<double>(derailed) / trials, chance, 0.025);
}

TEST(derailment, a_road_vehicle_on_rails_derails_at_once_and_a_train_on_a_road)
{
    auto lorry = make_wagon("road");
    run_step(lorry, straight(), rail_track());
    EXPECT_EQ(lorry.DamageFlags, damage_derailed);
    EXPECT_EQ(lorry.DerailCause, 4);

    auto wagon = make_wagon();
    TTrackData const road{1.435, 0.5, 2, 20, 0, 50.0};
    run_step(wagon, straight(), road);
    EXPECT_EQ(wagon.DerailCause, 4);
}

TEST(derailment, the_end_of_the_track_derails)
{
    auto wagon = make_wagon();
    auto track = rail_track();
    track.Condition = 128;
    run_step(wagon, straight(), track);
    EXPECT_EQ(wagon.DerailCause, 1);
}

TEST(derailment, too_fast_through_a_curve_overturns_to_either_side)
{
    random_state const seeded(false, 7);
    for (double const radius : {150.0, -150.0})
    {
        auto wagon = make_wagon();
        wagon.Velocity = 40.0;
        // 40 m/s in a 150 m curve is 1600 / 150 = 10.7 m/s² sideways, more than gravity. The
        // derailment is drawn at random, hence the seed and the limit of 100 steps.
        steps_until(wagon, TTrackShape{radius, 25.0, 0.0, 0.0}, rail_track(), 100, derailed);
        EXPECT_EQ(wagon.DerailCause, 2) << radius;
        // Derailing clears the stored radius, although each step was given the curve.
        EXPECT_DOUBLE_EQ(wagon.TrackShape.Radius, 0.0);
        EXPECT_NEAR(std::abs(wagon.LateralAcceleration), 40.0 * 40.0 / 150.0, 1.0) << radius;
    }
}

TEST(derailment, a_derailed_vehicle_stops_and_sits_off_the_rails)
{
    auto wagon = make_wagon();
    wagon.Velocity = 5.0;
    wagon.DamageFlags = damage_derailed;
    run_step(wagon, TTrackShape{-300.0, 25.0, 0.0, 0.0}, rail_track());
    EXPECT_NEAR(wagon.Acceleration, -9.81, 1e-12);
    EXPECT_DOUBLE_EQ(wagon.VerticalOffset, -0.2);
    // The side is taken from the shape stored before the step, not from the curve passed in with
    // radius -300.
    EXPECT_DOUBLE_EQ(wagon.LateralOffset, 0.2); // the track it left was straight
    EXPECT_DOUBLE_EQ(wagon.TrackShape.Radius, 0.0);
    auto const stopped = [](TVehicleParameters const& Vehicle) { return Vehicle.Velocity == 0.0; };
    // Braking at 9.81 m/s² takes about half a second from 5 m/s, some 51 steps.
    EXPECT_LT(steps_until(wagon, straight(), rail_track(), 1000, stopped), 100);
}

TEST(derailment, debug_mode_has_no_random_derailment_or_wheel_damage)
{
    random_state const seeded(true, 36);
    auto wagon = make_wagon();
    // The same seed and gauge error derail a wagon within 20 steps when debug mode is off.
    EXPECT_GT(steps_until(wagon, straight(), rail_track(1.435 + 0.4), 500, derailed), 500);
    auto fast = make_wagon();
    fast.Velocity = 40.0;
    EXPECT_GT(steps_until(fast, TTrackShape{150.0, 25.0, 0.0, 0.0}, rail_track(), 50, derailed), 50);

    // the end of the track and the wrong kind of track still derail
    auto track = rail_track();
    track.Condition = 128;
    run_step(wagon, straight(), track);
    EXPECT_EQ(wagon.DerailCause, 1);
    auto lorry = make_wagon("road");
    run_step(lorry, straight(), rail_track());
    EXPECT_EQ(lorry.DerailCause, 4);
}

// Slipping wheels turning half a revolution a second slower than they roll:
// how many of the trials wear them.
int wheel_wear_in(int Trials)
{
    auto wagon = make_wagon();
    int worn = 0;
    for (int trial = 0; trial < Trials; ++trial)
    {
        wagon.DamageFlags = 0;
        wagon.WheelSlip = true;
        wagon.WheelRotation = 1.0;
        // The vehicle moves as fast as wheels turning 1.505 times a second, while they turn once:
        // a difference of 0.505. All the state is set anew in each trial, because computing the
        // forces may change it.
        wagon.Velocity = 1.505 * std::numbers::pi * 0.9;
        wagon.ComputeForces(dt);
        worn += (wagon.DamageFlags & damage_wheelwear) ? 1 : 0;
    }
    return worn;
}

TEST(wheel_slip, skidding_wheels_wear_at_random_except_in_debug_mode)
{
    {
        random_state const seeded(false, 99);
        int const worn = wheel_wear_in(100000);
        // With 99 expected the standard deviation is about 10, so the bounds lie five and six of
        // them away.
        EXPECT_GT(worn, 50); // about 0.5 * 0.001 / 0.505 of the trials: 99
        EXPECT_LT(worn, 160);
    }
    {
        random_state const seeded(true, 99);
        EXPECT_EQ(wheel_wear_in(100000), 0);
    }
}

// A braked wagon at the speed whose blocks pass Share of what the rails give at that speed while the wheels roll;
// a second of braking: whether it slid in the first step, what that step passed, whether it ever slid.
struct braked_second
{
    double limit = 0.0;
    double first_force = 0.0;
    bool slid_at_once = false;
    bool ever_slid = false;
};

braked_second brake_for_a_second(double Kmh, double Share)
{
    auto wagon = make_wagon();
    wagon.TrackData = rail_track();
    wagon.Velocity = Kmh / 3.6;
    wagon.Speed = Kmh;
    // The wheels start out rolling without slip, so the adhesion limit taken below is the rolling
    // one for this speed.
    wagon.WheelRotation = wagon.Velocity / (std::numbers::pi * wagon.D);
    wagon.LocalBrake = localbrake_manual;
    wagon.ManualBrakePos = 20.0;
    wagon.MBF = 1.0;
    double const per_unit = wagon.ComputeBrakeForce();
    braked_second result;
    result.limit = wagon.AdhesionCoefficient(wagon.TrackData.Friction) * wagon.Weight;
    // The brake force is proportional to MBF, so the force at MBF = 1 gives the scale. At 72 km/h
    // the limit is about 86 kN, and a share of 1.5 makes the blocks ask for about 129 kN.
    wagon.MBF = Share * result.limit / per_unit;
    for (int step = 0; step < 100 && wagon.Velocity > 0.0; ++step)
    {
        run_step(wagon, straight(), rail_track());
        if (step == 0)
        {
            result.first_force = wagon.BrakingForce;
            result.slid_at_once = wagon.WheelSlip;
        }
        result.ever_slid = result.ever_slid || wagon.WheelSlip;
    }
    return result;
}

TEST(wheel_slip, a_wheel_braked_past_adhesion_slides_at_once_at_every_speed_and_below_it_never)
{
    std::vector<double> speeds{41.9, 71.1};
    for (int kmh = 10; kmh <= 160; kmh += 10)
    {
        speeds.push_back(kmh);
    }
    std::printf("km/h   limit kN | 150 %%: first step kN, slides | 80 %%: first step kN, slides\n");
    for (double const kmh : speeds)
    {
        SCOPED_TRACE(kmh);
        auto const over = brake_for_a_second(kmh, 1.5);
        auto const under = brake_for_a_second(kmh, 0.8);
        std::printf("%5.1f  %8.1f | %8.1f %s | %8.1f %s\n", kmh, over.limit / 1000.0, over.first_force / 1000.0,
                    over.slid_at_once ? "at once" : (over.ever_slid ? "later" : "never"), under.first_force / 1000.0,
                    under.slid_at_once ? "at once" : (under.ever_slid ? "later" : "never"));
        EXPECT_TRUE(over.slid_at_once);
        // However hard the blocks press, the rails pass no more than the adhesion limit.
        EXPECT_LE(over.first_force, over.limit * 1.001);
        EXPECT_FALSE(under.ever_slid);
        // Below the limit the whole block force reaches the rails, which also confirms the scaling
        // of MBF.
        EXPECT_NEAR(under.first_force, 0.8 * under.limit, 1e-6 * under.limit);
    }
}

} // namespace

namespace
{

TEST(MovementStep, TheVigilanceSystemCountsTheWholeSimulationStep)
{
    auto wagon = make_wagon();
    // the battery keeps the low-voltage supply up through the device steps
    wagon.BatterySwitch = true;
    wagon.BatteryNominalVoltage = 24.f;
    wagon.BatteryVoltage = 24.0;
    wagon.Power24vIsAvailable = true;
    wagon.Velocity = 14.0;
    auto& security = wagon.SecuritySystem;
    security.AwareSystemActive = true;
    security.Armed = true;
    run_step(wagon, straight(), rail_track(), 3);
    EXPECT_TRUE(security.Powered);
    // Only the last sub-step makes the full move, so the timer has to advance by the whole step
    // length handed to it; counting dt alone would give 0.01.
    EXPECT_NEAR(security.AlerterTimer, 0.03, 1e-12) << "three sub-steps of 0.01 s";
    EXPECT_NEAR(security.LastVel, wagon.Speed, 1e-12);
}

} // namespace
