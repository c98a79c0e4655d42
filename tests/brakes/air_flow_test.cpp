/*
 * Checks the air flow functions against hand-computed values, then the reservoir and brake
 * cylinder that store the air. Pressures are gauge values in bar, and the flow formulas work on
 * absolute ones, one bar higher. A positive flow goes from the second pressure's side into the
 * first's. Reservoirs collect flows with AddFlow and change their volume in ApplyFlow, so a
 * simulation step has to call both.
 */
#include "brakes/air_flow.h"
#include "brakes/reservoir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

TEST(AirFlow, EqualPressuresMoveNoAir)
{
    for (double const p : {-0.5, 0.0, 3.2, 5.0, 8.0})
    {
        for (double const width : {0.0, 0.1, 0.25, 0.4})
        {
            SCOPED_TRACE(testing::Message() << "pressure " << p << " width " << width);
            EXPECT_EQ(PressureFlow(p, p, 0.08, width), 0.0);
            // The limit lies one bar beyond p, so the zero comes from the equal pressures and not
            // from a limit that has been reached.
            EXPECT_EQ(FillFlowToLimit(p, p, 0.08, p + 1.0, width), 0.0);
            EXPECT_EQ(VentFlowToLimit(p, p, 0.08, p - 1.0, width), 0.0);
        }
        EXPECT_EQ(PressureFlowSmooth(p, p, 0.08), 0.0);
        EXPECT_EQ(PressureChangeRate(p, p), 0.0);
    }
}

TEST(AirFlow, PressureFlowIsCriticalBelowHalfThePressureRatio)
{
    for (double const opening : {0.01, 0.08, 0.5})
    {
        // absolute 1 against 6: the ratio 1/6 is critical, the flow depends on 6 bar alone
        EXPECT_DOUBLE_EQ(PressureFlow(0.0, 5.0, opening, 0.25), 6.0 * 197.0 * opening);
        EXPECT_DOUBLE_EQ(PressureFlow(0.0, 5.0, opening, 0.25), PressureFlowSmooth(0.0, 5.0, opening));
    }
}

TEST(AirFlow, SubcriticalFlowFollowsTheRatio)
{
    // a ratio of 2/3: 2 * FM * sqrt(sg (1 - sg)) with FM = 6 * 197 * 0.01
    EXPECT_NEAR(PressureFlow(3.0, 5.0, 0.01, 0.25), 11.144002871, 1e-8);
    EXPECT_NEAR(PressureFlowSmooth(3.0, 5.0, 0.01), 11.144002871, 1e-8);
    // within the smoothing width: 4 (1 - sg) FM 2 sqrt(DP (PH - DP))
    EXPECT_NEAR(PressureFlow(4.9, 5.0, 0.01, 0.25), 1.889557620, 1e-8);
}

TEST(AirFlow, SwappingTheSidesOnlyFlipsTheSign)
{
    // The pairs reach each branch: 0 and 5 are critical at 1/6, 3 and 5 subcritical at 2/3, 4.9995
    // and 5 almost equal. The pair -0.5 and 0.2 straddles atmospheric pressure.
    std::vector<std::tuple<double, double>> const pairs{{0.0, 5.0},  {3.0, 5.0}, {4.9, 5.0}, {4.9995, 5.0},
                                                        {-0.5, 0.2}, {2.0, 8.0}, {7.95, 8.0}};
    for (auto const& [low, high] : pairs)
    {
        SCOPED_TRACE(testing::Message() << low << " and " << high);
        double const inward = PressureFlow(low, high, 0.03, 0.25);
        EXPECT_GT(inward, 0.0); // air goes from the P2 side into the P1 side
        // Compared exactly, not within a tolerance: both directions must give the same magnitude,
        // or air would be gained or lost depending on the order of the arguments.
        EXPECT_EQ(PressureFlow(high, low, 0.03, 0.25), -inward);
        double const smooth = PressureFlowSmooth(low, high, 0.03);
        EXPECT_GT(smooth, 0.0);
        EXPECT_EQ(PressureFlowSmooth(high, low, 0.03), -smooth);
        EXPECT_GT(PressureChangeRate(low, high), 0.0);
        EXPECT_LT(PressureChangeRate(high, low), 0.0);
    }
}

