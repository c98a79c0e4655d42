// Cab gauges read from entries of a cab definition against a cab model built in code: how the shown value follows
// the desired one, how it moves the sub-models, which sounds play, and the lit variant.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cab/cab_gauge.h"
#include "tests/cab/cab_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

// Builds nodes of a cab model in code, lets a TCabGauge read one entry that names such a node,
// then feeds it values and looks at the sub-models and the recorded sound plays. UpdateValue and
// the bound variables set the desired value; Update brings the shown value towards it, using the
// timer's step if the gauge has friction, and then moves the sub-models. PutValue sets the shown
// value directly, so tests of pure geometry need no step. An entry is a bare line or a block in
// braces, which can add a type and sounds. Nodes must exist before load(), as the lookup happens
// there.
class CabGauge : public cab_test
{
protected:
    TCabGauge load(std::string const& Entry, double Factor = 1.0)
    {
        cParser parser(Entry);
        TCabGauge gauge;
        gauge.Load(parser, &vehicle, Factor);
        return gauge;
    }
};

TEST_F(CabGauge, RotationFollowsTheScaledValue)
{
    auto& needle = node("needle");
    // After the kind of animation come scale, offset and friction, here 0.5, 0 and 0.
    auto gauge = load("needle rot 0.5 0 0");
    EXPECT_EQ(gauge.SubModel(), &needle);
    EXPECT_NE(needle.flags & submodel_flag::animated, 0u);
    gauge.UpdateValue(0.25f);
    step(0.01);
    gauge.Update(true);
    EXPECT_FLOAT_EQ(gauge.GetValue(), 0.25f);
    // 0.25 * 0.5 = 0.125 of a turn, which is 45 degrees.
    EXPECT_FLOAT_EQ(needle.rotationAngle, 45.f);
    EXPECT_EQ(needle.rotationAxis, glm::vec3(0.f, 1.f, 0.f));
}

TEST_F(CabGauge, TranslationAndWiperMoveTheirSubModels)
{
    auto& slider = node("slider");
    auto& wiper = node("wiper");
    auto& arm = node("arm", &wiper);
    auto& blade = node("blade", &arm);
    auto moving = load("slider mov 0.1 0.05 0");
    auto wiping = load("wiper wip 0.25 0 0");
    moving.PutValue(2.f);
    wiping.PutValue(1.f);
    moving.Update(true);
    wiping.Update(true);
    // 2 * 0.1 plus the offset 0.05 gives 0.25, along z.
    EXPECT_FLOAT_EQ(slider.translation.z, 0.25f);
    // A wiper turns its node, the child and the grandchild alike, each by 1 * 0.25 of a turn.
    for (auto const* part : {&wiper, &arm, &blade})
    {
        EXPECT_FLOAT_EQ(part->rotationAngle, 90.f) << part->name;
    }
}

TEST_F(CabGauge, FrictionSmoothsSmallStepsAndJumpsOnLargeOnes)
{
    node("needle");
    auto gauge = load("needle rot 1 0 0.2");
    gauge.UpdateValue(1.f);
    // each step of 0.01 s takes a twentieth of the way still left
    double expected = 0.0;
    // The share is the step over the friction, 0.01 / 0.2 = 0.05. The value goes 0.05, 0.0975 and
    // so on, and after ten steps stands at 1 - 0.95^10, about 0.40, hence the check against 0.5
    // below.
    for (int i = 0; i < 10; ++i)
    {
        step(0.01);
        gauge.Update(true);
        expected += (1.0 - expected) / 20.0;
        EXPECT_NEAR(gauge.GetValue(), expected, 1e-5) << "step " << i;
    }
    EXPECT_LT(gauge.GetValue(), 0.5f);
    // A step this long is not smoothed: the value lands on the target, where 0.1 / 0.2 would have
    // taken it only half of the way.
    step(0.1);
    gauge.Update(true);
    EXPECT_FLOAT_EQ(gauge.GetValue(), 1.f);
}

