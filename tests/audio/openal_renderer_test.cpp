// The OpenAL renderer on OpenAL Soft's null device: a real device and context that mix in real time into nothing.
// The device's own state (source gains, pitches, offsets, the listener's velocity) is read back through OpenAL.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/subsystem_hooks.h"
#include "audio/openal_renderer.h"
#include "audio/sound_hooks.h"
#include "audio/sound_source.h"
#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace
{

// Chosen before anything opens a device, so that OpenAL Soft reads it when it starts.
bool const null_driver = [] { return ::setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

constexpr int sample_rate = 8000;

// A sine of 440 Hz at half scale lasting the seconds.
std::string tone(double Seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(Seconds * sample_rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = static_cast<std::int16_t>(16000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / sample_rate));
    }
    return pcm_wave_file(samples, sample_rate);
}

// Five-second sounds in a scratch data tree, the settings the renderer reads, and a renderer of the test's own
// installed as the one sources use.
class OpenALRendererTest : public ::testing::Test
{
protected:
    OpenALRendererTest()
    {
        EXPECT_TRUE(null_driver);
        fs::create_directories("sounds");
        write_file("sounds/long.wav", tone(5.0));
        write_file("sounds/begin.wav", tone(5.0));
        Global.soundenabled = true;
        Global.sound_openal_renderer.clear();
        Global.camera = camera_record{};
        Global.camera.rotation = glm::dmat3(1.0);
        Global.current_asset_path.clear();
        freefly = false;
        audio::Listener = {};
        audio::install_renderer(&renderer);
    }
    ~OpenALRendererTest() override
    {
        audio::install_renderer(nullptr);
        Global.soundenabled = m_soundenabled;
        Global.sound_openal_renderer = m_device;
        Global.sound_maxsources = m_sources;
        Global.sound_volume_positional = m_positional;
        Global.sound_volume_ambient = m_ambient;
        Global.camera = m_camera;
        freefly = m_freefly;
        audio::Listener = m_listener;
        audio::volume_changed = false;
    }

    void start(int Sources = 30)
    {
        Global.sound_maxsources = Sources;
        ASSERT_TRUE(renderer.init());
    }

    // A positional sound of the range at the distance ahead on the x axis, which loops once played.
    static sound_source looping(float Range, double Distance, std::string const& Definition = "long.wav")
    {
        sound_source sound(sound_placement::general, Range);
        sound.deserialize_string(Definition, 0);
        sound.offset(glm::vec3(static_cast<float>(Distance), 0.f, 0.f));
        return sound;
    }

    openal_emitter const& only_emitter() const
    {
        EXPECT_THAT(renderer.emitters(), SizeIs(1));
        return renderer.emitters().front();
    }

    static float source_value(openal_emitter const& Emitter, ALenum What)
    {
        float value = -1.f;
        alGetSourcef(Emitter.source, What, &value);
        return value;
    }

    static int sample_offset(openal_emitter const& Emitter)
    {
        ALint offset = -1;
        alGetSourcei(Emitter.source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

    scratch_folder folder;
    openal_renderer renderer;

private:
    bool m_soundenabled{Global.soundenabled};
    std::string m_device{Global.sound_openal_renderer};
    int m_sources{Global.sound_maxsources};
    float m_positional{Global.sound_volume_positional};
    float m_ambient{Global.sound_volume_ambient};
    camera_record m_camera{Global.camera};
    bool m_freefly{freefly};
    audio::listener_state m_listener{audio::Listener};
};

TEST_F(OpenALRendererTest, InitOpensTheDeviceAndAsksForTheConfiguredSources)
{
    log_lines log;
    start(300);
    EXPECT_TRUE(renderer.ready());
    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("available audio devices:"));
    EXPECT_THAT(lines, Contains(MatchesRegex("Audio Renderer: .+ OpenAL Version: 1\\.[0-9]+")));
    EXPECT_THAT(lines, Contains(StartsWith("Supported extensions: ")));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("sound: warning: extension"))));
    // OpenAL Soft grants at least 256 sources: above that the context holds exactly what was asked for
    ALCint mono = 0;
    alcGetIntegerv(renderer.device(), ALC_MONO_SOURCES, 1, &mono);
    EXPECT_EQ(mono, 300);
    ALint model = 0;
    alGetIntegerv(AL_DISTANCE_MODEL, &model);
    EXPECT_EQ(model, AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 0.25f);
    // a second call finds the device open
    EXPECT_TRUE(renderer.init());
    EXPECT_EQ(log.count_starting_with("Audio Renderer: "), 1u);

    // sounds loaded now get their device buffers
    auto const& long_sound = renderer.buffer(renderer.fetch_buffer("long"));
    ASSERT_NE(long_sound.id, sound_buffer::no_device_buffer);
    ALint size = 0;
    alGetBufferi(long_sound.id, AL_SIZE, &size);
    EXPECT_EQ(size, 5 * sample_rate * 2);
}

