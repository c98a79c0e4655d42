#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "cab/train_table.h"
#include "core/coupling_flags.h"
#include "tests/ai/line_fixture.h"
#include "tests/support/files.h"
#include "track/track.h"

namespace
{

namespace fs = std::filesystem;

class ConsistCheck : public LineTest
{
protected:
    // A wagon made of the brake test vehicle without power, of the mass, with the brake delays ("GPR", "GP").
    static void wagon_type(std::string const& Name, double Mass, std::string const& Delays, double Vmax = 120.0)
    {
        auto text = read_file(fs::path(KQ29_SOURCE_DIR) / "tests/physics/data/brakes.fiz");
        auto replace = [&](std::string const& From, std::string const& To)
        {
            auto const at = text.find(From);
            ASSERT_NE(at, std::string::npos) << From;
            text.replace(at, From.size(), To);
        };
        replace("Type=ezt M=55000 Vmax=110 PWR=600",
                "M=" + std::to_string(Mass) + " Vmax=" + std::to_string(Vmax) + " PWR=0");
        replace("BrakeDelays=GPR+Mg", "BrakeDelays=" + Delays);
        if (text.find("Dimensions:") == std::string::npos)
        {
            text.insert(text.find('\n') + 1, "Dimensions: L=20 H=4 W=3\n");
        }
        write_file("dynamic/test/" + Name + ".fiz", text);
    }
    // The locomotive "loco" with the wagons behind it on a line of 3 km, coupled.
    static void train(std::string const& Wagon, int Count)
    {
        line_scenery line;
        line.track("a", 3000);
        std::string vehicles = line_scenery::vehicle("loco", "series", "a", 2500);
        for (int i = 0; i < Count; ++i)
        {
            vehicles += line_scenery::vehicle("w" + std::to_string(i), Wagon, "a", 2500 - 16 - 21.0 * i, "0");
        }
        read_line(line, vehicles);
        TDynamicObject* ahead = &find("loco");
        for (int i = 0; i < Count; ++i)
        {
            auto* wagon = &find("w" + std::to_string(i));
            ahead->CoupleTo(wagon, coupling_coupler | coupling_brakehose);
            ahead = wagon;
        }
    }
    // Two locomotives joined by control cables, the driver in "head", none in "tail".
    static void two_cab_unit()
    {
        line_scenery line;
        line.track("a", 3000);
        read_line(line, line_scenery::vehicle("head", "series", "a", 2500) +
                            line_scenery::vehicle("tail", "series", "a", 2484, "0"));
        find("head").CoupleTo(&find("tail"), coupling_coupler | coupling_brakehose | coupling_control);
    }
    // The cab sits in the head of a two-cab unit whose driver changes to the far end; `own` makes it the cab of this
    // process's user, else it is the same cab as a network peer holds it, driven by a user elsewhere.
    static void change_ends_with_a_cab(bool own)
    {
        struct cab_guard
        {
            ~cab_guard()
            {
                simulation::PlayerTrain = nullptr;
                simulation::Trains.clear();
            }
        } guard;
        auto cab = std::make_unique<TDriverCab>();
        cab->InitForVehicle(&find("head"), true);
        auto* made = cab.get();
        simulation::Trains.insert(std::move(cab), "head");
        simulation::PlayerTrain = own ? made : nullptr;
        auto* driver = find("head").OwnDriver.get();
        driver->Direction = 1;
        driver->DirectionOrder = -1;
        driver->ChangeDirection();
        EXPECT_EQ(driver->Vehicle, &find("tail"));
        EXPECT_EQ(made->Vehicle, &find("tail"));
        EXPECT_EQ(simulation::Trains.find("tail"), made);
        EXPECT_EQ(simulation::PlayerTrain, own ? made : nullptr);
    }
};

TEST_F(ConsistCheck, OneVehicleIsItsOwnConsist)
{
    train("series", 0);
    auto& driver = *find("loco").OwnDriver;
    EXPECT_TRUE(driver.CheckConsist(0));
    EXPECT_EQ(driver.FirstVehicle, &find("loco"));
    EXPECT_EQ(driver.LastVehicle, &find("loco"));
    EXPECT_EQ(driver.ConsistVehicleCount, 1);
    EXPECT_EQ(driver.ConsistLength, 16.0);
    EXPECT_EQ(find("loco").ControllingDriver, &driver);
}

TEST_F(ConsistCheck, TheLowestVehicleLimitIsTheConsistsLimit)
{
    wagon_type("free", 20000, "GPR", -1.0);
    wagon_type("slow", 20000, "GPR", 80.0);
    line_scenery line;
    line.track("a", 3000);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 2500) + line_scenery::vehicle("w0", "free", "a", 2484, "0") +
                        line_scenery::vehicle("w1", "slow", "a", 2463, "0"));
    find("loco").CoupleTo(&find("w0"), coupling_coupler);
    find("w0").CoupleTo(&find("w1"), coupling_coupler);
    auto& driver = *find("loco").OwnDriver;
    find("loco").Physics->Vmax = 100.0;
    driver.CheckConsist(0);
    EXPECT_EQ(driver.ConsistVehicleCount, 3);
    EXPECT_EQ(driver.ConsistSpeedLimit, 80.0);
    EXPECT_EQ(driver.LastVehicle, &find("w1"));
}

