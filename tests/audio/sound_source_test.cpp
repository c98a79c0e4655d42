#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <limits>

#include <gtest/gtest.h>

#include "audio/sound_source.h"
#include "audio/sound_transcripts.h"
#include "core/parser.h"
#include "tests/audio/fake_vehicle.h"
#include "tests/support/fake_audio.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/saved_value.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

constexpr std::int32_t main_piece = sound_source::main_piece;
constexpr std::int32_t begin_piece = sound_source::begin_piece;
constexpr std::int32_t end_piece = sound_source::end_piece;

std::int32_t pitch_piece(std::uint32_t Index)
{
    return static_cast<std::int32_t>(Index | sound_source::pitch_set_bit);
}

// Sounds a.wav .. d.wav under "sounds/" of a scratch tree, a vehicle setup and the fake renderer.
class SoundSourceTest : public ::testing::Test
{
protected:
    SoundSourceTest()
    {
        for (auto const* name : {"sounds/a.wav", "sounds/b.wav", "sounds/c.wav", "sounds/d.wav", "sounds/sub/d.wav"})
        {
            put(name);
        }
    }

    static void put(fs::path const& Target)
    {
        fs::create_directories(Target.parent_path());
        fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / "click.wav", Target, fs::copy_options::overwrite_existing);
    }

    static sound_source read(std::string const& Text, int Kind = 0, int Flags = 0)
    {
        sound_source sound(sound_placement::general, 50.f);
        sound.deserialize_string(Text, Kind, Flags);
        return sound;
    }

    std::string path(buffer_handle Handle) const { return renderer.buffer(Handle).path; }

    // The files of the emitters of the source, in the order the emitters were made.
    std::vector<std::string> files_of(sound_source const& Sound) const
    {
        std::vector<std::string> files;
        for (auto const& emitter : renderer.emitters)
        {
            if (emitter.sound == &Sound)
            {
                for (auto const buffer : emitter.buffers)
                {
                    files.push_back(path(buffer));
                }
            }
        }
        return files;
    }

    // What a source plays: started looping, then stopped.
    std::vector<std::string> heard(sound_source& Sound)
    {
        Sound.play(sound_source::looping);
        Sound.stop();
        return files_of(Sound);
    }

    // The pitch-set pieces that play starts at the pitch.
    std::vector<std::uint32_t> started_at(sound_source& Sound, float Pitch)
    {
        Sound.pitch(Pitch).play(sound_source::looping);
        std::vector<std::uint32_t> pieces;
        for (auto const& emitter : renderer.emitters)
        {
            if (emitter.sound == &Sound)
            {
                pieces.push_back(static_cast<std::uint32_t>(emitter.sequence.front()) & ~sound_source::pitch_set_bit);
            }
        }
        return pieces;
    }

    scratch_folder scratch;
    vehicle_setup setup;
    fake_audio_renderer renderer;
    // the settings the tests change
    saved_value<bool> saved_sound{Global.soundenabled};
    saved_value<camera_record> saved_camera{Global.camera};
    saved_value<std::string> saved_language{Global.lang};
    saved_value<std::string> saved_asset_path{Global.current_asset_path};
    saved_value<bool> saved_free_camera{freefly};
};

// --- definitions ---------------------------------------------------------------------------------------------------

TEST_F(SoundSourceTest, BlockFormReadsItsKeysUpToTheClosingBrace)
{
    cParser input("{ soundbegin: a soundmain: A.wav soundend: c range: 250 placement: engine offset: [1, 2, 3]\n"
                  "  frequencyfactor: 2 frequencyoffset: 0.5 amplitudefactor: 3 amplitudeoffset: 0.25\n"
                  "  unknown: takes-no-value }\n"
                  "after",
                  cParser::buffer_TEXT);
    sound_source sound(sound_placement::general, 50.f);
    sound.deserialize(input, 0);
    EXPECT_EQ(input.readString(), "after");

    EXPECT_EQ(sound.get_range(), 250.f);
    EXPECT_EQ(sound.placement(), sound_placement::engine);
    EXPECT_EQ(sound.offset(), glm::vec3(1, 2, 3));
    EXPECT_EQ(sound.frequency_factor, 2.f);
    EXPECT_EQ(sound.frequency_offset, 0.5f);
    EXPECT_EQ(sound.amplitude_factor, 3.f);
    EXPECT_EQ(sound.amplitude_offset, 0.25f);
    // the begin piece named the main piece's file and is dropped; the end piece stays
    EXPECT_FALSE(sound.has_begin_and_end());
    EXPECT_THAT(heard(sound), ElementsAre("sounds/a.wav", "sounds/c.wav"));
}

