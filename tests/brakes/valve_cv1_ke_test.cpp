// The distributor valves CV1, CV1-L-TR and KE on the valve rig.
#include "brakes/air_flow.h"
#include "tests/brakes/valve_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int modes_gpr = brake_delay::goods | brake_delay::passenger | brake_delay::rapid;

// a KE of the test vehicle with the friction material of the code
std::shared_ptr<TKE> make_ke(int material_code)
{
    return std::make_shared<TKE>(3.8, 0.2, 0.1, 100.0, 1, modes_gpr, material_code, 4, 2);
}

constexpr int cast_iron = 0;
constexpr int disc = 9;

} // namespace

TEST(DistributorValveCV1, QuickServiceVentsThePipeOnce)
{
    // the valve reservoir 0.15 bar under the control reservoir, or not, with
    // the cylinder empty; the pipe stands at the valve reservoir
    for (double valve_pressure : {5.0, 4.85})
    {
        SCOPED_TRACE(valve_pressure);
        auto const valve = make_test_valve<TCV1>();
        valve_rig<TCV1> rig(valve);
        rig.init(5.0);
        rig.run(1.0);
        valve->ValveReservoir->SetPressure(valve_pressure);
        rig.set_pipe(valve_pressure);
        rig.step();
        bool const dropped = valve_pressure < 5.0;
        EXPECT_EQ(valve->StatusFlags() & 3, dropped ? brake_status::braking | brake_status::filling : 0);
        EXPECT_NEAR(rig.pipe_flow, dropped ? -TCV1::QuickServiceVent : 0.0, 0.01);
        // braking already: the next step takes no more
        rig.step();
        EXPECT_GT(rig.pipe_flow, -0.1);
    }
}

TEST(DistributorValveCV1, GoodsModeVentsTheCylinderSlowly)
{
    struct
    {
        int mode;
        double factor;
    } const cases[] = {{brake_delay::passenger, 1.37}, {brake_delay::goods, 0.37}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto const valve = make_test_valve<TCV1>();
        valve_rig<TCV1> rig(valve);
        // released, with air left in the cylinder
        rig.init(5.0, 5.0, 3.5, 2.0, c.mode);
        double const before = valve->Cylinder->Volume;
        double const pressure = valve->CylinderPressure();
        rig.step();
        ASSERT_FALSE(braking(*valve));
        double const vent = PressureFlow(0.0, pressure, c.factor * 0.0042 * valve->CylinderOpening, 0.25) * rig.dt;
        EXPECT_GT(vent, 0.0);
        EXPECT_NEAR(before - valve->Cylinder->Volume, vent, 1e-12);
    }
}

TEST(DistributorValveCV1, ValveOpenings)
{
    // pressures of the auxiliary, valve and control reservoirs and the pilot
    struct
    {
        double BVP;
        double VVP;
        double CVP;
        double pilot;
        double opening;
    } const cases[] = {
        {4.85, 5.0, 5.0, 3.0, 1.0}, // the auxiliary reservoir more than 0.1 under the control reservoir
        {5.0, 5.0, 5.0, 0.06, 0.0}, // the pilot above 0.05 closes the recharge
        {5.0, 4.9, 5.0, 0.0, 0.1},  // the auxiliary reservoir above the valve reservoir
        {4.95, 5.0, 5.0, 0.0, 0.3},
    };
    auto const valve = make_test_valve<TCV1>();
    valve->Init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger);
    for (auto const& c : cases)
    {
        valve->AuxiliaryReservoir->SetPressure(c.BVP);
        valve->ValveReservoir->SetPressure(c.VVP);
        valve->ControlReservoir->SetPressure(c.CVP);
        EXPECT_EQ(valve->AuxiliaryValveOpening(c.pilot), c.opening)
            << c.BVP << " " << c.VVP << " " << c.CVP << " pilot " << c.pilot;
    }
}

TEST(DistributorValveCV1, RelayFollowsTheImpulseChamberAndTheIndependentBrake)
{
    auto const valve = make_test_valve<TCV1L_TR>();
    valve_rig<TCV1L_TR> rig(valve);
    rig.init(5.0);
    EXPECT_EQ(valve->ImpulseReservoir->Capacity, 2.5);

    rig.set_pipe(4.4);
    rig.run(40.0);
    double const pilot = valve->ImpulseReservoir->Pressure();
    EXPECT_NEAR(pilot, 0.6 * valve->PressureRatio, 0.05);
    EXPECT_NEAR(valve->CylinderPressure(), pilot, 0.01);

    // the independent brake above the pilot
    valve->SetIndependentPressure(2.5);
    rig.run(20.0);
    EXPECT_NEAR(valve->CylinderPressure(), 2.5, 0.01);

    // and alone, with the train brake released
    rig.set_pipe(5.0);
    rig.run(60.0);
    EXPECT_FALSE(braking(*valve));
    EXPECT_LT(valve->ImpulseReservoir->Pressure(), 0.05);
    EXPECT_NEAR(valve->CylinderPressure(), 2.5, 0.01);
    valve->SetIndependentPressure(0.0);
    rig.run(60.0);
    EXPECT_LT(valve->CylinderPressure(), 0.05);
}

