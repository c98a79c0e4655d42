/*
 * Checks the base brake valve: the sizes its constructor derives, its friction material, its mode
 * and status bits, and what a step does to the air it stores. Each test builds a valve with
 * make_valve and changes one aspect of it. The base step applies flows already pending on the
 * reservoirs and cylinder but moves no air of its own, so the tests queue the flows themselves
 * before stepping.
 */
#include "brakes/brake.h"
#include "brakes/friction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <typeinfo>

namespace
{

// 2 cylinders of 0.2 m radius and 0.1 m stroke, 100 L, modes G and P, P10
// blocks, 4 axles with 2 blocks each
TBrake make_valve(int material = 0)
{
    // The modes goods and passenger together form the mask 3; rapid stays outside it, which the
    // mode tests rely on.
    return TBrake(3.8, 0.2, 0.1, 100.0, 2, brake_delay::goods | brake_delay::passenger, material, 4, 2);
}

} // namespace

TEST(BrakeValve, ConstructorSizes)
{
    TBrake const valve = make_valve();
    // The area covers both cylinders: 2 * pi * 0.2^2 = 0.08 pi. Times the 0.1 m stroke and 1000 L
    // per cubic metre this gives the 25.13 L of the next check.
    EXPECT_NEAR(valve.PistonArea, 0.08 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(valve.Cylinder->Capacity, 25.1327412, 1e-6);
    EXPECT_EQ(valve.AuxiliaryReservoir->Capacity, 100.0);
    EXPECT_EQ(valve.ValveReservoir->Capacity, 0.25);
    EXPECT_NEAR(valve.ReservoirOpening, 1.28, 1e-12);
    EXPECT_NEAR(valve.CylinderOpening, 2 * 0.04 * 0.1 * 210.88 * 3.8 / 4.2, 1e-12);
    EXPECT_EQ(valve.MaxCylinderPressure, 3.8);
    EXPECT_EQ(valve.CylinderCount, 2);
    EXPECT_EQ(valve.AllowedDelayModes, 3);
    // Passenger is the mode a new valve starts in when the mask holds both goods and passenger.
    EXPECT_EQ(valve.DelayMode, brake_delay::passenger);
    EXPECT_EQ(valve.AxleCount, 4);
    EXPECT_EQ(valve.PadsPerAxle, 2);
    EXPECT_EQ(valve.CylinderPressure(), 0.0);
    EXPECT_EQ(valve.AuxiliaryReservoirPressure(), 0.0);
    EXPECT_EQ(valve.ValveReservoirPressure(), 0.0);
    EXPECT_EQ(valve.StatusFlags(), 0);
    EXPECT_EQ(valve.UniversalBits, 0);
    EXPECT_FALSE(valve.EPActive);
    EXPECT_EQ(valve.AntiSlipPressure, 0.0);
    EXPECT_EQ(valve.HighSpeedThreshold, 0.0);
}

TEST(BrakeValve, MaterialByTheLowSevenBitsOfItsCode)
{
    // The code is masked with 127 before the lookup: 137 is 128 + 9 and gives TDisk1, 139 gives
    // the kind of 11. Codes without a kind of their own, such as 3, 18 and -1 (127 after masking),
    // fall back to TP10.
    struct
    {
        int code;
        std::type_info const& kind;
    } const cases[] = {
        {0, typeid(TP10)},     {1, typeid(TP10Bgu)},   {2, typeid(TP10Bg)},   {3, typeid(TP10)},
        {9, typeid(TDisk1)},   {10, typeid(TDisk2)},   {11, typeid(TFR513)},  {12, typeid(TCosid)},
        {15, typeid(TP10yBg)}, {16, typeid(TP10yBgu)}, {17, typeid(TFR510)},  {18, typeid(TP10)},
        {137, typeid(TDisk1)}, {128, typeid(TP10)},    {139, typeid(TFR513)}, {-1, typeid(TP10)},
    };
    for (auto const& c : cases)
    {
        auto const material = make_valve(c.code).FrictionMaterial;
        // The pointer is dereferenced inside typeid below, which needs an object to read the
        // dynamic type from, so a null has to end the test here.
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(typeid(*material), c.kind) << "code " << c.code;
    }
}

TEST(BrakeValve, FrictionCoefficients)
{
    // (block force kN, speed km/h, coefficient) per material
    struct
    {
        int code;
        double force;
        double speed;
        double mu;
    } const cases[] = {
        {0, 0.0, 0.0, 0.6},
        {0, 10.0, 50.0, 0.6 * 116.0 / 180.0 * 150.0 / 350.0},
        {1, 0.0, 0.0, 0.18 - 0.09 + 0.381 - 0.022},
        {2, 0.0, 0.0, 0.19 - 0.095 + 0.384 - 0.028},
        {9, 1.0, 100.0, 0.23804}, // the force, not the speed
        {10, 5.0, 80.0, 0.27},
        {11, 5.0, 100.0, 0.219},
        {12, 5.0, 80.0, 0.27},
        {15, 10.0, 0.0, 0.41}, // at standstill both P10y kinds give 0.41
        {16, 10.0, 0.0, 0.41},
        {17, 5.0, 80.0, 0.15},
    };
    for (auto const& c : cases)
    {
        TBrake const valve = make_valve(c.code);
        // The material takes force, then speed, while the valve takes speed, then force. Both are
        // plain doubles, so a swapped call compiles and shows up just as a wrong coefficient.
        EXPECT_NEAR(valve.FrictionMaterial->FrictionCoefficient(c.force, c.speed), c.mu, 1e-12) << "code " << c.code;
        // the valve takes the speed first
        EXPECT_NEAR(valve.FrictionCoefficient(c.speed, c.force), c.mu, 1e-12) << "code " << c.code;
    }
    // the P10y kinds fade with speed
    TP10yBg const block;
    EXPECT_LT(block.FrictionCoefficient(10.0, 120.0), block.FrictionCoefficient(10.0, 20.0));
}

TEST(BrakeValve, DelayModeSelection)
{
    TBrake valve = make_valve(); // mask 3, mode P
    EXPECT_FALSE(valve.SelectDelayMode(brake_delay::rapid));
    EXPECT_EQ(valve.DelayMode, brake_delay::passenger);
    // Goods alone would be allowed, but one bit outside the mask refuses the whole request and
    // leaves the mode as it was.
    EXPECT_FALSE(valve.SelectDelayMode(brake_delay::goods | brake_delay::rapid));
    EXPECT_TRUE(valve.SelectDelayMode(brake_delay::goods));
    EXPECT_EQ(valve.DelayMode, brake_delay::goods);
    // The result tells whether the mode changed, not whether it is permitted, so selecting the
    // current mode again returns false.
    EXPECT_FALSE(valve.SelectDelayMode(brake_delay::goods)); // already selected
    EXPECT_TRUE(valve.SelectDelayMode(brake_delay::passenger));
    EXPECT_EQ(valve.DelayMode, brake_delay::passenger);
}

TEST(BrakeValve, AntiSlipStateKeepsTheOtherBits)
{
    TBrake valve = make_valve();
    // The releaser and braking bits are set first, so that an anti-slip state written over the
    // whole status word would be noticed.
    valve.SetReleaserFlag(true);
    valve.StatusBits |= brake_status::braking;
    int const kept = brake_status::releaser | brake_status::braking;
    // Bit 2 of the state maps to antislip and bit 1 to antislip_release. The states run from 3
    // down to 0 on one valve, so each step must also clear bits the previous one set.
    struct
    {
        int state;
        int bits;
    } const cases[] = {
        {3, brake_status::antislip | brake_status::antislip_release},
        {2, brake_status::antislip},
        {1, brake_status::antislip_release},
        {0, 0},
    };
    for (auto const& c : cases)
    {
        valve.SetAntiSlipState(c.state);
        EXPECT_EQ(valve.StatusFlags(), kept | c.bits) << "state " << c.state;
    }
}

TEST(BrakeValve, ReleaserFlag)
{
    TBrake valve = make_valve();
    valve.StatusBits = brake_status::cut_out;
    valve.SetReleaserFlag(true);
    EXPECT_TRUE(valve.ReleaserFlag());
    EXPECT_EQ(valve.StatusFlags(), brake_status::cut_out | brake_status::releaser);
    valve.SetReleaserFlag(false);
    EXPECT_FALSE(valve.ReleaserFlag());
    EXPECT_EQ(valve.StatusFlags(), brake_status::cut_out);
}

TEST(BrakeValve, SoundFlagsAreTakenOnce)
{
    TBrake valve = make_valve();
    valve.SoundBits = brake_sound::quick_service | brake_sound::not_braking;
    // The value 9 is both sound bits together; reading clears them, so a second reader in the same
    // step would get nothing.
    EXPECT_EQ(valve.TakeSoundFlags(), 9);
    EXPECT_EQ(valve.TakeSoundFlags(), 0);
}

TEST(BrakeValve, BaseStepAppliesPendingFlowsAndMovesNoAir)
{
    TBrake valve = make_valve();
    // Init takes rapid although it is outside the mask, unlike SelectDelayMode. None of the
    // pressures given here reaches the reservoirs, which start the flows below empty.
    valve.Init(5.0, 5.1, 3.5, 0.0, brake_delay::rapid); // stored as given
    EXPECT_EQ(valve.DelayMode, brake_delay::rapid);

    valve.AuxiliaryReservoir->AddFlow(300.0);
    valve.ValveReservoir->AddFlow(1.0);
    // Twice the cylinder's capacity is r = 2 on its filling curve, and r - 1 gives the 1 bar
    // expected below.
    valve.Cylinder->AddFlow(25.1327412 * 2.0);
    EXPECT_EQ(valve.BrakePipeFlow(5.0, 0.01, 60.0), 0.0);
    EXPECT_DOUBLE_EQ(valve.AuxiliaryReservoirPressure(), 3.0);
    EXPECT_DOUBLE_EQ(valve.ValveReservoirPressure(), 4.0);
    EXPECT_NEAR(valve.CylinderPressure(), 1.0, 1e-6);
    EXPECT_EQ(valve.MainPipeFlow(8.0, 0.01), 0.0);
    EXPECT_EQ(valve.IndirectBrakePressure(), 0.0);
    EXPECT_EQ(valve.ControlReservoirPressure(), valve.AuxiliaryReservoirPressure());
    EXPECT_EQ(valve.EPStep(0.01), 0.0);
    EXPECT_EQ(valve.SetHighSpeedRatio(0.3), 0.0);

    // the inputs of the kinds leave the base alone
    valve.SetEPInput(1.0);
    valve.SetIndependentPressure(2.0);
    valve.SetLoadCurve(20.0, 40.0, 1.5);
    valve.UpdateLoadRatio(30.0);
    valve.SetTrainBrakeSuppression(0.5);
    // Nothing is pending any more, so a second step has to leave the pressures exactly where they
    // were.
    EXPECT_EQ(valve.BrakePipeFlow(5.0, 0.01, 60.0), 0.0);
    EXPECT_DOUBLE_EQ(valve.AuxiliaryReservoirPressure(), 3.0);
    EXPECT_NEAR(valve.CylinderPressure(), 1.0, 1e-6);

    valve.SetHighSpeedThreshold(70.0);
    EXPECT_EQ(valve.HighSpeedThreshold, 70.0);
    valve.SetBrakeStatus(17);
    EXPECT_EQ(valve.UniversalBits, 17);
    valve.SetAntiSlipPressure(1.2);
    EXPECT_EQ(valve.AntiSlipPressure, 1.2);
}

TEST(BrakeValve, ReleaseStepLeaksTheReservoirs)
{
    TBrake valve = make_valve();
    valve.AuxiliaryReservoir->SetPressure(5.0);
    valve.ValveReservoir->SetPressure(4.0);
    valve.ReleaseStep(0.01);
    // The auxiliary reservoir loses its pressure times dt, 0.05 of 500, and the valve reservoir a
    // hundredth of that rate, 0.0004 of 1. The zero flows below show that the leak was applied
    // within the same call.
    EXPECT_DOUBLE_EQ(valve.AuxiliaryReservoir->Volume, 500.0 - 5.0 * 0.01);
    EXPECT_DOUBLE_EQ(valve.ValveReservoir->Volume, 1.0 - 4.0 * 0.01 * 0.01);
    EXPECT_EQ(valve.AuxiliaryReservoir->Flow, 0.0);
    EXPECT_EQ(valve.ValveReservoir->Flow, 0.0);
}

TEST(BrakeValve, EmptyReservoirsDrainsValveAndAuxiliary)
{
    TBrake valve = make_valve();
    valve.AuxiliaryReservoir->SetPressure(5.0);
    valve.ValveReservoir->SetPressure(5.0);
    // The pending inflow has to be dropped as well, or the next step would put 10 back into an
    // emptied reservoir.
    valve.AuxiliaryReservoir->AddFlow(10.0);
    valve.Cylinder->SetPressure(2.0);
    valve.EmptyReservoirs();
    EXPECT_EQ(valve.AuxiliaryReservoirPressure(), 0.0);
    EXPECT_EQ(valve.ValveReservoirPressure(), 0.0);
    EXPECT_EQ(valve.AuxiliaryReservoir->Flow, 0.0);
    EXPECT_GT(valve.CylinderPressure(), 0.0); // the cylinder is not a reservoir of the valve's
}
