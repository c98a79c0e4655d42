// The distributor valves on the valve rig: one valve on a brake pipe whose
// pressure the test scripts, stepped at 0.01 s. What every kind shares, and the
// W, ESt, ESt4R, LSt, EStED, EP2 and EP1 kinds.
#include "tests/brakes/valve_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// Three delay modes joined into one mask. OnlyThePassengerMode passes it as a single request, to
// show that a request which includes the passenger bit among others is refused as well.
constexpr int modes_gpr = brake_delay::goods | brake_delay::passenger | brake_delay::rapid;

} // namespace

// Steps each kind for 6000 steps of 0.01 s, that is one minute, with nothing disturbing it. The
// flow and the cylinder are compared with exact zero, so even a tiny leak between reservoirs or a
// rounding-sized flow into the pipe fails the test.
TEST(DistributorValves, AtRestStayReleased)
{
    for (auto const& kind : all_valve_kinds())
    {
        SCOPED_TRACE(kind.name);
        valve_rig<TBrake> rig(kind.make(3.8));
        // the main pipe at the brake pipe's pressure: a main pipe above it
        // charges the auxiliary reservoirs the kinds feed from it, which the
        // CV1-L-TR passes on to the brake pipe until they stand above it
        rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger, 5.0);
        full_load(rig.brake());
        double largest = 0.0;
        for (int i = 0; i < 6000; ++i)
        {
            rig.step();
            // The absolute value catches flow in both directions; a plain sum could hide a valve
            // that gives and takes in turn.
            largest = std::max(largest, std::abs(rig.pipe_flow));
            ASSERT_FALSE(braking(rig.brake())) << "at " << rig.time << " s";
        }
        EXPECT_EQ(largest, 0.0);
        EXPECT_EQ(rig.cylinder(), 0.0);
        EXPECT_EQ(rig.brake().TakeSoundFlags() & brake_sound::quick_service, 0);
        EXPECT_NEAR(rig.brake().ValveReservoirPressure(), 5.0, 1e-12);
        EXPECT_NEAR(rig.brake().ControlReservoirPressure(), 5.0, 1e-12);
    }
}

// Each kind gets a full service drop, 60 s to settle, then a return to 5.0 and 90 s to empty. The
// waits are long enough for the end pressures to be compared rather than the filling speed.
TEST(DistributorValves, ServiceApplicationAndRelease)
{
    // the cylinder pressure a pipe drop from 5.0 to 3.5 gives
    struct
    {
        valve_kind kind;
        double cylinder;
        // The default lets most rows give just a kind and a pressure; the three ESt4 rows override
        // it with false.
        bool holds_braking_bit{true};
    } const cases[] = {
        {valve_kind_of<TESt>("TESt"), 3.8},
        {valve_kind_of<TLSt>("TLSt"), 3.8},
        {valve_kind_of<TESt4R>("TESt4R"), 2.0}, // at low speed a ratio of 1.9
        {valve_kind_of<TEStED>("TEStED"), 3.8},
        {valve_kind_of<TEStEP2>("TEStEP2"), 3.5}, // the pilot against the control reservoir less 0.12
        {valve_kind_of<TEStEP1>("TEStEP1"), 3.5},
        {valve_kind_of<TCV1>("TCV1"), 3.8},
        {valve_kind_of<TCV1L_TR>("TCV1L_TR"), 3.8},
        {valve_kind_of<TKE>("TKE"), 3.8},
        {nest3_kind("ESt3"), 3.8},
        {nest3_kind("ESt3AL2"), 3.8}, // a load ratio of 1
        // below the speed stage half the pilot. The small pilot chamber
        // overshoots after the quick service and is vented back to the drop's
        // pressure with its braking bit clear, where it holds.
        {nest3_kind("ESt4"), 1.9, false},
        {nest3_kind("ESt4-ED"), 1.9, false},
        {nest3_kind("ESt4PZZ"), 1.9, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.kind.name);
        valve_rig<TBrake> rig(c.kind.make(3.8));
        rig.init(5.0);
        full_load(rig.brake());
        rig.run(1.0);
        rig.set_pipe(3.5);
        rig.run(60.0);
        EXPECT_EQ(braking(rig.brake()), c.holds_braking_bit);
        // The margin of 0.06 covers the rounded table values: the EP kinds settle near 3.496
        // against the 3.5 written in their rows.
        EXPECT_NEAR(rig.cylinder(), c.cylinder, 0.06);
        rig.set_pipe(5.0);
        rig.run(90.0);
        EXPECT_FALSE(braking(rig.brake()));
        EXPECT_LT(rig.cylinder(), 0.05);
    }
}