TEST(AirFlow, SmoothFlowRampsToZeroOverTheLastThousandth)
{
    // 1 - sg = 0.0005 is half-way along the ramp
    double const ramp_end = 2.0 * (6.0 * 197.0 * 0.01) * std::sqrt(0.001 * 0.999);
    // Absolute 5.997 against 6 gives 1 - sg = 0.003 / 6 = 0.0005, half of the last thousandth, so
    // half of the flow at the ramp's end is expected.
    EXPECT_NEAR(PressureFlowSmooth(5.0 - 0.003, 5.0, 0.01), 0.5 * ramp_end, 1e-9);
}

TEST(AirFlow, FillingStopsAtTheLimitAndNeedsAHigherSource)
{
    double const opening = 0.04;
    EXPECT_EQ(FillFlowToLimit(8.0, 5.0, opening, 5.0, 0.1), 0.0); // at the limit
    EXPECT_EQ(FillFlowToLimit(8.0, 5.2, opening, 5.0, 0.4), 0.0); // above it
    EXPECT_EQ(FillFlowToLimit(4.0, 5.0, opening, 6.0, 0.1), 0.0); // a lower source
    EXPECT_GT(FillFlowToLimit(8.0, 4.0, opening, 5.0, 0.1), 0.0);
    // within DP of the limit the inlet closes in proportion
    EXPECT_NEAR(FillFlowToLimit(8.0, 4.95, opening, 5.0, 0.1), 0.5 * FillFlowToLimit(8.0, 4.95, opening, 9.0, 0.1),
                1e-9);
    // The sweep passes the source at 6 and the limit at 7. Beyond either one the inlet stays shut;
    // a negative result would mean air running back out of the chamber.
    for (double chamber = -0.5; chamber < 9.0; chamber += 0.25)
    {
        ASSERT_GE(FillFlowToLimit(6.0, chamber, opening, 7.0, 0.4), 0.0) << chamber;
    }
}

TEST(AirFlow, VentingClosesWithinATenthOfTheLimit)
{
    double const opening = 0.04;
    // A limit of -5 is far below the chamber, so it does not throttle and this is the full flow to
    // compare with.
    double const full = VentFlowToLimit(1.05, 0.0, opening, -5.0, 0.4);
    // DP 0.4: an eighth at 0.05 above the limit, the whole flow from 0.1
    EXPECT_NEAR(VentFlowToLimit(1.05, 0.0, opening, 1.0, 0.4), full / 8.0, 1e-9);
    EXPECT_DOUBLE_EQ(VentFlowToLimit(1.1, 0.0, opening, 1.0, 0.4), VentFlowToLimit(1.1, 0.0, opening, -5.0, 0.4));
    // DP 0.1: a straight ramp over the margin
    EXPECT_NEAR(VentFlowToLimit(1.05, 0.0, opening, 1.0, 0.1), full / 2.0, 1e-9);
    EXPECT_EQ(VentFlowToLimit(1.0, 0.0, opening, 1.0, 0.1), 0.0);
    EXPECT_EQ(VentFlowToLimit(0.8, 0.0, opening, 1.0, 0.1), 0.0);
    // The chamber is well above its limit of 1, yet the outlet at 5 is higher than the chamber at
    // 4, and no air may come back in.
    EXPECT_EQ(VentFlowToLimit(4.0, 5.0, opening, 1.0, 0.1), 0.0); // into a higher outlet
}

TEST(AirFlow, ChangeRate)
{
    // The divisor is 1.13 * (higher + 0.1) - (lower + 0.1). The second case is therefore -1.6 /
    // (1.13 * 5.1 - 3.5) = -0.707, negative because the first pressure is the higher one.
    EXPECT_NEAR(PressureChangeRate(0.0, 5.0), 5.0 / (1.13 * 5.1 - 0.1), 1e-12);
    EXPECT_NEAR(PressureChangeRate(5.0, 3.4), -0.707026072, 1e-9);
}

TEST(Reservoir, StartsEmptyWithOneLitre)
{
    TReservoir const reservoir;
    EXPECT_EQ(reservoir.Capacity, 1.0);
    EXPECT_EQ(reservoir.Volume, 0.0);
    EXPECT_EQ(reservoir.Flow, 0.0);
    EXPECT_EQ(reservoir.Pressure(), 0.0);
}

