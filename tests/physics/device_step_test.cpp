#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/step_loop.h"

namespace
{

constexpr double dt = 0.01;

void step_devices(std::initializer_list<TVehicleParameters*> Vehicles)
{
    for (auto* vehicle : Vehicles)
    {
        vehicle->UpdateDevices(dt);
    }
}

// A battery of 24 V, switched on.
void give_battery(TVehicleParameters& V)
{
    V.BatterySwitch = true;
    V.BatteryNominalVoltage = 24.f;
    V.BatteryVoltage = 24.0;
}

void set_power_links(vehicle_in_train& T, int PowerCoupling, int PowerFlag)
{
    T.each(
        [&](TVehicleParameters& V)
        {
            for (auto& coupler : V.Couplers)
            {
                coupler.PowerCoupling = PowerCoupling;
                coupler.PowerFlag = PowerFlag;
            }
        });
}

// A vehicle taking its power from pantographs, with both valves working by
// themselves on the low-voltage supply.
void give_collector(TVehicleParameters& V, int Layout = 3)
{
    V.EnginePowerSource.SourceType = powersupply_current_collector;
    auto& collector = V.EnginePowerSource.CollectorParameters;
    collector.CollectorsNo = 2;
    collector.PhysicalLayout = Layout;
    collector.MinPress = 3.5;
    collector.MaxPress = 5.0;
    V.PantsValve.Start = start_automatic;
    for (auto& pantograph : V.Pantographs)
    {
        pantograph.Start = start_automatic;
    }
    V.Power24vIsAvailable = true;
}

} // namespace

// The 24 V network of the rear vehicle's battery reaches the others only over
// couplings that hold every bit the power transfer needs, at ends that offer
// the network.
TEST(PowerExchange, LowVoltagePassesOnlyWithThePowerCouplingAndFlag)
{
    struct
    {
        int flags;
        int power_coupling;
        int power_flag;
        bool passes;
    } const cases[] = {
        {coupling_coupler | coupling_permanent, coupling_permanent, 768, true},
        {coupling_coupler | coupling_control, coupling_permanent, 768, false},
        {coupling_coupler | coupling_permanent, coupling_permanent, coupling_power110v, false},
        {coupling_coupler | coupling_control, coupling_coupler | coupling_control, coupling_power24v, true},
        {coupling_coupler, coupling_coupler | coupling_control, coupling_power24v, false},
    };
    for (auto const& test : cases)
    {
        vehicle_in_train t(test.flags);
        set_power_links(t, test.power_coupling, test.power_flag);
        give_battery(t.rear);
        for (int i = 0; i < 3; ++i)
        {
            step_devices({&t.front, &t.v, &t.rear});
        }
        EXPECT_TRUE(t.rear.Power24vIsAvailable);
        EXPECT_EQ(t.v.Power24vIsAvailable, test.passes) << test.flags << " " << test.power_coupling;
        EXPECT_EQ(t.front.Power24vIsAvailable, test.passes) << test.flags << " " << test.power_coupling;
        EXPECT_FALSE(t.v.Power110vIsAvailable);
    }
}

// Each vehicle reads what its neighbours left in their last step: stepped
// front to rear, the rear's battery reaches the middle one step later and the
// front one more step later.
TEST(PowerExchange, PowerSpreadsOneVehicleAStep)
{
    vehicle_in_train t(coupling_coupler | coupling_permanent);
    give_battery(t.rear);
    bool const expected[3][3] = {{false, false, true}, {false, true, true}, {true, true, true}};
    for (auto const& row : expected)
    {
        step_devices({&t.front, &t.v, &t.rear});
        EXPECT_EQ(t.front.Power24vIsAvailable, row[0]);
        EXPECT_EQ(t.v.Power24vIsAvailable, row[1]);
        EXPECT_EQ(t.rear.Power24vIsAvailable, row[2]);
    }
    EXPECT_NEAR(t.front.Voltage24, 24.0, 0.1);
    EXPECT_FALSE(t.front.Couplers[0].Power24V.Live);
}