TEST(DistributorValveCV1, MainPipeFeedsTheAuxiliaryReservoir)
{
    // the kinds fed from the main pipe, and CV1 which is not
    struct
    {
        valve_kind kind;
        bool fed;
    } const cases[] = {
        {valve_kind_of<TCV1L_TR>("TCV1L_TR"), true},
        {valve_kind_of<TKE>("TKE"), true},
        {valve_kind_of<TCV1>("TCV1"), false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.kind.name);
        valve_rig<TBrake> rig(c.kind.make(3.8));
        // a vehicle without a main pipe of its own: nothing to take from
        rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::passenger, 0.0);
        full_load(rig.brake());
        rig.set_pipe(3.5);
        rig.run(60.0);
        EXPECT_EQ(rig.main_flow, 0.0); // the main pipe below the auxiliary reservoir
        double const drawn = rig.brake().AuxiliaryReservoirPressure();
        ASSERT_LT(drawn, 4.8);
        rig.set_main(8.0);
        rig.step();
        if (c.fed)
        {
            EXPECT_LT(rig.main_flow, 0.0);
            rig.run(120.0);
            EXPECT_NEAR(rig.brake().AuxiliaryReservoirPressure(), 8.0, 0.01);
        }
        else
        {
            EXPECT_EQ(rig.main_flow, 0.0);
            EXPECT_NEAR(rig.brake().AuxiliaryReservoirPressure(), drawn, 1e-9);
        }
    }
}

TEST(DistributorValveKE, SpeedStageByDiscsOrBlocks)
{
    struct
    {
        int material;
        int mode;
        double speed;
        bool engaged;
    } const run[] = {
        // disc brakes in R: at any speed
        {disc, brake_delay::rapid, 0.0, true},
        {disc, brake_delay::rapid, 200.0, true},
        {disc, brake_delay::passenger, 200.0, false},
        // block brakes in R with a threshold of 100 km/h: engaged above 120, dropped at 100
        {cast_iron, brake_delay::rapid, 90.0, false},
        {cast_iron, brake_delay::rapid, 115.0, false},
        {cast_iron, brake_delay::rapid, 121.0, true},
        {cast_iron, brake_delay::rapid, 101.0, true},
        {cast_iron, brake_delay::rapid, 100.0, false},
        {cast_iron, brake_delay::rapid, 110.0, false},
        {cast_iron, brake_delay::passenger, 150.0, false},
    };
    std::shared_ptr<TKE> valve;
    std::unique_ptr<valve_rig<TKE>> rig;
    int material = -1;
    for (auto const& r : run)
    {
        if (r.material != material)
        {
            material = r.material;
            valve = make_ke(material);
            valve->SetHighSpeedThreshold(100.0);
            rig = std::make_unique<valve_rig<TKE>>(valve);
            rig->init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
        }
        valve->DelayMode = r.mode;
        rig->speed = r.speed;
        rig->step();
        EXPECT_EQ(valve->HighSpeedEngaged, r.engaged)
            << "material " << r.material << " mode " << r.mode << " at " << r.speed << " km/h";
    }

    // a threshold below 0: engaged in R at any speed
    valve = make_ke(cast_iron);
    valve->SetHighSpeedThreshold(-1.0);
    valve_rig<TKE> low(valve);
    low.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
    low.step();
    EXPECT_TRUE(valve->HighSpeedEngaged);
}

TEST(DistributorValveKE, SpeedStageRatio)
{
    // the cylinder over the impulse pressure for the high-speed ratio, at rest
    // and engaged; a ratio of 1 leaves no gain and no stage
    struct
    {
        double ratio;
        double speed;
        double share;
    } const cases[] = {
        {1.0, 0.0, 1.0},         {1.0, 150.0, 1.0},     {0.7, 0.0, 1.0},
        {0.7, 150.0, 1.0 / 0.7}, {1.3, 0.0, 1.0 / 1.3}, {1.3, 150.0, 1.0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + " at " + std::to_string(c.speed) + " km/h");
        auto const valve = make_ke(cast_iron);
        valve->SetHighSpeedThreshold(100.0);
        EXPECT_NEAR(valve->SetHighSpeedRatio(c.ratio), 1.0 - c.ratio, 1e-12);
        valve_rig<TKE> rig(valve);
        rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
        full_load(*valve);
        rig.speed = c.speed;
        rig.set_pipe(4.3);
        rig.run(40.0);
        double const pilot = valve->ImpulseReservoir->Pressure();
        EXPECT_NEAR(pilot, 0.7 * valve->PressureRatio, 0.05);
        EXPECT_NEAR(valve->CylinderPressure(), pilot * c.share, 0.02);
    }

    // a ratio of 0 would leave the engaged stage nothing to divide by: the
    // cylinder fills as far as the auxiliary reservoir gives
    auto const valve = make_ke(cast_iron);
    valve->SetHighSpeedThreshold(100.0);
    valve->SetHighSpeedRatio(0.0);
    valve_rig<TKE> rig(valve);
    rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
    full_load(*valve);
    rig.speed = 150.0;
    rig.set_pipe(4.3);
    rig.run(40.0);
    EXPECT_TRUE(std::isfinite(valve->CylinderPressure()));
    EXPECT_GT(valve->CylinderPressure(), 3.0);
    EXPECT_LE(valve->CylinderPressure(), valve->AuxiliaryReservoirPressure() + 0.01);
}