TEST_F(CabGauge, VariableScaleBlendsTowardsTheSecondScale)
{
    node("needle");
    auto gauge = load("needle rotvar 1 0 0 10 2");
    // The last two numbers of the entry are the value 10 at which the second scale 2 is reached.
    // At 5 the scale is halfway, 1.5, giving 7.5. At 20 it stays at 2, giving 40; a blend running
    // on would use 3 and give 60.
    for (auto [value, animation] : std::vector<std::pair<float, float>>{{5.f, 7.5f}, {20.f, 40.f}, {0.f, 0.f}})
    {
        gauge.PutValue(value);
        EXPECT_FLOAT_EQ(gauge.AnimationValue(), animation) << value;
    }
    // the pressure gauges' factor reaches both scales
    auto scaled = load("needle rotvar 1 0 0 10 2", 0.1);
    scaled.PutValue(20.f);
    // 20 * 2 * 0.1 = 4.
    EXPECT_FLOAT_EQ(scaled.AnimationValue(), 4.f);
}

TEST_F(CabGauge, DigitCounterTurnsEachDigitChild)
{
    auto& counter = node("counter");
    std::vector<TSubModel*> digits;
    // The digit at the start of a child's name is its decimal place. "label" has none and is left
    // alone.
    for (char const* name : {"0units", "1tens", "2hundreds", "3thousands", "9top"})
    {
        digits.push_back(&node(name, &counter));
    }
    auto& label = node("label", &counter);
    auto gauge = load("counter dgt 1 0 0");
    EXPECT_EQ(counter.flags & submodel_flag::animated, 0u);
    EXPECT_NE(digits[0]->flags & submodel_flag::animated, 0u);
    EXPECT_EQ(label.flags & submodel_flag::animated, 0u);

    gauge.PutValue(305.7f);
    gauge.Update(true);
    // Each digit turns its child by -36 degrees: 5 gives -180, 0 gives 0 and 3 gives -108. The
    // fraction is dropped, as 5.7 would turn the units to -205.2.
    std::vector<float> const angles{-180.f, 0.f, -108.f, 0.f, 0.f};
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        EXPECT_FLOAT_EQ(digits[i]->rotationAngle, angles[i]) << digits[i]->name;
    }
    EXPECT_FLOAT_EQ(label.rotationAngle, 0.f);

    // beyond what ten digits show, the counter stands at its largest value; NaN shows nothing but zeros
    gauge.PutValue(1e30f);
    gauge.Update(true);
    for (auto const* digit : digits)
    {
        EXPECT_FLOAT_EQ(digit->rotationAngle, -324.f) << digit->name;
    }
    gauge.PutValue(std::numeric_limits<float>::quiet_NaN());
    gauge.Update(true);
    for (auto const* digit : digits)
    {
        EXPECT_FLOAT_EQ(digit->rotationAngle, 0.f) << digit->name;
    }
    // Minus infinity ends at the nines as well, 9 * -36 = -324: the sign is not shown.
    gauge.PutValue(-std::numeric_limits<float>::infinity());
    gauge.Update(true);
    EXPECT_FLOAT_EQ(digits[0]->rotationAngle, -324.f);
}

TEST_F(CabGauge, DigitCounterWithoutChildrenShowsNothing)
{
    auto& counter = node("counter");
    auto gauge = load("counter dgt 1 0 0");
    gauge.PutValue(1e30f);
    gauge.Update(true);
    // The counter node itself is never turned in place of the missing digits, whatever the value.
    EXPECT_FLOAT_EQ(counter.rotationAngle, 0.f);
    EXPECT_EQ(counter.animation, submodel_animation::none);
}