TEST(Reservoir, PressureCapacityAndPendingFlow)
{
    TReservoir reservoir;
    reservoir.SetCapacity(20.0);
    reservoir.SetPressure(5.0);
    // The volume is pressure times capacity, 5 * 20, so it counts litres at one bar.
    EXPECT_EQ(reservoir.Volume, 100.0);
    EXPECT_DOUBLE_EQ(reservoir.ScaledPressure(), 0.5);

    reservoir.AddFlow(10.0);
    reservoir.AddFlow(-30.0);
    EXPECT_EQ(reservoir.Pressure(), 5.0); // pending until applied
    // Both pending flows land together, 100 + 10 - 30 = 80, and the pending sum is cleared so that
    // a second call would not add it again.
    reservoir.ApplyFlow();
    EXPECT_EQ(reservoir.Volume, 80.0);
    EXPECT_EQ(reservoir.Flow, 0.0);

    reservoir.AddFlow(7.0);
    reservoir.SetPressure(2.0); // a refill drops what was pending
    reservoir.ApplyFlow();
    // 2 bar * 20 L = 40; had the pending 7 survived SetPressure, this would read 47.
    EXPECT_EQ(reservoir.Volume, 40.0);

    reservoir.SetCapacity(10.0); // the content stays, the pressure rises
    EXPECT_EQ(reservoir.Volume, 40.0);
    EXPECT_EQ(reservoir.Pressure(), 4.0);
}

TEST(Reservoir, AnOutflowBeyondTheContentEmptiesIt)
{
    TReservoir reservoir;
    reservoir.SetPressure(3.0);
    // Capacity is the default 1 L, so the content is 3 and the outflow would leave -7; the volume
    // stops at zero instead.
    reservoir.AddFlow(-10.0);
    reservoir.ApplyFlow();
    EXPECT_EQ(reservoir.Volume, 0.0);
    EXPECT_EQ(reservoir.Pressure(), 0.0);
}

TEST(Reservoir, PairedFlowsKeepTheAir)
{
    TReservoir small;
    TReservoir large;
    small.SetCapacity(10.0);
    small.SetPressure(5.0);
    large.SetCapacity(40.0);
    large.SetPressure(0.0);
    double const dt = 0.01;
    for (int step = 0; step < 20000; ++step)
    {
        // The flow is computed once per step and booked with opposite signs, before either
        // reservoir is applied. Computing it again after one ApplyFlow would use a changed
        // pressure and break the constant sum of 50. Spread over 10 + 40 L, that sum settles at 1
        // bar.
        double const flow = PressureFlow(large.Pressure(), small.Pressure(), 0.002, 0.25) * dt;
        large.AddFlow(flow);
        small.AddFlow(-flow);
        large.ApplyFlow();
        small.ApplyFlow();
        ASSERT_NEAR(small.Volume + large.Volume, 50.0, 1e-9) << "step " << step;
    }
    EXPECT_NEAR(small.Pressure(), 1.0, 0.01);
    EXPECT_NEAR(large.Pressure(), 1.0, 0.01);
}

TEST(BrakeCylinder, PressureFollowsTheFillingCurve)
{
    TBrakeCyl cylinder;
    cylinder.SetCapacity(2.0);
    // With r = volume / capacity the line runs from 0.05 at r 0.005 to 0.1 at r 1.1. At r 0.5 that
    // is 0.05 + 0.05 * 0.495 / 1.095 = 0.0726.
    struct
    {
        double volume;
        double pressure;
    } const points[] = {
        {0.0, 0.0},          {0.005, 0.025}, // r 0.0025: 10 r
        {0.01, 0.05},                        // r 0.005: the line begins
        {1.0, 0.0726027397},                 // r 0.5 on the line
        {2.2, 0.1},                          // r 1.1: the line ends
        {4.0, 1.0},                          // r 2: r - 1
        {2.0 * 4.8, 3.8},
    };
    for (auto const& point : points)
    {
        cylinder.Volume = point.volume;
        EXPECT_NEAR(cylinder.Pressure(), point.pressure, 1e-9) << "volume " << point.volume;
        EXPECT_NEAR(cylinder.ScaledPressure(), 0.1 * point.pressure, 1e-10);
        // read through the base, as every caller does
        TReservoir const& reservoir = cylinder;
        EXPECT_EQ(reservoir.Pressure(), cylinder.Pressure());
    }
}

TEST(BrakeCylinder, WithoutCapacityReadsZero)
{
    TBrakeCyl cylinder;
    cylinder.Volume = 3.0;
    // A zero or negative capacity has no meaningful r, so the cylinder reads zero although it
    // holds air.
    for (double const capacity : {0.0, -1.0})
    {
        cylinder.SetCapacity(capacity);
        EXPECT_EQ(cylinder.Pressure(), 0.0);
    }
}
