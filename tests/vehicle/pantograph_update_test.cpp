// The pantographs in the vehicle's update: arms rising to a wire built in code, the voltages they see, the energy
// counted, the supply faked, and the unit's pantographs held up when a cab is left.

#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/fake_audio.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "track/traction.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr double step = 0.01;

// An electric vehicle with one pantograph of type AKP-4E, the air and the control supply to raise it, a wire 1 m above
// its base at 3000 V, the line simulated.
class PantographStep : public ::testing::Test
{
protected:
    PantographStep()
    {
        Global.livetraction = true;
        auto& physics = *vehicle->Physics;
        physics.EnginePowerSource.SourceType = powersupply_current_collector;
        physics.EnginePowerSource.MaxVoltage = 3000.0;
        physics.PantPress = 5.0;
        physics.Power110vIsAvailable = true;
        physics.Pantographs[0].IsUp = true;
        pantographs(1);
        wire.nominal_voltage = 3000.f;
        contact(0).wire = &wire;
        contact(0).wire_height = 1.0;
    }
    ~PantographStep() override { Global.livetraction = m_livetraction; }

    void pantographs(int Count)
    {
        vehicle->AnimationCounts[anim_kind::pantograph] = Count;
        vehicle->Animations.resize(static_cast<std::size_t>(Count));
        for (auto& record : vehicle->Animations)
        {
            record.TypeSet(anim_kind::pantograph, *vehicle->Physics);
        }
        vehicle->PantographAnims = vehicle->Animations.data();
        vehicle->Pantographs.resize(static_cast<std::size_t>(Count));
    }
    TAnimPant& pant(int I = 0) { return *vehicle->Animations[static_cast<std::size_t>(I)].Pantograph; }
    scene::pantograph_contact& contact(int I) { return vehicle->Pantographs[static_cast<std::size_t>(I)]; }
    double gap(int I = 0) { return contact(I).wire_height - pant(I).WorkingHeight; }
    void steps(int Count)
    {
        for (int i = 0; i < Count; ++i)
        {
            vehicle->UpdatePantographs(step);
        }
    }

    std::unique_ptr<TDynamicObject> vehicle{make_vehicle("v1")};
    TTraction wire;

private:
    bool m_livetraction{Global.livetraction};
};

TEST_F(PantographStep, RisesAtTheRaiseRateAndSettlesOnTheWire)
{
    double const rest = pant().LowerAngle;
    vehicle->UpdatePantographs(step);
    EXPECT_NEAR(vehicle->PantographRaiseRate, 0.015 * 5.0 * step, 1e-15);
    EXPECT_NEAR(pant().LowerAngle - rest, 0.015 * 5.0 * step, 1e-15);
    EXPECT_GT(pant().WorkingHeight, pant().RestHeight);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0); // not up there yet
    // the head stands where the arms put it, and always over the base
    EXPECT_NEAR(std::cos(pant().UpperAngle) * pant().UpperArm,
                std::cos(pant().LowerAngle) * pant().LowerArm + pant().HorizontalOffset, 1e-12);
    EXPECT_DOUBLE_EQ(pant().WorkingHeight, std::sin(pant().LowerAngle) * pant().LowerArm +
                                               std::sin(pant().UpperAngle) * pant().UpperArm + pant().HeadHeight);

    steps(1000);
    EXPECT_LT(std::abs(gap()), 0.001);
    EXPECT_EQ(vehicle->PantographVoltages[0], 3000.0);
    EXPECT_EQ(vehicle->PantographVoltages[1], 0.0);

    // pushed above the wire the arm comes down by 0.4 of the overshoot
    contact(0).wire_height = pant().WorkingHeight - 0.05;
    double const before = pant().LowerAngle;
    vehicle->UpdatePantographs(step);
    EXPECT_NEAR(before - pant().LowerAngle, 0.4 * 0.05, 1e-12);
    steps(200);
    EXPECT_LT(std::abs(gap()), 0.001);
    // within 0.001 m of the wire the arms rest
    contact(0).wire_height = pant().WorkingHeight - 0.0009;
    double const settled = pant().LowerAngle;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(pant().LowerAngle, settled);
}

