/*
 * Steps the traction force calculation of an induction-motor car and of a diesel-electric
 * locomotive and checks the forces, currents, relays and engine speeds that come out. The cases
 * build fresh vehicles from the two make functions, set the speed by hand and then call the force
 * or engine methods with a fixed time step. The demand ramp, relays and engine speed live in the
 * vehicle and carry over from step to step, so the number of steps is part of what is tested. Many
 * cases first assert a working state, so that a later zero proves a shutdown and not a force that
 * was absent from the start.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "physics/vehicle_parameters.h"
#include "tests/support/traction_rigs.h"

namespace
{

// Seconds per step. The ramp figures below depend on it: 0.1 s of run is ten steps.
constexpr double dt = 0.01;

// A powered car of an EMU, the front cab active.
TVehicleParameters make_emu_car()
{
    TVehicleParameters car(0.0, "emu", "m1", 1);
    make_induction_motor_car(car, 5.0, 15.0);
    car.MaxLBP = 4.0;
    car.ActiveCab = 1;
    return car;
}

// The car rolling at Speed km/h, its wheels turning with it.
void set_speed(TVehicleParameters& Car, double Speed)
{
    // The three fields state one speed in km/h, m/s and revolutions per second and must agree, or
    // the motor would see a slip that is not there. At 36 km/h the car moves at 10 m/s, and a
    // wheel of 1 m diameter turns 3.18 times a second.
    Car.Speed = Speed;
    Car.Velocity = Speed / 3.6;
    Car.WheelRotation = Car.Velocity / (std::numbers::pi * Car.D);
}

void run(TVehicleParameters& Car, double Seconds)
{
    // Adding 0.5 rounds the count to the nearest whole step. A quotient that lands just under 10
    // would otherwise be cut to 9 and leave the ramp one step short.
    for (int i = 0; i < static_cast<int>(Seconds / dt + 0.5); ++i)
    {
        Car.ComputeTractionForce(dt);
    }
}

std::array<double, 21> values_of(TInductionMotorValues const& v)
{
    // Gathers the motor values so that a test can loop over them for zeros or for finite numbers.
    // A value left out here escapes those checks. If the list gets shorter than the array, the
    // remaining places are filled with zeros and pass unnoticed.
    return {v.Fkrt, v.Fmax, v.ks,  v.df,   v.fp, v.Us,  v.pole, v.Ic,   v.If,   v.M,   v.Fr,
            v.Ipoj, v.Pm,   v.Pe,  v.eta,  v.fkr, v.Uzsm, v.Pmax, v.Fzad, v.Imax, v.Fful};
}

TEST(induction_motor, power_at_full_demand_stays_within_the_limit)
{
    double highest = 0.0;
    // Steps of 5.0 are exact in binary, so the loop does reach 160 and covers 33 speeds,
    // standstill included.
    for (double speed = 0.0; speed <= 160.0; speed += 5.0)
    {
        auto car = make_emu_car();
        car.EimcValue = 1.0;
        set_speed(car, speed);
        // Three seconds bring the demand up to 1. The assertion after it makes sure the power is
        // judged at full demand and not halfway up the ramp.
        run(car, 3.0);
        ASSERT_NEAR(car.ForceRamp, 1.0, 1e-9) << speed;
        // Newtons times m/s give watts; the division brings them to kilowatts, the unit of Pmax.
        double const power = car.TractionForce * car.Velocity / 1000.0;
        EXPECT_LE(power, car.Pmax * (1.0 + 1e-9)) << "at " << speed << " km/h";
        EXPECT_GT(car.TractionForce, 0.0) << speed;
        EXPECT_TRUE(std::isfinite(car.LineCurrent)) << speed;
        highest = std::max(highest, power);
    }
    // the limit is reached, not merely kept far below
    EXPECT_GT(highest, 0.9 * 1000.0);
}

TEST(induction_motor, every_inverter_faulty_gives_no_force)
{
    auto car = make_emu_car();
    car.EimcValue = 1.0;
    set_speed(car, 40.0);
    run(car, 2.0);
    // There must be a real force to lose, otherwise the zeros below would prove nothing.
    ASSERT_GT(car.TractionForce, 10000.0);
    for (auto& inverter : car.Inverters)
    {
        inverter.FaultAlways = true;
    }
    // Five steps. Falling at the slip rate of 2.4 per second, the ramp would still stand near
    // 0.88, so the exact zero shows that the demand is dropped and not ramped down.
    run(car, 0.05);
    EXPECT_EQ(car.InverterShare, 0.0);
    EXPECT_EQ(car.ForceRamp, 0.0);
    EXPECT_EQ(car.TractionForce, 0.0);

    // one faulty inverter halves the share and the force
    auto half = make_emu_car();
    half.EimcValue = 1.0;
    // One of two inverters fails, which leaves a share of 1 / 2. That is exact in binary and can
    // be compared with EXPECT_EQ.
    half.Inverters[1].FaultAlways = true;
    set_speed(half, 40.0);
    run(half, 2.0);
    EXPECT_EQ(half.InverterShare, 0.5);
    EXPECT_GT(half.TractionForce, 0.0);
}

TEST(induction_motor, slipping_ramps_the_demand_down_and_asks_for_sand)
{
    auto car = make_emu_car();
    car.EimcValue = 1.0;
    car.SandingAuto = true;
    car.SandAmount = 100.0;
    set_speed(car, 30.0);
    run(car, 2.0);
    ASSERT_NEAR(car.ForceRamp, 1.0, 1e-9);
    EXPECT_FALSE(car.SandingAutoRequest);

    // Slip is set by hand and stays on during the run. Ten steps take 0.024 each from the ramp,
    // from 1.0 to 0.76.
    car.WheelSlip = true;
    run(car, 0.1);
    EXPECT_NEAR(car.ForceRamp, 1.0 - 2.4 * 0.1, 1e-9);
    EXPECT_TRUE(car.SandingAutoRequest);
    EXPECT_TRUE(car.Sanding);

    car.WheelSlip = false;
    // A single step without slip is enough to withdraw the request.
    car.ComputeTractionForce(dt);
    EXPECT_FALSE(car.SandingAutoRequest);

    // without sand nothing is asked for
    car.SandAmount = 0.0;
    car.WheelSlip = true;
    car.ComputeTractionForce(dt);
    EXPECT_FALSE(car.SandingAutoRequest);
}

TEST(induction_motor, braking_at_standstill_has_a_finite_limit)
{
    auto car = make_emu_car();
    // The test keeps its own shared pointer, so it can read what the car passed to the brake after
    // the calculation.
    auto probe = std::make_shared<brake_probe>();
    car.Brake = probe;
    set_speed(car, 0.0);
    car.BlendingBrakeDemand = 0.5;
    car.ComputeTractionForce(dt); // inverters come up
    // The electric brake has faded out at this speed, so the ramp would not go negative by itself.
    // It is set by hand, and one step is too short to bring it back to 0, which the assertion on
    // ForceRamp confirms.
    car.ForceRamp = -0.5;
    car.ComputeTractionForce(dt);
    ASSERT_TRUE(car.DynamicBrakeFlag);
    ASSERT_LT(car.ForceRamp, 0.0);
    // A division by a speed of zero would show up here as an infinity or a NaN.
    for (double value : values_of(car.eimv))
    {
        EXPECT_TRUE(std::isfinite(value));
    }
    // the power limit at 0.001 km/h is far above the others
    EXPECT_DOUBLE_EQ(car.eimv.Fful, std::min(car.Fh, car.eimv.Fkrt));
    EXPECT_TRUE(std::isfinite(car.TractionForce));
    EXPECT_GE(probe->suppression, 0.0);
    EXPECT_LE(probe->suppression, 1.0);
}

TEST(induction_motor, electric_brake_fades_out_between_its_speeds)
{
    // The expected ramps fit a linear fade between the 15 and 5 km/h given to make_emu_car. At 10
    // km/h, (10 - 5) / (15 - 5) = 0.5 of the demand of 0.5 is left, hence -0.25. At 15 km/h the
    // brake is still whole, and at 5 km/h it is already gone.
    struct
    {
        double speed;
        double ramp; // where the demand settles
    } const cases[] = {{40.0, -0.5}, {15.0, -0.5}, {10.0, -0.25}, {5.0, 0.0}, {2.0, 0.0}};
    for (auto const& c : cases)
    {
        auto car = make_emu_car();
        // The demand is given as a positive share, while the ramp and the force count braking as
        // negative.
        car.BlendingBrakeDemand = 0.5;
        set_speed(car, c.speed);
        run(car, 3.0);
        EXPECT_NEAR(car.ForceRamp, c.ramp, 1e-6) << c.speed;
        if (c.ramp < 0.0)
        {
            EXPECT_LT(car.TractionForce, 0.0) << c.speed;
        }
    }
}

TEST(induction_motor, main_switch_off_resets_the_motor_values)
{
    auto car = make_emu_car();
    auto probe = std::make_shared<brake_probe>();
    car.Brake = probe;
    car.EimcValue = 1.0;
    set_speed(car, 60.0);
    run(car, 2.0);
    // Both values must be nonzero before the switch opens, so that the zeros below come from the
    // reset.
    ASSERT_NE(car.eimv.Fr, 0.0);
    ASSERT_NE(car.LineCurrent, 0.0);

    car.Mains = false;
    // One step has to clear everything. The zeros are compared exactly, because a value that
    // merely decays would leave a remainder.
    car.ComputeTractionForce(dt);
    for (double value : values_of(car.eimv))
    {
        EXPECT_EQ(value, 0.0);
    }
    EXPECT_EQ(car.ForceRamp, 0.0);
    EXPECT_EQ(car.TractionForce, 0.0);
    EXPECT_EQ(car.MotorCurrent, 0.0);
    EXPECT_EQ(car.LineCurrent, 0.0);
    EXPECT_EQ(car.EnginePower, 0.0);
    EXPECT_EQ(car.InverterSoundPitch, 0.0);
    EXPECT_EQ(probe->suppression, 0.0);
    for (auto const& inverter : car.Inverters)
    {
        EXPECT_FALSE(inverter.Active);
    }
}

TEST(induction_motor, braking_electrically_feeds_back_and_the_resistors_fan_runs_when_the_line_takes_less)
{
    // a series-motor vehicle has no such currents
    TVehicleParameters series(0.0, "loco", "e1", 1);
    series.EngineType = enginekind_series_motor;
    // A line current is present, so the zeros below show that the answer goes by the engine type
    // and not by the stored field.
    series.LineCurrent = 300.0;
    EXPECT_EQ(series.InductionMotorLineCurrent(), 0.0);
    EXPECT_EQ(series.InductionMotorBrakingCurrent(), 0.0);

    struct line_case
    {
        char const* name;
        double highest_voltage; // of the collectors
        bool fan;
    } const cases[] = {
        {"a line that takes all", 4000.0, false},
        {"a line at its highest voltage", 3000.0, true},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto car = make_emu_car();
        // The collectors' ceiling is moved and the supply stays as it is. With 3000 V the line is
        // already at its highest voltage and cannot take the braking current, so the resistors
        // must; with 4000 V there is room left.
        car.EnginePowerSource.CollectorParameters.MaxV = c.highest_voltage;
        car.Imaxrpc = 20;
        car.BRVto = 2;
        car.BlendingBrakeDemand = 0.5;
        set_speed(car, 60.0);
        run(car, 3.0);
        // The fan can only be judged while the car really brakes electrically.
        ASSERT_LT(car.ForceRamp, 0.0);
        // regenerating: the line current is negative, the motors' current is the braking current
        EXPECT_LT(car.LineCurrent, 0.0);
        EXPECT_EQ(car.InductionMotorLineCurrent(), car.LineCurrent);
        EXPECT_EQ(car.InductionMotorBrakingCurrent(), car.eimv.If);
        EXPECT_NE(car.eimv.If, 0.0);
        // Called after the run, when the braking currents exist. The fan has to answer within this
        // one step.
        car.UpdateDevices(dt);
        EXPECT_EQ(car.BrakeResistorFan, c.fan);
    }
}

TEST(induction_motor, supply_outside_the_collectors_range_opens_the_main_switch)
{
    // The upper bound is inclusive: 4200 V holds the switch and 4201 V opens it. On the low side
    // the table shows only that 1999 V is too little and 3000 V enough.
    struct
    {
        double volts;
        bool stays;
    } const cases[] = {{3000.0, true}, {4150.0, true}, {4200.0, true}, {4201.0, false}, {1999.0, false}};
    for (auto const& c : cases)
    {
        auto car = make_emu_car();
        car.PantographVoltage = c.volts;
        car.ComputeTractionForce(dt);
        EXPECT_EQ(car.Mains, c.stays) << c.volts;
    }
}

TEST(induction_motor, no_inverters_and_no_power_divide_by_nothing)
{
    auto car = make_emu_car();
    // The count and the list are emptied together so that they keep agreeing.
    car.InvNo = 0;
    car.Inverters.clear();
    car.EimcValue = 1.0;
    set_speed(car, 20.0);
    run(car, 0.5);
    // Working inverters over all inverters would be 0 / 0 here. The resulting NaN is equal to
    // nothing, so this comparison would fail, and so would the one for eta.
    EXPECT_EQ(car.InverterShare, 0.0);
    EXPECT_EQ(car.eimv.eta, 0.0);
    EXPECT_EQ(car.TractionForce, 0.0);
    for (double value : values_of(car.eimv))
    {
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(induction_motor, inverter_sound_follows_the_frequency_table)
{
    auto car = make_emu_car();
    car.RListSize = 3;
    // The first column is the frequency and the second the pitch, interpolated linearly between
    // rows. A frequency of 25 lies halfway between the first two rows and gives 1.5.
    car.DEList[0] = {0.0, 1.0, 0.0, 0.0};
    car.DEList[1] = {50.0, 2.0, 0.0, 0.0};
    car.DEList[2] = {100.0, 4.0, 0.0, 0.0};
    car.EimcValue = 1.0;
    set_speed(car, 20.0);
    run(car, 2.0);
    double const f = std::abs(car.eimv.fp);
    ASSERT_GT(f, 0.0);
    // The formula below holds only between the first two rows, so the frequency must lie there.
    ASSERT_LT(f, 50.0);
    EXPECT_NEAR(car.InverterSoundPitch, 1.0 + f / 50.0, 1e-9);

    // beyond the last filled row the sound is 0
    set_speed(car, 160.0);
    run(car, 0.5);
    ASSERT_GT(std::abs(car.eimv.fp), 100.0);
    EXPECT_EQ(car.InverterSoundPitch, 0.0);
}

// --- diesel-electric ----------------------------------------------------------------------

// A diesel-electric locomotive of four positions: 1000 kW at 1500 rev/min in
// the last, 250 kN of starting force, the hyperbola from 20 km/h on.
TVehicleParameters make_de_loco()
{
    TVehicleParameters loco(0.0, "de", "d1", 1);
    loco.EngineType = enginekind_diesel_electric;
    loco.MCPN = 4;
    loco.SCPN = 2;
    loco.NPoweredAxles = 4;
    loco.D = 1.0;
    loco.TransRatio = 4.0;
    loco.Ftmax = 250000.0;
    // In m/s: 20 km/h is 5.56.
    loco.Vhyp = 20.0 / 3.6;
    // Added to the speed under the hyperbola, which keeps power divided by speed finite when the
    // locomotive stands.
    loco.Vadd = 1.0;
    loco.Cr = 1.0;
    loco.PWR = 1000.0;
    // Rows start with the engine speed in rev/min and the power in kW. Position 0 idles at 600
    // with no power, position 2 gives 1050 and 500 kW, position 4 gives 1500 and 1000 kW.
    for (int i = 0; i <= 4; ++i)
    {
        loco.DEList[i] = {600.0 + 225.0 * i, 250.0 * i, 1000.0, 1e6};
    }
    loco.MotorParamTable[0] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, false};
    loco.MotorParamTable[1] = loco.MotorParamTable[0];
    loco.MotorParamTable[2] = loco.MotorParamTable[0];
    loco.Mains = true;
    loco.FuelPumpActive = true;
    loco.LineContactors = true;
    loco.MainCtrlPos = 4;
    // In revolutions per second, so 25. This is already the speed of position 4, and the force
    // tests need no run-up.
    loco.EngineSpeed = 1500.0 / 60.0;
    loco.ActiveCab = 1;
    loco.ActiveDir = 1;
    loco.CabDir = 1;
    return loco;
}

// The locomotive's counterpart of set_speed, with the wheel's circumference taken from its radius.
void set_de_speed(TVehicleParameters& Loco, double Speed)
{
    Loco.Speed = Speed;
    Loco.Velocity = Speed / 3.6;
    // the force's own speed is taken with 2π in single precision
    Loco.WheelRotation = Loco.Velocity / (static_cast<double>(6.2831854820251465f) * 0.5 * Loco.D);
}

TEST(diesel_electric, straight_line_below_the_hyperbola_above)
{
    for (double speed : {0.0, 5.0, 10.0, 19.9, 20.1, 40.0, 80.0})
    {
        auto loco = make_de_loco();
        set_de_speed(loco, speed);
        loco.DieselElectricForce(dt);
        double const v = speed / 3.6;
        double const P = 1000.0;
        // Below Vhyp the force falls in a straight line from 250 kN to the hyperbola's value at
        // Vhyp, 1000000 / 6.556 = 152542 N. At 10 km/h, halfway along, that makes about 201271 N.
        // Above Vhyp the hyperbola itself holds: 40 km/h is 11.11 m/s and gives 1000000 / 12.11,
        // about 82569 N.
        double const expected = (v < loco.Vhyp) ? 250000.0 - (250000.0 - 1000.0 * P / (loco.Vhyp + 1.0)) * v / loco.Vhyp
                                                : 1000.0 * P / (1.0 + v);
        EXPECT_NEAR(loco.TractionForce, expected, 1e-6 * expected) << speed;
    }
    // the two meet at the hyperbola's start
    auto below = make_de_loco();
    auto above = make_de_loco();
    set_de_speed(below, 19.999);
    set_de_speed(above, 20.001);
    below.DieselElectricForce(dt);
    above.DieselElectricForce(dt);
    // The two speeds lie 0.002 km/h apart, and the slopes on both sides add up to about 11 N over
    // that distance. A jump between the branches would soon exceed 20 N.
    EXPECT_NEAR(below.TractionForce, above.TractionForce, 20.0);

    // open line contactors pull with nothing
    auto open = make_de_loco();
    open.LineContactors = false;
    set_de_speed(open, 10.0);
    open.DieselElectricForce(dt);
    EXPECT_EQ(open.TractionForce, 0.0);
}

TEST(diesel_electric, field_shunt_stages_by_relay_type)
{
    // Type 1 moves up at 60 km/h and stays at 10, which fits the 30.0 in the first shunt row as a
    // speed threshold. Types 45 and 99 stay at stage 0 in these cases.
    struct
    {
        int relay;
        int position;
        double speed;
        int stage; // after one step from stage 0
    } const cases[] = {
        {45, 7, 60.0, 0}, {45, 7, 0.0, 0}, {45, 4, 60.0, 0}, {1, 4, 60.0, 1}, {1, 4, 10.0, 0}, {99, 4, 60.0, 0},
    };
    for (auto const& c : cases)
    {
        auto loco = make_de_loco();
        loco.MCPN = 12;
        // make_de_loco fills rows 0 to 4 only. The last position and the one under test get a copy
        // of row 4, so power and engine speed are the same in every case.
        loco.DEList[12] = loco.DEList[4];
        loco.DEList[c.position] = loco.DEList[4];
        loco.MainCtrlPos = c.position;
        loco.RelayType = c.relay;
        loco.AutoRelaySwitch = true;
        loco.DEShuntTable[0] = {30.0, 1e9};
        loco.DEShuntTable[1] = {70.0, 20.0};
        set_de_speed(loco, c.speed);
        // The extra steps run for type 45 alone, which must not move in any of them. For the other
        // types the call after the loop is the first step.
        for (int i = 0; i < 5 && c.relay == 45; ++i)
        {
            loco.DieselElectricForce(dt);
            EXPECT_EQ(loco.ScndCtrlPos, 0) << c.relay << " " << c.position;
        }
        // Cleared so that the check below sees the sounds of the last step alone.
        loco.SoundFlags = 0;
        loco.DieselElectricForce(dt);
        EXPECT_EQ(loco.ScndCtrlPos, c.stage) << c.relay << " " << c.position << " " << c.speed;
        // The mask covers two bits, 32 and 8. Both must be set when the stage moved and neither
        // when it stayed.
        EXPECT_EQ(loco.SoundFlags & 40, (c.stage != 0) ? 40 : 0) << c.relay << " " << c.position;
    }
}

TEST(diesel_electric, current_above_the_active_limit_trips_the_overload_relay)
{
    for (bool over : {false, true})
    {
        auto loco = make_de_loco();
        set_de_speed(loco, 10.0);
        loco.DieselElectricForce(dt);
        double const current = loco.MotorCurrent;
        // The limit is derived from the current just measured, at half or twice its value. Above
        // 10 A, cutting it to a whole number cannot change which side of the current it lies on.
        ASSERT_GT(current, 10.0);
        auto tripped = make_de_loco();
        tripped.ImaxActive = static_cast<int>(over ? current / 2.0 : current * 2.0);
        set_de_speed(tripped, 10.0);
        tripped.DieselElectricForce(dt);
        EXPECT_EQ(tripped.MotorOverloadRelay, over);
        if (over)
        {
            EXPECT_EQ(tripped.MotorVoltage, 0.0);
            // The voltage is gone in the step that trips the relay. The force is checked one step
            // later, when the relay is already tripped on entry.
            tripped.DieselElectricForce(dt);
            EXPECT_EQ(tripped.TractionForce, 0.0);
        }
    }
}

TEST(diesel_electric, engine_speed_follows_the_controller_without_overshoot)
{
    auto loco = make_de_loco();
    loco.EngineAIM = 1.25;
    loco.RPMDecRate = 2.0;
    loco.EngineSpeed = 10.0;
    loco.MainCtrlPos = 4; // 25 rev/s
    loco.DieselElectricEngineSpeed(0.5);
    // A step of 0.5 s adds 0.5 / 1.25 = 0.4 rev/s, from 10 to 10.4.
    EXPECT_NEAR(loco.EngineSpeed, 10.0 + 0.5 / 1.25, 1e-12);
    EXPECT_GT(loco.EngineFill, 0.05);
    EXPECT_LE(loco.EngineFill, 1.0);
    // At 0.4 a step the 15 rev/s to the target take 37.5 steps. The last one would land on 25.2,
    // so it has to be cut to reach exactly 25.
    for (int i = 0; i < 200; ++i)
    {
        loco.DieselElectricEngineSpeed(0.5);
        ASSERT_LE(loco.EngineSpeed, 25.0);
    }
    EXPECT_EQ(loco.EngineSpeed, 25.0);

    loco.MainCtrlPos = 0; // 10 rev/s, falling at RPMDecRate
    loco.DieselElectricEngineSpeed(0.5);
    // Falling is scaled by RPMDecRate: 2.0 * 0.5 / 1.25 = 0.8, from 25 to 24.2.
    EXPECT_NEAR(loco.EngineSpeed, 25.0 - 2.0 * 0.5 / 1.25, 1e-12);

    loco.Mains = false;
    for (int i = 0; i < 100; ++i)
    {
        loco.DieselElectricEngineSpeed(0.5);
    }
    EXPECT_EQ(loco.EngineSpeed, 0.0);
    EXPECT_EQ(loco.EngineFill, 0.0);
}

TEST(diesel_electric, without_fuel_the_engine_runs_down_and_the_generator_gives_no_voltage)
{
    for (bool const fuel : {true, false})
    {
        SCOPED_TRACE(fuel ? "with fuel" : "without fuel");
        auto loco = make_de_loco();
        loco.FuelPumpActive = fuel;
        loco.EngineAIM = 1.25;
        loco.RPMDecRate = 2.0;
        for (int i = 0; i < 100; ++i)
        {
            loco.DieselElectricEngineSpeed(0.5);
        }
        EXPECT_EQ(loco.EngineFuelSupplied(), fuel);
        EXPECT_EQ(loco.GeneratorExcited(), fuel);
        // The engine starts at 25 rev/s. With fuel it holds that speed through the 50 s, without
        // fuel it runs down to a standstill.
        EXPECT_EQ(loco.EngineSpeed, fuel ? 25.0 : 0.0);
        EXPECT_EQ(loco.EngineFill == 0.0, !fuel);
        // the generator without excitation gives no voltage when the motors take no current
        loco.MainCtrlPos = 0;
        // The controller went to position 0, which has no power, only after the run. The engine
        // speed is not updated again, so with fuel it is still 25 rev/s in this step.
        set_de_speed(loco, 30.0);
        loco.DieselElectricForce(dt);
        EXPECT_EQ(loco.MotorVoltage > 0.0, fuel);
    }
}

} // namespace