TEST_F(CabGauge, ValueChangesPlayTheirSounds)
{
    node("lever");
    auto gauge = load("{ lever rot 0.1 0 0 soundinc: a.wav sounddec: b.wav sound1: c.wav }");
    // within a hundredth nothing changes
    gauge.PutValue(0.5f);
    // The call still returns true although the change is too small to be taken over or heard.
    EXPECT_TRUE(gauge.UpdateValue(0.504f));
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 0.5f);
    EXPECT_TRUE(audio.log.empty());

    ASSERT_NE(gauge.PositionSound(1), nullptr);
    EXPECT_TRUE(gauge.UpdateValue(1.f));
    // Position 1 has a sound of its own, and that one plays in place of the general increase
    // sound.
    EXPECT_EQ(audio.plays(*gauge.PositionSound(1)), 1);
    EXPECT_EQ(audio.plays(gauge.SoundIncrease()), 0);

    step(0.01);
    gauge.Update(true);
    EXPECT_TRUE(gauge.UpdateValue(2.f));
    // There is no sound for position 2, so the increase sound is used; the same goes for 0 and the
    // decrease sound below.
    EXPECT_EQ(audio.plays(gauge.SoundIncrease()), 1);
    EXPECT_TRUE(gauge.UpdateValue(0.f));
    EXPECT_EQ(audio.plays(gauge.SoundDecrease()), 1);
    EXPECT_EQ(gauge.PlayFlags(), 0);

    // one value between the whole ones makes every later move play exclusively: the increase sound, still
    // sounding, is not started again
    gauge.UpdateValue(0.5f);
    EXPECT_EQ(gauge.PlayFlags(), 2);
    gauge.UpdateValue(2.f);
    gauge.UpdateValue(3.f);
    EXPECT_EQ(gauge.PlayFlags(), 2);
    EXPECT_EQ(audio.plays(gauge.SoundIncrease()), 1);
}

TEST_F(CabGauge, FallbackPlaysOnlyWithoutASoundOfTheGaugesOwn)
{
    node("lever");
    sound_source fallback{sound_placement::internal, 7.5f};
    fallback.deserialize_string("d.wav", 0);
    auto silent = load("lever rot 0.1 0 0");
    // False means that the change found no sound to play, neither one of the gauge's own nor a
    // fallback.
    EXPECT_FALSE(silent.UpdateValue(1.f));
    EXPECT_TRUE(silent.UpdateValue(2.f, fallback));
    EXPECT_EQ(audio.plays(fallback), 1);

    auto sounding = load("{ lever rot 0.1 0 0 soundinc: a.wav }");
    EXPECT_TRUE(sounding.UpdateValue(1.f, fallback));
    EXPECT_EQ(audio.plays(sounding.SoundIncrease()), 1);
    // a move down has no sound of its own
    EXPECT_TRUE(sounding.UpdateValue(0.f, fallback));
    EXPECT_EQ(audio.plays(fallback), 2);

    sound_source nothing{sound_placement::internal, 7.5f};
    // A fallback without a sound loaded counts as none.
    EXPECT_FALSE(silent.UpdateValue(5.f, nothing));
}

TEST_F(CabGauge, LitSubModelShowsWhileTheSourceIsOnAndThereIsPower)
{
    auto& plain = node("lamp");
    auto& lit = node("lamp_on");
    bool source = true;
    auto gauge = load("{ lamp rot 1 0 0 soundon: a.wav soundoff: b.wav }");
    // The lit node is found by adding "_on" to the name in the entry.
    EXPECT_EQ(gauge.LitSubModel(), &lit);
    // The gauge keeps the pointer and reads the flag on each Update, so the variable must live as
    // long as the gauge is updated.
    gauge.AssignLitState(&source);
    gauge.Update(true);
    EXPECT_TRUE(gauge.LitState());
    EXPECT_EQ(lit.visible, 1);
    EXPECT_EQ(plain.visible, 0);
    EXPECT_EQ(audio.plays(gauge.SoundOn()), 1);

    // The argument is the power: without it the lamp goes dark although its source is still on.
    // The second call checks that the sound belongs to the change and is not repeated while the
    // lamp stays dark.
    gauge.Update(false);
    gauge.Update(false);
    EXPECT_EQ(lit.visible, 0);
    EXPECT_EQ(plain.visible, 1);
    EXPECT_EQ(audio.plays(gauge.SoundOff()), 1);

    // the lit variant turns with the plain one
    gauge.PutValue(0.125f);
    gauge.Update(true);
    EXPECT_FLOAT_EQ(plain.rotationAngle, 45.f);
    EXPECT_FLOAT_EQ(lit.rotationAngle, 45.f);
}