TEST_F(SoundSourceTest, InlineFormsReadTheirNamesAndValues)
{
    struct inline_case
    {
        char const* text;
        int kind;
        int flags;
        std::vector<std::string> heard;
        float range, amplitude_factor, amplitude_offset, frequency_factor, frequency_offset;
    };
    std::vector<inline_case> const cases{
        {"a.wav", 0, 0, {"sounds/a.wav"}, 50, 1, 0, 1, 0},
        {"A.WAV 120 0.5 0.1 2 0.3", 0, 7, {"sounds/a.wav"}, 120, 0.5f, 0.1f, 2, 0.3f},
        {"a 0.5 0.1 2 0.3", 0, 6, {"sounds/a.wav"}, 50, 0.5f, 0.1f, 2, 0.3f},
        // a value that is not there leaves its field
        {"a 120 0.5", 0, 7, {"sounds/a.wav"}, 120, 1, 0, 1, 0},
        {"Sub\\D.wav", 0, 0, {"sounds/sub/d.wav"}, 50, 1, 0, 1, 0},
        {"b a c 80", 1, 1, {"sounds/b.wav", "sounds/a.wav", "sounds/c.wav"}, 80, 1, 0, 1, 0},
        // a piece found nowhere is silent; the others play
        {"b missing c", 1, 0, {}, 50, 1, 0, 1, 0},
    };
    for (auto const& c : cases)
    {
        auto sound = read(c.text, c.kind, c.flags);
        EXPECT_EQ(heard(sound), c.heard) << c.text;
        EXPECT_EQ(sound.get_range(), c.range) << c.text;
        EXPECT_EQ(sound.amplitude_factor, c.amplitude_factor) << c.text;
        EXPECT_EQ(sound.amplitude_offset, c.amplitude_offset) << c.text;
        EXPECT_EQ(sound.frequency_factor, c.frequency_factor) << c.text;
        EXPECT_EQ(sound.frequency_offset, c.frequency_offset) << c.text;
    }

    // a random choice among names, with the values after it
    auto chosen = read("[ a b ] 75", 0, 1);
    auto const files = heard(chosen);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0] == "sounds/a.wav" || files[0] == "sounds/b.wav") << files[0];
    EXPECT_EQ(chosen.get_range(), 75.f);
}

TEST_F(SoundSourceTest, SoundSetSplitsAtTheBar)
{
    auto sound = read("{ soundset: B|a|C.wav }");
    EXPECT_TRUE(sound.has_begin_and_end());
    EXPECT_THAT(heard(sound), ElementsAre("sounds/b.wav", "sounds/a.wav", "sounds/c.wav"));
}

TEST_F(SoundSourceTest, ABrokenFileLeavesASilentPieceAndTheDefinitionGoesOn)
{
    write_file("sounds/broken.wav", "not a sound at all");
    log_lines log;
    auto sound = read("{ soundbegin: broken soundmain: a range: 300 }");
    EXPECT_EQ(log.count_starting_with("Bad file: failed to load audio file \"broken\" (sound: sf_open failed)"), 1u);
    EXPECT_EQ(sound.get_range(), 300.f);
    EXPECT_THAT(heard(sound), ElementsAre("sounds/a.wav"));

    // a source of nothing but broken pieces ignores play
    auto silent = read("broken");
    EXPECT_TRUE(silent.empty());
    silent.play(sound_source::looping);
    EXPECT_THAT(files_of(silent), IsEmpty());
}

