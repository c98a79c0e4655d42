#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/ai_fixture.h"

namespace
{

using DrivingHints = AiScenery;

std::vector<std::int32_t> codes_of(TAIDriver const& Driver)
{
    std::vector<std::int32_t> codes;
    for (auto const& hint : Driver.HintList())
    {
        codes.push_back(hint.code);
    }
    return codes;
}

TEST_F(DrivingHints, AHumanIsAdvisedAndTheAIActs)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    v.Physics->BatteryStart = start_manual;
    v.Physics->BatterySwitch = false;

    driver.AIControl = false;
    driver.RequestHint(0);
    EXPECT_FALSE(v.Physics->BatterySwitch);
    EXPECT_EQ(codes_of(driver), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(driver.HintList()[0].text, "Switch on battery");
    driver.UpdateHints();
    EXPECT_EQ(codes_of(driver).size(), 1u);
    v.Physics->BatterySwitch = true;
    driver.UpdateHints();
    EXPECT_TRUE(driver.Hints.empty());

    v.Physics->BatterySwitch = false;
    driver.AIControl = true;
    driver.RequestHint(0);
    EXPECT_TRUE(v.Physics->BatterySwitch);
    EXPECT_TRUE(driver.Hints.empty());
}

TEST_F(DrivingHints, ValuesCancelsAndHintsNeverQueued)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    driver.AIControl = false;

    v.Physics->Speed = 10.0;
    driver.RequestHint(15, 5.f);
    EXPECT_TRUE(driver.Hints.empty());

    driver.RequestHint(2);
    EXPECT_EQ(codes_of(driver), (std::vector<std::int32_t>{2}));
    driver.RequestHint(3); // the radio is off already: only the cancel remains
    EXPECT_TRUE(driver.Hints.empty());

    driver.RequestHint(4, 3.f);
    driver.RequestHint(4, 5.f);
    auto const list = driver.HintList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].value, 5.f);
    EXPECT_EQ(list[0].text, "Tune into channel 5");
    driver.Hints.clear();

    struct
    {
        double force;
        float value;
    } const forces[] = {{40.0, 38.f}, {200.0, 195.f}, {-40.0, 38.f}, {2.0, 1.9f}};
    for (auto const& c : forces)
    {
        v.Physics->DrivingForce = c.force;
        driver.RequestHint(84);
        ASSERT_EQ(driver.Hints.size(), 1u) << c.force;
        EXPECT_FLOAT_EQ(driver.Hints.front().value, c.value) << c.force;
        driver.Hints.clear();
    }

    for (int code : {74, 89, 14, 29, 31, 105, -1})
    {
        driver.RequestHint(code, 1.f);
        EXPECT_TRUE(driver.Hints.empty()) << code;
    }
}

TEST_F(DrivingHints, BrakeLevelsAndTheForceStepOfASpeedControlledController)
{
    read(vehicle("v", "series", "1", -50.0) + vehicle("e", "emu", "1", -150.0));
    auto& driver = *find("v").OwnDriver;
    driver.BrakeLevel = 5.9;
    EXPECT_FALSE(driver.BrakeLevelAdd(0.25));
    EXPECT_DOUBLE_EQ(driver.BrakeLevel, 6.0);
    driver.BrakeLevel = -1.5;
    EXPECT_FALSE(driver.BrakeLevelAdd(-1.0));
    EXPECT_DOUBLE_EQ(driver.BrakeLevel, -2.0);
    driver.BrakeLevel = 1.0;
    EXPECT_TRUE(driver.BrakeLevelAdd(0.25));
    EXPECT_DOUBLE_EQ(driver.BrakeLevelSet(9.0), 6.0);
    EXPECT_DOUBLE_EQ(driver.BrakeLevelSet(-3.0), -2.0);
    driver.AccDesired = 0.3;
    EXPECT_DOUBLE_EQ(driver.AccelerationCorrection(), 1.0);

    auto& e = find("e");
    auto& unit = *e.Physics;
    auto& emu = *e.OwnDriver;
    unit.MCPN = 6;
    unit.EIMCtrlType = 1;
    unit.ActiveCab = 1;
    unit.ActiveDir = 1;
    unit.MainCtrlPos = 3;
    emu.BrakesReleased = true;
    EXPECT_TRUE(emu.IncreaseForce());
    EXPECT_EQ(unit.MainCtrlPos, 6);
    EXPECT_FALSE(emu.IncreaseForce());
}

} // namespace