TEST_F(ConsistCheck, ARingOfCoupledVehiclesIsCountedOnce)
{
    // the last wagon coupled back to the locomotive: the walk meets the locomotive again and stops
    train("series", 2);
    find("w1").CoupleTo(&find("loco"), coupling_coupler);
    ASSERT_NE(find("w1").Physics->Couplers[0].Connected, nullptr);
    ASSERT_NE(find("w1").Physics->Couplers[1].Connected, nullptr);
    auto& driver = *find("loco").OwnDriver;
    driver.CheckConsist(0);
    EXPECT_EQ(driver.ConsistVehicleCount, 3);
    EXPECT_EQ(driver.ConsistLength, 48.0);
    for (auto const* name : {"loco", "w0", "w1"})
    {
        EXPECT_EQ(find(name).ControllingDriver, &driver) << name;
    }
}

TEST_F(ConsistCheck, BrakeDelaysByMode)
{
    // ten wagons that have R behind an engine: mode 20, R on each
    wagon_type("r", 20000, "GPR");
    train("r", 10);
    auto& driver = *find("loco").OwnDriver;
    driver.AIControl = true;
    driver.OrdersClear();
    driver.OrderNext(Obey_train);
    driver.CheckConsist(0);
    ASSERT_EQ(driver.ConsistVehicleCount, 11);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(find("w" + std::to_string(i)).Physics->BrakeDelayFlag, 4) << i;
    }
    for (auto const value : driver.BrakeBaseTable)
    {
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST_F(ConsistCheck, ModeFourGivesTheSixthUnpoweredWagonOnTheSlowDelay)
{
    // eight heavy wagons with G and P: more than 600 t on less than 300 m
    wagon_type("p", 80000, "GP");
    train("p", 8);
    auto& driver = *find("loco").OwnDriver;
    driver.AIControl = true;
    driver.OrdersClear();
    driver.OrderNext(Obey_train);
    driver.CheckConsist(0);
    ASSERT_EQ(driver.ConsistVehicleCount, 9);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(find("w" + std::to_string(i)).Physics->BrakeDelayFlag, i < 5 ? 1 : 2) << i;
    }
}

TEST_F(ConsistCheck, OfTwoDriversInChargeTheOneWithTheActiveCabKeepsCharge)
{
    line_scenery line;
    line.track("a", 3000);
    read_line(line, line_scenery::vehicle("a1", "series", "a", 2500) + line_scenery::vehicle("a2", "series", "a", 2484));
    find("a1").CoupleTo(&find("a2"), coupling_coupler | coupling_brakehose | coupling_control);
    auto& first = *find("a1").OwnDriver;
    auto& second = *find("a2").OwnDriver;
    ASSERT_NE(first.DriveFlags & 0x20, 0);
    ASSERT_NE(second.DriveFlags & 0x20, 0);
    find("a1").Physics->ActiveCab = 1;
    find("a2").Physics->ActiveCab = 0;
    find("a1").Physics->BrakeCtrlPosNo = 0;
    first.CheckConsist(0);
    second.CheckConsist(0);
    EXPECT_NE(first.DriveFlags & 0x20, 0);
    EXPECT_EQ(second.DriveFlags & 0x20, 0);
    EXPECT_EQ(find("a2").ControllingDriver, &first);
}

TEST_F(ConsistCheck, AnEmptyConsistPlansWithNoBraking)
{
    train("series", 0);
    auto& driver = *find("loco").OwnDriver;
    find("loco").Physics->TotalMass = 0.0;
    driver.OrdersClear();
    driver.OrderNext(Obey_train);
    driver.CheckConsist(0);
    for (auto const value : driver.BrakeBaseTable)
    {
        EXPECT_TRUE(std::isfinite(value));
    }
    for (auto const value : driver.BrakeGainTable)
    {
        EXPECT_EQ(value, 0.0);
    }
}