TEST_F(SoundSourceTest, SoundproofingValuesBecomeTheirSquareRoots)
{
    TDynamicObject vehicle, other;
    auto sound = read("{ soundmain: a placement: engine soundproofing: [0.25, -1, 4, -0.5, 0.81, 1] }");
    sound.owner(&vehicle);
    audio::Listener.vehicle = &vehicle;
    sound.play(sound_source::looping);
    auto const factor = [&]()
    {
        renderer.frame();
        return renderer.emitters.front().synced.back().soundproofing;
    };
    struct listener_case
    {
        TDynamicObject* listener;
        int cab;
        bool leaning_out;
        bool free_camera;
        float factor;
    };
    std::vector<listener_case> const cases{
        {&vehicle, -1, false, false, 0.5f},   // column 0: the square root of 0.25
        {&vehicle, 0, false, false, 1.f},     // -1: the vehicle's own engine row, column 1
        {&vehicle, 1, false, false, 1.f},     // 4 is clamped to 1
        {&vehicle, 0, true, false, 0.f},      // leaning out, column 3: -0.5 is clamped to 0
        {&vehicle, 0, false, true, 0.9f},     // free camera at the vehicle, column 4
        {&other, 0, false, true, 0.8062258f}, // outside, column 5, through the other's external row
        {nullptr, 0, false, false, 1.f},      // no listener vehicle: column 5, nothing more
    };
    for (auto const& c : cases)
    {
        audio::Listener = {c.listener, c.leaning_out};
        freefly = c.free_camera;
        vehicle.cab = c.cab;
        EXPECT_FLOAT_EQ(factor(), c.factor) << c.cab << c.leaning_out << c.free_camera;
    }
}

TEST_F(SoundSourceTest, SoundproofingFollowsTheVehiclesTablesAndTheListener)
{
    TDynamicObject vehicle, cab_vehicle;
    sound_source engine(sound_placement::engine, 100.f);
    engine.deserialize_string("a", 0);
    engine.owner(&vehicle);
    sound_source scenery(sound_placement::external, 100.f);
    scenery.deserialize_string("b", 0);
    sound_source ambient(sound_placement::external, -200.f);
    ambient.deserialize_string("c", 0);
    sound_source general(sound_placement::general, -300.f);
    general.deserialize_string("d", 0);

    audio::Listener.vehicle = &cab_vehicle;
    for (auto* sound : {&engine, &scenery, &ambient, &general})
    {
        sound->play(sound_source::looping);
    }
    renderer.frame();
    auto const factor = [&](sound_source const& Sound)
    {
        for (auto const& emitter : renderer.emitters)
        {
            if (emitter.sound == &Sound)
            {
                return emitter.synced.back().soundproofing;
            }
        }
        return -1.f;
    };
    constexpr float A = 0.8062258f, B = 0.4472136f;
    // another vehicle's engine, heard from cab 0 of the listener's: its engine row outside times the cab's
    // external row at column 1
    EXPECT_FLOAT_EQ(factor(engine), A * B);
    // a scenery sound in the cab: the external row
    EXPECT_FLOAT_EQ(factor(scenery), B);
    // a quiet ambient one: the row of placement 4, and 0.4 of it
    EXPECT_FLOAT_EQ(factor(ambient), 0.1f * 0.4f);
    EXPECT_FLOAT_EQ(factor(general), 0.4f);

    // the factor is kept while the listener stays; a change of the table alone is not seen
    cab_vehicle.soundproofing[2][1] = 0.5f;
    renderer.frame();
    EXPECT_FLOAT_EQ(factor(scenery), B);
    cab_vehicle.cab = 1;
    cab_vehicle.soundproofing[2][2] = 0.25f;
    renderer.frame();
    EXPECT_FLOAT_EQ(factor(scenery), 0.25f);
}