// Switched off, the battery's network dies out the way it spread, one vehicle a step, and every end of it comes to
// rest: no voltage, no current, nothing offered.
TEST(PowerExchange, ANetworkSwitchedOffDiesOutOneVehicleAStep)
{
    vehicle_in_train t(coupling_coupler | coupling_permanent);
    give_battery(t.rear);
    for (int i = 0; i < 3; ++i)
    {
        step_devices({&t.front, &t.v, &t.rear});
    }
    t.rear.BatterySwitch = false;
    bool const expected[3][3] = {{true, true, false}, {true, false, false}, {false, false, false}};
    for (auto const& row : expected)
    {
        step_devices({&t.front, &t.v, &t.rear});
        EXPECT_EQ(t.front.Power24vIsAvailable, row[0]);
        EXPECT_EQ(t.v.Power24vIsAvailable, row[1]);
        EXPECT_EQ(t.rear.Power24vIsAvailable, row[2]);
    }
    step_devices({&t.front, &t.v, &t.rear});
    t.each(
        [](TVehicleParameters& V)
        {
            for (auto const& coupler : V.Couplers)
            {
                EXPECT_EQ(coupler.Power24V.Voltage, 0.0);
                EXPECT_EQ(coupler.Power24V.Current, 0.0);
                EXPECT_FALSE(coupler.Power24V.Live);
                EXPECT_FALSE(coupler.Power24V.Local);
            }
            EXPECT_EQ(V.Voltage24, 0.0);
        });
}

// What arrives through one end goes on through the other less 0.02 V per
// ampere flowing out at the end it came in through.
TEST(PowerExchange, VoltageDropsWithTheCurrentCarried)
{
    vehicle_in_train t(coupling_coupler | coupling_permanent);
    t.rear.Couplers[0].Power24V = {0.0, 24.0, true, true};
    for (double current : {0.0, 50.0, 200.0})
    {
        t.v.Couplers[1].Power24V.Current = current;
        t.v.ExchangePower(dt, coupling_power24v);
        auto const& towards_front = t.v.Couplers[0].Power24V;
        EXPECT_NEAR(towards_front.Voltage, 24.0 - 0.02 * current, 1e-12) << current;
        EXPECT_TRUE(towards_front.Live);
        EXPECT_FALSE(towards_front.Local);
    }
    // a vehicle with its own battery offers the larger of both
    give_battery(t.v);
    t.v.BatteryVoltage = 23.5;
    t.v.Couplers[1].Power24V.Current = 100.0;
    t.v.ExchangePower(dt, coupling_power24v);
    EXPECT_NEAR(t.v.Couplers[0].Power24V.Voltage, 23.5, 1e-12);
    EXPECT_TRUE(t.v.Couplers[0].Power24V.Local);
    EXPECT_DOUBLE_EQ(t.v.LocalVoltage24, 23.5);
}

// The draw is shared out over the ends by their voltages; with both below
// 1 V together there is nothing to share it by.
TEST(PowerExchange, NoCurrentShareWithoutVoltageAtTheEnds)
{
    struct
    {
        double offered;
        double share;
    } const cases[] = {{24.0, 10.0}, {0.4, 0.0}};
    for (auto const& test : cases)
    {
        vehicle_in_train t(coupling_coupler | coupling_permanent);
        t.rear.Couplers[0].Power24V = {0.0, test.offered, true, true};
        t.v.Current24 = 10.0;
        t.v.ExchangePower(dt, coupling_power24v);
        auto const& end0 = t.v.Couplers[0].Power24V;
        auto const& end1 = t.v.Couplers[1].Power24V;
        EXPECT_TRUE(std::isfinite(end0.Current) && std::isfinite(end1.Current));
        EXPECT_NEAR(end0.Current, test.share, 1e-9) << test.offered;
        EXPECT_DOUBLE_EQ(end1.Current, 0.0);
    }
}

// The high-voltage line of a locomotive on the wire feeds a coach's electric
// heating over the heating coupling; the coach draws HeatingP over that voltage.
TEST(PowerExchange, HeatingCouplingFeedsTheCoachHeating)
{
    TVehicleParameters loco(0.0, "loco", "l", 0);
    TVehicleParameters coach(0.0, "coach", "c", 0);
    couple_vehicles(loco, 1, coach, 0, coupling_coupler | coupling_heating);
    give_collector(loco);
    loco.PantographVoltage = 3000.0;
    // the locomotive's heating supplies the heating line from its main switch
    loco.Mains = true;
    loco.HeatingSwitch = true;
    loco.HeatingPowerSource.SourceType = powersupply_main;
    coach.HeatingSwitch = true;
    coach.HeatingP = 60.0;
    coach.HeatingPowerSource.SourceType = powersupply_power_cable;
    coach.HeatingPowerSource.PowerTrans = powerkind_electric;
    for (int i = 0; i < 3; ++i)
    {
        step_devices({&loco, &coach});
    }
    EXPECT_DOUBLE_EQ(coach.CoupledHighVoltage(), 3000.0);
    EXPECT_TRUE(coach.HeatingActive);
    EXPECT_NEAR(coach.TotalCurrent, 60.0 * 1000.0 / 3000.0, 1e-9);
    // without the heating switch the heating line counts for nothing
    coach.HeatingSwitch = false;
    EXPECT_DOUBLE_EQ(coach.CoupledHighVoltage(), 0.0);
}