TEST_F(ConsistCheck, AChangeOfDirectionMovesTheDriverToTheFarCab)
{
    two_cab_unit();
    auto* driver = find("head").OwnDriver.get();
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(find("tail").OwnDriver, nullptr);
    driver->AIControl = true;
    driver->Direction = 1;
    driver->DirectionOrder = -1;
    driver->ChangeDirection();
    // the driver sits in the far vehicle, which owns it now; the vehicle left has no driver
    EXPECT_EQ(driver->Vehicle, &find("tail"));
    EXPECT_EQ(find("tail").OwnDriver.get(), driver);
    EXPECT_EQ(find("head").OwnDriver, nullptr);
    EXPECT_EQ(driver->OccupiedPhysics, find("tail").Physics.get());
    EXPECT_EQ(driver->TableDirection, 0);
    // and back: each vehicle still owns at most one driver, deleted once with it
    driver->DirectionOrder = -driver->Direction;
    driver->ChangeDirection();
    EXPECT_EQ(find("head").OwnDriver.get(), driver);
    EXPECT_EQ(find("tail").OwnDriver, nullptr);
}

TEST_F(ConsistCheck, TheCabLeftForTheFarEndHandsItsBrakesToTheTrainBrake)
{
    two_cab_unit();
    auto& head = *find("head").Physics;
    auto& tail = *find("tail").Physics;
    auto* driver = find("head").OwnDriver.get();
    ASSERT_NE(head.Handle, nullptr);
    driver->AIControl = true;
    // the cab left: the independent brake on, the spring brake applied, the speed control and the secondary
    // controller up
    head.IndependentBrakeIncrease(10.f);
    ASSERT_GT(head.LocalBrakePosA, 0.0);
    head.Power24vIsAvailable = tail.Power24vIsAvailable = true;
    head.SetSpringBrake(true);
    ASSERT_TRUE(head.SpringBrake.Activate);
    head.SpeedCtrlUnit.IsActive = true;
    head.ScndCtrlPos = 1;
    tail.PipePress = 4.2;
    driver->Direction = 1;
    driver->DirectionOrder = -1;
    driver->ChangeDirection();
    ASSERT_EQ(driver->Vehicle, &find("tail"));
    EXPECT_FALSE(head.SpeedCtrlUnit.IsActive);
    EXPECT_EQ(head.ScndCtrlPos, 0);
    EXPECT_EQ(head.LocalBrakePosA, 0.0) << "the independent brake of the cab left is released";
    EXPECT_FALSE(head.SpringBrake.Activate) << "and so is its spring brake";
    EXPECT_NEAR(head.BrakeCtrlPosR, head.Handle->PositionOf(4), 0.01) << "its train brake handle goes to slot 4";
    EXPECT_TRUE(tail.SpringBrake.Activate) << "the new cab applies the spring brake as the old one had it";
    EXPECT_EQ(driver->BrakeLevel, std::clamp(static_cast<double>(tail.BrakeCtrlPosNo), -2.0, 6.0));
}

TEST_F(ConsistCheck, AWagonOutsideTheCabsControlGetsItsBatteryAndHeatsItself)
{
    train("series", 2);
    auto& w0 = *find("w0").Physics;
    auto& w1 = *find("w1").Physics;
    w0.HeatingP = 40.0; // kW of its own heating; w1 has none
    w0.BatteryStart = w1.BatteryStart = start_manual;
    w0.ConverterStart = start_manual;
    auto& driver = *find("loco").OwnDriver;
    driver.CheckConsist(0);
    EXPECT_TRUE(w0.BatterySwitch);
    EXPECT_TRUE(w1.BatterySwitch);
    EXPECT_TRUE(w0.HeatingSwitch);
    EXPECT_TRUE(w0.ConverterSwitch);
    EXPECT_FALSE(w1.HeatingSwitch);
    EXPECT_TRUE(driver.HeatingSuppliedLocally);
}

TEST_F(ConsistCheck, TakingChargeOfACabledTrainWorksTheReverserOnceThroughIt)
{
    two_cab_unit();
    auto& head = *find("head").Physics;
    auto& tail = *find("tail").Physics;
    auto& driver = *find("head").OwnDriver;
    head.BatterySwitch = tail.BatterySwitch = true;
    head.Power24vIsAvailable = tail.Power24vIsAvailable = true;
    head.CabOccupied = 1;
    head.ActivateCab(false);
    // the head's reverser forward while the far cab has not heard of it
    head.ActiveDir = 1;
    tail.ActiveDir = 0;
    driver.CheckConsist(8);
    EXPECT_EQ(head.ActiveDir, 1) << "the reverser ends where it stood";
    EXPECT_NE(tail.ActiveDir, 0) << "and the far vehicle follows it";
    // any other reason leaves the reverser alone
    tail.ActiveDir = 0;
    driver.CheckConsist(0);
    EXPECT_EQ(tail.ActiveDir, 0);
}