TEST(DistributorValves, PilotOfTheEPKindsHoldsTheDrop)
{
    for (auto const& kind : {valve_kind_of<TEStEP2>("TEStEP2"), valve_kind_of<TEStEP1>("TEStEP1")})
    {
        SCOPED_TRACE(kind.name);
        // A static cast has no run-time check, so a kind added to the list above must be a TEStEP2
        // or derive from it. The concrete type is needed to read the pilot chamber,
        // ImpulseReservoir.
        auto const valve = std::static_pointer_cast<TEStEP2>(kind.make(3.8));
        valve_rig<TEStEP2> rig(valve);
        rig.init(5.0);
        full_load(*valve);
        rig.set_pipe(3.5);
        rig.run(60.0);
        // (5 - 0.12 - 3.5) * 3.8 / 1.5
        EXPECT_NEAR(valve->ImpulseReservoir->Pressure(), 3.496, 0.01);
    }
}

// Asks the valve for its two openings directly, without stepping the rig, so each row depends on
// the pressures set just before the calls and on the pilot passed in. The rows sit close to the
// switching points: 4.87 is 0.13 under the control reservoir, just past the 0.12 limit, and pilots
// of 0.4, 0.45 and 0.5 show that the two openings close at different points.
TEST(DistributorValveESt, ValveOpenings)
{
    // pressures of the auxiliary, valve and control reservoirs and the pilot
    struct
    {
        double BVP;
        double VVP;
        double CVP;
        double pilot;
        double control;
        double auxiliary;
    } const cases[] = {
        {5.0, 5.0, 5.0, 0.0, 1.0, 0.3},  // at rest
        {5.0, 4.87, 5.0, 0.0, 0.0, 0.3}, // the pipe side more than 0.12 under the control reservoir
        {4.6, 5.0, 5.0, 0.0, 0.0, 0.6},  // the auxiliary reservoir 0.3 under it
        {5.0, 5.0, 5.0, 0.4, 1.0, 0.3},  // the pilot closes the control charge above 0.4
        {5.0, 5.0, 5.0, 0.45, 0.0, 0.3}, //   and the recharge from 0.5
        {5.0, 5.0, 5.0, 0.5, 0.0, 0.0},  {5.3, 5.5, 5.0, 0.0, 0.23, 0.1}, // an overcharged pipe side
        {5.1, 5.5, 5.0, 0.0, 0.05, 0.1},                                  //   with the auxiliary reservoir lagging
        {4.85, 5.0, 5.0, 0.0, 0.3, 0.3},                                  // the auxiliary reservoir 0.15 under
        {4.85, 5.0, 5.0, 0.6, 0.0, 0.0},
    };
    auto const valve = make_test_valve<TESt>();
    valve->Init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger);
    for (auto const& c : cases)
    {
        // Every row sets all three reservoirs, so no pressure carries over from the row before and
        // rows can be added or moved freely.
        valve->AuxiliaryReservoir->SetPressure(c.BVP);
        valve->ValveReservoir->SetPressure(c.VVP);
        valve->ControlReservoir->SetPressure(c.CVP);
        EXPECT_EQ(valve->ControlValveOpening(c.pilot), c.control)
            << c.BVP << " " << c.VVP << " " << c.CVP << " pilot " << c.pilot;
        EXPECT_EQ(valve->AuxiliaryValveOpening(c.pilot), c.auxiliary)
            << c.BVP << " " << c.VVP << " " << c.CVP << " pilot " << c.pilot;
    }
}

// Calls CheckState by hand instead of stepping the rig, so no air flows between setting the valve
// reservoir and reading it back. That is why the pressures can be checked to 1e-12.
TEST(DistributorValveESt, QuickServiceOnce)
{
    auto const valve = make_test_valve<TESt>();
    valve_rig<TESt> rig(valve);
    rig.init(5.0);
    rig.run(1.0);
    // Taking the sound flags also clears them. Without this call a flag left from the settling
    // second could be mistaken for the quick service tested below.
    valve->TakeSoundFlags();

    valve->ValveReservoir->SetPressure(4.85);
    valve->CheckState(valve->CylinderPressure());
    // The trip leaves 2 % of the valve reservoir's pressure: 0.02 * 4.85 = 0.097 bar. It trips
    // because 4.85 is 0.15 under the control reservoir's 5.0.
    EXPECT_NEAR(valve->ValveReservoirPressure(), 0.02 * 4.85, 1e-12);
    // The mask keeps the two low status bits, so other bits in the flags do not affect the
    // comparison.
    EXPECT_EQ(valve->StatusFlags() & 3, brake_status::braking | brake_status::filling);
    EXPECT_EQ(valve->TakeSoundFlags(), brake_sound::quick_service);

    // braking already: no second drop
    valve->ValveReservoir->SetPressure(4.85);
    valve->CheckState(valve->CylinderPressure());
    // The same 4.85 bar as before is left untouched, because the braking bit set by the first call
    // blocks another trip.
    EXPECT_NEAR(valve->ValveReservoirPressure(), 4.85, 1e-12);
    EXPECT_EQ(valve->StatusFlags() & 3, brake_status::braking | brake_status::filling);
    EXPECT_EQ(valve->TakeSoundFlags(), 0);
}

