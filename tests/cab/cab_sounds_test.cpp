// The cab's own sounds from the "internaldata:" section of a vehicle's ".mmd" file in a scratch folder.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/cab/train_fixture.h"

namespace
{

class CabSounds : public train_test
{
protected:
    CabSounds() : vehicle(add_vehicle("ep07", 100.0))
    {
        write_file("sounds/rainsound_default.wav", pcm_wave_file({0, 100, -100, 0}, 8000));
        cab.SetVehicle(&vehicle);
    }
    void load(std::string const& Text)
    {
        write_file("ep.mmd", Text);
        cab.LoadCabSounds("ep.mmd");
    }
    std::size_t defined() const
    {
        std::size_t count = 0;
        for (auto const& slot : cab.Sounds)
        {
            count += slot.has_value() ? 1 : 0;
        }
        return count;
    }

    TDynamicObject& vehicle;
    TDriverCab cab;
};

TEST_F(CabSounds, KeysAfterTheSectionDefineTheirSlots)
{
    vehicle.Physics->Vmax = 99.0;
    load("models: ep.t3d switch: d.wav\n"
         "internaldata:\n"
         "  Switch: a.wav\n"
         "  SWITCH: b.wav\n"
         "  something: else\n"
         "  airsound: c.wav 0.5 0.1\n"
         "  runningnoise: { soundmain: d.wav frequencyfactor: 2 offset: 0 1 2 }\n"
         "  brakesound: a.wav 1 0 4 0\n"
         "cab1definition: mainctrl: lever rot 1 0 0\n"
         "  pneumaticswitch: c.wav\n");
    auto* click = cab.Sound(cab_sound::switch_click);
    ASSERT_NE(click, nullptr);
    EXPECT_FALSE(click->empty());
    EXPECT_EQ(click->owner(), &vehicle);
    // the later definition of a key wins; the section has no end
    EXPECT_NE(cab.Sound(cab_sound::pneumatic_switch), nullptr);
    // the inline form of the air sound carries the amplitude factor and offset
    auto* air = cab.Sound(cab_sound::airsound);
    ASSERT_NE(air, nullptr);
    EXPECT_FLOAT_EQ(air->amplitude_factor, 0.5f);
    EXPECT_FLOAT_EQ(air->amplitude_offset, 0.1f);
    // the independent brake's venting falls back on it; its filling has no air sound to fall back on
    ASSERT_NE(cab.Sound(cab_sound::localbrakesound), nullptr);
    EXPECT_FLOAT_EQ(cab.Sound(cab_sound::localbrakesound)->amplitude_factor, 0.5f);
    EXPECT_EQ(cab.Sound(cab_sound::localbrakesound2), nullptr);
    // the speed-driven noises divide their frequency factor by Vmax + 1
    EXPECT_FLOAT_EQ(cab.Sound(20)->frequency_factor, 2.f / 100.f);
    EXPECT_FLOAT_EQ(cab.Sound(cab_sound::brakesound)->frequency_factor, 4.f / 100.f);
    EXPECT_FLOAT_EQ(cab.Sound(cab_sound::brakesound)->get_range(), -1.f);
    // the rain comes without a key of its own
    ASSERT_NE(cab.Sound(cab_sound::rainsound), nullptr);
    EXPECT_EQ(cab.Sound(cab_sound::rainsound)->placement(), sound_placement::general);
    EXPECT_FLOAT_EQ(cab.Sound(cab_sound::rainsound)->get_range(), 50.f);
    EXPECT_FALSE(cab.Sound(cab_sound::rainsound)->empty());
    EXPECT_EQ(cab.RadioTemplate.owner(), &vehicle);

    // every defined slot but the brake squeal keeps its offset, in the order they are restored
    std::vector<std::size_t> slots;
    for (auto const& saved : cab.SoundOffsets)
    {
        slots.push_back(saved.slot);
    }
    EXPECT_EQ(slots, (std::vector<std::size_t>{9, 10, 11, 16, 20, 24}));
    EXPECT_EQ(cab.SoundOffsets[4].offset, glm::vec3(0.f, 1.f, 2.f));
}

TEST_F(CabSounds, AReadingStartsFromNothing)
{
    load("internaldata: switch: a.wav buzzer: b.wav rainsound: c.wav");
    EXPECT_EQ(defined(), 3u);
    load("internaldata: ctrl: a.wav");
    EXPECT_EQ(cab.Sound(cab_sound::switch_click), nullptr);
    EXPECT_NE(cab.Sound(cab_sound::ctrl), nullptr);
    EXPECT_NE(cab.Sound(cab_sound::rainsound), nullptr);
    EXPECT_EQ(defined(), 2u);

    // without the section, or without the file, nothing is defined, rain included
    load("switch: a.wav rainsound: c.wav");
    EXPECT_EQ(defined(), 0u);
    EXPECT_TRUE(cab.SoundOffsets.empty());
    load("internaldata: switch: a.wav");
    std::filesystem::remove("ep.mmd");
    EXPECT_TRUE(cab.LoadCabSounds("ep.mmd"));
    EXPECT_EQ(defined(), 0u);
}

TEST_F(CabSounds, WithoutVmaxTheFactorsStay)
{
    vehicle.Physics->Vmax = -1.0;
    load("internaldata: windsound: { soundmain: d.wav frequencyfactor: 3 }");
    ASSERT_NE(cab.Sound(22), nullptr);
    EXPECT_FLOAT_EQ(cab.Sound(22)->frequency_factor, 3.f);
}

TEST_F(CabSounds, SwitchingVehiclesReadsTheNewVehiclesSounds)
{
    auto& other = add_vehicle("ep08", 300.0, false);
    other.Physics->TypeName = "other";
    write_file("other.mmd", "internaldata: ctrl: a.wav");
    load("internaldata: switch: a.wav");
    auto& player = add_cab(vehicle);
    simulation::PlayerTrain = &player;
    ASSERT_NE(player.Sound(cab_sound::switch_click), nullptr);
    player.SwitchCab(&other);
    EXPECT_EQ(player.Sound(cab_sound::switch_click), nullptr);
    ASSERT_NE(player.Sound(cab_sound::ctrl), nullptr);
    EXPECT_EQ(player.Sound(cab_sound::ctrl)->owner(), &other);
}

} // namespace
