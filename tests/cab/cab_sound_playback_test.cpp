// The cab's sounds each frame and its radio loudspeaker, heard through the recording audio renderer.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "application/pokeys.h"
#include "brakes/driver_handle.h"
#include "brakes/handles.h"
#include "tests/cab/train_fixture.h"

namespace
{

// A cab in a vehicle with the tested sounds defined, stepped together with the recording renderer.
// Weather, side view, camera and the PoKeys bits are global, so they are saved or cleared around
// each test.
class CabSoundPlayback : public train_test
{
protected:
    CabSoundPlayback()
        : vehicle(add_vehicle("ep07", 100.0)), m_weather(Global.weather), m_sideview(Global.side_view),
          m_camera(Global.camera.position)
    {
        // the air sounds carry their amplitude factor and offset, the speed sounds their frequency's too
        write_file("ep.mmd", "internaldata:\n"
                             "  buzzer: a.wav\n"
                             "  distancecounter: b.wav\n"
                             "  rainsound: c.wav\n"
                             "  runningnoise: d.wav 1 0 1 0\n"
                             "  windsound: a.wav 1 0 1 0\n"
                             "  brakesound: b.wav 1 0 1 0\n"
                             "  localbrakesound2: c.wav 1 0\n"
                             "  airsound3: a.wav 1 0\n"
                             "  airsound4: b.wav 1 0\n"
                             "  airsound5: c.wav 1 0\n");
        // Set before the sounds are loaded, since loading divides the frequency factors of the
        // speed noises by Vmax + 1, here 101.
        vehicle.Physics->Vmax = 100.0;
        vehicle.Physics->CabOccupied = 1;
        cab.SetVehicle(&vehicle);
        cab.LoadCabSounds("ep.mmd");
        vehicle.Physics->BatterySwitch = true;
        // the user sits in the cab: its near sounds are in reach
        Global.camera.position = vehicle.Position;
    }
    ~CabSoundPlayback() override
    {
        Global.camera.position = m_camera;
        Global.weather = m_weather;
        Global.side_view = m_sideview;
        // Clears every output bit, so a buzzer left on does not show in the next test.
        PoKeys::BitsClear(~0);
    }

    // One frame of the cab's sounds, then of the renderer.
    void frame(double dt = 0.02)
    {
        // The cab goes first, so the renderer handles what it started or stopped before the test
        // looks at it.
        cab.UpdateSounds(dt);
        audio.frame();
    }
    // The slot must be one that the definition above fills, as the result is dereferenced
    // unchecked.
    sound_source& slot(std::size_t Slot) { return *cab.Sound(Slot); }

    // A message of the wave, heard from the point, within the range.
    static sound_source message(std::string const& File, float Range, glm::dvec3 const& Where)
    {
        // The source has no owner, so its offset serves as its place in the world. A negative
        // range means no limit.
        sound_source made{sound_placement::general, Range};
        made.deserialize_string(File, 0);
        made.offset(glm::vec3(Where));
        return made;
    }

