// Two-state switches as the cab's lamps use them: shown state, sounds, a state that follows a flag, the feedback
// output bit, and the lamp entries of a cab definition against models built in code.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "application/pokeys.h"
#include "core/globals.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "tests/support/fake_audio.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"
#include "vehicle/cab_switch.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Each test gets its own folder, audio renderer, models and vehicle, while the sound flag and the
// PoKeys output bits are global, so the constructor sets them and the destructor puts them right
// for the next test.
class CabLamp : public ::testing::Test
{
protected:
    // The flag is saved in the initialiser list, before the body overwrites it.
    CabLamp() : m_sound(Global.soundenabled)
    {
        Global.soundenabled = true;
        std::filesystem::create_directories("sounds");
        for (char const* name : {"on.wav", "off.wav"})
        {
            write_file(std::filesystem::path("sounds") / name, pcm_wave_file({0, 300, -300, 0}, 8000));
        }
        vehicle.Name = "sm42";
        add_model_node(cab, nullptr, "cab");
        add_model_node(interior, nullptr, "interior");
        add_model_node(main, nullptr, "body");
        vehicle.CabModel = &cab;
        vehicle.InteriorModel = &interior;
        vehicle.MainModel = &main;
        // Some tests compare the whole output word, so a bit left over from elsewhere would fail
        // them.
        PoKeys::BitsClear(~0);
    }
    ~CabLamp() override
    {
        Global.soundenabled = m_sound;
        PoKeys::BitsClear(~0);
    }

    TSubModel& node(TModel3d& Model, std::string const& Name, glm::vec3 Offset = glm::vec3(0.f))
    {
        return add_model_node(Model, Model.root, Name, Offset);
    }
    // Init without a number leaves the lamp with no output bit. The braces in an entry are
    // optional: "lamp" alone names the sub-models, the block form adds the sounds.
    TCabSwitch load(std::string const& Entry)
    {
        cParser parser(Entry);
        TCabSwitch lamp;
        lamp.Init();
        lamp.Load(parser, &vehicle);
        return lamp;
    }

    // Members are destroyed in reverse order, so the vehicle goes before the three models it
    // points at. Keep it declared after them.
    scratch_folder folder;
    fake_audio_renderer audio;
    TModel3d cab;
    TModel3d interior;
    TModel3d main;
    TDynamicObject vehicle;

private:
    bool m_sound;
};

TEST_F(CabLamp, StateShowsOneOfTheTwoSubModels)
{
    auto& on = node(cab, "lamp_on");
    auto& off = node(cab, "lamp_off");
    auto& single = node(cab, "single_on");
    TCabSwitch both;
    TCabSwitch only_on;
    ASSERT_TRUE(both.FindSubModels("lamp", &cab, false));
    ASSERT_TRUE(only_on.FindSubModels("single", &cab, true));
    // The last argument of FindSubModels is the state shown at once, before any Turn: true shows
    // single_on, false hides lamp_on and shows lamp_off.
    EXPECT_EQ(single.visible, 1);
    EXPECT_EQ(on.visible, 0);
    EXPECT_EQ(off.visible, 1);
    both.Turn(true);
    EXPECT_EQ(on.visible, 1);
    EXPECT_EQ(off.visible, 0);
    only_on.Turn(false);
    // Without an off sub-model, turning off just hides the on one.
    EXPECT_EQ(single.visible, 0);
    EXPECT_FALSE(TCabSwitch{}.FindSubModels("lamp", nullptr, true));
}

TEST_F(CabLamp, TurningSoundsEachChangeOnce)
{
    node(cab, "lamp_on");
    auto lamp = load("{ lamp soundinc: on.wav sounddec: off.wav }");
    lamp.Turn(true);
    lamp.Turn(true);
    // The second Turn(true) changes nothing, so the count stays at 1.
    EXPECT_EQ(audio.plays(lamp.SoundOn), 1);
    lamp.Turn(false);
    EXPECT_EQ(audio.plays(lamp.SoundOff), 1);
    lamp.SetGain(5.f);
    // A gain of 5 comes out as 2 on both sounds, the upper limit.
    EXPECT_FLOAT_EQ(lamp.SoundOn.get_gain(), 2.f);
    EXPECT_FLOAT_EQ(lamp.SoundOff.get_gain(), 2.f);
}