TEST_F(CabGauge, SubModelsAreFoundUnderOffInTheCabModelBeforeTheInterior)
{
    TModel3d interior;
    add_model_node(interior, nullptr, "inside");
    add_model_node(interior, interior.root, "knob");
    auto& other = add_model_node(interior, interior.root, "dial");
    vehicle.InteriorModel = &interior;
    auto& knob_off = node("knob_off");
    // The interior has a node named exactly "knob", yet "knob_off" in the cab model wins: both
    // spellings are tried there before the interior is searched.
    EXPECT_EQ(load("knob rot 1 0 0").SubModel(), &knob_off);
    EXPECT_EQ(load("dial rot 1 0 0").SubModel(), &other);
}

TEST_F(CabGauge, MissingSubModelIsLoggedAndTheGaugeStillTakesValues)
{
    node("needle");
    log_lines log;
    // The two forms differ in spelling: a block keeps the capitals of the name, a bare line is
    // lowered, so each message below is logged once.
    auto block = load("{ Missing_Needle rot 1 0 0 soundinc: a.wav }");
    auto plain = load("Missing_Needle rot 1 0 0");
    EXPECT_EQ(log.count_starting_with("Bad model: failed to locate sub-model \"Missing_Needle\" in 3d model(s) of "
                                      "\"ep07\""),
              1u);
    EXPECT_EQ(log.count_starting_with("Bad model: failed to locate sub-model \"missing_needle\" in 3d model(s) of "
                                      "\"ep07\""),
              1u);
    // Values and sounds do not need a sub-model; only the movement is missing, and the position is
    // the origin.
    EXPECT_TRUE(block.UpdateValue(1.f));
    EXPECT_EQ(audio.plays(block.SoundIncrease()), 1);
    block.Update(true);
    EXPECT_FLOAT_EQ(block.GetValue(), 1.f);
    EXPECT_EQ(block.Position(), glm::vec3(0.f));

    // it is a model message: filtering those drops it
    Global.logs_filter = static_cast<std::uint32_t>(log_type::model);
    log_lines filtered;
    load("elsewhere rot 1 0 0");
    EXPECT_EQ(filtered.count_starting_with("Bad model"), 0u);
}

TEST_F(CabGauge, BlockAttributes)
{
    node("button", nullptr, {0.5f, 1.5f, 2.f});
    struct case_
    {
        std::string type;
        int expected;
    };
    // The types combine as bits: "pushtoggle" is 2 + 1 = 3 and "delayed" 6 contains the 2 of
    // "push". Capitals do not matter, and an unknown word gives 1, the same as "toggle" or no
    // type.
    for (auto const& [type, expected] : std::vector<case_>{{"push", 2},
                                                           {"impulse", 2},
                                                           {"Return", 2},
                                                           {"delayed", 6},
                                                           {"pushtoggle", 3},
                                                           {"toggle", 1},
                                                           {"whatever", 1}})
    {
        EXPECT_EQ(load("{ button rot 1 0 0 type: " + type + " }").Type(), expected) << type;
    }
    EXPECT_EQ(load("button rot 1 0 0").Type(), 1);

    // sounds sit at the sub-model unless they give an offset, and take the entry's soundproofing unless they have
    // their own; unknown words are passed over
    auto gauge = load("{ button rot 1 0 0 colour: red soundinc: a.wav sounddec: { soundmain: b.wav offset: 1 2 3 "
                      "soundproofing: [1 1 1 1 1 1] } soundproofing: [0.5, 0.4, 0.3, 0.2, 0.1, 0.05] sound2: c.wav }");
    EXPECT_EQ(gauge.SoundIncrease().offset(), glm::vec3(0.5f, 1.5f, 2.f));
    EXPECT_EQ(gauge.SoundDecrease().offset(), glm::vec3(1.f, 2.f, 3.f));
    ASSERT_TRUE(gauge.SoundIncrease().soundproofing().has_value());
    EXPECT_FLOAT_EQ((*gauge.SoundIncrease().soundproofing())[5], 0.05f);
    EXPECT_FLOAT_EQ((*gauge.SoundDecrease().soundproofing())[5], 1.f);
    ASSERT_NE(gauge.PositionSound(2), nullptr);
    EXPECT_FLOAT_EQ((*gauge.PositionSound(2)->soundproofing())[0], 0.5f);
    EXPECT_EQ(gauge.SoundIncrease().owner(), &vehicle);
    EXPECT_EQ(gauge.PositionSound(2)->owner(), &vehicle);
}