TEST(DistributorValveESt, QuickServiceOncePerApplication)
{
    auto const valve = make_test_valve<TESt>();
    valve_rig<TESt> rig(valve);
    rig.init(5.0);
    rig.set_pipe(4.6);
    EXPECT_EQ(quick_services(rig, 20.0), 1);
    // Confirms that the brake really went on, so the count of zero after the next drop means a
    // blocked quick service and not an idle valve.
    EXPECT_GT(valve->CylinderPressure(), 0.5);
    rig.set_pipe(4.2);
    EXPECT_EQ(quick_services(rig, 20.0), 0); // a further drop only fills on
}

TEST(DistributorValveESt, ReleaserVentsTheControlReservoir)
{
    auto const valve = make_test_valve<TESt>();
    valve_rig<TESt> rig(valve);
    rig.init(5.0);
    rig.set_pipe(3.5);
    rig.run(30.0);
    ASSERT_GT(valve->CylinderPressure(), 3.0);

    // the pipe stays low: only the releaser lets the brake go
    valve->SetReleaserFlag(true);
    // run_until gives the time taken, or NaN if the condition is not met within the limit. The
    // condition here is the valve clearing the releaser flag by itself; the test sets it once and
    // does not reset it.
    double const took = rig.run_until([&] { return !valve->ReleaserFlag(); }, 60.0);
    EXPECT_FALSE(std::isnan(took));
    // The control reservoir has to fall below the pipe's 3.5 bar. From then on the pipe no longer
    // looks like a drop against it, and the brake can release although the pipe was never
    // recharged.
    EXPECT_LT(valve->ControlReservoirPressure(), 3.5);
    rig.run(60.0);
    EXPECT_FALSE(braking(*valve));
    EXPECT_LT(valve->CylinderPressure(), 0.1);
}

// Checks the full cycle: one trip at the start of an application, none as the pipe falls further,
// none during release, and one again in the next application. The release step matters, since it
// is what arms the valve again.
TEST(DistributorValves, QuickServiceOncePerApplication)
{
    // the kinds whose quick service drops the valve reservoir, by how much
    struct
    {
        valve_kind kind;
        double share;
    } const cases[] = {
        {valve_kind_of<TEStED>("TEStED"), 0.75},
        {valve_kind_of<TKE>("TKE"), 0.8},
        {nest3_kind("ESt3"), 0.1},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.kind.name);
        valve_rig<TBrake> rig(c.kind.make(3.8));
        TBrake& valve = rig.brake();
        rig.init(5.0);
        full_load(valve);
        rig.run(1.0);
        valve.TakeSoundFlags();

        // the first step that finds the valve reservoir 0.15 bar under the control reservoir
        valve.ValveReservoir->SetPressure(4.85);
        // The pipe is set to the same 4.85 bar as the valve reservoir, so the single step below
        // has next to no pressure difference to refill it with.
        rig.set_pipe(4.85);
        rig.step();
        // The share is what remains, not what is lost: TEStED keeps 0.75 * 4.85 = 3.64 bar, ESt3
        // 0.485. The tolerance is wider than in the ESt test because a whole step runs here and
        // other flows move the reservoir a little.
        EXPECT_NEAR(valve.ValveReservoirPressure(), c.share * 4.85, 0.01);
        EXPECT_EQ(valve.TakeSoundFlags() & brake_sound::quick_service, brake_sound::quick_service);

        // the pipe drops on: no second quick service in this application
        rig.set_pipe(4.5);
        EXPECT_EQ(quick_services(rig, 30.0), 0);
        EXPECT_TRUE(braking(valve));
        EXPECT_GT(valve.CylinderPressure(), 1.0);

        // released, the next application trips again
        rig.set_pipe(5.0);
        // Counting over 90 s also drives the release, which must finish before the next drop can
        // trip.
        EXPECT_EQ(quick_services(rig, 90.0), 0);
        EXPECT_FALSE(braking(valve));
        rig.set_pipe(4.5);
        EXPECT_EQ(quick_services(rig, 30.0), 1);
    }
}