namespace
{

// Steps the table's vehicles for the seconds, asking the driver to prepare its engine every decision interval as
// its update does: the consist's features gathered afresh, the done hints dropped. The seconds it took to be ready,
// or a negative number.
double prepare(TAIDriver& Driver, double Seconds)
{
    double const dt = 0.01;
    double next = 0.0;
    for (double t = 0.0; t < Seconds; t += dt)
    {
        if (t >= next)
        {
            Driver.ConsistFeatures = {};
            Driver.GatherConsistFeatures(Driver.Vehicle, 0);
            Driver.UpdateHints();
            if (Driver.PrepareEngine())
            {
                return t;
            }
            next = t + Driver.DecisionInterval;
        }
        simulation::Vehicles.update(dt, 1);
    }
    return -1.0;
}

using EnginePreparation = AiScenery;

TEST_F(EnginePreparation, TheAIPreparesAndAHumanIsOnlyAdvised)
{
    // the diesel shunter with a 24 V battery, whose main switch then closes with the engine's start
    auto definition = read_file("dynamic/test/diesel.fiz");
    definition += "Light: LMaxVoltage=24\n";
    write_file("dynamic/test/battery.fiz", definition);
    read(vehicle("ai", "battery", "1", -50.0) + vehicle("human", "battery", "1", -300.0));
    auto& ai = *find("ai").OwnDriver;
    auto& human = *find("human").OwnDriver;
    human.AIControl = false;
    ai.ReactionTimer = 0.0;
    human.ReactionTimer = 0.0;
    for (auto* v : {&find("ai"), &find("human")})
    {
        v->Physics->BatteryStart = start_manual;
        v->Physics->BatterySwitch = false;
    }
    double const ready = prepare(ai, 120.0);
    EXPECT_GE(ready, 0.0);
    for (auto const& hint : ai.HintList())
    {
        ADD_FAILURE() << "left: " << hint.code << " " << hint.text;
    }
    EXPECT_TRUE(ai.EngineReady);
    EXPECT_NE(ai.DriveFlags & drive_flag::engine_prepared, 0);
    EXPECT_TRUE(find("ai").Physics->BatterySwitch);
    EXPECT_TRUE(find("ai").Physics->Mains);

    EXPECT_LT(prepare(human, 10.0), 0.0);
    EXPECT_FALSE(find("human").Physics->BatterySwitch);
    auto const hints = human.HintList();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.front().text, "Switch on battery");
}

} // namespace

namespace
{

using ControlPrimitives = AiScenery;

// The engine switched on in its front cab with its brakes released, alone, on a line of 3000 V.
void ready_to_drive(TAIDriver& Driver, TVehicleParameters& P)
{
    P.ActiveCab = 1;
    P.ActiveDir = 1;
    P.CabOccupied = 1;
    P.Mains = true;
    P.LineContactors = true;
    P.IminActive = 400;
    Driver.BrakesReleased = true;
    Driver.VoltageMean = 3000.0; // the line's voltage, as the update keeps it
    Driver.ConsistPoweredCount = 1;
    Driver.ConsistVehicleCount = 1;
}

TEST_F(ControlPrimitives, ForceStepsUpAndBackToNeutralForEachEngineKind)
{
    read(vehicle("series", "series", "1", -50.0) + vehicle("de", "de", "1", -100.0) +
         vehicle("diesel", "diesel", "1", -150.0));
    for (auto const* name : {"series", "de", "diesel"})
    {
        SCOPED_TRACE(name);
        auto& v = find(name);
        auto& driver = *v.OwnDriver;
        auto& p = *v.Physics;
        ready_to_drive(driver, p);
        if (p.MCPN == 0)
        {
            p.MCPN = 5; // the definition gives the diesel-electric no controller of its own
        }
        int steps = 0;
        while (steps < 20 && driver.IncreaseForce())
        {
            ++steps;
        }
        EXPECT_GT(p.MainCtrlPos + p.ScndCtrlPos, 0);
        for (int i = 0; i < 40 && driver.DecreaseForce(true); ++i)
        {
        }
        EXPECT_EQ(p.MainCtrlPos, 0);
        EXPECT_EQ(p.ScndCtrlPos, 0);
        // with the brakes applied no force is taken
        driver.BrakesReleased = false;
        EXPECT_FALSE(driver.IncreaseForce());
    }
    // the series motor notches only while its current is below the minimum threshold
    auto& series = *find("series").OwnDriver;
    auto& p = *find("series").Physics;
    series.BrakesReleased = true;
    p.MotorCurrent = 500.0;
    EXPECT_FALSE(series.IncreaseForce());
    p.MotorCurrent = 100.0;
    EXPECT_TRUE(series.IncreaseForce());
    // the field is shunted only at the last position, on a running row, with the line contactor on
    p.MainCtrlPos = p.MCPN;
    p.LineContactors = false;
    EXPECT_FALSE(series.IncreaseForce());
}

TEST_F(ControlPrimitives, BrakeStepsKeepTheLevelAndGiveNoNaNWithEmptyTables)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    for (int kind : {0, 1, 2})
    {
        for (bool direct : {false, true})
        {
            SCOPED_TRACE(std::to_string(kind) + (direct ? " direct" : ""));
            driver.BrakeSystemKind = kind;
            driver.DirectBrakeHandle = direct;
            driver.BrakeLevel = 0.0;
            driver.AccDesired = -1.0;
            for (int i = 0; i < 30; ++i)
            {
                driver.IncreaseBrake();
                EXPECT_GE(driver.BrakeLevel, -2.0);
                EXPECT_LE(driver.BrakeLevel, 6.0);
            }
            driver.AccDesired = 0.5;
            for (int i = 0; i < 30; ++i)
            {
                driver.DecreaseBrake();
                EXPECT_GE(driver.BrakeLevel, -2.0);
                EXPECT_LE(driver.BrakeLevel, 6.0);
            }
            EXPECT_TRUE(std::isfinite(p.BrakeCtrlPosR));
            EXPECT_TRUE(std::isfinite(p.LocalBrakePosA));
        }
    }
}