// The heating of a vehicle without voltage is off and draws no current (the
// draw is power over voltage).
TEST(Heating, WithoutVoltageDrawsNothing)
{
    TVehicleParameters v(0.0, "coach", "c", 0);
    v.HeatingSwitch = true;
    v.HeatingP = 100.0;
    for (int kind : {powersupply_current_collector, powersupply_power_cable, powersupply_main, powersupply_generator})
    {
        v.HeatingPowerSource.SourceType = kind;
        v.HeatingPowerSource.PowerTrans = powerkind_electric;
        run_steps(dt, 0.1, [&] { v.UpdateDevices(dt); });
        EXPECT_FALSE(v.HeatingActive) << kind;
        EXPECT_DOUBLE_EQ(v.TotalCurrent, 0.0) << kind;
    }
}

// The main switch waits MainInitTime with the supply there, and an automatic
// one closes in the step after the wait has run out.
TEST(MainSwitch, AutomaticClosingWaitsForTheSupply)
{
    TVehicleParameters v(0.0, "loco", "l", 0);
    give_collector(v);
    v.MCPN = 4;
    v.MainStart = start_automatic;
    v.MainInitTime = 1.0;
    v.ActiveTime = 10.0;

    run_steps(dt, 2.0, [&] { v.UpdateDevices(dt); });
    EXPECT_DOUBLE_EQ(v.MainInitTimer, 1.0);
    EXPECT_FALSE(v.Mains);

    v.PantographVoltage = 3000.0;
    int steps = 0;
    while (v.MainInitTimer >= 0.0 && steps < 1000)
    {
        v.UpdateDevices(dt);
        ++steps;
        EXPECT_FALSE(v.Mains);
    }
    EXPECT_NEAR(steps * dt, 1.0, 0.011);
    v.UpdateDevices(dt);
    EXPECT_TRUE(v.Mains);
}

// A converter starts ConverterStartDelay after its conditions hold and stops
// in the step they fail.
TEST(Converter, StartsAfterItsDelayAndStopsAtOnce)
{
    TVehicleParameters v(0.0, "loco", "l", 0);
    v.PWR = 3000.0;
    v.Mains = true;
    v.BatteryNominalVoltage = 110.f;
    v.ConverterStart = start_manual;
    v.ConverterStartDelay = 2.f;
    v.UpdateDevices(dt);
    EXPECT_DOUBLE_EQ(v.ConverterTimer, 2.0);

    v.ConverterSwitch = true;
    double const started = run_steps_until(
        dt, 5.0, [&] { v.UpdateDevices(dt); }, [&] { return v.ConverterFlag; });
    EXPECT_NEAR(started, 2.0, 0.021);
    EXPECT_TRUE(v.Power110vIsAvailable); // the converter is the vehicle's 110 V source

    v.ConverterAllowLocal = false;
    v.UpdateDevices(dt);
    EXPECT_FALSE(v.ConverterFlag);
    EXPECT_DOUBLE_EQ(v.ConverterTimer, 2.0);

    // an automatic converter follows the main switch, one of the direction the reverser
    v.ConverterAllowLocal = true;
    v.ConverterStart = start_direction;
    v.ConverterStartDelay = 0.f;
    v.UpdateDevices(dt);
    EXPECT_FALSE(v.ConverterSwitch);
    v.ActiveDir = 1;
    v.UpdateDevices(dt);
    v.UpdateDevices(dt);
    EXPECT_TRUE(v.ConverterFlag);
}

// Bit 0 of PhysicalLayout is the front pantograph, bit 1 the rear one.
TEST(Pantographs, PhysicalLayoutChoosesWhichMayRise)
{
    struct
    {
        int layout;
        bool front;
        bool rear;
    } const cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}};
    for (auto const& test : cases)
    {
        TVehicleParameters v(0.0, "loco", "l", 0);
        give_collector(v, test.layout);
        v.UpdatePantographs(dt);
        EXPECT_TRUE(v.Pantographs[0].IsOpen && v.Pantographs[1].IsOpen);
        EXPECT_EQ(v.Pantographs[0].IsUp, test.front) << test.layout;
        EXPECT_EQ(v.Pantographs[1].IsUp, test.rear) << test.layout;
    }
}