TEST(DistributorValveESt4R, HighSpeedStage)
{
    auto const valve = make_test_valve<TESt4R>();
    valve_rig<TESt4R> rig(valve);
    rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger);
    EXPECT_EQ(valve->DelayMode, brake_delay::rapid); // whatever was asked for

    // The order of the rows is part of the test, because the stage has hysteresis. It engages
    // somewhere between 65 and 71 km/h and drops out between 56 and 54, so 56 is engaged when
    // coming from 71, while 65 stays off when coming from 40 or from 54.
    struct
    {
        double speed;
        bool engaged;
    } const run[] = {{40.0, false}, {65.0, false}, {71.0, true}, {56.0, true}, {54.0, false}, {65.0, false}};
    for (auto const& r : run)
    {
        rig.speed = r.speed;
        rig.run(1.0);
        EXPECT_EQ(valve->HighSpeedEngaged, r.engaged) << r.speed << " km/h";
    }

    // Written straight to the field, since Init forces rapid on this kind. Outside rapid the stage
    // must stay off even at 120 km/h.
    valve->DelayMode = brake_delay::passenger;
    for (double speed : {71.0, 120.0, 56.0})
    {
        rig.speed = speed;
        rig.run(1.0);
        EXPECT_FALSE(valve->HighSpeedEngaged) << speed << " km/h in P";
    }
}

TEST(DistributorValveESt4R, HighSpeedStageRaisesTheCylinder)
{
    auto const valve = make_test_valve<TESt4R>();
    valve_rig<TESt4R> rig(valve);
    rig.init(5.0);
    rig.speed = 120.0;
    rig.set_pipe(3.5);
    rig.run(60.0);
    // the ratio falls from 1.9 toward 1.0
    EXPECT_GT(valve->CylinderPressure(), 3.2);
    // The cylinder follows the pilot divided by the present ratio. HighSpeedLag grows from 0
    // toward 0.9, taking the ratio from 1.9 toward 1.0, which is why the same drop that gives 2.0
    // bar at low speed passes 3.2 here.
    EXPECT_NEAR(valve->CylinderPressure(), valve->ImpulseReservoir->Pressure() / (1.9 - valve->HighSpeedLag), 0.02);
}

TEST(DistributorValveLSt, TrainBrakeSuppressionHoldsTheIndependentPressure)
{
    auto const valve = make_test_valve<TLSt>();
    valve_rig<TLSt> rig(valve);
    rig.init(5.0);
    valve->SetTrainBrakeSuppression(0.3);
    valve->SetIndependentPressure(1.2);
    // Takes the pipe through full, service, empty and full again. With the train brake suppressed
    // none of these may add to the 1.2 bar of the independent brake, nor may the recharge at the
    // end take it away.
    for (double pipe : {5.0, 3.5, 0.0, 5.0})
    {
        rig.set_pipe(pipe);
        rig.run(60.0);
        EXPECT_NEAR(valve->CylinderPressure(), 1.2, 0.01) << "pipe at " << pipe;
    }
}

TEST(DistributorValveLSt, AuxiliaryReservoirFromTheMainPipe)
{
    auto const valve = make_test_valve<TLSt>();
    valve_rig<TLSt> rig(valve);
    rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger, 5.0);
    // The auxiliary reservoir starts at 8.0 although both pipes stand at 5.0. The two calls below
    // then show that a main pipe lower than the reservoir, or equal to it, moves no air, so the
    // reservoir cannot drain back.
    ASSERT_EQ(valve->AuxiliaryReservoirPressure(), 8.0);
    EXPECT_EQ(valve->MainPipeFlow(5.0, rig.dt), 0.0);
    EXPECT_EQ(valve->MainPipeFlow(8.0, rig.dt), 0.0);
    EXPECT_EQ(valve->AuxiliaryReservoirPressure(), 8.0);

    // an application draws the auxiliary reservoir down; a main pipe above it refills it
    rig.set_pipe(3.5);
    rig.run(60.0);
    double const drawn = valve->AuxiliaryReservoirPressure();
    ASSERT_LT(drawn, 7.9);
    rig.run(10.0);
    EXPECT_EQ(rig.main_flow, 0.0);
    // Exact equality: while the main pipe stays at 5.0, nothing refills the reservoir and the
    // settled brake draws no more from it.
    EXPECT_EQ(valve->AuxiliaryReservoirPressure(), drawn);
    rig.set_main(8.5);
    rig.step();
    EXPECT_LT(rig.main_flow, 0.0);
    // Volume is pressure times capacity, here 100. Flow taken out of the main pipe is negative, so
    // subtracting it adds the air that reached the reservoir.
    EXPECT_NEAR(valve->AuxiliaryReservoir->Volume, drawn * 100.0 - rig.main_flow, 1e-9);
    rig.run(120.0);
    EXPECT_NEAR(valve->AuxiliaryReservoirPressure(), 8.5, 0.01);
}