TEST_F(ConsistCheck, AReadyDriversCheckLightsTheTrainForItsOrderAgain)
{
    train("series", 1);
    auto& loco = find("loco");
    auto& wagon = find("w0");
    for (auto* vehicle : {&loco, &wagon})
    {
        vehicle->LightMask = {0xff, 0xff};
    }
    auto& driver = *loco.OwnDriver;
    driver.AIControl = true;
    driver.OrdersClear();
    driver.OrderPush(Obey_train);
    driver.JumpToFirstOrder();
    ASSERT_EQ(driver.CurrentOrder(), Obey_train);
    driver.LightsFront = 21;
    driver.LightsRear = 2;
    auto const lit = [](TDynamicObject const& V) { return V.Physics->EndLights[0] | V.Physics->EndLights[1]; };
    // the check puts out the lights of an AI's train; a driver not ready to go leaves them so
    driver.EngineReady = false;
    driver.CheckConsist(0);
    EXPECT_EQ(lit(loco), 0);
    EXPECT_EQ(lit(wagon), 0);
    // a ready one shows its order's head and tail lights at once
    driver.EngineReady = true;
    driver.CheckConsist(0);
    EXPECT_EQ(lit(loco), 21);
    EXPECT_EQ(lit(wagon), 2);
}

TEST_F(ConsistCheck, AReadyDriverSeesToTheTrainHeatingItsTrainNeeds)
{
    // the computer works the heating switch itself; a human driver is advised (77 on, 78 off)
    struct row
    {
        char const* what;
        std::int32_t order;
        double wagon_heating; // kW of the wagon's own heating
        bool switch_on;       // the engine's heating switch before the check
        bool ai;
        bool wanted;
    };
    for (auto const& r : {
             row{"in service, the wagon heated locally", Obey_train, 40.0, false, true, true},
             row{"in service, already on", Obey_train, 40.0, true, true, true},
             row{"in service, nothing heated locally", Obey_train, 0.0, true, true, false},
             row{"shunting", Shunt, 40.0, true, true, false},
             row{"a human driver in service", Obey_train, 40.0, false, false, true},
             row{"a human driver shunting", Shunt, 40.0, true, false, false},
         })
    {
        clear_vehicles();
        train("series", 1);
        // joined by the heating cable too
        for (auto* vehicle : {&find("loco"), &find("w0")})
        {
            for (auto& coupler : vehicle->Physics->Couplers)
            {
                if (coupler.Connected != nullptr)
                {
                    coupler.CouplingFlags |= coupling_heating;
                }
            }
        }
        find("w0").Physics->HeatingP = r.wagon_heating;
        auto& engine = *find("loco").Physics;
        engine.HeatingSwitch = r.switch_on;
        auto& driver = *find("loco").OwnDriver;
        driver.AIControl = r.ai;
        driver.OrdersClear();
        driver.OrderPush(r.order);
        driver.JumpToFirstOrder();
        driver.EngineReady = true;
        driver.Hints.clear();
        driver.CheckConsist(0);
        std::vector<std::int32_t> codes;
        for (auto const& hint : driver.HintList())
        {
            codes.push_back(hint.code);
        }
        bool const advised_on = std::find(codes.begin(), codes.end(), 77) != codes.end();
        bool const advised_off = std::find(codes.begin(), codes.end(), 78) != codes.end();
        if (r.ai)
        {
            EXPECT_EQ(engine.HeatingSwitch, r.wanted) << r.what;
        }
        else
        {
            EXPECT_EQ(advised_on, r.wanted && !r.switch_on) << r.what;
            EXPECT_EQ(advised_off, !r.wanted && r.switch_on) << r.what;
        }
    }
}

TEST_F(ConsistCheck, TheTrackTellsTheDriverWhereItsUnitsHaveNoCurrent)
{
    train("series", 0);
    auto& loco = find("loco");
    auto& driver = *loco.OwnDriver;
    driver.CheckConsist(0);
    auto const& hooks = track_hooks::installed();
    ASSERT_NE(hooks.has_unit_bit, nullptr);
    ASSERT_TRUE(hooks.has_unit_bit(loco));
    int const bit = loco.PantographUnit;
    EXPECT_EQ(bit, 1);
    // the sign of the value: above 0 both masks, 0 the first only, below 0 neither
    struct
    {
        float value;
        bool first;
        bool second;
    } const cases[] = {{1.f, true, true}, {0.f, true, false}, {-1.f, false, false}};
    for (auto const& c : cases)
    {
        hooks.update_unit_mask(loco, c.value);
        EXPECT_EQ((driver.PantographLowerRequest & bit) != 0, c.first) << c.value;
        EXPECT_EQ((driver.PantographLowerCounter & bit) != 0, c.second) << c.value;
    }
}

TEST_F(ConsistCheck, TheUsersCabFollowsTheDriverToTheFarEnd)
{
    two_cab_unit();
    change_ends_with_a_cab(true);
}

// every peer moves the cab, or the peers part: the user's own peer moved it
TEST_F(ConsistCheck, AnotherUsersCabFollowsTheDriverToo)
{
    two_cab_unit();
    change_ends_with_a_cab(false);
}

} // namespace