TEST_F(OpenALRendererTest, DeviceErrorsAreReportedOncePerFrameByName)
{
    start();
    log_lines log;
    alSourcePlay(123456); // no such source
    renderer.update(0.02);
    renderer.update(0.02);
    EXPECT_EQ(log.count_starting_with("sound: al error: AL_INVALID_NAME"), 1u);
}

TEST_F(OpenALRendererTest, WithoutDeviceSoundGoesOffAndTheProgramGoesOn)
{
    Global.sound_openal_renderer = "no such device";
    log_lines log;
    // what start-up does: sound stays enabled only when the renderer's device opens
    Global.soundenabled = app_hooks::start_audio();
    EXPECT_FALSE(Global.soundenabled);
    EXPECT_FALSE(renderer.ready());
    EXPECT_EQ(renderer.device(), nullptr);
    EXPECT_THAT(log.take(), Contains("Failed to obtain audio device"));

    // sounds still load, without device buffers, and nothing is made to play
    auto sound = looping(100.f, 10.0);
    EXPECT_NE(sound.get_range(), 0.f);
    sound.play(sound_source::looping);
    renderer.update(0.02);
    EXPECT_THAT(renderer.emitters(), IsEmpty());
    EXPECT_FALSE(sound.is_playing());
    EXPECT_EQ(renderer.buffer(renderer.fetch_buffer("long")).id, sound_buffer::no_device_buffer);

    // a renderer whose device does open, with sound switched off, makes no emitter either
    Global.sound_openal_renderer.clear();
    start();
    Global.soundenabled = false;
    sound.play(sound_source::looping);
    renderer.update(0.02);
    EXPECT_THAT(renderer.emitters(), IsEmpty());
}

TEST_F(OpenALRendererTest, GainFollowsTheDistanceWithinOneAndAQuarterRanges)
{
    start();
    auto sound = looping(100.f, 50.0);
    sound.play(sound_source::looping);
    renderer.update(0.02);
    ASSERT_TRUE(only_emitter().playing);

    struct step
    {
        double distance;
        float gain;
    };
    // (d² - 100²) / 75² of the way to silence
    for (auto const [distance, gain] :
         {step{50.0, 1.f}, step{100.0, 1.f}, step{110.0, 1.f - 2100.f / 5625.f}, step{125.0, 0.f}, step{200.0, 0.f},
          step{110.0, 1.f - 2100.f / 5625.f}, step{50.0, 1.f}})
    {
        sound.offset(glm::vec3(static_cast<float>(distance), 0.f, 0.f));
        renderer.update(0.02);
        ASSERT_THAT(renderer.emitters(), SizeIs(1)) << distance;
        EXPECT_THAT(source_value(only_emitter(), AL_GAIN), FloatNear(gain, 1e-5f)) << distance;
    }
    float position[3] = {};
    alGetSourcefv(only_emitter().source, AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 50.f);

    // past 7.5 ranges the emitter stops and its source goes back to the pool
    sound.offset(glm::vec3(800.f, 0.f, 0.f));
    renderer.update(0.02);
    EXPECT_THAT(renderer.emitters(), IsEmpty());
    EXPECT_EQ(renderer.free_sources(), 1u);
    EXPECT_FALSE(sound.is_playing());
}

TEST_F(OpenALRendererTest, VolumeSettingsScaleTheGainsOfTheirCategories)
{
    start();
    Global.sound_volume_positional = 0.5f;
    Global.sound_volume_ambient = 0.25f;
    auto positional = looping(100.f, 10.0);
    // heard at the listener from anywhere: never placed, cut off nor faded
    auto ambient = looping(-1.f, 5000.0);
    positional.play(sound_source::looping);
    ambient.play(sound_source::looping);
    renderer.update(0.02);
    ASSERT_THAT(renderer.emitters(), SizeIs(2));
    auto const& near = renderer.emitters().front();
    auto const& everywhere = renderer.emitters().back();
    EXPECT_FLOAT_EQ(source_value(near, AL_GAIN), 0.5f);
    EXPECT_FLOAT_EQ(source_value(everywhere, AL_GAIN), 0.25f);
    float position[3] = {1.f, 1.f, 1.f};
    alGetSourcefv(everywhere.source, AL_POSITION, position);
    EXPECT_EQ(glm::vec3(position[0], position[1], position[2]), glm::vec3(0.f));

    // a changed setting reaches the emitters once the flag is raised
    Global.sound_volume_positional = 1.f;
    renderer.update(0.02);
    EXPECT_FLOAT_EQ(source_value(near, AL_GAIN), 0.5f);
    audio::volume_changed = true;
    renderer.update(0.02);
    EXPECT_FLOAT_EQ(source_value(near, AL_GAIN), 1.f);
    EXPECT_FALSE(audio::volume_changed);
}

