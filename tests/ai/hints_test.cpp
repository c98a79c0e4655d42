#include <cmath>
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

TEST_F(DrivingHints, BrakeLevelsAndTheSpeedControlStep)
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
        p.ActiveCab = 1;
        p.ActiveDir = 1;
        p.Mains = true;
        p.LineContactors = true;
        p.IminActive = 400;
        if (p.MCPN == 0)
        {
            p.MCPN = 5; // the definition gives the diesel-electric no controller of its own
        }
        driver.BrakesReleased = true;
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

} // namespace