    TDynamicObject& vehicle;
    TDriverCab cab;

private:
    std::string m_weather;
    bool m_sideview;
    glm::dvec3 m_camera;
};

namespace slots = cab_sound;

TEST_F(CabSoundPlayback, TheFirstFrameRecordsThePressureAndAPausedFrameKeepsTheRate)
{
    auto& physics = *vehicle.Physics;
    physics.LocalBrakePress = 2.0;
    frame();
    EXPECT_FLOAT_EQ(cab.LocalBrakePressure, 2.f);
    EXPECT_FLOAT_EQ(cab.LocalBrakeRate, 0.f) << "no rate from the first frame";
    physics.LocalBrakePress = 2.5;
    // The pressure rises by 0.5 in 0.1 s: 10 * 0.5 / 0.1 is 50, and a tenth of it, 5, is the rate
    // expected after a rate of 0.
    frame(0.1);
    EXPECT_NEAR(cab.LocalBrakeRate, 0.1 * 10.0 * 0.5 / 0.1, 1e-4);
    EXPECT_TRUE(slot(slots::localbrakesound2).is_playing()) << "the independent brake fills";
    float const rate = cab.LocalBrakeRate;
    physics.LocalBrakePress = 3.0;
    // The pressure has changed but no time has passed. Computing a rate would divide by zero, so
    // the old one must stay.
    frame(0.0);
    EXPECT_TRUE(std::isfinite(cab.LocalBrakeRate));
    EXPECT_FLOAT_EQ(cab.LocalBrakeRate, rate);
}

TEST_F(CabSoundPlayback, TheBuzzerDrivesItsOutputWhileItSounds)
{
    auto& vigilance = vehicle.Physics->SecuritySystem;
    vigilance.Powered = true;
    // Both timers are put 1 s past their delays, so the alarm is due without waiting for it.
    vigilance.AlerterTimer = vigilance.AwareDelay + 1.0;
    vigilance.AlarmTimer = vigilance.SoundSignalDelay + 1.0;
    ASSERT_TRUE(vigilance.AlarmSoundOn());
    frame();
    EXPECT_TRUE(slot(slots::buzzer).is_playing());
    EXPECT_NE(PoKeys::Bits() & 0x4000u, 0u);
    vigilance.AlarmTimer = 0.0;
    frame();
    EXPECT_FALSE(slot(slots::buzzer).is_playing());
    EXPECT_EQ(PoKeys::Bits() & 0x4000u, 0u);

    // The alarm is brought back, so that the battery alone explains the silence that follows.
    vigilance.AlarmTimer = vigilance.SoundSignalDelay + 1.0;
    frame();
    ASSERT_NE(PoKeys::Bits() & 0x4000u, 0u);
    vehicle.Physics->BatterySwitch = false;
    frame();
    EXPECT_FALSE(slot(slots::buzzer).is_playing()) << "no power, no buzzer";
    EXPECT_EQ(PoKeys::Bits() & 0x4000u, 0u);
}

// At 0 the counter has not passed a length of 0, at 0.5 it has. The cab then sets it to -1, which
// ends the measuring and keeps the third frame from playing the sound again.
TEST_F(CabSoundPlayback, TheDistanceCounterSoundsOnceItPassedTheTrain)
{
    cab.DistanceCounter = 0.f;
    frame();
    EXPECT_EQ(audio.plays(slot(slots::distancecounter)), 0);
    cab.DistanceCounter = 0.5f; // the train's length is 0 without a driver that knows it
    frame();
    EXPECT_EQ(audio.plays(slot(slots::distancecounter)), 1);
    EXPECT_FLOAT_EQ(cab.DistanceCounter, -1.f);
    frame();
    EXPECT_EQ(audio.plays(slot(slots::distancecounter)), 1);
}

TEST_F(CabSoundPlayback, RainAndTheSpeedNoisesFollowTheViewAndTheWeather)
{
    auto& physics = *vehicle.Physics;
    Global.weather = "rain:";
    frame();
    EXPECT_TRUE(slot(slots::rainsound).is_playing());
    Global.weather = "cloudy:";
    frame();
    EXPECT_FALSE(slot(slots::rainsound).is_playing()) << "at once";
    // Rain again, so that the side view is the one reason for silence.
    Global.weather = "rain:";
    Global.side_view = true;
    frame();
    EXPECT_FALSE(slot(slots::rainsound).is_playing());
    Global.side_view = false;

    // Speed, wheel rotation and block force are all set, so that wind, running noise and brake
    // squeal have something to sound from in the same frame.
    physics.Speed = 60.0;
    physics.WheelRotation = 5.0;
    physics.BlockForce = 5000.0;
    frame();
    EXPECT_TRUE(slot(slots::windsound).is_playing());
    EXPECT_TRUE(slot(slots::runningnoise).is_playing());
    EXPECT_TRUE(slot(slots::brakesound).is_playing());

    freefly = true;
    frame();
    EXPECT_FALSE(slot(slots::windsound).is_playing());
    EXPECT_FALSE(slot(slots::runningnoise).is_playing());
    EXPECT_TRUE(slot(slots::brakesound).is_playing()) << "the squeal plays on, unheard";
    EXPECT_FLOAT_EQ(slot(slots::brakesound).get_gain(), 0.f);
    freefly = false;

    // without a top speed the speed's share is 0, not a division by nothing
    physics.Vmax = -1.0;
    // The sounds were loaded with a Vmax of 100, so the -1 meets only the calculation made each
    // frame.
    frame();
    EXPECT_TRUE(std::isfinite(slot(slots::windsound).get_gain()));
}

TEST_F(CabSoundPlayback, TheValveFlowsOfAnFVel6HandleDriveTheThirdToFifthAirSounds)
{
    auto& physics = *vehicle.Physics;
    physics.BrakeHandle = brakehandle_knorr;
    // A flow is present, so the silence below is due to the type of handle and not to a lack of
    // air.
    physics.HandleFlow = 5.0;
    frame();
    EXPECT_EQ(audio.plays(slot(slots::airsound3)), 0) << "never with other handles";

    physics.BrakeHandle = brakehandle_fvel6;
    physics.Handle = std::make_shared<TFVel6>();
    ASSERT_NE(physics.Handle, nullptr);
    frame();
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Flows 2 to 4 belong to air sounds 3 to 5, whose slots follow one another.
        double const flow = physics.Handle->SoundFlow(static_cast<int>(i) + 2);
        auto& air = slot(slots::airsound3 + i);
        // The gain is half of the scaled flow and must exceed 0.05. With a factor of 1 and an
        // offset of 0 the flow has to be above 0.1.
        EXPECT_EQ(air.is_playing(), 0.5 * (air.amplitude_factor * flow + air.amplitude_offset) > 0.05) << i;
    }
}