TEST_F(PantographStep, TheAirInTheTankDecidesWhetherTheArmsRise)
{
    struct case_row
    {
        int train_type;
        double pressure;
        bool power, rises;
    };
    for (auto const& row : {
             case_row{0, 3.4, true, false},
             case_row{0, 3.5, true, true},
             case_row{trainkind_ezt, 2.4, true, false},
             case_row{trainkind_ezt, 3.4, true, true},
             case_row{0, 5.0, false, false},
         })
    {
        pantographs(1);
        auto& physics = *vehicle->Physics;
        physics.TrainType = row.train_type;
        physics.PantPress = row.pressure;
        physics.Power110vIsAvailable = row.power;
        double const rest = pant().LowerAngle;
        steps(10);
        EXPECT_EQ(pant().LowerAngle > rest, row.rises) << row.train_type << " " << row.pressure << " " << row.power;
        EXPECT_EQ(vehicle->PantographRaiseRate > 0.0, row.rises) << row.train_type << " " << row.pressure;
    }
}

TEST_F(PantographStep, LoweredTheArmFallsToItsRestAndTheVoltageGoes)
{
    steps(1000);
    ASSERT_EQ(vehicle->PantographVoltages[0], 3000.0);
    vehicle->Physics->Pantographs[0].IsUp = false;
    double const up = pant().LowerAngle;
    vehicle->UpdatePantographs(step);
    EXPECT_NEAR(up - pant().LowerAngle, 0.15 * step, 1e-12);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
    steps(1000);
    EXPECT_EQ(pant().LowerAngle, pant().LowerRestAngle);
    EXPECT_NEAR(pant().WorkingHeight, pant().RestHeight, 1e-12);
    // with the tank empty a raised one falls the same way
    vehicle->Physics->Pantographs[0].IsUp = true;
    steps(300);
    vehicle->Physics->PantPress = 1.0;
    double const raised = pant().LowerAngle;
    vehicle->UpdatePantographs(step);
    EXPECT_NEAR(raised - pant().LowerAngle, 0.15 * step, 1e-12);
}

TEST_F(PantographStep, WithoutTheLineSimulatedARaisedHeadTakesTheLinesVoltage)
{
    Global.livetraction = false;
    contact(0).wire = nullptr;
    contact(0).wire_height = 1.4;
    pant().WorkingHeight = 1.19;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
    pant().WorkingHeight = 1.2;
    vehicle->UpdatePantographs(step);
    EXPECT_DOUBLE_EQ(vehicle->PantographVoltages[0], 0.95 * 3000.0);
    // a wire found is followed all the same
    contact(0).wire = &wire;
    wire.nominal_voltage = 2000.f;
    contact(0).wire_height = pant().WorkingHeight;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(vehicle->PantographVoltages[0], 2000.0);
    // the simulated line gives nothing without a wire
    Global.livetraction = true;
    contact(0).wire = nullptr;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
}

TEST_F(PantographStep, TheCurrentIsSharedByThePantographsInContactAndCounted)
{
    pantographs(2);
    auto& physics = *vehicle->Physics;
    physics.Pantographs[1].IsUp = true;
    TTraction dead; // a wire of no voltage: the rear pantograph touches it
    contact(0).wire = &wire;
    contact(1).wire = &dead;
    steps(1);
    for (int i = 0; i < 2; ++i)
    {
        contact(i).wire_height = pant(i).WorkingHeight;
    }
    physics.PantographVoltage = 3000.0;
    physics.LineCurrent = 300.0;
    physics.TotalCurrent = 20.0;
    vehicle->UpdatePantographs(step);
    ASSERT_EQ(vehicle->PantographVoltages, (std::array<double, 2>{3000.0, 0.0}));
    // 320 A over two pantographs in contact
    EXPECT_NEAR(physics.EnergyDrawn, 160.0 * 3000.0 * step / 3600000.0, 1e-15);
    EXPECT_EQ(physics.EnergyReturned, 0.0);

    // the electric brake burning its energy in the resistors draws nothing from the line; feeding back counts
    // as returned
    physics.DynamicBrakeFlag = true;
    physics.ResistorsInCircuit = true;
    physics.TotalCurrent = -40.0;
    double const drawn = physics.EnergyDrawn;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(physics.EnergyDrawn, drawn);
    EXPECT_NEAR(physics.EnergyReturned, -20.0 * 3000.0 * step / 3600000.0, 1e-15);
}