TEST_F(ControlPrimitives, TheReverserGuardAtStandstill)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& driver = *find("v").OwnDriver;
    driver.ReverserSpeedGuard = 3.0;
    EXPECT_DOUBLE_EQ(driver.SetReverserFor(0, *find("v").Physics), -1.0);
    EXPECT_DOUBLE_EQ(driver.ReverserSpeedGuard, -1.0);
}

TEST_F(ControlPrimitives, TheSeriesMotorNotchesOnlyWithVoltageToSpareAndBelowTheStepsSpeed)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ready_to_drive(driver, p);

    // a notch needs 75 V per powered unit above what the partner's wire needs: its minimum of 2200 V before a
    // series row, its estimate 0.6 x 2200 + 0.4 x 3000 = 2520 V before a parallel one
    struct voltage_case
    {
        double mean;
        int from;
        int to;
    };
    for (auto const& c : {voltage_case{3000.0, 0, 1}, voltage_case{2270.0, 0, 0}, voltage_case{2280.0, 0, 1},
                          voltage_case{2590.0, 3, 3}, voltage_case{2600.0, 3, 4}})
    {
        SCOPED_TRACE(c.mean);
        p.MainCtrlPos = c.from;
        p.ScndCtrlPos = 0;
        driver.VoltageMean = c.mean;
        // a step is taken or refused, the driver reports the attempt either way
        EXPECT_TRUE(driver.IncreaseForce());
        EXPECT_EQ(p.MainCtrlPos, c.to);
    }

    // the running speed of a step: finite and positive for the series running row, rising with the weaker field
    driver.VoltageMean = 3000.0;
    p.MainCtrlPos = 3;
    p.FieldStepIndex = 0;
    double const series_main = driver.MaxSpeedForControllerStep(false);
    EXPECT_GT(series_main, 10.0);
    EXPECT_LT(series_main, 400.0);
    p.MainCtrlPos = 6;
    double const parallel_main = driver.MaxSpeedForControllerStep(false);
    EXPECT_GT(parallel_main, series_main);
    // a motor that gives no force has no limit
    auto const wheels = p.D;
    p.D = 0.0;
    EXPECT_EQ(driver.MaxSpeedForControllerStep(true), std::numeric_limits<double>::max());
    p.D = wheels;

    // above the running speed of the step the driver notches although the current is above the threshold
    p.MainCtrlPos = 2;
    p.MotorCurrent = 500.0;
    p.Speed = 0.0;
    EXPECT_FALSE(driver.IncreaseForce());
    p.Speed = driver.MaxSpeedForControllerStep(true) + 1.0;
    EXPECT_TRUE(driver.IncreaseForce());
    EXPECT_EQ(p.MainCtrlPos, 3);

    // at the parallel running row with voltage to spare and a wish met, the field is shunted
    p.MainCtrlPos = 6;
    p.ScndCtrlPos = 0;
    p.MotorCurrent = 100.0;
    p.Speed = 50.0;
    EXPECT_TRUE(driver.IncreaseForce());
    EXPECT_EQ(p.MainCtrlPos, 6);
    EXPECT_EQ(p.ScndCtrlPos, 1);
    EXPECT_NE(driver.DriveFlags & drive_flag::line_contactor, 0);
}