TEST_F(CabSoundPlayback, RadioMessagesAreHeardOnTheDriversChannelOnly)
{
    auto& physics = *vehicle.Physics;
    physics.Radio = true;
    cab.RadioVolume = 0.7f;
    // The fake keeps a channel for each driver, so writing here retunes the radio between frames.
    auto& channels = fake_cab_driver_hooks::channels();
    channels[vehicle.OwnDriver.get()] = 3;

    cab.QueueRadioMessage(message("a.wav", 100.f, vehicle.Position), 3);
    cab.QueueRadioMessage(message("b.wav", 100.f, vehicle.Position), 4);
    // out of its range: not taken; without a range: taken at any distance
    cab.QueueRadioMessage(message("c.wav", 100.f, vehicle.Position + glm::dvec3(0.0, 0.0, 5000.0)), 3);
    cab.QueueRadioMessage(message("d.wav", -1.f, vehicle.Position + glm::dvec3(0.0, 0.0, 5000.0)), 3);
    // Four were queued and the one 5000 away with a range of 100 was dropped, so index 1 is the
    // message on channel 4.
    ASSERT_EQ(cab.RadioMessages.size(), 3u);
    frame();
    EXPECT_FLOAT_EQ(cab.RadioMessages[0].sound->get_gain(), 0.7f);
    // A message on another channel is muted, not removed, so retuning lets it be heard from where
    // it has got to.
    EXPECT_FLOAT_EQ(cab.RadioMessages[1].sound->get_gain(), 0.f);
    EXPECT_TRUE(cab.RadioMessage);

    channels[vehicle.OwnDriver.get()] = 4;
    frame();
    EXPECT_FLOAT_EQ(cab.RadioMessages[0].sound->get_gain(), 0.f);
    EXPECT_FLOAT_EQ(cab.RadioMessages[1].sound->get_gain(), 0.7f);

    // the messages end: they go
    for (auto& emitter : audio.emitters)
    {
        emitter.finish();
    }
    // The renderer runs first to take note of the ended emitters; the cab's next update can then
    // drop their messages.
    audio.frame();
    frame();
    EXPECT_TRUE(cab.RadioMessages.empty());
    EXPECT_FALSE(cab.RadioMessage);
}

} // namespace