TEST_F(SoundSourceTest, PitchSetWindowsOverlapByTheCrossfade)
{
    // thresholds 0, 50 and 100, crossfade 20, top 100: windows [0, 50), [40, 100) and [90, 100)
    struct window_case
    {
        float pitch;
        std::vector<std::uint32_t> pieces;
    };
    std::vector<window_case> const cases{
        {0.f, {0}},   {0.39f, {0}},    {0.4f, {0, 1}}, {0.45f, {0, 1}}, {0.5f, {1}},
        {0.89f, {1}}, {0.95f, {1, 2}}, {1.f, {1, 2}},  {1.5f, {}},      {-2.f, {0}},
    };
    for (auto const& c : cases)
    {
        auto sound = read("{ sound100: c sound0: a sound50: b crossfade: 20 }");
        EXPECT_EQ(started_at(sound, c.pitch), c.pieces) << c.pitch;
    }

    // at 45 % piece 0 fades out and piece 1 fades in, both at about 0.7
    auto sound = read("{ sound0: a sound50: b sound100: c crossfade: 20 }");
    sound.gain(1.f).pitch(0.45f).play(sound_source::looping);
    renderer.frame();
    ASSERT_EQ(renderer.emitters.size(), 2u);
    float const half = 0.5f / (1.f - 0.57f * 0.5f);
    for (auto const& emitter : renderer.emitters)
    {
        EXPECT_NEAR(emitter.synced.back().gain, half, 1e-5f);
        EXPECT_TRUE(emitter.looping);
    }
    // the source's own pitch and gain stay as set
    EXPECT_EQ(sound.get_gain(), 1.f);
    EXPECT_EQ(sound.get_pitch(), 0.45f);
}

TEST_F(SoundSourceTest, ValuesAreClampedAndDefaulted)
{
    // "crossfade: 150" is 100: at 50 % of thresholds 0 and 100 both pieces sound at the midpoint of their fades
    auto faded = read("{ sound0: a sound100: b crossfade: 150 }");
    faded.pitch(0.5f).play(sound_source::looping);
    renderer.frame();
    ASSERT_EQ(renderer.emitters.size(), 2u);
    for (auto const& emitter : renderer.emitters)
    {
        EXPECT_NEAR(emitter.synced.back().gain, 0.5f / (1.f - 0.57f * 0.5f), 1e-5f);
        EXPECT_NEAR(emitter.synced.back().pitch, 1.f, 1e-5f);
    }

    EXPECT_EQ(read("{ soundmain: a startoffset: 2 }").start_offset(), 1.f);
    EXPECT_EQ(read("{ soundmain: a startoffset: -3 }").start_offset(), 0.f);
    EXPECT_EQ(read("{ soundmain: a startoffset: 0.25 }").start_offset(), 0.25f);

    // "pitchvariation: 0" gives exactly 1; without the key it is drawn once, at the first play
    auto const variation = [&](sound_source& Sound)
    {
        Sound.play();
        renderer.frame();
        return renderer.emitters.back().pitch_variation;
    };
    auto steady = read("{ soundmain: a pitchvariation: 0 }");
    EXPECT_EQ(variation(steady), 1.f);
    auto drawn = read("{ soundmain: b }");
    float const first = variation(drawn);
    EXPECT_GE(first, 0.975f);
    EXPECT_LE(first, 1.025f);
    EXPECT_EQ(variation(drawn), first);
    auto wide = read("{ soundmain: c pitchvariation: 0.1 }");
    float const spread = variation(wide);
    EXPECT_GE(spread, 0.95f);
    EXPECT_LE(spread, 1.05f);

    // a law whose inputs make no number (0 x infinity) leaves the sound silent, not at a gain the device refuses,
    // and keeps the pitch it had
    sound_source law(sound_placement::external, 50.f);
    law.gain(std::numeric_limits<float>::infinity());
    EXPECT_EQ(law.get_gain(), 2.f);
    law.gain(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(law.get_gain(), 0.f);
    law.pitch(0.8f);
    law.pitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(law.get_pitch(), 0.8f);
}

TEST_F(SoundSourceTest, PitchKeysGiveThePiecesTheirRecordedPitch)
{
    // at 22.5 % piece 0 is halfway to threshold 45, whose piece was recorded at 0.8 of its pitch
    struct pitch_case
    {
        char const* keys;
        float pitch;
    };
    std::vector<pitch_case> const cases{
        {"pitch45: 0.8", 0.9f},
        {"pitch45: 0", 1.f},
        {"pitch45: -2", 1.f},
        {"pitch46: 0.5", 1.f},             // no piece of that threshold
        {"pitch45: 0.8 pitch: 0.5", 0.9f}, // a pitch key without digits takes no value
        {"sound-: d pitch45: 0.8", 0.9f},  // a lone "-" makes no piece and takes its file name
    };
    for (auto const& c : cases)
    {
        auto sound = read(std::string("{ sound0: a sound45: b ") + c.keys + " }");
        sound.pitch(0.225f).play(sound_source::looping);
        renderer.frame();
        ASSERT_EQ(renderer.playing({pitch_piece(0)}).size(), 1u) << c.keys;
        EXPECT_NEAR(renderer.playing({pitch_piece(0)})[0]->synced.back().pitch, c.pitch, 1e-5f) << c.keys;
        renderer.emitters.clear();
    }
}

// --- play and stop -------------------------------------------------------------------------------------------------

TEST_F(SoundSourceTest, ALoopingSoundStartsOnceAndOneShotsOverlap)
{
    auto loop = read("a");
    loop.play(sound_source::looping);
    loop.play(sound_source::looping);
    renderer.frame();
    loop.play(sound_source::looping);
    ASSERT_EQ(renderer.playing({main_piece}).size(), 1u);
    auto& emitter = *renderer.playing({main_piece})[0];
    EXPECT_TRUE(emitter.looping);
    EXPECT_EQ(emitter.starts, 1);
    EXPECT_EQ(emitter.range, 50.f);
    EXPECT_EQ(emitter.synced.back().category, 2); // no owner, positive range: positional
    renderer.emitters.clear();

    auto shot = read("b");
    shot.play();
    shot.play();
    EXPECT_EQ(renderer.playing({main_piece}).size(), 2u);
    renderer.frame();
    EXPECT_FALSE(renderer.emitters.front().looping);
    // one of them ends; the other still counts
    renderer.emitters.front().finish();
    renderer.frame();
    EXPECT_EQ(renderer.emitters.size(), 1u);
    EXPECT_TRUE(shot.is_playing());
    renderer.emitters.front().finish();
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());
    EXPECT_FALSE(shot.is_playing());

    // with a begin piece the second play waits for the first
    auto started = read("{ soundbegin: c soundmain: d }");
    started.play();
    started.play();
    EXPECT_EQ(renderer.emitters.size(), 1u);

    // with sound switched off nothing plays
    Global.soundenabled = false;
    auto off = read("a");
    off.play();
    EXPECT_FALSE(off.is_playing());
    EXPECT_EQ(renderer.emitters.size(), 1u);
}