TEST_F(OpenALRendererTest, AnEmitterOfSeveralPiecesIsHeardUpToThreeKilometres)
{
    start();
    auto sound = looping(100.f, 50.0, "{ soundbegin: begin.wav soundmain: long.wav }");
    sound.play(sound_source::looping);
    renderer.update(0.02);
    ASSERT_TRUE(only_emitter().multi_buffer);
    for (float const distance : {800.f, 2990.f})
    {
        sound.offset(glm::vec3(distance, 0.f, 0.f));
        renderer.update(0.02);
        ASSERT_THAT(renderer.emitters(), SizeIs(1)) << distance;
        EXPECT_TRUE(only_emitter().playing);
        EXPECT_EQ(source_value(only_emitter(), AL_GAIN), 0.f);
    }
    sound.offset(glm::vec3(3010.f, 0.f, 0.f));
    renderer.update(0.02);
    EXPECT_THAT(renderer.emitters(), IsEmpty());
    EXPECT_FALSE(sound.is_playing());
}

TEST_F(OpenALRendererTest, ThePoolHoldsToTheSettingAndTakesOnlySourcesBeyondTheirRange)
{
    start(2);
    std::optional<sound_source> first(looping(100.f, 10.0));
    auto second = looping(100.f, 20.0);
    auto third = looping(100.f, 30.0);
    for (auto* sound : {&*first, &second, &third})
    {
        sound->play(sound_source::looping);
    }
    renderer.update(0.02);
    // every emitter within its range keeps its source: the third has none and its count is given back
    ASSERT_THAT(renderer.emitters(), SizeIs(2));
    EXPECT_TRUE(first->is_playing());
    EXPECT_TRUE(second.is_playing());
    EXPECT_FALSE(third.is_playing());

    // once the second plays beyond its range, the third takes its source
    second.offset(glm::vec3(110.f, 0.f, 0.f));
    renderer.update(0.02);
    ALuint const taken = renderer.emitters().back().source;
    third.play(sound_source::looping);
    EXPECT_FALSE(second.is_playing());
    renderer.update(0.02);
    ASSERT_THAT(renderer.emitters(), SizeIs(2));
    EXPECT_EQ(renderer.emitters().back().sound, &third);
    EXPECT_EQ(renderer.emitters().back().source, taken);
    EXPECT_TRUE(third.is_playing());
    EXPECT_EQ(source_value(renderer.emitters().back(), AL_GAIN), 1.f);

    // a source that goes returns its device source to the pool
    first.reset();
    EXPECT_THAT(renderer.emitters(), SizeIs(1));
    EXPECT_EQ(renderer.free_sources(), 1u);
}

TEST_F(OpenALRendererTest, PitchIsClampedAndStartOffsetsSkipIntoThePiece)
{
    start();
    auto sound = looping(100.f, 10.0, "{ soundmain: long.wav pitchvariation: 0 startoffset: 0.5 }");
    sound.play(sound_source::looping);
    renderer.update(0.02);
    // started half-way through its five seconds
    EXPECT_GE(sample_offset(only_emitter()), 5 * sample_rate / 2);
    EXPECT_LT(sample_offset(only_emitter()), 5 * sample_rate * 3 / 4);
    struct step
    {
        float pitch;
        float sent;
    };
    for (auto const [pitch, sent] : {step{2.f, 2.f}, step{20.f, 10.f}, step{0.01f, 0.1f}, step{1.f, 1.f}})
    {
        sound.pitch(pitch);
        renderer.update(0.02);
        EXPECT_FLOAT_EQ(source_value(only_emitter(), AL_PITCH), sent) << pitch;
    }
}