TEST(DistributorValveLSt, GoodsModeFillsMoreSlowly)
{
    double seconds[2] = {};
    int const modes[2] = {brake_delay::passenger, brake_delay::goods};
    for (int i = 0; i < 2; ++i)
    {
        valve_rig<TLSt> rig(make_test_valve<TLSt>());
        rig.init(5.0, 5.0, 3.5, 0.0, modes[i]);
        rig.set_pipe(3.5);
        seconds[i] = rig.run_until([&] { return rig.cylinder() > 3.6; }, 120.0);
    }
    // If either run never reached 3.6 bar its time would be NaN, and the comparison would fail as
    // it should.
    EXPECT_LT(seconds[0], seconds[1]);
}

TEST(DistributorValveWest, EPBrakeFillsFromTheMainPipe)
{
    auto const valve = make_test_valve<TWest>();
    valve_rig<TWest> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    rig.run(1.0);

    valve->SetEPInput(1.0);
    EXPECT_TRUE(valve->EPActive);
    double const before = valve->Cylinder->Volume;
    double taken = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        rig.step();
        // Negative or zero in every step: the EP brake may draw from the main pipe but must not
        // push air back into it.
        EXPECT_LE(rig.main_flow, 0.0);
        taken += rig.main_flow;
    }
    EXPECT_FALSE(braking(*valve)); // the pipe has not moved
    EXPECT_GT(valve->DirectPressure, 3.7);
    EXPECT_LT(valve->DirectPressure, 3.82); // it stops at the first step past the maximum
    EXPECT_NEAR(valve->CylinderPressure(), valve->DirectPressure, 0.05);
    // An air balance over the 20 s: what left the main pipe equals what the cylinder gained, so
    // the auxiliary reservoir contributed nothing.
    EXPECT_NEAR(-taken, valve->Cylinder->Volume - before, 1e-9);

    // holding the present cylinder pressure once the command goes
    valve->SetEPInput(0.0);
    EXPECT_EQ(valve->EPInput, 0.0);
    EXPECT_EQ(valve->DirectPressure, valve->CylinderPressure());
}

TEST(DistributorValveWest, ShortEPCommandDropsToZero)
{
    auto const valve = make_test_valve<TWest>();
    valve_rig<TWest> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    valve->SetEPInput(1.0);
    // Five steps, enough to raise DirectPressure above zero but not to 0.15. Ending the command
    // this early releases the brake, where the longer command in the test before holds the
    // cylinder pressure.
    rig.run(0.05);
    ASSERT_GT(valve->DirectPressure, 0.0);
    ASSERT_LT(valve->DirectPressure, 0.15);
    valve->SetEPInput(0.0);
    EXPECT_EQ(valve->DirectPressure, 0.0);
    rig.run(10.0);
    EXPECT_LT(valve->CylinderPressure(), 0.02);
    EXPECT_EQ(rig.main_flow, 0.0);
}

TEST(DistributorValveWest, PipeDropBrakes)
{
    auto const valve = make_test_valve<TWest>();
    valve_rig<TWest> rig(valve);
    rig.init(5.0);
    rig.set_pipe(4.5);
    rig.run(30.0);
    EXPECT_TRUE(braking(*valve));
    // the auxiliary reservoir falls to the valve reservoir and the cylinder holds
    EXPECT_NEAR(valve->AuxiliaryReservoirPressure(), 4.5, 0.05);
    double const held = valve->CylinderPressure();
    EXPECT_GT(held, 1.0);
    rig.run(10.0);
    // After the auxiliary reservoir has come down to the pipe's pressure the valve laps: the
    // cylinder neither fills nor leaks during another 10 s.
    EXPECT_NEAR(valve->CylinderPressure(), held, 0.01);
    rig.set_pipe(5.0);
    rig.run(60.0);
    EXPECT_FALSE(braking(*valve));
    EXPECT_LT(valve->CylinderPressure(), 0.1);
}

