/*
 * Exercises the diesel drive of TVehicleParameters: engine torque, clutch, start sequence,
 * gearbox, converter, retarder, temperatures, oil pressure and fans. Nearly all cases take a fresh
 * vehicle from make_diesel, write its state fields directly, call one step method and compare the
 * fields with values worked out by hand. Where a sequence matters, as in starting, run_engine
 * advances the timer, then the device step, then the engine speed step. No state passes from one
 * case to the next, so each must set up what its step reads.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"

namespace
{

std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";
constexpr double dt = 0.01;

// The fixture shunter: 600 to 1800 rev/min, the torque parabola of 1000 N·m
// at 20 rev/s and 800 at 30, 40 N·m of friction, a 3000 N·m clutch, the
// gears 1 (up at 20 km/h) and 2 (down at 15 km/h), started in 2 s. The
// battery is on and the front cab active; the engine stands.
TVehicleParameters make_diesel()
{
    TVehicleParameters diesel(0.0, "diesel", "d1", 1);
    // A non-fatal check, because the fatal ASSERT macros can only be used in functions that return
    // void. A failed read therefore still returns a vehicle, and the checks that follow fail as
    // well.
    EXPECT_TRUE(diesel.ReadFizDefinition(data_folder));
    diesel.Power24vIsAvailable = true;
    diesel.ActiveCab = 1;
    return diesel;
}

// The engine and the device step as the movement step runs them, for Seconds.
void run_engine(TVehicleParameters& V, double Seconds)
{
    for (double t = 0.0; t < Seconds; t += dt)
    {
        // The start delay is measured on ActiveTime, so it has to advance together with the steps.
        V.ActiveTime += dt;
        V.DieselDeviceStep(dt);
        V.DieselEngineSpeedStep(dt);
    }
}

TEST(diesel_engine, the_torque_parabola_peaks_at_its_speed_and_falls_to_the_top_speed)
{
    struct case_
    {
        double n, fill, torque;
    };
    // The parabola is symmetric about 20 rev/s, which is why 10 gives the same 800 N·m as 30. Fill
    // scales the torque before friction comes off: 1000 * 0.5 - 40 = 460. At standstill there is
    // no combustion torque, so only the -40 of friction remains.
    for (auto const& c : {case_{20.0, 0.5, 1000 * 0.5 - 40}, case_{20.0, 1.0, 960.0}, case_{30.0, 1.0, 800.0 - 40},
                          case_{10.0, 1.0, 800.0 - 40}, case_{0.0, 1.0, -40.0}})
    {
        SCOPED_TRACE(c.n);
        auto v = make_diesel();
        v.EngineSpeed = c.n;
        v.EngineAngle = 3.0; // no compression stroke
        v.DieselEngineStep(c.fill, c.n, dt);
        EXPECT_NEAR(v.MotorTorque, c.torque, 1e-9);
        EXPECT_NEAR(v.FuelRate, c.n * v.FuelConsumptionFactor * c.fill, 1e-12);
    }
}

TEST(diesel_engine, the_clutch_holds_while_the_torque_fits_and_the_speeds_are_close)
{
    struct case_
    {
        double shaft;      // rev/s, of the last and of this step
        double fill;       // 0.5 gives 460 N·m
        double engagement; // of the 3000 N·m clutch
        bool holds;
    };
    // The first two cases differ by 0.05 rev/s to either side and 460 N·m is well within 3000, so
    // the clutch holds. The third fails on speed alone, 0.5 rev/s apart. The fourth fails on
    // torque alone: a tenth of the clutch carries 300 N·m, less than 460.
    for (auto const& c : {case_{20.05, 0.5, 1.0, true}, case_{19.95, 0.5, 1.0, true}, case_{19.5, 0.5, 1.0, false},
                          case_{20.05, 0.5, 0.1, false}})
    {
        SCOPED_TRACE(c.shaft);
        SCOPED_TRACE(c.engagement);
        auto v = make_diesel();
        v.ActiveDir = 1;
        v.FieldStepIndex = 1;
        v.ClutchEngagement = c.engagement;
        v.EngineSpeed = 20.0;
        v.EngineAngle = 3.0;
        v.ShaftSpeed = c.shaft;
        // The return value is the torque passed to the shaft. When slipping it is signed: a shaft
        // at 19.5 is driven with +3000, while one at 20.05 outruns the engine and gets -300.
        double const delivered = v.DieselEngineStep(c.fill, c.shaft, dt);
        if (c.holds)
        {
            EXPECT_EQ(v.ClutchSlip, 0.0);
            EXPECT_NEAR(delivered, 460.0, 1e-9);
            // the engine turns with the shaft
            EXPECT_NEAR(v.EngineSpeed, c.shaft, 1e-9);
        }
        else
        {
            EXPECT_NEAR(v.ClutchSlip, 20.0 - c.shaft, 1e-9);
            // it passes what it can carry, in the direction of the slip
            EXPECT_NEAR(delivered, (c.shaft < 20.0 ? 1.0 : -1.0) * 3000.0 * c.engagement, 1e-9);
        }
        EXPECT_EQ(v.ShaftSpeed, c.shaft);
    }
}

TEST(diesel_engine, an_open_clutch_lets_the_engine_run_up_by_its_torque)
{
    auto v = make_diesel();
    v.EngineSpeed = 20.0;
    v.EngineAngle = 3.0;
    v.ShaftSpeed = 20.0;
    EXPECT_EQ(v.DieselEngineStep(0.5, 0.0, dt), 0.0);
    // With nothing passed on, the whole 460 N·m accelerates the engine. The divisor 2.0 acts as
    // its inertia, so one step adds 2.3 rev/s.
    EXPECT_NEAR(v.EngineSpeed, 20.0 + 460.0 / 2.0 * dt, 1e-9);
}

TEST(diesel_engine, stopping_without_the_starter_opens_the_main_switch)
{
    for (bool starter : {false, true})
    {
        SCOPED_TRACE(starter);
        auto v = make_diesel();
        v.Mains = true;
        v.Starter = starter;
        v.EngineSpeed = 0.0;
        v.DieselEngineStep(0.0, 0.0, dt);
        EXPECT_EQ(v.Mains, starter);
        // Friction alone would take the speed from 0 to -0.2 in this step, so the result has to be
        // held at zero.
        EXPECT_GE(v.EngineSpeed, 0.0);
    }
}

TEST(diesel_engine, the_clutch_actuator_follows_its_demand_at_its_rates)
{
    struct case_
    {
        double step, from, demand, to;
    };
    // engaging at 0.5 a second, opening at 0.9; long steps count as 0.1 s
    for (auto const& c : {case_{0.01, 0.0, 1.0, 0.005}, case_{0.2, 0.0, 1.0, 0.1}, case_{0.5, 0.0, 1.0, 0.05},
                          case_{0.5, 1.0, 0.0, 0.91}, case_{0.01, 0.9, 1.0, 1.0}})
    {
        SCOPED_TRACE(c.step);
        auto v = make_diesel();
        v.FieldStepIndex = 1;
        v.ClutchDemand = c.demand;
        v.ClutchEngagement = c.from;
        // A 0.2 s step still counts in full, 0.2 * 0.5 = 0.1, but one of 0.5 s moves the clutch by
        // only 0.05 when engaging and 0.09 when opening. From 0.9 the actuator goes straight to a
        // demand of 1.0 instead of stopping at 0.905.
        v.DieselDeviceStep(c.step);
        EXPECT_NEAR(v.ClutchEngagement, c.to, 1e-12);
    }
}

TEST(diesel_engine, the_clutch_demand_takes_a_new_value_within_its_range_on_a_diesel)
{
    auto v = make_diesel();
    EXPECT_TRUE(v.SetClutchDemand(0.4));
    // The result reports a change, so repeating the current value returns false. The refused
    // values after it leave the demand at 0.4.
    EXPECT_FALSE(v.SetClutchDemand(0.4));
    EXPECT_FALSE(v.SetClutchDemand(1.2));
    EXPECT_FALSE(v.SetClutchDemand(-0.1));
    EXPECT_EQ(v.ClutchDemand, 0.4);
    TVehicleParameters electric(0.0, "series", "e1", 1);
    EXPECT_FALSE(electric.SetClutchDemand(0.5));
}

TEST(diesel_start, the_main_switch_asks_the_engine_to_start_which_closes_it_after_the_delay)
{
    auto v = make_diesel();
    v.ActiveTime = 1.0;
    v.OperateMainSwitch(true);
    EXPECT_TRUE(v.DieselStartRequest);
    EXPECT_FALSE(v.Mains);

    // Restarts the timer so that the 2 s delay is counted from here: 1.9 s falls short of it, and
    // the further 0.15 s passes it.
    v.ActiveTime = 0.0;
    run_engine(v, 1.9);
    EXPECT_TRUE(v.Starting);
    EXPECT_FALSE(v.Mains);
    EXPECT_TRUE(v.FuelPumpActive);
    EXPECT_TRUE(v.OilPumpActive);

    run_engine(v, 0.15);
    EXPECT_TRUE(v.Mains);
    EXPECT_FALSE(v.DieselStartRequest);
    EXPECT_FALSE(v.Starting);
    EXPECT_TRUE(v.Starter);
    EXPECT_GE(v.EngineSpeed, 0.35 * v.nmin);
    // Closing the main switch resets the timer. Without that it would stand near 2.05.
    EXPECT_LT(v.ActiveTime, 0.15);

    // the starter turns the engine up to 0.95 of its idle speed and lets go
    double before = 0.0;
    for (double t = 0.0; v.Starter && t < 30.0; t += dt)
    {
        // Taken before the step because the starter is released on the speed the step began with.
        // The idle speed is 10 rev/s, so release comes at 9.5.
        before = v.EngineSpeed;
        run_engine(v, dt);
        if (v.Starter)
        {
            EXPECT_LT(before, 0.95 * v.nmin);
        }
    }
    EXPECT_FALSE(v.Starter);
    EXPECT_TRUE(v.Mains);
    EXPECT_GE(before, 0.95 * v.nmin);
}

TEST(diesel_start, without_fuel_the_request_drops)
{
    auto v = make_diesel();
    v.ActiveTime = 1.0;
    v.OperateMainSwitch(true);
    v.FuelPumpSwitchOff = true;
    // Runs past the 2 s delay, so a start that was merely late would show up here.
    run_engine(v, 3.0);
    EXPECT_FALSE(v.DieselStartRequest);
    EXPECT_FALSE(v.Starting);
    EXPECT_FALSE(v.Mains);
}

TEST(diesel_start, a_running_engine_whose_fuel_pump_stops_opens_the_main_switches_of_the_train)
{
    TVehicleParameters v(0.0, "diesel", "d1", 1);
    ASSERT_TRUE(v.ReadFizDefinition(data_folder));
    TVehicleParameters w(0.0, "diesel", "d2", 0);
    ASSERT_TRUE(w.ReadFizDefinition(data_folder));
    couple_vehicles(v, 1, w, 0, coupling_coupler | coupling_control);
    for (auto* x : {&v, &w})
    {
        x->Power24vIsAvailable = true;
        x->Mains = true;
        x->FuelPumpActive = true;
        x->EngineSpeed = 10.0;
    }
    v.ActiveCab = 1;
    v.FuelPumpSwitchOff = true;
    v.DieselDeviceStep(dt);
    EXPECT_FALSE(v.Mains);
    // The command to the other vehicle is only posted and takes effect when that vehicle executes
    // it. Its own fuel pump switch is never touched, so its main switch can open only through the
    // coupling.
    w.ExecutePostedCommand();
    EXPECT_FALSE(w.Mains);
}

TEST(gearbox, shifts_up_and_down_at_its_speeds_after_the_clutch_opens)
{
    auto v = make_diesel();
    v.Mains = true;
    v.FuelPumpActive = true;
    v.EngineSpeed = 10.0;
    v.MainCtrlPos = 2; // drive mode 2: the clutch closes fully
    v.FieldStepIndex = 1;
    v.ClutchEngagement = 1.0;
    v.Speed = 25.0; // above gear 1's 20 km/h
    // Returns true whenever it requests or completes a shift. This first call only asks: it
    // records the direction and opens the clutch, and the gear stays until the clutch has let go.
    EXPECT_TRUE(v.GearboxStep());
    EXPECT_EQ(v.ShiftRequest, 1.0);
    EXPECT_EQ(v.ClutchDemand, 0.0);
    EXPECT_EQ(v.FieldStepIndex, 1);
    // the clutch opens over a few steps, then the gear changes and it closes again
    int steps = 0;
    while (v.FieldStepIndex == 1 && steps < 1000)
    {
        v.DieselDeviceStep(dt);
        ++steps;
    }
    EXPECT_EQ(v.FieldStepIndex, 2);
    // Opening at 0.9 a second takes 0.009 off per step, so ten steps leave the clutch at about
    // 0.91, far from open.
    EXPECT_GT(steps, 10);
    EXPECT_EQ(v.ShiftRequest, 0.0);
    EXPECT_EQ(v.ClutchDemand, 1.0);

    // and down below gear 2's 15 km/h
    v.Speed = 10.0;
    v.ClutchEngagement = 1.0;
    EXPECT_TRUE(v.GearboxStep());
    EXPECT_EQ(v.ShiftRequest, -1.0);
    // Written directly to skip the opening time; 0.05 already counts as open enough to shift.
    v.ClutchEngagement = 0.05;
    EXPECT_TRUE(v.GearboxStep());
    EXPECT_EQ(v.FieldStepIndex, 1);

    // between the two speeds it stays
    v.Speed = 17.0;
    // Gear 1 goes up only at 20 km/h and gear 2 down only at 15, so at 17 neither shifts and the
    // gearbox cannot hunt between them.
    EXPECT_FALSE(v.GearboxStep());
}

TEST(torque_converter, fills_while_powered_and_locks_up_above_its_speed)
{
    auto v = make_diesel();
    v.IsTC = true;
    v.TC_FRI = 0.5;
    v.TC_FRD = 1.0;
    v.TC_LS = 30.0;
    v.TC_ULS = 20.0;
    v.TC_LR = 0.0;
    v.Mains = true;
    v.MainCtrlPos = 1;
    v.EngineAngle = 3.0;
    v.EngineSpeed = 0.95 * v.nmin;
    v.Speed = 10.0;
    v.DieselEngineStep(0.0, 0.0, 0.1);
    // Filling runs at TC_FRI: 0.5 * 0.1 s = 0.05. The engine, at 9.5 rev/s, is above the 9 it
    // needs.
    EXPECT_NEAR(v.ConverterFill, 0.05, 1e-12);
    EXPECT_FALSE(v.LockUp);

    // below 0.9 of the idle speed it does not fill
    v.EngineSpeed = 0.85 * v.nmin;
    v.DieselEngineStep(0.0, 0.0, 0.1);
    EXPECT_NEAR(v.ConverterFill, 0.05, 1e-12);

    // Set again before the step because the engine step itself changes the speed.
    v.EngineSpeed = 0.95 * v.nmin;
    v.Speed = 35.0;
    v.DieselEngineStep(0.0, 0.0, 0.1);
    EXPECT_NEAR(v.ConverterFill, 0.1, 1e-12);
    EXPECT_TRUE(v.LockUp);
    EXPECT_NEAR(v.TC_LR, 0.05, 1e-12);

    // without the main switch it empties and lets go
    v.Mains = false;
    // Emptying runs at TC_FRD: 0.1 - 1.0 * 0.05 = 0.05. The speed is still 35, above TC_ULS, so
    // the lock-up is released by the main switch and not by the speed.
    v.DieselEngineStep(0.0, 0.0, 0.05);
    EXPECT_NEAR(v.ConverterFill, 0.05, 1e-12);
    EXPECT_FALSE(v.LockUp);
}

TEST(retarder, fills_toward_the_controller_brake_or_with_its_own_handle_the_electric_brake_demand)
{
    struct case_
    {
        bool individual;
        double eimc;
        double fill; // after one second at one per second
    };
    // A negative controller value means braking, so -0.4 asks for a fill of 0.4 and the handle at
    // 0.6 is ignored. With the individual handle the fill reaches 0.6 whatever the controller
    // says.
    for (auto const& c : {case_{false, -0.4, 0.4}, case_{false, 0.0, 0.0}, case_{true, -0.4, 0.6}, case_{true, 0.0, 0.6}})
    {
        SCOPED_TRACE(c.individual);
        SCOPED_TRACE(c.eimc);
        auto v = make_diesel();
        v.IsRetarder = true;
        v.R_WithIndividual = c.individual;
        v.Mains = true;
        v.Speed = 50.0;
        v.EimcValue = c.eimc;
        v.LocalBrakePosA = 0.6; // the independent handle
        v.RetarderTorque(10.0, 1.0);
        EXPECT_NEAR(v.RetarderFill, c.fill, 1e-12);
    }
}

TEST(temperatures, set_puts_the_whole_network_at_one_temperature)
{
    auto v = make_diesel();
    v.SetTemperatures(20.f);
    for (float t :
         {v.AmbientTemperature, v.EngineTemperature, v.OilTemperature, v.WaterTemperature, v.WaterOutletTemperature,
          v.AuxWaterTemperature, v.AuxRadiatorTemperature, v.WaterWarnTemperature, v.AuxWaterWarnTemperature})
    {
        EXPECT_EQ(t, 20.f);
    }
}

TEST(temperatures, a_running_engine_warms_up_and_a_hot_one_raises_the_alarm)
{
    auto v = make_diesel();
    v.HeatKFS = 50.0;
    v.HeatKFO = 20.0;
    v.HeatKFE = 5.0;
    v.WaterMaxTemperature = 90.f;
    // Starts the network at the temperature the rises are measured from. The 12000 steps then
    // cover 120 s with engine speed and power held constant, since only the temperatures are
    // stepped.
    v.SetTemperatures(Global.scenario_weather_temperature);
    v.Mains = true;
    v.EngineSpeed = 20.0;
    v.EnginePower = 150.0;
    for (int i = 0; i < 12000; ++i)
    {
        v.UpdateTemperatures(dt);
    }
    EXPECT_GT(v.EngineTemperature, Global.scenario_weather_temperature + 0.5f);
    EXPECT_GT(v.WaterTemperature, Global.scenario_weather_temperature);
    EXPECT_GT(v.OilTemperature, Global.scenario_weather_temperature);
    EXPECT_FALSE(v.TemperatureAlarm);

    v.SetTemperatures(95.f);
    v.UpdateTemperatures(dt);
    EXPECT_TRUE(v.WaterTooHot);
    EXPECT_TRUE(v.TemperatureAlarm);
    // it stays raised until the water is 8 degrees below the limit
    v.SetTemperatures(85.f);
    v.UpdateTemperatures(dt);
    // 85 is under the 90 degree limit but above the release point of 82, so the flag holds; 80
    // clears it.
    EXPECT_TRUE(v.WaterTooHot);
    v.SetTemperatures(80.f);
    v.UpdateTemperatures(dt);
    EXPECT_FALSE(v.WaterTooHot);
}

TEST(engine_speeds, by_engine_kind)
{
    auto v = make_diesel();
    EXPECT_DOUBLE_EQ(v.EngineIdleRpm(), 600.0);
    EXPECT_DOUBLE_EQ(v.EngineMaxRpm(), 1800.0);
    v.EngineSpeed = 15.0;
    // Relative to the top speed, not to the range above idle: 15 / 30 = 0.5. At 45 rev/s the ratio
    // would be 1.5 and is capped at 1.
    EXPECT_DOUBLE_EQ(v.EngineRelativeSpeed(), 0.5);
    v.EngineSpeed = 45.0;
    EXPECT_DOUBLE_EQ(v.EngineRelativeSpeed(), 1.0);

    TVehicleParameters electric(0.0, "series", "e1", 1);
    ASSERT_TRUE(electric.ReadFizDefinition(data_folder));
    electric.EngineSpeed = 5.0;
    EXPECT_EQ(electric.EngineRelativeSpeed(), 1.0);
    // The largest double stands for "no such speed" on an engine that is not a diesel, so callers
    // must not calculate with it as a real one.
    EXPECT_EQ(electric.EngineIdleRpm(), std::numeric_limits<double>::max());
    EXPECT_EQ(electric.EngineMaxRpm(), std::numeric_limits<double>::max());
}

TEST(oil_pressure, the_pump_builds_a_low_pressure_and_the_engine_its_working_one)
{
    auto v = make_diesel();
    v.DieselStartRequest = true; // the automatic oil pump runs for the start
    for (int i = 0; i < 2000; ++i)
    {
        v.UpdateOilPressure(dt);
    }
    EXPECT_TRUE(v.OilPumpActive);
    EXPECT_FLOAT_EQ(v.OilPressure, 0.25f);

    v.Mains = true;
    v.EngineSpeed = 30.0;
    for (int i = 0; i < 2000; ++i)
    {
        v.UpdateOilPressure(dt);
    }
    // The start request is still set, so it is the running engine that stops the automatic pump.
    EXPECT_FALSE(v.OilPumpActive);
    EXPECT_FLOAT_EQ(v.OilPressure, v.OilMaxPressure);
}

TEST(cooling_fans, follow_their_targets_with_the_engine_running_and_run_down_without)
{
    auto v = make_diesel();
    v.Mains = true;
    v.WaterFanTarget = 1000.f;
    v.CoolingFansStep(0.1);
    // The gain follows the gap to the target but is capped: a gap of 1000 gives only 5 in 0.1 s,
    // while the gap of 10 below gives 1.
    EXPECT_FLOAT_EQ(v.WaterFan, 5.f);
    v.WaterFan = 990.f;
    v.CoolingFansStep(0.1);
    EXPECT_FLOAT_EQ(v.WaterFan, 991.f);
    v.Mains = false;
    v.WaterFan = 5.f;
    v.CoolingFansStep(0.1);
    // The target is still 1000, but without the main switch it is ignored and the fan loses 2.5 in
    // the 0.1 s.
    EXPECT_FLOAT_EQ(v.WaterFan, 2.5f);
}

} // namespace