// Valves on solenoids close by their springs when the low-voltage supply
// goes; "PantAllDown" lowers pantographs worked by hand.
TEST(Pantographs, ValvesCloseWithoutSupplyOrWhenAllGoDown)
{
    TVehicleParameters v(0.0, "loco", "l", 0);
    give_collector(v);
    v.PantsValve.Solenoid = false;
    v.Pantographs[0].Solenoid = v.Pantographs[0].Spring = true;
    v.UpdatePantographs(dt);
    v.Power24vIsAvailable = false;
    v.UpdatePantographs(dt);
    EXPECT_FALSE(v.Pantographs[0].IsUp);
    EXPECT_TRUE(v.Pantographs[1].IsUp);

    v.Power24vIsAvailable = true;
    v.Pantographs[1].Start = start_mixed;
    v.PantAllDown = true;
    v.UpdatePantographs(dt);
    EXPECT_TRUE(v.Pantographs[0].IsUp);
    EXPECT_FALSE(v.Pantographs[1].IsUp);
}

// The common valve opens on a raise request whatever its start mode; a
// pantograph's own valve needs a start mode worked by hand for that.
TEST(Pantographs, CommonValveOpensOnARaiseRequestInAnyStartMode)
{
    TVehicleParameters v(0.0, "loco", "l", 0);
    give_collector(v);
    v.PantsValve.Start = start_disabled;
    v.PantsValve.Raise = true;
    v.Pantographs[1].Start = start_disabled;
    v.Pantographs[1].Raise = true;
    v.UpdatePantographs(dt);
    EXPECT_TRUE(v.PantsValve.IsOpen);
    EXPECT_TRUE(v.Pantographs[0].IsUp);
    EXPECT_FALSE(v.Pantographs[1].IsOpen);
}

TEST(PantographCompressor, StartsForARaisedPantographAndStopsAt48Bar)
{
    auto const make = [](int TrainType)
    {
        TVehicleParameters v(0.0, "loco", "l", 0);
        give_collector(v);
        v.TrainType = TrainType;
        v.PantCompressorStart = start_automatic;
        return v;
    };
    auto const volume_of = [](double Bar) { return (Bar + 1.0) * 0.1; };

    // no pantograph up, or enough air: it does not start
    auto v = make(0);
    v.PantVolume = volume_of(3.0);
    v.PantPress = 3.0;
    v.UpdatePantCompressor(dt);
    EXPECT_FALSE(v.PantCompressorFlag);
    v.UpdatePantographs(dt);
    v.PantVolume = volume_of(4.3);
    v.PantPress = 4.3;
    v.UpdatePantCompressor(dt);
    EXPECT_FALSE(v.PantCompressorFlag);

    // the fill rate of a unit and of other vehicles, at 2 bar
    for (auto [type, rate] : {std::pair{int(trainkind_ezt), 0.003}, std::pair{0, 0.005}})
    {
        auto u = make(type);
        u.UpdatePantographs(dt);
        double const volume = volume_of(2.0);
        u.PantVolume = volume;
        u.PantPress = 2.0;
        u.UpdatePantCompressor(dt);
        EXPECT_TRUE(u.PantCompressorFlag);
        double const expected = rate * dt / 2.0 * (0.45 - (0.01 / volume - 0.1)) / 0.45;
        EXPECT_NEAR(u.PantVolume - volume, expected, 1e-12) << type;
    }

    // from 4.1 bar it runs up to 4.8 bar and stops there
    v.PantVolume = volume_of(4.1);
    v.PantPress = 4.1;
    double const filled = run_steps_until(
        dt, 3600.0, [&] { v.UpdatePantCompressor(dt); }, [&] { return !v.PantCompressorFlag; });
    EXPECT_FALSE(std::isnan(filled));
    EXPECT_GE(v.PantPress, 4.8);
    EXPECT_LT(v.PantPress, 4.81);
    EXPECT_TRUE(v.PantPressSwitch);
}

// A tank that never held air fills from empty.
TEST(PantographCompressor, EmptyTankFillsWithoutDividingByItsContent)
{
    TVehicleParameters v(0.0, "loco", "l", 0);
    give_collector(v);
    v.PantCompressorStart = start_automatic;
    v.UpdatePantographs(dt);
    ASSERT_DOUBLE_EQ(v.PantVolume, 0.0);
    run_steps(dt, 10.0, [&] { v.UpdatePantCompressor(dt); });
    EXPECT_TRUE(std::isfinite(v.PantVolume));
    EXPECT_GT(v.PantVolume, 0.1);
    EXPECT_GT(v.PantPress, 0.0);
}