// The fractional part of the command sets the target: 1.5 asks for half of 3.8 bar, that is 1.9,
// and the whole number 2.0 asks for nothing and releases. The pipe stays at 5.0 throughout, so the
// braking bit stays clear.
TEST(DistributorValveEP, EP1AimsAtTheFractionOfItsCommand)
{
    auto const valve = make_test_valve<TEStEP1>();
    valve_rig<TEStEP1> rig(valve);
    rig.init(5.0);
    full_load(*valve);

    valve->SetEPInput(1.5);
    rig.run(30.0);
    EXPECT_NEAR(valve->IndependentPressure, 0.5 * 3.8, 0.01);
    EXPECT_NEAR(valve->CylinderPressure(), 0.5 * 3.8, 0.02);
    EXPECT_FALSE(braking(*valve));

    valve->SetEPInput(2.0);
    rig.run(30.0);
    EXPECT_LT(valve->IndependentPressure, 0.01);
    EXPECT_LT(valve->CylinderPressure(), 0.02);

    // half the load ratio, half the pressure
    valve->SetLoadCurve(20.0, 40.0, 1.9);
    valve->UpdateLoadRatio(20.0);
    valve->SetEPInput(1.5);
    rig.run(30.0);
    EXPECT_NEAR(valve->IndependentPressure, 0.5 * 1.9, 0.01);
}

TEST(DistributorValveEP, EP2BrakesByTheSquareOfItsCommand)
{
    auto const valve = make_test_valve<TEStEP2>();
    valve_rig<TEStEP2> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    valve->SetEPInput(1.0);
    double const full = rig.run_until([&] { return valve->CylinderPressure() > 1.0; }, 30.0);
    ASSERT_FALSE(std::isnan(full));
    valve->SetEPInput(-1.0);
    rig.run(30.0);
    EXPECT_LT(valve->CylinderPressure(), 0.05);

    valve->SetEPInput(0.5);
    double const half = rig.run_until([&] { return valve->CylinderPressure() > 1.0; }, 60.0);
    // With the square law, half the command gives a quarter of the rate. A linear law would take
    // about twice the time, so the bound of 2 tells the two apart.
    EXPECT_GT(half, 2.0 * full);

    // a new command takes the present cylinder pressure as its start
    valve->SetIndependentPressure(0.0);
    valve->SetEPInput(0.5);
    EXPECT_NEAR(valve->IndependentPressure, valve->CylinderPressure(), 1e-12);
}

TEST(DistributorValveEP, OnlyThePassengerMode)
{
    for (auto const& kind : {valve_kind_of<TEStEP2>("TEStEP2"), valve_kind_of<TEStEP1>("TEStEP1")})
    {
        SCOPED_TRACE(kind.name);
        auto const valve = kind.make(3.8);
        valve->Init(5.0, 5.0, 3.5, 0.0, brake_delay::goods);
        EXPECT_EQ(valve->AllowedDelayModes, brake_delay::passenger);
        for (int mode :
             {brake_delay::goods, brake_delay::rapid, brake_delay::magnetic, modes_gpr, brake_delay::passenger})
        {
            // The request is refused even for passenger, the mode already in force, so a false
            // result does not mean that the valve is in some other mode.
            EXPECT_FALSE(valve->SelectDelayMode(mode)) << "mode " << mode;
            EXPECT_EQ(valve->DelayMode, brake_delay::passenger);
        }
    }
}