TEST(DistributorValveKE, AntiSlipBrakeBoundsOrVentsTheCylinder)
{
    // an application of about 1 bar; the anti-slip brake then acts
    struct
    {
        double antislip_pressure;
        double cylinder;
    } const cases[] = {{0.0, 0.0}, {2.0, 2.0}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.antislip_pressure);
        auto const valve = make_test_valve<TKE>();
        valve_rig<TKE> rig(valve);
        rig.init(5.0);
        full_load(*valve);
        valve->SetAntiSlipPressure(c.antislip_pressure);
        rig.set_pipe(4.6);
        rig.run(30.0);
        ASSERT_NEAR(valve->CylinderPressure(), 0.4 * valve->PressureRatio, 0.05);
        valve->SetAntiSlipState(2);
        rig.run(20.0);
        EXPECT_NEAR(valve->CylinderPressure(), c.cylinder, 0.01);
        EXPECT_TRUE(braking(*valve));
    }
}

TEST(DistributorValveKE, LoadWeighingAndReleaser)
{
    auto const valve = make_test_valve<TKE>();
    valve_rig<TKE> rig(valve);
    rig.init(5.0);
    EXPECT_EQ(valve->ControlReservoir->Capacity, 5.0);
    EXPECT_EQ(valve->ImpulseReservoir->Capacity, 1.0);
    // half the maximum at the empty mass
    valve->SetLoadCurve(20.0, 40.0, 1.9);
    valve->UpdateLoadRatio(20.0);
    rig.set_pipe(3.5);
    rig.run(40.0);
    EXPECT_NEAR(valve->ImpulseReservoir->Pressure(), 3.8, 0.05);
    EXPECT_NEAR(valve->CylinderPressure(), 1.9, 0.03);

    // the pipe stays low: the releaser vents the control reservoir down to it
    valve->SetReleaserFlag(true);
    double const took = rig.run_until([&] { return !valve->ReleaserFlag(); }, 60.0);
    EXPECT_FALSE(std::isnan(took));
    rig.run(60.0);
    EXPECT_FALSE(braking(*valve));
    EXPECT_LT(valve->CylinderPressure(), 0.05);

    valve->EmptyReservoirs();
    EXPECT_EQ(valve->ControlReservoirPressure(), 0.0);
    EXPECT_EQ(valve->ImpulseReservoir->Pressure(), 0.0);
    EXPECT_EQ(valve->AuxiliaryReservoirPressure(), 0.0);
}

TEST(DistributorValveKE, TheImpulseChamberFillsFastUntilTheCylinderHoldsHalfABar)
{
    // the impulse chamber's rate over a tenth of a second before and after the cylinder reaches 0.5 bar in a
    // service application: the first stage's extra opening closes there
    struct mode_case
    {
        int mode;
        double slower; // the rate after over the rate before, at most
    } const cases[] = {{brake_delay::passenger, 0.6}, {brake_delay::goods, 0.2}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto const valve = make_test_valve<TKE>();
        valve_rig<TKE> rig(valve);
        rig.init(5.0, 5.0, 3.5, 0.0, c.mode);
        // loaded: the cylinder follows the impulse chamber one to one
        valve->SetLoadCurve(20.0, 40.0, 3.8);
        valve->UpdateLoadRatio(40.0);
        rig.run(1.0);
        rig.set_pipe(3.5);
        std::vector<double> impulse;
        std::size_t crossing = 0;
        for (int step = 0; step < 6000 && (crossing == 0 || impulse.size() < crossing + 11); ++step)
        {
            rig.step();
            impulse.push_back(valve->ImpulseReservoir->Pressure());
            if (crossing == 0 && valve->CylinderPressure() >= 0.5)
            {
                crossing = impulse.size() - 1;
            }
        }
        ASSERT_GE(crossing, 10u);
        ASSERT_GE(impulse.size(), crossing + 11);
        double const before = (impulse[crossing] - impulse[crossing - 10]) / 0.1;
        double const after = (impulse[crossing + 10] - impulse[crossing]) / 0.1;
        std::printf("mode %d: impulse chamber %.3f bar/s below 0.5 bar in the cylinder, %.3f bar/s above\n", c.mode,
                    before, after);
        EXPECT_GT(before, 0.0);
        EXPECT_GT(after, 0.0);
        EXPECT_LT(after, c.slower * before);
    }
}