TEST_F(ControlPrimitives, ASteepStartWithHeavyWagonsTakesTheHighCurrentRangeInSeries)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ready_to_drive(driver, p);
    p.ImaxActive = p.ImaxLo;
    p.MaxCurrentSwitch = false;
    driver.ConsistVehicleCount = 20;
    // 600 A x 3000 V over what the wagons' brakes hold, 1000 t at 0.525 m/s²: -3.4, steeper than -2.8
    driver.ConsistMass = 1.0e6;
    driver.ConsistBrakeDeceleration = -0.5;
    p.MainCtrlPos = 5; // a parallel row
    p.MotorCurrent = 500.0; // above the minimum: no notch after
    EXPECT_FALSE(driver.IncreaseForce());
    EXPECT_TRUE(p.MaxCurrentSwitch);
    EXPECT_EQ(p.RList[p.MainCtrlPos].ParallelBranches, 1) << "back in series at " << p.MainCtrlPos;
}

TEST_F(ControlPrimitives, TheDieselNotchesByItsClutchSpeed)
{
    // the shunter's notches 1 to 3 drive, notch 0 does not; its clutch engages fully above 5 km/h
    read(vehicle("v", "diesel", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ready_to_drive(driver, p);
    struct force_case
    {
        char const* what;
        bool increase;
        bool also_secondary;
        double speed;
        int from;
        int to;
    };
    for (auto const& c : {
             force_case{"up from neutral at a standstill", true, false, 0.0, 0, 1},
             force_case{"no further up at a standstill", true, false, 0.0, 1, 1},
             force_case{"up once the clutch engages", true, false, 10.0, 1, 2},
             force_case{"one notch down while fast", false, false, 10.0, 3, 2},
             force_case{"down to the first notch when slow", false, false, 0.0, 3, 1},
             force_case{"and to neutral with the secondary", false, true, 0.0, 3, 0},
         })
    {
        SCOPED_TRACE(c.what);
        p.Speed = c.speed;
        p.MainCtrlPos = c.from;
        if (c.increase)
        {
            driver.IncreaseForce();
        }
        else
        {
            driver.DecreaseForce(c.also_secondary);
        }
        EXPECT_EQ(p.MainCtrlPos, c.to);
    }

    // with a controller of speed-control kind the driver only asks for power
    p.EIMCtrlType = 1;
    p.MainCtrlPos = 0;
    p.Speed = 0.0;
    driver.IncreaseForce();
    EXPECT_EQ(driver.ControllerDemand, 1);
    p.Speed = 10.0;
    driver.IncreaseForce();
    EXPECT_EQ(driver.ControllerDemand, 100);
    p.SpeedCtrlUnit.IsActive = true;
    driver.DecreaseForce(false);
    EXPECT_EQ(driver.ControllerDemand, 0);
    EXPECT_TRUE(p.SpeedCtrlUnit.IsActive) << "kept while running within its range";
    p.Speed = 0.0;
    driver.DecreaseForce(false);
    EXPECT_FALSE(p.SpeedCtrlUnit.IsActive);
}

TEST_F(ControlPrimitives, ASpeedControlUnitHoldsTheAllowedSpeedTheTractionStepSetsAndIsOffAfterAChangeOfDirection)
{
    // the electric unit with a speed-control unit, its target in steps of 10 km/h
    write_file("dynamic/test/cruise.fiz",
               read_file("dynamic/test/emu.fiz") + "SpeedControl: SpeedCtrl=Yes VelStep=10 MinVel=0 MaxVel=160\n");
    read(vehicle("u", "cruise", "1", -50.0));
    auto& v = find("u");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ready_to_drive(driver, p);
    p.MCPN = 4; // the definition gives it no controller of its own
    p.CabDir = 1;
    driver.SetVelocityLimits(50.0, 50.0, 0);
    driver.IncreaseForce();
    ASSERT_TRUE(p.SpeedCtrlUnit.IsActive);
    EXPECT_GT(p.MainCtrlPos, 0) << "the controller gives the unit power to work with";

    // the unit's output, which limits the motors' demand, once it has settled at the speed
    auto const output_at = [&](double Speed)
    {
        p.Speed = Speed;
        for (int step = 0; step < 10; ++step)
        {
            p.UpdateEimControllerValue(0.01);
            p.UpdateSpeedControl(0.01);
        }
        return p.SpeedCtrlOutput;
    };
    EXPECT_GT(output_at(30.0), 0.1) << "below the speed it pulls";
    EXPECT_LT(output_at(70.0), -0.1) << "above it it brakes";
    EXPECT_NEAR(output_at(49.5), 0.0, 0.05) << "at it (less the unit's offset) it holds";

    // the driver walks to the other end: the unit is off, set to nothing
    driver.DirectionOrder = -1;
    driver.ChangeDirection();
    EXPECT_FALSE(p.SpeedCtrlUnit.IsActive);
    EXPECT_EQ(p.SpeedCtrlValue, 0.0);
}

TEST_F(ControlPrimitives, ASpeedControlledUnitTakesTheSecondaryPositionOfTheSpeedItIsAskedFor)
{
    // secondary position k has the unit hold k fifths of the top speed (32 km/h a position): the driver takes the
    // lowest position that holds the speed it is allowed, up or down from where the controller stands
    write_file("dynamic/test/speed_unit.fiz", read_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / "speed_unit.fiz"));
    read(vehicle("u", "speed_unit", "1", -50.0));
    auto& v = find("u");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ASSERT_EQ(p.SCPN, 5);
    ASSERT_TRUE(p.SpeedCtrl);
    ready_to_drive(driver, p);
    p.CabDir = 1;
    struct position_case
    {
        double allowed; // km/h
        int position;
    };
    for (auto const& c :
         {position_case{100.0, 4}, position_case{40.0, 2}, position_case{160.0, 5}, position_case{10.0, 1},
          position_case{60.0, 2}, position_case{70.0, 3}, position_case{0.0, 0}})
    {
        SCOPED_TRACE(std::to_string(c.allowed) + " km/h from position " + std::to_string(p.ScndCtrlPos));
        driver.SetVelocityLimits(c.allowed, c.allowed, 0);
        driver.IncreaseForce();
        EXPECT_EQ(p.ScndCtrlPos, c.position);
        EXPECT_EQ(p.SpeedCtrlValue, c.allowed);
    }
}

TEST_F(ControlPrimitives, TheUniversalControllerHoldsTheSpeedControlsPowerTarget)
{
    read(vehicle("v", "diesel", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    ready_to_drive(driver, p);
    p.EIMCtrlType = 3;
    // position 2 neither drives nor brakes; 3 drives
    p.UCList[0] = {.BrakePosition = 2, .TargetValue = -1.0, .FallRate = 0.0};
    p.UCList[1] = {.BrakePosition = 2, .TargetValue = 0.5, .FallRate = 0.0};
    p.UCList[2] = {.BrakePosition = 1, .TargetValue = 0.0, .FallRate = 0.0};
    p.UCList[3] = {.BrakePosition = 1, .TargetValue = 1.0, .FallRate = 0.5};
    p.SpeedCtrlPowerSet = 0.5; // 50 %
    driver.AIControl = true;
    driver.BrakeLevel = 0.0;
    struct hold_case
    {
        int target;
        int from;
        int to;
    };
    for (auto const& c : {hold_case{40, 3, 2}, hold_case{60, 0, 2}, hold_case{50, 3, 2}, hold_case{50, 0, 2}})
    {
        SCOPED_TRACE(std::to_string(c.target) + " from " + std::to_string(c.from));
        driver.ControllerTarget = c.target;
        p.MainCtrlPos = c.from;
        driver.SyncBrakeHandle();
        EXPECT_EQ(p.MainCtrlPos, c.to);
    }
    // while the driver brakes the controller is left alone
    driver.BrakeLevel = 1.0;
    p.MainCtrlPos = 3;
    driver.SyncBrakeHandle();
    EXPECT_EQ(p.MainCtrlPos, 3);
}

} // namespace