TEST_F(OpenALRendererTest, ATimeStepOfZeroPausesTheDeviceAndTheNextResumesIt)
{
    start();
    auto sound = looping(100.f, 10.0);
    sound.play(sound_source::looping);
    renderer.update(0.02);
    auto const& emitter = only_emitter();
    // the device mixes in real time: wait until it has played a little
    auto const played = [&](int Beyond)
    {
        for (int i = 0; i < 200 && sample_offset(emitter) <= Beyond; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return sample_offset(emitter) > Beyond;
    };
    ASSERT_TRUE(played(0));

    Global.camera.position = glm::dvec3(3.0, 0.0, 0.0);
    renderer.update(0.0);
    int const paused_at = sample_offset(emitter);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sample_offset(emitter), paused_at);
    // nothing else changed: the listener stays where it was
    EXPECT_EQ(renderer.listener_position(), glm::dvec3(0.0));
    EXPECT_TRUE(emitter.playing);

    renderer.update(0.02);
    EXPECT_TRUE(played(paused_at));
    EXPECT_EQ(renderer.listener_position(), glm::dvec3(3.0, 0.0, 0.0));
}

TEST_F(OpenALRendererTest, TheListenerMovesWithTheCameraButDoesNotJump)
{
    start();
    renderer.update(0.1);
    auto const listener_velocity = []
    {
        glm::vec3 velocity{-1.f};
        alGetListener3f(AL_VELOCITY, &velocity.x, &velocity.y, &velocity.z);
        return velocity;
    };
    struct step
    {
        char const* what;
        glm::dvec3 camera;
        glm::vec3 velocity;
    };
    for (auto const& [what, camera, velocity] : {
             step{"5 m in 0.1 s", {5.0, 0.0, 0.0}, {50.f, 0.f, 0.f}},
             step{"faster than 250 km/h", {5.0, 0.0, 10.0}, {0.f, 0.f, 69.44444f}},
             step{"a jump of 150 m", {155.0, 0.0, 10.0}, {0.f, 0.f, 0.f}},
             step{"standing", {155.0, 0.0, 10.0}, {0.f, 0.f, 0.f}},
             step{"back to moving", {155.0, 2.0, 10.0}, {0.f, 20.f, 0.f}},
         })
    {
        Global.camera.position = camera;
        renderer.update(0.1);
        EXPECT_EQ(renderer.listener_position(), camera) << what;
        EXPECT_THAT(listener_velocity().x, FloatNear(velocity.x, 1e-3f)) << what;
        EXPECT_THAT(listener_velocity().y, FloatNear(velocity.y, 1e-3f)) << what;
        EXPECT_THAT(listener_velocity().z, FloatNear(velocity.z, 1e-3f)) << what;
        EXPECT_EQ(renderer.listener_velocity(), listener_velocity()) << what;
    }

    // a change of view moves the camera without moving the listener
    auto const changed_view = [&](auto Change)
    {
        Global.camera.position += glm::dvec3(1.0, 0.0, 0.0);
        Change();
        renderer.update(0.1);
        return listener_velocity();
    };
    EXPECT_EQ(changed_view([] { freefly = true; }), glm::vec3(0.f));
    EXPECT_EQ(changed_view([] { audio::Listener.leaning_out = true; }), glm::vec3(0.f));
    EXPECT_EQ(changed_view([] { audio::Listener.cab = -1; }), glm::vec3(0.f));
    EXPECT_EQ(changed_view([] {}), glm::vec3(10.f, 0.f, 0.f));
}

TEST_F(OpenALRendererTest, TheListenerLooksAlongTheCameraAndSourcesAreRelativeToIt)
{
    start();
    // a camera far from the origin, turned a quarter to the left: the world's -x is ahead
    Global.camera.position = glm::dvec3(1.0e6, 0.0, 2.0e6);
    Global.camera.rotation = glm::dmat3(glm::dvec3(0, 0, 1), glm::dvec3(0, 1, 0), glm::dvec3(-1, 0, 0));
    auto sound = looping(100.f, 0.0);
    sound.offset(glm::vec3(1.0e6f - 20.f, 0.f, 2.0e6f));
    sound.play(sound_source::looping);
    renderer.update(0.1);
    float orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(glm::vec3(orientation[0], orientation[1], orientation[2]), glm::vec3(-1.f, 0.f, 0.f));
    EXPECT_EQ(glm::vec3(orientation[3], orientation[4], orientation[5]), glm::vec3(0.f, 1.f, 0.f));
    float position[3] = {};
    alGetSourcefv(only_emitter().source, AL_POSITION, position);
    EXPECT_EQ(glm::vec3(position[0], position[1], position[2]), glm::vec3(-20.f, 0.f, 0.f));
    float listener[3] = {1.f, 1.f, 1.f};
    alGetListenerfv(AL_POSITION, listener);
    EXPECT_EQ(glm::vec3(listener[0], listener[1], listener[2]), glm::vec3(0.f));
}

} // namespace