TEST_F(SoundSourceTest, TheBeginPieceHandsOverToTheLoopAndTheEndFollowsTheStop)
{
    auto sound = read("{ soundbegin: b soundmain: a soundend: c }");
    sound.play(sound_source::looping);
    ASSERT_EQ(renderer.playing({begin_piece, main_piece}).size(), 1u);
    auto& emitter = renderer.emitters.front();
    renderer.frame();
    EXPECT_EQ(emitter.starts, 1);
    EXPECT_FALSE(emitter.looping); // the begin piece plays once
    EXPECT_TRUE(sound.is_playing());

    emitter.finish();
    renderer.frame();
    EXPECT_TRUE(emitter.advanced);
    EXPECT_TRUE(emitter.looping); // the main piece loops
    EXPECT_THAT(emitter.sequence, ElementsAre(main_piece));

    // the loop stops at the next update, the end piece plays on an emitter of its own
    sound.stop();
    ASSERT_EQ(renderer.playing({end_piece}).size(), 1u);
    renderer.frame();
    ASSERT_EQ(renderer.emitters.size(), 1u);
    EXPECT_THAT(renderer.emitters.front().sequence, ElementsAre(end_piece));
    EXPECT_FALSE(sound.is_playing()); // the end piece does not count
    renderer.emitters.front().finish();
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());

    // the next start plays the begin piece again
    sound.play(sound_source::looping);
    EXPECT_EQ(renderer.playing({begin_piece, main_piece}).size(), 1u);
}

TEST_F(SoundSourceTest, PiecesThatEndWithinOneFrameReleaseTheirCounts)
{
    log_lines log;
    for (auto const* text : {"{ soundbegin: b soundmain: a }", "{ soundbegin: b sound0: a sound100: c }"})
    {
        auto sound = read(text);
        sound.play();
        renderer.frame();
        auto& emitter = renderer.emitters.front();
        emitter.finish();
        emitter.finish();
        renderer.frame();
        EXPECT_TRUE(renderer.emitters.empty()) << text;
        EXPECT_FALSE(sound.is_playing()) << text;
    }
    EXPECT_EQ(log.count_starting_with("sound: negative sound playcount!!"), 0u);
}