TEST_F(PantographStep, AFakedSupplyGivesBothPantographsTheLine)
{
    vehicle->Physics->EnginePowerSource.CollectorParameters.FakePower = true;
    vehicle->Physics->Pantographs[0].IsUp = false;
    vehicle->UpdatePantographs(step);
    EXPECT_EQ(vehicle->PantographVoltages, (std::array<double, 2>{2850.0, 2850.0}));
    // also for a vehicle of no pantographs of its own in the model
    auto bare = make_vehicle("v2");
    bare->Physics->EnginePowerSource = vehicle->Physics->EnginePowerSource;
    bare->UpdatePantographs(step);
    EXPECT_EQ(bare->PantographVoltages, (std::array<double, 2>{2850.0, 2850.0}));
}

TEST_F(PantographStep, AFoldedPantographFoldsFlatAndSeesNothing)
{
    pant().WorkingHeight = -1.0;
    pant().LowerAngle = pant().LowerRestAngle + 0.01;
    pant().UpperAngle = 3.1;
    vehicle->PantographVoltages[0] = 3000.0;
    vehicle->UpdatePantographs(step);
    EXPECT_NEAR(pant().LowerAngle, pant().LowerRestAngle + 0.008, 1e-12);
    EXPECT_NEAR(pant().UpperAngle, 3.105, 1e-12);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
    steps(100);
    EXPECT_EQ(pant().LowerAngle, pant().LowerRestAngle);
    EXPECT_EQ(pant().UpperAngle, std::numbers::pi);
}

TEST_F(PantographStep, ABadlyMeasuredFrameNeverMakesTheHeightANumberThatIsNone)
{
    // arms that cannot reach each other over the offset
    pant().LowerArm = 1.0;
    pant().UpperArm = 0.5;
    pant().HorizontalOffset = 0.6;
    steps(200);
    EXPECT_TRUE(std::isfinite(pant().WorkingHeight));
    EXPECT_TRUE(std::isfinite(pant().LowerAngle));
    EXPECT_EQ(pant().UpperAngle, 0.0);
    // and a frame of no size at all: no angle closes it, so the arms keep where they are
    pantographs(1);
    pant().LowerArm = 0.0;
    pant().UpperArm = 0.0;
    pant().HorizontalOffset = 0.0;
    double const lower = pant().LowerAngle;
    steps(10);
    EXPECT_EQ(pant().LowerAngle, lower);
    EXPECT_TRUE(std::isfinite(pant().WorkingHeight));
}

TEST_F(PantographStep, TheWireSearchLooksFromEachBaseAcrossItsHead)
{
    pant().BaseAlong = 4.5;
    pant().BaseHeight = 3.2;
    pant().BaseAcross = 0.1;
    pant().HalfWidth = 0.8;
    vehicle->Pantographs.clear();
    vehicle->UpdatePantographs(step);
    ASSERT_EQ(vehicle->Pantographs.size(), 1u);
    EXPECT_EQ(contact(0).position, glm::dvec3(4.5, 3.2, 0.1));
    EXPECT_EQ(contact(0).half_width, 0.8);
    EXPECT_DOUBLE_EQ(contact(0).side_reach, 0.381f);
    // the height the head moved to in this step (pressed down by a wire level with its base), for the next step's
    // search
    EXPECT_LT(pant().WorkingHeight, pant().RestHeight);
    EXPECT_EQ(contact(0).working_height, pant().WorkingHeight);
}