TEST_F(CabLamp, BoundLampFollowsItsFlagAndGoesDarkWithoutPower)
{
    auto& on = node(cab, "lamp_on");
    auto lamp = load("lamp");
    bool flag = false;
    lamp.AssignState(&flag);
    lamp.Turn(true);
    // Update reads the bound flag, which is still false, and so overrules the Turn(true) before
    // it.
    lamp.Update(true);
    EXPECT_FALSE(lamp.State);
    EXPECT_EQ(on.visible, 0);
    flag = true;
    lamp.Update(true);
    EXPECT_TRUE(lamp.State);
    EXPECT_EQ(on.visible, 1);
    lamp.Update(false);
    EXPECT_FALSE(lamp.State);
    EXPECT_EQ(on.visible, 0);
    // The flag stayed true through the power cut, so the lamp lights again without a Turn.
    lamp.Update(true);
    EXPECT_EQ(on.visible, 1);

    // an unbound lamp stays off after power comes back, until it is turned on again
    TCabSwitch plain;
    plain.Turn(true);
    plain.Update(false);
    plain.Update(true);
    EXPECT_FALSE(plain.State);
}

TEST_F(CabLamp, FeedbackBitFollowsTheState)
{
    TCabSwitch lamp;
    lamp.Init(3);
    // Number 3 gives the mask 1 << 3 = 8.
    EXPECT_EQ(lamp.FeedbackMask, 8);
    EXPECT_EQ(PoKeys::Bits() & 8u, 0u);
    lamp.Turn(true);
    EXPECT_EQ(PoKeys::Bits() & 8u, 8u);
    lamp.Update(false);
    EXPECT_EQ(PoKeys::Bits() & 8u, 0u);
    lamp.Turn(true);
    // Init on a lit lamp also switches it off and clears its bit.
    lamp.Init(3);
    EXPECT_EQ(PoKeys::Bits() & 8u, 0u);
    EXPECT_FALSE(lamp.State);

    // without a number no bit is touched; the numbers reach up to bit 31
    PoKeys::BitsSet(1);
    TCabSwitch none;
    none.Init();
    none.Turn(true);
    none.Turn(false);
    // Bit 0 was set by hand above. If a missing number were taken as bit 0, Turn(false) would have
    // cleared it.
    EXPECT_EQ(PoKeys::Bits(), 1u);
    TCabSwitch top;
    top.Init(31);
    top.Turn(true);
    EXPECT_EQ(PoKeys::Bits(), 0x80000001u);
    TCabSwitch beyond;
    beyond.Init(32);
    // 32 is one past the last bit of the word, so the lamp gets an empty mask.
    EXPECT_EQ(beyond.FeedbackMask, 0);
}

TEST_F(CabLamp, EntriesFindTheirSubModelsInTheCabInteriorAndMainModels)
{
    auto& in_cab = node(cab, "doors_on", {1.f, 2.f, 3.f});
    node(interior, "doors_off");
    auto& in_interior_only = node(interior, "sand_off", {0.f, 1.f, 0.f});
    auto& in_main = node(main, "light_on");
    EXPECT_EQ(load("doors").SubModelOn, &in_cab);
    // The interior has a doors_off, but the cab already matched with doors_on. The pair is not put
    // together from two models.
    EXPECT_EQ(load("doors").SubModelOff, nullptr);
    EXPECT_EQ(load("sand").SubModelOff, &in_interior_only);
    EXPECT_EQ(load("light").SubModelOn, &in_main);

    // sounds sit at the lamp unless they name an offset, and belong to the vehicle
    auto lamp = load("{ Doors soundinc: on.wav sounddec: { soundmain: off.wav offset: 0 0 1 } colour: red }");
    // "Doors" still finds doors_on, so the first sound takes that node's offset, while the second
    // keeps the 0 0 1 it names.
    EXPECT_EQ(lamp.SoundOn.offset(), glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(lamp.SoundOff.offset(), glm::vec3(0.f, 0.f, 1.f));
    EXPECT_EQ(lamp.SoundOn.owner(), &vehicle);
    EXPECT_FALSE(lamp.SoundOff.empty());
    // With only an off sub-model, the position comes from that one.
    EXPECT_EQ(load("sand").Position(), glm::vec3(0.f, 1.f, 0.f));
}

TEST_F(CabLamp, MissingSubModelsAreLoggedAsWritten)
{
    log_lines log;
    auto block = load("{ I_Missing }");
    auto plain = load("I_Missing");
    // The block form keeps the capitals of the name and the plain form lowers them, so each
    // spelling is logged once.
    EXPECT_EQ(log.count_starting_with(
                  "Bad model: failed to locate sub-model \"I_Missing\" in 3d model(s) of \"sm42\""),
              1u);
    EXPECT_EQ(log.count_starting_with(
                  "Bad model: failed to locate sub-model \"i_missing\" in 3d model(s) of \"sm42\""),
              1u);
    // A lamp with no sub-models still keeps its state, and its position is the origin.
    plain.Turn(true);
    EXPECT_TRUE(plain.State);
    EXPECT_EQ(plain.Position(), glm::vec3(0.f));
}

} // namespace
