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