TEST_F(PantographStep, APantographBrokenByTheWireSearchFoldsAwayForGood)
{
    contact(0).wire_height = pant().WorkingHeight;
    steps(1);
    ASSERT_GT(vehicle->PantographVoltages[0], 0.0);
    contact(0).working_height = -1.0; // as the region marks it
    contact(0).wire = nullptr;
    steps(1);
    EXPECT_EQ(pant().WorkingHeight, -1.0);
    EXPECT_EQ(contact(0).working_height, -1.0);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
    // under the wire again, still raised: it stays folded
    contact(0).wire = &wire;
    steps(100);
    EXPECT_EQ(pant().WorkingHeight, -1.0);
    EXPECT_EQ(vehicle->PantographVoltages[0], 0.0);
}

TEST_F(PantographStep, TheHeadArcsAsItMeetsTheLiveWireAndSoundsAsItGoesDown)
{
    scratch_folder scratch;
    fake_audio_renderer renderer;
    bool const sound = Global.soundenabled;
    Global.soundenabled = true;
    std::filesystem::create_directories("sounds");
    std::filesystem::copy_file(std::filesystem::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav",
                               "sounds/click.wav");
    auto& sounds = vehicle->PantographSounds.emplace_back();
    for (auto* source : {&sounds.raise, &sounds.lower})
    {
        source->deserialize_string("click.wav", 0);
        source->range(-1.f);
    }
    auto const plays = [&](sound_source const& Source)
    {
        int count = 0;
        for (auto const& emitter : renderer.emitters)
        {
            count += emitter.sound == &Source ? 1 : 0;
        }
        return count;
    };

    vehicle->UpdatePantographs(step); // remembers the pantograph up
    vehicle->Physics->PantographVoltage = 3000.0;
    steps(1000);
    ASSERT_EQ(vehicle->PantographVoltages[0], 3000.0);
    EXPECT_EQ(plays(sounds.raise), 1);
    EXPECT_EQ(plays(sounds.lower), 0);
    vehicle->Physics->Pantographs[0].IsUp = false;
    steps(10);
    EXPECT_EQ(plays(sounds.lower), 1);
    EXPECT_EQ(plays(sounds.raise), 1);
    Global.soundenabled = sound;
}

// Three vehicles joined by control cables, each with pantographs of its own.
class UnitPantographs : public ::testing::Test
{
protected:
    UnitPantographs()
    {
        for (auto& vehicle : vehicles)
        {
            vehicle->Physics->EnginePowerSource.SourceType = powersupply_current_collector;
            vehicle->Physics->EnginePowerSource.CollectorParameters.CollectorsNo = 2;
        }
        couple_vehicles(physics(0), 1, physics(1), 0, coupling_control);
        couple_vehicles(physics(1), 1, physics(2), 0, coupling_control);
    }
    TVehicleParameters& physics(int I) { return *vehicles[static_cast<std::size_t>(I)]->Physics; }
    bool all_raising()
    {
        for (auto& vehicle : vehicles)
        {
            if (!vehicle->Physics->Pantographs[0].Raise || !vehicle->Physics->Pantographs[1].Raise)
            {
                return false;
            }
        }
        return true;
    }

    std::array<std::unique_ptr<TDynamicObject>, 3> vehicles{make_vehicle("a"), make_vehicle("b"), make_vehicle("c")};
};

TEST_F(UnitPantographs, ALeftCabHoldsUpTheUnitsPantographsWhenOneIsUp)
{
    // none up: nothing to hold, and the request goes
    physics(1).PantographHoldRequest = true;
    vehicles[1]->HoldUnitPantographs();
    EXPECT_FALSE(physics(1).PantographHoldRequest);
    EXPECT_FALSE(physics(0).Pantographs[0].Raise);

    physics(2).Pantographs[1].IsUp = true;
    physics(1).PantographHoldRequest = true;
    vehicles[1]->HoldUnitPantographs();
    EXPECT_FALSE(physics(1).PantographHoldRequest);
    EXPECT_TRUE(all_raising());
}

TEST_F(UnitPantographs, AUnitCoupledIntoARingIsWalkedOnce)
{
    couple_vehicles(physics(2), 1, physics(0), 0, coupling_control);
    physics(0).Pantographs[0].IsUp = true;
    physics(2).PantographHoldRequest = true;
    vehicles[2]->HoldUnitPantographs();
    EXPECT_TRUE(all_raising());
    EXPECT_FALSE(physics(2).PantographHoldRequest);
}

} // namespace