TEST(DistributorValves, SlotsOfTheControlReservoirFamily)
{
    auto const valve = make_test_valve<TEStED>();
    valve->Init(5.0, 5.0, 3.5, 2.0, brake_delay::goods);
    EXPECT_EQ(valve->DelayMode, brake_delay::goods);
    EXPECT_EQ(valve->StatusFlags(), brake_status::braking); // started above 1 bar
    EXPECT_EQ(valve->ControlReservoir->Capacity, 15.0);
    EXPECT_EQ(valve->IntermediateReservoir->Capacity, 5.0);
    EXPECT_EQ(valve->ImpulseReservoir->Capacity, 1.0);
    EXPECT_EQ(valve->ValveReservoir->Capacity, 1.0);
    EXPECT_NEAR(valve->ImpulseReservoir->Pressure(), 2.0, 1e-12);
    // TEStED divides by 1.45, which is 0.05 less than the 1.5 bar between the two pressures given
    // to Init.
    EXPECT_NEAR(valve->PressureRatio, 3.8 / 1.45, 1e-12);
    EXPECT_EQ(valve->Nozzles, TEStED::NozzleOpenings);
    EXPECT_EQ(valve->Nozzles[0], 0.0004246310012975779);
    EXPECT_EQ(valve->Nozzles[10], 0.0068813387359999995);
    EXPECT_EQ(valve->SetHighSpeedRatio(0.3), 0.7);
    full_load(*valve);
    EXPECT_NEAR(valve->IndirectBrakePressure(), 2.0, 1e-12);
    EXPECT_EQ(valve->ControlReservoirPressure(), 5.0);
    valve->EmptyReservoirs();
    EXPECT_EQ(valve->ControlReservoirPressure(), 0.0);
    EXPECT_EQ(valve->AuxiliaryReservoirPressure(), 0.0);
    EXPECT_EQ(valve->ValveReservoirPressure(), 0.0);

    auto const lst = make_test_valve<TLSt>();
    lst->Init(5.0, 5.0, 3.5, 0.0, brake_delay::goods);
    EXPECT_EQ(lst->DelayMode, brake_delay::goods);
    EXPECT_EQ(lst->ImpulseReservoir->Capacity, 8.0);
    EXPECT_EQ(lst->AuxiliaryReservoirPressure(), 8.0);
    lst->ImpulseReservoir->SetPressure(4.0);
    EXPECT_NEAR(lst->IndirectBrakePressure(), 3.8 / 1.5, 1e-12);

    auto const west = make_test_valve<TWest>();
    west->Init(5.0, 5.4, 3.5, 0.0, brake_delay::goods);
    // Starts midway between the 5.0 and 5.4 given to Init.
    EXPECT_NEAR(west->AuxiliaryReservoirPressure(), 5.2, 1e-12);
    west->SetLoadCurve(20.0, 40.0, 1.5);
    west->UpdateLoadRatio(30.0);
    // 30 is halfway from 20 to 40, so the pressure is 1.5 + 0.5 * 2.3 = 2.65 bar and the ratio
    // 2.65 / 3.8, about 0.70.
    EXPECT_NEAR(west->Load.LoadRatio, (2.3 * 0.5 + 1.5) / 3.8, 1e-12);
}

TEST(DistributorValves, DegenerateDataStaysFinite)
{
    // HPP not above LPP, a load curve without a span, no cylinder pressure
    struct
    {
        double max_pressure;
        double high;
        // The low values give spans of zero, below zero and 0.05. The last matters for a kind that
        // takes 0.05 off the span, as TEStED does, since its divisor then comes out at about zero.
        double low;
        double tare_mass;
        double full_mass;
    } const cases[] = {
        {3.8, 5.0, 5.0, 20.0, 40.0}, {3.8, 5.0, 5.2, 20.0, 40.0}, {3.8, 5.0, 4.95, 20.0, 40.0},
        {3.8, 5.0, 3.5, 30.0, 30.0}, {0.0, 5.0, 3.5, 20.0, 40.0}, {0.0, 5.0, 5.0, 30.0, 30.0},
    };
    for (auto const& kind : all_valve_kinds())
    {
        for (auto const& c : cases)
        {
            SCOPED_TRACE(kind.name + " MaxBP " + std::to_string(c.max_pressure) + " HPP " + std::to_string(c.high) +
                         " LPP " + std::to_string(c.low) + " masses " + std::to_string(c.tare_mass) + ".." +
                         std::to_string(c.full_mass));
            valve_rig<TBrake> rig(kind.make(c.max_pressure));
            TBrake& valve = rig.brake();
            rig.init(5.0, c.high, c.low);
            valve.SetLoadCurve(c.tare_mass, c.full_mass, 1.2);
            valve.UpdateLoadRatio(25.0); // below the full mass
            // Keeps the EP brake working during the pipe changes, so its arithmetic meets the odd
            // data too.
            valve.SetEPInput(1.5);
            // Captures by reference, so each call reads the state after the latest step. Checking
            // every step reports when a value first went bad, before NaN has spread through the
            // other reservoirs.
            auto finite = [&]
            {
                return std::isfinite(valve.CylinderPressure()) && std::isfinite(valve.AuxiliaryReservoirPressure()) &&
                       std::isfinite(valve.ValveReservoirPressure()) &&
                       std::isfinite(valve.ControlReservoirPressure()) &&
                       std::isfinite(valve.IndirectBrakePressure()) && std::isfinite(rig.pipe_flow) &&
                       std::isfinite(rig.main_flow);
            };
            for (double pipe : {4.9, 3.5, 0.0, 5.0})
            {
                rig.set_pipe(pipe);
                for (int i = 0; i < 3000; ++i)
                {
                    rig.step();
                    ASSERT_TRUE(finite()) << "pipe " << pipe << " at " << rig.time << " s";
                }
            }
            // Kinds not derived from TESt give a null pointer here and skip the ratio check.
            if (auto const* est = dynamic_cast<TESt const*>(&valve))
            {
                EXPECT_TRUE(std::isfinite(est->PressureRatio));
                EXPECT_GT(est->PressureRatio, 0.0);
            }
        }
    }
}