// Losing the pantograph air locks a unit's converter until 4.6 bar are back;
// another vehicle that the line does not hold up opens its main switch.
TEST(PantographCompressor, LowPressureLocksTheConverterOfAUnit)
{
    TVehicleParameters v(0.0, "unit", "u", 0);
    give_collector(v);
    give_battery(v);
    v.TrainType = trainkind_ezt;
    v.PWR = 1000.0;
    v.Mains = true;
    v.ConverterStart = start_manual;
    v.ConverterSwitch = true;
    v.PantPressSwitch = true;
    v.PantVolume = 0.3;
    v.UpdateDevices(dt);
    EXPECT_TRUE(v.PantPressLock);
    EXPECT_FALSE(v.PantPressSwitch);
    EXPECT_FALSE(v.ConverterSwitch);
    v.ConverterSwitch = true;
    run_steps(dt, 1.0, [&] { v.UpdateDevices(dt); });
    EXPECT_FALSE(v.ConverterFlag);

    v.PantVolume = 0.58;
    v.UpdateDevices(dt);
    EXPECT_FALSE(v.PantPressLock);
    v.UpdateDevices(dt);
    EXPECT_TRUE(v.ConverterFlag);

    TVehicleParameters loco(0.0, "loco", "l", 0);
    give_collector(loco);
    loco.EnginePowerSource.CollectorParameters.MinV = 2000.0;
    loco.MCPN = 4;
    loco.Mains = true;
    loco.PantPressSwitch = true;
    loco.PantVolume = 0.3;
    loco.UpdatePantCompressor(dt);
    EXPECT_FALSE(loco.Mains);
    EXPECT_FALSE(loco.PantPressLock);
}

// Blowers with a start velocity stop SustainTime after the vehicle stands;
// without one (-1) they keep running.
TEST(MotorBlowers, StartVelocityMinusOneIgnoresSpeedAndStandstill)
{
    struct
    {
        float start_velocity;
        bool running_after_standing;
    } const cases[] = {{-1.f, true}, {10.f, false}};
    for (auto const& test : cases)
    {
        TVehicleParameters v(0.0, "loco", "l", 0);
        v.Mains = true;
        for (auto& group : v.MotorBlowers)
        {
            group.Start = start_automatic;
            group.StartVelocity = test.start_velocity;
            group.SustainTime = 5.f;
            group.Speed = -1500.f;
        }
        // running, with current in the motors
        v.Speed = 20.0;
        v.MotorCurrent = 300.0;
        v.UpdateMotorBlowers(dt);
        EXPECT_TRUE(v.MotorBlowers[0].IsActive);
        // standing
        v.Speed = 0.0;
        v.MotorCurrent = 0.0;
        run_steps(dt, 25.0, [&] { v.UpdateMotorBlowers(dt); });
        EXPECT_EQ(v.MotorBlowers[0].IsActive, test.running_after_standing);
        EXPECT_EQ(v.MotorBlowers[1].IsActive, test.running_after_standing);
        if (test.running_after_standing)
        {
            EXPECT_NEAR(v.MotorBlowers[0].Revolutions, 1500.f, 0.01f);
        }
        // on the move again they run either way
        v.Speed = 20.0;
        v.MotorCurrent = 300.0;
        v.UpdateMotorBlowers(dt);
        v.UpdateMotorBlowers(dt);
        EXPECT_TRUE(v.MotorBlowers[0].IsActive);
    }
}

// The compartment lights need a low-voltage supply and are dimmer on 24 V alone.
TEST(CompartmentLights, LevelFollowsTheSupply)
{
    TVehicleParameters v(0.0, "coach", "c", 0);
    v.CompartmentLightsStart = start_automatic;
    give_battery(v);
    run_steps(dt, 0.03, [&] { v.UpdateDevices(dt); });
    EXPECT_TRUE(v.CompartmentLightsOn);
    EXPECT_FLOAT_EQ(v.CompartmentLightsLevel, 0.5f);
    v.BatterySwitch = false;
    run_steps(dt, 0.03, [&] { v.UpdateDevices(dt); });
    EXPECT_FALSE(v.CompartmentLightsOn);
    EXPECT_FLOAT_EQ(v.CompartmentLightsLevel, 0.f);
}