TEST_F(SoundSourceTest, ADistantSoundIsRefusedThenResumesWithItsMainPiece)
{
    sound_source sound(sound_placement::external, 100.f);
    sound.deserialize_string("{ soundbegin: b soundmain: a }", 0);
    sound.offset({600, 0, 0});
    sound.play(sound_source::looping);
    EXPECT_TRUE(renderer.emitters.empty()); // 600 m is beyond five times its range
    Global.camera.position = {200, 0, 0};
    sound.play(sound_source::looping);
    EXPECT_EQ(renderer.playing({main_piece}).size(), 1u);

    // no limit at -1; -200 starts within 1000 m, heard at the listener and quieter
    sound_source everywhere(sound_placement::general, -1.f);
    everywhere.deserialize_string("c", 0);
    everywhere.offset({100000, 0, 0});
    everywhere.play();
    EXPECT_EQ(files_of(everywhere).size(), 1u);
    sound_source ambient(sound_placement::general, -200.f);
    ambient.deserialize_string("d", 0);
    ambient.offset({1201, 0, 0});
    ambient.play();
    EXPECT_TRUE(files_of(ambient).empty());
    ambient.offset({1199, 0, 0});
    ambient.play();
    ASSERT_EQ(files_of(ambient).size(), 1u);
    renderer.frame();
    auto const& heard = renderer.emitters.back().synced.back();
    EXPECT_EQ(heard.category, 3);
    EXPECT_FLOAT_EQ(heard.soundproofing, 0.4f);
    EXPECT_EQ(heard.location, glm::dvec3(1199, 0, 0));
}

TEST_F(SoundSourceTest, StopLimitsTheEndPieceAndCanSkipIt)
{
    auto sound = read("{ soundmain: a soundend: c }");
    sound.play(sound_source::looping);
    renderer.frame();
    sound.stop();
    sound.stop();
    sound.stop();
    EXPECT_EQ(renderer.playing({end_piece}).size(), 2u);

    auto quiet = read("{ soundmain: b soundend: c }");
    quiet.play(sound_source::looping);
    renderer.frame();
    quiet.stop(true);
    renderer.frame();
    EXPECT_TRUE(files_of(quiet).empty());
    EXPECT_FALSE(quiet.is_playing());

    // stop with nothing playing starts nothing
    auto idle = read("{ soundmain: b soundend: c }");
    idle.stop();
    EXPECT_TRUE(files_of(idle).empty());
}

TEST_F(SoundSourceTest, EmittersThatCannotPlayReleaseTheirCounts)
{
    auto refused = read("a");
    refused.play(sound_source::looping);
    renderer.emitters.front().next_result = audio_emitter::no_source;
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());
    EXPECT_FALSE(refused.is_playing());

    auto far = read("b");
    far.play(sound_source::looping);
    renderer.frame();
    renderer.emitters.front().next_result = audio_emitter::out_of_reach;
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());
    EXPECT_FALSE(far.is_playing());

    // a vehicle that leaves its track silences its sounds
    TDynamicObject vehicle;
    auto engine = read("c");
    engine.owner(&vehicle);
    engine.play(sound_source::looping);
    renderer.frame();
    EXPECT_EQ(renderer.emitters.front().synced.back().category, 1);
    vehicle.on_track = false;
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());
    EXPECT_FALSE(engine.is_playing());
}

TEST_F(SoundSourceTest, ACountDrivenBelowZeroIsReportedOnceAndKeptAtZero)
{
    auto sound = read("a");
    fake_emitter stray;
    stray.sequence = {main_piece};
    stray.processed = 1; // finished, and never counted
    log_lines log;
    sound.update(stray);
    EXPECT_THAT(log.take(), ElementsAre("sound: negative sound playcount!!"));
    EXPECT_FALSE(sound.is_playing());
    sound.play(sound_source::looping);
    EXPECT_TRUE(sound.is_playing());
}