TEST(DistributorValves, RatiosOfDegenerateData)
{
    EXPECT_NEAR(PressureRatioOf(3.8, 1.5), 3.8 / 1.5, 1e-12);
    // The divisor is held at 0.01 or more, so zero and negative spans both give 3.8 / 0.01 = 380.
    // The ratio itself has a floor of 0.01 too, seen below with a maximum pressure of zero.
    EXPECT_NEAR(PressureRatioOf(3.8, 0.0), 380.0, 1e-9);
    EXPECT_NEAR(PressureRatioOf(3.8, -0.2), 380.0, 1e-9);
    EXPECT_EQ(PressureRatioOf(0.0, 1.5), 0.01);

    TLoadCurve curve;
    curve.Set(30.0, 30.0, 1.2);
    curve.Update(25.0, 3.8);
    // Without a span there is nothing to interpolate: below the full mass the ratio is the tare
    // one, and from the full mass on it is 1.
    EXPECT_NEAR(curve.LoadRatio, 1.2 / 3.8, 1e-12);
    curve.Update(30.0, 3.8);
    EXPECT_EQ(curve.LoadRatio, 1.0);
    curve.Set(20.0, 40.0, 1.2);
    curve.Update(25.0, 0.0);
    // With no maximum pressure to divide by, the ratio falls back to 1.
    EXPECT_EQ(curve.LoadRatio, 1.0);
}

TEST(DistributorValves, RigRampsAndFreePipes)
{
    auto const valve = make_test_valve<TESt>();
    valve_rig<TESt> rig(valve);
    rig.init(5.0);
    // a service application at 0.25 bar/s; after a step the pipe holds the
    // pressure scripted for the step's start and what the valve gave it
    double const start = rig.time;
    rig.set_pipe(3.5, 6.0);
    rig.run(3.0);
    // The pipe was set at the start of the last step, one dt before the present time: 2.99 s into
    // the ramp, so 5.0 - 0.25 * 2.99 = 4.2525 bar. Subtracting the valve's own flow over the
    // capacity leaves the scripted pressure.
    double const step_start = rig.time - rig.dt - start;
    EXPECT_NEAR(rig.pipe.Pressure() - rig.pipe_flow / rig.pipe.Capacity, 5.0 - 0.25 * step_start, 1e-9);
    EXPECT_TRUE(braking(*valve));
    // The extra 0.01 s makes the last step begin at 6.00 s, where the ramp ends at 3.5.
    rig.run(3.01);
    EXPECT_NEAR(rig.pipe.Pressure() - rig.pipe_flow / rig.pipe.Capacity, 3.5, 1e-9);
    rig.run(30.0);
    EXPECT_NEAR(valve->CylinderPressure(), 3.8, 0.02);

    // left alone, the pipe takes what the valve gives it
    rig.set_pipe(5.0);
    rig.run(2.0);
    rig.free_pipe();
    double const before = rig.pipe.Volume;
    double given = 0.0;
    for (int i = 0; i < 500; ++i)
    {
        rig.step();
        given += rig.pipe_flow;
    }
    EXPECT_LT(given, 0.0); // recharging the valve's reservoirs
    // With the script off, the pipe's air changes by exactly the summed valve flow, which shows
    // that the rig neither adds nor loses air of its own.
    EXPECT_NEAR(rig.pipe.Volume - before, given, 1e-9);
    EXPECT_LT(rig.pipe.Pressure(), 5.0);

    // a valve cut out sees no pipe and moves none of its air
    valve->StatusBits |= brake_status::cut_out;
    rig.set_pipe(5.0);
    rig.step();
    EXPECT_EQ(rig.pipe_flow, 0.0);
    EXPECT_EQ(rig.pipe.Pressure(), 5.0);
}