TEST_F(CabGauge, PositionSoundKeys)
{
    node("switch");
    // the first definition of a position wins; "sound-1:" is position -1
    auto gauge = load("{ switch rot 1 0 0 sound3: a.wav sound3: b.wav sound-1: c.wav }");
    ASSERT_NE(gauge.PositionSound(3), nullptr);
    ASSERT_NE(gauge.PositionSound(-1), nullptr);
    gauge.UpdateValue(3.f);
    EXPECT_EQ(audio.plays(*gauge.PositionSound(3)), 1);

    // keys whose characters make no number still have their definitions read, and keep no sound; a key without any
    // of them reads no definition
    auto odd = load("{ switch rot 1 0 0 sound-: a.wav sound99999999999: b.wav soundx: type: push }");
    // Type 2 shows that "soundx:" took no definition: had it done so, "type:" would have been
    // swallowed and the type would be 1.
    EXPECT_EQ(odd.Type(), 2);
    EXPECT_EQ(odd.PositionSound(0), nullptr);
    EXPECT_TRUE(odd.SoundIncrease().empty());
}

TEST_F(CabGauge, ValuesThatAreNotFiniteRunClean)
{
    node("needle");
    auto gauge = load("{ needle rot 1 0 0.2 sound1: a.wav soundinc: b.wav }");
    // The finite 1 comes last on purpose: it shows that a gauge which was given NaN or infinity
    // still takes an ordinary value afterwards.
    for (float const value : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                              std::numeric_limits<float>::infinity(), 1.f})
    {
        gauge.UpdateValue(value);
        step(0.01);
        gauge.Update(true);
    }
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 1.f);
}

TEST_F(CabGauge, BoundVariablesSetTheDesiredValue)
{
    node("needle");
    auto gauge = load("needle rot 1 0 0");
    // With nothing bound the call leaves the desired value as it is.
    gauge.UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 0.f);
    bool flag = true;
    double pressure = 3.5;
    float current = 120.f;
    int notch = 7;
    gauge.AssignBool(&flag);
    gauge.UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 1.f);
    // A new binding replaces the one before, of whatever type: the value is now 3.5 and no longer
    // the flag's 1.
    gauge.AssignDouble(&pressure);
    gauge.UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 3.5f);
    gauge.AssignFloat(&current);
    gauge.UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 120.f);
    gauge.AssignInt(&notch);
    gauge.UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(gauge.GetDesiredValue(), 7.f);
}

TEST_F(CabGauge, InitSetsUpWithoutAParser)
{
    auto& hand = node("hand", nullptr, {0.f, 2.f, 0.f});
    TCabGauge gauge;
    // Gives directly what an entry would hold: the node, no lit node, the animation, the scale
    // 1/60, offset and friction 0, and the start value 15.
    gauge.Init(&hand, nullptr, TCabGauge::animation_rotate, 1.f / 60.f, 0.f, 0.f, 15.f);
    EXPECT_FLOAT_EQ(gauge.GetValue(), 15.f);
    EXPECT_EQ(gauge.Position(), glm::vec3(0.f, 2.f, 0.f));
    gauge.Update(true);
    // 15 / 60 is a quarter of a turn.
    EXPECT_FLOAT_EQ(hand.rotationAngle, 90.f);
}

} // namespace