TEST_F(SoundSourceTest, APitchSetPlaysItsBeginPieceAndLeavesAWindowItsPitchLeft)
{
    auto sound = read("{ soundbegin: b sound0: a sound100: c pitch100: 1.25 }");
    sound.pitch(0.2f).play(sound_source::looping);
    ASSERT_EQ(renderer.playing({begin_piece, pitch_piece(0)}).size(), 1u);
    auto& emitter = renderer.emitters.front();
    renderer.frame();
    EXPECT_FALSE(emitter.looping);
    EXPECT_EQ(emitter.synced.back().pitch, 1.f); // the begin piece sounds as recorded
    emitter.finish();
    renderer.frame();
    EXPECT_TRUE(emitter.looping);
    // a fifth of the way to the next piece, recorded at 1.25 of its pitch
    EXPECT_NEAR(emitter.synced.back().pitch, 1.05f, 1e-5f);

    sound.pitch(1.5f);
    renderer.frame();
    EXPECT_TRUE(renderer.emitters.empty());
    EXPECT_FALSE(sound.is_playing());
}

TEST_F(SoundSourceTest, TranscriptsAreHandedOnWheneverACountReachesOne)
{
    put("sounds/radio.wav");
    write_file("sounds/radio-pl.txt", "[0][50]Dispatcher calling\n");
    Global.lang = "pl";
    auto const before = audio::Transcripts.lines().size();
    auto sound = read("radio");
    sound.play();
    sound.play();
    EXPECT_EQ(audio::Transcripts.lines().size(), before + 1);
    EXPECT_EQ(audio::Transcripts.lines().back().text, "Dispatcher calling");
    renderer.frame();
    renderer.emitters.front().finish();
    renderer.frame();
    EXPECT_EQ(audio::Transcripts.lines().size(), before + 2);

    // a muted sound shows nothing
    auto muted = read("radio");
    muted.gain(0.f).play();
    EXPECT_EQ(audio::Transcripts.lines().size(), before + 2);
}

TEST_F(SoundSourceTest, DestructionDropsTheEmitters)
{
    {
        auto sound = read("a");
        sound.play();
        sound.play();
        EXPECT_EQ(renderer.emitters.size(), 2u);
    }
    EXPECT_TRUE(renderer.emitters.empty());
}

TEST_F(SoundSourceTest, CopiedSoundsStartSilent)
{
    auto templ = read("{ soundbegin: b sound0: a sound100: c soundend: d }");
    templ.pitch(0.3f).play(sound_source::looping);
    EXPECT_TRUE(templ.is_playing());
    sound_source copy(sound_placement::internal, 20.f);
    copy.copy_sounds(templ);
    EXPECT_FALSE(copy.is_playing());
    EXPECT_TRUE(copy.has_begin_and_end());
    EXPECT_TRUE(copy.is_combined());
    EXPECT_EQ(copy.get_range(), 20.f);
    EXPECT_EQ(copy.placement(), sound_placement::internal);
    copy.pitch(0.3f).play(sound_source::looping);
    EXPECT_EQ(files_of(copy), (std::vector<std::string>{"sounds/b.wav", "sounds/a.wav"}));
}

TEST_F(SoundSourceTest, ExportWritesASoundNode)
{
    put("dynamic/ep07/horn.wav");
    sound_source sound(sound_placement::external, 300.f);
    sound.deserialize_string("a", 0);
    sound.name("horn_1");
    sound.offset({1.5f, -2.f, 3.f});
    Global.current_asset_path = "dynamic/ep07/";
    sound_source vehicle_sound(sound_placement::external, 40.f);
    vehicle_sound.deserialize_string("horn", 0);
    Global.current_asset_path.clear();
    sound_source nameless(sound_placement::external, -1.f);
    nameless.deserialize_string("b", 0);
    sound_source nothing(sound_placement::external, 100.f);

    std::ostringstream text;
    for (auto const* each : {&sound, &vehicle_sound, &nameless, &nothing})
    {
        each->export_as_text(text);
    }
    EXPECT_EQ(text.str(), "node 300 0 horn_1 sound 1.5 -2 3 a.wav endsound\n"
                          "node 40 0 none sound 0 0 0 dynamic/ep07/horn.wav endsound\n"
                          "node -1 0 none sound 0 0 0 b.wav endsound\n");
}

} // namespace
