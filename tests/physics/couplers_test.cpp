/*
 * Checks how two vehicles couple, pull, push, break apart and collide. Most tests build on a rig
 * that places two vehicles a chosen gap apart and records each as the other's neighbour, then call
 * the coupling, force or collision methods directly, without moving the vehicles in between. Gaps,
 * speeds and damage flags are therefore set by hand, and the place must be set before the call
 * that depends on it. Results are read from both facing ends, from the vehicles' damage and sound
 * bits, and from captured log lines. Crash damage and the neighbour hook are global, so the rig
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "physics/physics_hooks.h"
#include "physics/vehicle_parameters.h"
#include "tests/physics/random_state.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/log_lines.h"

namespace
{

constexpr double dt = 0.01;

// The neighbour records of these tests name the physics object itself in
// place of its vehicle; the hook turns it back.
TVehicleParameters* physics_itself(TDynamicObject const& Vehicle)
{
    // Valid only because place() stores TVehicleParameters addresses under the TDynamicObject
    // type. A record holding a real TDynamicObject would be misread here.
    return const_cast<TVehicleParameters*>(reinterpret_cast<TVehicleParameters const*>(&Vehicle));
}

// Two 10 m vehicles standing one behind the other, the rear of the front one
// (a) facing the front of the rear one (b), Gap apart; a's front points along +x.
struct pair_rig : ::testing::Test
{
    TVehicleParameters a{0.0, "car", "a", 0};
    TVehicleParameters b{0.0, "car", "b", 0};
    // The two saved values are member initialisers, so they are read before the constructor body
    // replaces the hook and before a test changes crash damage.
    bool crashdamage{Global.crashdamage};
    decltype(physics_hooks::vehicle_physics) hook{physics_hooks::installed().vehicle_physics};

    pair_rig()
    {
        physics_hooks::installed().vehicle_physics = &physics_itself;
        for (auto* v : {&a, &b})
        {
            v->L = 10.0;
            v->TotalMass = 40000.0;
            for (auto& coupler : v->Couplers)
            {
                // Both ends get the same kind and equal limits, so an unforced coupling depends on
                // the gap alone until a test changes one of them.
                coupler.CType = 4;
                coupler.kB = 1.0e6;
                coupler.kC = 1.0e6;
                coupler.DmaxB = 0.1;
                coupler.DmaxC = 0.1;
                coupler.FmaxB = 1.0e6;
                coupler.FmaxC = 1.0e6;
                coupler.beta = 0.5;
            }
        }
        place(0.0);
    }
    // The hook outlives the rig. Left installed, it would make later tests treat real vehicle
    // objects as physics objects.
    ~pair_rig() override
    {
        physics_hooks::installed().vehicle_physics = hook;
        Global.crashdamage = crashdamage;
    }

    // Sets places and neighbour records only; speeds, links, damage and arming stay as they were,
    // so a test can move a coupled pair or keep its history. A negative Gap means the ends
    // overlap.
    void place(double Gap)
    {
        a.Location = {0.0, 0.0, 0.0};
        // Locations are vehicle centres: half of 10 m on each side plus the gap. A gap of 0.05
        // puts b at -10.05.
        b.Location = {-(10.0 + Gap), 0.0, 0.0};
        // The record holds the neighbour, its facing end and the distance. End 1 of a meets end 0
        // of b, so the two records must mirror each other.
        a.Neighbours[1] = {reinterpret_cast<TDynamicObject*>(&b), 0, static_cast<float>(Gap)};
        b.Neighbours[0] = {reinterpret_cast<TDynamicObject*>(&a), 1, static_cast<float>(Gap)};
    }
};

TEST(Collide, ExchangesMomentumAndEnergyAndLosesTheShareBeta)
{
    struct body_case
    {
        double va, vb, ma, mb;
    };
    // In each case va is greater than vb, so a closes on b even where both speeds are negative, as
    // with -1 and -4.
    std::vector<body_case> const cases{
        {5.0, 0.0, 20000.0, 80000.0},   {5.0, 0.0, 80000.0, 20000.0}, {3.0, -2.0, 40000.0, 40000.0},
        {-1.0, -4.0, 15000.0, 60000.0}, {0.5, 0.4, 1000.0, 1.0e6},
    };
    for (auto const& c : cases)
    {
        double va = c.va;
        double vb = c.vb;
        // With beta 0 nothing is lost, and the resulting speeds serve as the baseline for the
        // lossy runs below.
        TVehicleParameters::Collide(va, vb, c.ma, c.mb, 0.0, false);
        EXPECT_NEAR(c.ma * va + c.mb * vb, c.ma * c.va + c.mb * c.vb, 1e-6) << c.va << " " << c.vb;
        EXPECT_NEAR(c.ma * va * va + c.mb * vb * vb, c.ma * c.va * c.va + c.mb * c.vb * c.vb, 1e-4);
        for (double beta : {0.1, 0.5, 0.9})
        {
            double wa = c.va;
            double wb = c.vb;
            TVehicleParameters::Collide(wa, wb, c.ma, c.mb, beta, false);
            // Both speeds shrink by the root of 1 - beta, which leaves the share 1 - beta of the
            // kinetic energy. For beta 0.5 the factor is about 0.707.
            EXPECT_NEAR(wa, std::sqrt(1.0 - beta) * va, 1e-9);
            EXPECT_NEAR(wb, std::sqrt(1.0 - beta) * vb, 1e-9);
        }
    }
    // bodies moving apart do not meet when only an approach counts
    double va = 1.0;
    double vb = 2.0;
    EXPECT_EQ(TVehicleParameters::Collide(va, vb, 1000.0, 1000.0, 0.0, true), 0.0);
    EXPECT_EQ(va, 1.0);
    EXPECT_EQ(vb, 2.0);
}

TEST_F(pair_rig, CouplesOnlyVehiclesThatTouchWithEqualKindsUnlessForced)
{
    // 0.02 m is already too far for an unforced coupling, while 0.01 m below still counts as
    // touching. Force skips the distance check.
    place(0.02);
    EXPECT_FALSE(a.CoupleWith(1, 0, &b, coupling_coupler, false, false));
    EXPECT_EQ(a.Couplers[1].CouplingFlags, 0);
    EXPECT_EQ(b.Couplers[0].Connected, nullptr);
    EXPECT_TRUE(a.CoupleWith(1, 0, &b, coupling_coupler, true, false));
    a.ReleaseCoupler(1);

    place(0.01);
    ASSERT_TRUE(a.CoupleWith(1, 0, &b, coupling_coupler | coupling_brakehose, false, false));
    EXPECT_EQ(a.Couplers[1].Connected, &b);
    // Each end stores the number of the other vehicle's end, so the two values are crossed: a's
    // end 1 holds 0 and b's end 0 holds 1.
    EXPECT_EQ(a.Couplers[1].ConnectedEnd, 0);
    EXPECT_EQ(b.Couplers[0].Connected, &a);
    EXPECT_EQ(b.Couplers[0].ConnectedEnd, 1);
    EXPECT_EQ(b.Couplers[0].CouplingFlags, 3);
    // Only the end from which the call was made is marked, although the flags are written to both.
    EXPECT_TRUE(a.Couplers[1].Initiator);
    EXPECT_FALSE(b.Couplers[0].Initiator);
    // end 2 means the end already recorded
    EXPECT_TRUE(a.CoupleWith(1, 2, &b, 7, false, false));
    EXPECT_EQ(b.Couplers[0].CouplingFlags, 7);
    // Force does not override everything: a missing neighbour and an empty set of flags are still
    // refused.
    EXPECT_FALSE(a.CoupleWith(1, 0, nullptr, 1, true, false));
    EXPECT_FALSE(a.CoupleWith(1, 0, &b, 0, true, false));
}

TEST_F(pair_rig, CouplerKindsMustMatchUnlessForcedAndAnAdapterCounts)
{
    place(0.0);
    // Kind 0 does not match even another kind 0, so equal numbers alone are not enough without
    // force.
    a.Couplers[1].CType = 0;
    b.Couplers[0].CType = 0;
    EXPECT_FALSE(a.CoupleWith(1, 0, &b, 1, false, false));
    EXPECT_TRUE(a.CoupleWith(1, 0, &b, 1, true, false));
    a.ReleaseCoupler(1);

    a.Couplers[1].CType = 4; // screw
    b.Couplers[0].CType = 3; // chain
    EXPECT_FALSE(a.CoupleWith(1, 0, &b, 1, false, false));
    EXPECT_FALSE(b.CoupleWith(0, 1, &a, 1, false, false));
    // The adapter makes the chain end count as kind 4, which matches a's screw although b's own
    // CType stays 3.
    b.Couplers[0].AdapterKind = 4;
    EXPECT_TRUE(a.CoupleWith(1, 0, &b, 1, false, false));
}

TEST_F(pair_rig, TheSoundBitsFollowTheLinksMadeAndRemoved)
{
    struct link_case
    {
        int before, after, sounds, release;
    };
    // Only links that change raise their bit: going from coupler to coupler with brake hose gives
    // 512 without 256. The last row removes the hose by coupling again with fewer flags and raises
    // the same 512. A release adds 128 to the bits of the links it undoes. The value 127 sets
    // seven flags but raises six bits, so one of them is silent.
    std::vector<link_case> const cases{
        {0, coupling_coupler, 256, 128 | 256},
        {coupling_coupler, coupling_coupler | coupling_brakehose, 512, 128 | 256 | 512},
        {coupling_coupler, coupling_coupler | coupling_mainhose, 1024, 128 | 256 | 1024},
        {coupling_coupler, coupling_coupler | coupling_control, 2048, 128 | 256 | 2048},
        {coupling_coupler, coupling_coupler | coupling_gangway, 4096, 128 | 256 | 4096},
        {coupling_coupler, coupling_coupler | coupling_heating, 8192, 128 | 256 | 8192},
        {0, 127, 256 | 512 | 1024 | 2048 | 4096 | 8192, 128 | 256 | 512 | 1024 | 2048 | 4096 | 8192},
        {coupling_coupler | coupling_brakehose, coupling_coupler, 512, 128 | 256},
    };
    // The zero gap matters: these are screw couplers, and at a tight gap such as 0.1 m the release
    // would keep the mechanical link and carry it into the next case.
    place(0.0);
    for (auto const& c : cases)
    {
        if (c.before != 0)
        {
            a.CoupleWith(1, 0, &b, c.before, true, false);
        }
        // Clears what the preparing call may have left, so that only the change under test is
        // measured.
        a.Couplers[1].SoundFlags = 0;
        ASSERT_TRUE(a.CoupleWith(1, 0, &b, c.after, true, true));
        EXPECT_EQ(a.Couplers[1].SoundFlags, c.sounds) << c.before << " -> " << c.after;
        a.Couplers[1].SoundFlags = 0;
        EXPECT_TRUE(a.ReleaseCoupler(1));
        EXPECT_EQ(a.Couplers[1].SoundFlags, c.release) << "release of " << c.after;
    }
    // nothing coupled, nothing heard
    a.Couplers[1].SoundFlags = 0;
    // Releasing an end with no links still reports success.
    EXPECT_TRUE(a.ReleaseCoupler(1));
    EXPECT_EQ(a.Couplers[1].SoundFlags, 0);
}

TEST_F(pair_rig, ATightScrewCouplingKeepsItsMechanicalLink)
{
    struct release_case
    {
        double gap;
        int kind;
        int damage;
        bool keeps;
    };
    // The link stays only if all three conditions hold: kind 4, a gap in the tight range, and no
    // coupler damage. The range is probed from inside at 0.011 and 0.19 and from outside at 0.005
    // and 0.25.
    std::vector<release_case> const cases{
        {0.1, 4, 0, true},    {0.011, 4, 0, true}, {0.19, 4, 0, true},
        {0.005, 4, 0, false}, {0.25, 4, 0, false}, {0.1, 4, damage_coupler, false},
        {0.1, 5, 0, false},   {0.1, 3, 0, false},
    };
    for (auto const& c : cases)
    {
        place(c.gap);
        a.DamageFlags = c.damage;
        a.Couplers[1].CType = c.kind;
        b.Couplers[0].CType = c.kind;
        int const flags = coupling_coupler | coupling_brakehose | coupling_control;
        // Forced, because most of these gaps are too wide for an ordinary coupling.
        ASSERT_TRUE(a.CoupleWith(1, 0, &b, flags, true, false));
        // The outcome is asked before the release and changes nothing. Its sign carries the
        // answer: flags of 7 give 7 if the mechanical link would stay and -7 if everything would
        // go.
        EXPECT_EQ(a.ReleaseCouplerOutcome(1), c.keeps ? flags : -flags) << c.gap << " kind " << c.kind;
        a.Couplers[1].SoundFlags = 0;
        EXPECT_EQ(a.ReleaseCoupler(1), !c.keeps);
        if (c.keeps)
        {
            EXPECT_EQ(a.Couplers[1].CouplingFlags, coupling_coupler);
            EXPECT_EQ(b.Couplers[0].CouplingFlags, coupling_coupler);
            EXPECT_EQ(a.Couplers[1].Connected, &b);
            // The hose and the control cable are heard coming off, but 256 is absent because the
            // screw holds.
            EXPECT_EQ(a.Couplers[1].SoundFlags, 128 | 512 | 2048);
            // Brings the kept case to the same uncoupled state as the others, so the checks below
            // fit both and the next case starts without links.
            a.DamageFlags = damage_coupler; // lets it go entirely
            EXPECT_TRUE(a.ReleaseCoupler(1));
        }
        else
        {
            EXPECT_EQ(a.Couplers[1].SoundFlags, 128 | 256 | 512 | 2048);
        }
        EXPECT_EQ(a.Couplers[1].Connected, nullptr);
        EXPECT_EQ(a.Couplers[1].ConnectedEnd, -1);
        EXPECT_EQ(b.Couplers[0].Connected, nullptr);
        EXPECT_EQ(b.Couplers[0].ConnectedEnd, -1);
        EXPECT_EQ(b.Couplers[0].CouplingFlags, 0);
        EXPECT_EQ(a.ReleaseCouplerOutcome(1), 0);
    }
}

TEST_F(pair_rig, AutomaticCouplersRecoupleOnlyAfterHavingBeenApart)
{
    for (auto* v : {&a, &b})
    {
        for (auto& coupler : v->Couplers)
        {
            coupler.CType = 5;
            coupler.AutomaticFlag = coupling_coupler | coupling_brakehose | coupling_control;
            coupler.ControlType = "ep";
            coupler.AutoCoupleArmed = false; // as after an automatic coupling
        }
    }
    place(-0.02);
    a.CouplerForce(1, dt);
    EXPECT_EQ(a.Couplers[1].CouplingFlags, 0) << "pushed together without having been apart";

    // Both vehicles are stepped while apart, since arming happens inside CouplerForce and each
    // call handles one end. The distance needed lies between the 0.04 m tried here and the 0.06 m
    // below.
    place(0.04);
    a.CouplerForce(1, dt);
    b.CouplerForce(0, dt);
    place(-0.02);
    a.CouplerForce(1, dt);
    EXPECT_EQ(a.Couplers[1].CouplingFlags, 0) << "0.04 m is not apart";

    place(0.06);
    a.CouplerForce(1, dt);
    b.CouplerForce(0, dt);
    EXPECT_TRUE(a.Couplers[1].AutoCoupleArmed);
    place(-0.02);
    a.SoundFlags = 0;
    a.CouplerForce(1, dt);
    EXPECT_EQ(a.Couplers[1].CouplingFlags, 7);
    EXPECT_EQ(b.Couplers[0].CouplingFlags, 7);
    // An automatic coupling made during the force step reports its sound on the vehicle, not on
    // the coupler as CoupleWith does.
    EXPECT_EQ(a.SoundFlags & 256, 256);
    // Coupling disarms both ends, so after a release the pair must separate again before it can
    // rejoin.
    EXPECT_FALSE(a.Couplers[1].AutoCoupleArmed);
    EXPECT_FALSE(b.Couplers[0].AutoCoupleArmed);

    // control systems that differ join everything but the control cable
    a.ReleaseCoupler(1);
    // With "ep" facing "mu" the control bit is dropped from the automatic set, leaving 3 instead
    // of 7.
    b.Couplers[0].ControlType = "mu";
    place(0.06);
    a.CouplerForce(1, dt);
    b.CouplerForce(0, dt);
    place(-0.02);
    a.CouplerForce(1, dt);
    EXPECT_EQ(a.Couplers[1].CouplingFlags, coupling_coupler | coupling_brakehose);
}

TEST_F(pair_rig, TheCouplerPullsAndTheBuffersPushTheVehiclesTogetherAndApart)
{
    // chain couplers, which let go entirely at any gap
    a.Couplers[1].CType = 3;
    b.Couplers[0].CType = 3;
    place(0.05);
    couple_vehicles(a, 1, b, 0, coupling_coupler);
    double const pull_a = a.CouplerForce(1, dt);
    double const pull_b = b.CouplerForce(0, dt);
    // forces count forward, towards end 0: a is held back, b pulled on
    EXPECT_LT(pull_a, 0.0);
    EXPECT_GT(pull_b, 0.0);
    EXPECT_DOUBLE_EQ(b.Couplers[0].Force, -pull_a);
    EXPECT_NEAR(a.Couplers[1].Deflection, 0.05, 1e-6);

    a.ReleaseCoupler(1);
    // With the link gone, only the overlap of 0.03 m acts, so the force comes from the buffers and
    // changes sign.
    place(-0.03);
    double const push_a = a.CouplerForce(1, dt);
    EXPECT_GT(push_a, 0.0) << "the buffers push a forward";
    EXPECT_NEAR(a.Couplers[1].Deflection, -0.03, 1e-6);
    EXPECT_FALSE(a.Couplers[1].OverLimit);
    // An overlap of 0.25 m exceeds 0.1 m of travel at each end. The excess sets OverLimit, and the
    // stored deflection stops at -0.1 instead of following the gap.
    place(-0.25);
    a.CouplerForce(1, dt);
    EXPECT_TRUE(a.Couplers[1].OverLimit) << "past both buffers' travel";
    EXPECT_DOUBLE_EQ(a.Couplers[1].Deflection, -0.1);

    // uncoupled and apart: nothing
    place(0.3);
    EXPECT_EQ(a.CouplerForce(1, dt), 0.0);
}

TEST_F(pair_rig, TheCouplerAndTheBuffersAreDampedByTheSpeedOfTheirDeflection)
{
    // the force is the spring's for the deflection and a damping straight in the speed at which the ends close:
    // c × β × dV, c a tenth of the two ends' mean force limits
    a.Couplers[1].CType = 3;
    b.Couplers[0].CType = 3;
    couple_vehicles(a, 1, b, 0, coupling_coupler);
    // Each end contributes FmaxB plus FmaxC, 2.0e6. The mean is 2.0e6, a tenth of that 200000, and
    // beta 0.5 makes it 100000 per m/s.
    double const damping = 0.1 * (2.0e6 + 2.0e6) / 2.0 * 0.5;
    for (double const gap : {0.05, -0.03})
    {
        SCOPED_TRACE(gap);
        place(gap);
        a.Velocity = 0.0;
        b.Velocity = 0.0;
        // At equal speeds there is no damping, so this is the pure spring force to subtract from
        // the moving cases.
        double const spring = a.CouplerForce(1, dt);
        for (double const closing : {-0.4, -0.1, 0.1, 0.4})
        {
            // b stands still, so a's speed is the whole difference. At -0.4 a backs towards b and
            // damping adds 40000 forward; at 0.4 it adds 40000 backward. The law is the same for
            // pull and push.
            a.Velocity = closing;
            EXPECT_NEAR(a.CouplerForce(1, dt) - spring, -damping * closing, 1e-6 * damping) << closing;
            EXPECT_NEAR(a.Couplers[1].Deflection, gap, 1e-6);
        }
    }
}

TEST_F(pair_rig, TheMovementStepTakesTheCouplerForce)
{
    place(0.05);
    couple_vehicles(a, 1, b, 0, coupling_coupler);
    a.PhysicsActive = true;
    a.ComputeForces(dt);
    EXPECT_LT(a.Couplers[1].Force, 0.0);
    // The vehicles have not been moved since, so asking for the force again must give the value
    // the step stored.
    EXPECT_DOUBLE_EQ(a.Couplers[1].Force, a.CouplerForce(1, dt));
}

TEST_F(pair_rig, AnOverloadedCouplerBreaksOnlyWithCrashDamageAndNotInDebugMode)
{
    // Each run clears the damage, couples anew and resets the overload time, because the run
    // before may have broken the link.
    auto overload = [&](bool Debug, bool Damage)
    {
        random_state random(Debug, 7);
        Global.crashdamage = Damage;
        a.DamageFlags = 0;
        place(0.09);
        couple_vehicles(a, 1, b, 0, coupling_coupler);
        // Lowering the limit of one end from 1.0e6 to 1000 overloads the coupler while the 0.09 m
        // stretch stays within its 0.1 m travel.
        a.Couplers[1].FmaxC = 1000.0;
        a.Couplers[1].OverloadTime = 0.f;
        // The loop ends at the break, or after 200 s of simulated time in the runs where none may
        // happen.
        for (int step = 0; step < 20000 && (a.DamageFlags & damage_coupler) == 0; ++step)
        {
            a.CouplerForce(1, dt);
        }
        return (a.DamageFlags & damage_coupler) != 0;
    };
    EXPECT_TRUE(overload(false, true));
    EXPECT_EQ(a.Couplers[1].CouplingFlags, 0);
    EXPECT_FALSE(overload(true, true));
    EXPECT_FALSE(overload(false, false));
}

TEST_F(pair_rig, ABreakLogsAndWithTheHoseJoinedPullsTheAlarmChain)
{
    a.Name = "v1";
    couple_vehicles(a, 1, b, 0, coupling_coupler);
    {
        log_lines log;
        a.BreakCoupler(1);
        EXPECT_EQ(log.count_starting_with("Bad driving: v1 broke a coupler"), 1u);
    }
    EXPECT_EQ(a.DamageFlags & damage_coupler, damage_coupler);
    EXPECT_TRUE(a.IncidentFlag);
    EXPECT_FALSE(a.AlarmChainFlag);
    EXPECT_EQ(b.Couplers[0].CouplingFlags, 0);
    // Unlike a release, which resets Connected to null, a break clears the flags but keeps the
    // neighbour.
    EXPECT_EQ(a.Couplers[1].Connected, &b) << "the neighbour stays recorded";

    couple_vehicles(a, 1, b, 0, coupling_coupler | coupling_brakehose);
    a.BreakCoupler(1);
    EXPECT_TRUE(a.AlarmChainFlag);

    // an articulated joint never breaks
    TVehicleParameters c{0.0, "car", "c", 0};
    couple_vehicles(b, 1, c, 0, coupling_coupler | coupling_permanent);
    // Kind 1 is what protects the link here: the break request leaves flags and damage untouched
    // and logs nothing.
    b.Couplers[1].CType = 1;
    log_lines log;
    b.BreakCoupler(1);
    EXPECT_EQ(b.Couplers[1].CouplingFlags, coupling_coupler | coupling_permanent);
    EXPECT_EQ(b.DamageFlags, 0);
    EXPECT_EQ(log.count_starting_with("Bad driving:"), 0u);
}

TEST_F(pair_rig, AWagonRunningIntoALocomotiveDerailsAloneAndOnce)
{
    random_state random(false, 1);
    Global.crashdamage = true;
    // Without loss in the buffers the collision is fully elastic, which the speed expected for the
    // locomotive relies on.
    a.Couplers[1].beta = b.Couplers[0].beta = 0.0;
    // the wagon (b) runs at 20 km/h into the standing locomotive (a) ahead of it
    a.Name = "loco";
    b.Name = "wagon";
    a.TotalMass = 80000.0;
    b.TotalMass = 20000.0;
    place(-0.2);
    b.Velocity = 20.0 / 3.6;
    b.Speed = 20.0;
    b.Couplers[0].Deflection = -0.2;
    {
        log_lines log;
        // The return value tells about the neighbour only. The caller's own derailment shows in
        // its damage flags.
        bool const neighbour_derailed = b.CollisionCheck(0, dt);
        auto const lines = log.take();
        EXPECT_FALSE(neighbour_derailed);
        EXPECT_EQ(log.count_starting_with("Bad driving: wagon and loco collided with velocity 20 km/h"), 1u);
        EXPECT_EQ(log.count_starting_with("Bad driving: wagon derailed"), 1u);
        EXPECT_EQ(log.count_starting_with("Bad driving: loco derailed"), 0u);
    }
    EXPECT_EQ(b.DamageFlags & damage_derailed, damage_derailed);
    EXPECT_EQ(b.DerailCause, 5);
    EXPECT_TRUE(b.IncidentFlag);
    EXPECT_EQ(a.DamageFlags & damage_derailed, 0);
    // the locomotive took its share of the blow
    EXPECT_NEAR(a.Velocity, 2.0 * 20000.0 / 100000.0 * 20.0 / 3.6, 1e-9);
    EXPECT_GT(a.Acceleration, 0.0);

    // a second derailment changes nothing and says nothing
    b.DerailCause = 0;
    double const velocity = b.Velocity;
    log_lines log;
    // The damage bit is still set, so the call must stop at once: the cause stays 0 instead of
    // becoming 2, and the speed is not cut again.
    b.Derail(2);
    EXPECT_EQ(b.DerailCause, 0);
    EXPECT_EQ(b.Velocity, velocity);
    EXPECT_EQ(log.count_starting_with("Bad driving:"), 0u);
}

TEST_F(pair_rig, WithoutCrashDamageACollisionIsLoggedButDerailsNothing)
{
    Global.crashdamage = false;
    // With the default beta of 0.5 both speeds would come out smaller by the factor 0.707, and the
    // plain exchange checked below would not hold.
    a.Couplers[1].beta = b.Couplers[0].beta = 0.0;
    a.Name = "loco";
    b.Name = "wagon";
    place(-0.2);
    b.Velocity = 40.0 / 3.6;
    log_lines log;
    b.CollisionCheck(0, dt);
    EXPECT_EQ(log.count_starting_with("Bad driving: wagon and loco collided with velocity 40 km/h"), 1u);
    EXPECT_EQ(a.DamageFlags | b.DamageFlags, 0);
    // equal masses: the velocities change places
    EXPECT_NEAR(a.Velocity, 40.0 / 3.6, 1e-9);
    EXPECT_NEAR(b.Velocity, 0.0, 1e-9);
}

TEST(Derail, SlowsTheVehicleAndOpensItsMainSwitch)
{
    TVehicleParameters v{0.0, "car", "v", 0};
    v.Velocity = 1.0;
    v.Acceleration = 2.0;
    v.WheelRotation = 3.0;
    v.WheelSlip = true;
    v.MCPN = 4;
    v.Mains = true;
    log_lines log;
    v.Derail(1);
    // Speed and acceleration are each cut to 65 per cent, 1.0 to 0.65 and 2.0 to 1.3, while the
    // wheel rotation is set to zero rather than scaled.
    EXPECT_DOUBLE_EQ(v.Velocity, 0.65);
    EXPECT_DOUBLE_EQ(v.Acceleration, 1.3);
    EXPECT_EQ(v.WheelRotation, 0.0);
    EXPECT_FALSE(v.WheelSlip);
    EXPECT_FALSE(v.Mains);
    EXPECT_EQ(v.DerailCause, 1);
    EXPECT_EQ(log.count_starting_with("Bad driving: v derailed"), 1u);
}

} // namespace
