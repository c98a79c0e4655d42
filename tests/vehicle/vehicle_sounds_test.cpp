// The vehicle's sounds against its physics state, heard through the recording renderer: what plays, once or
// looping, with what pitch and gain, and what stops.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "core/globals.h"
#include "core/timer.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/fake_audio.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/sound_view.h"
#include "vehicle/vehicle_table.h"

namespace fs = std::filesystem;

namespace
{

// A valve whose quick service the test makes.
class sounding_valve : public TBrake
{
public:
    sounding_valve() : TBrake(5.0, 0.1, 0.1, 0.1, 1, 1, 0, 4, 1) {}
    // Raises the bit that TakeSoundFlags hands out. It stays set until it is taken, so one call
    // stands for one quick service.
    void quick_service() { SoundBits |= 1; }
};

// An independent brake handle whose control pressure the test sets.
class test_handle : public TDriverHandle
{
public:
    double ControlPressure() const override { return pressure; }
    double pressure{0.0};
};

// A vehicle with a physics object and no models, its sounds filled by hand from one short wave file, on a track of
// the test's; the clock moves by the frame's time.
class VehicleSounds : public ::testing::Test
{
protected:
    // The initialisers save the global switches before the body overwrites them, and the
    // destructor writes the saved values back. A switch changed here without being saved would
    // leak into the tests that run afterwards.
    VehicleSounds()
        : m_sound(Global.soundenabled), m_running(simulation::is_ready), m_pause(Global.pause_state), m_freefly(freefly)
    {
        // The file that fill and the announcements name as "click.wav" has to exist before a sound
        // is filled. The path is relative, and the scratch folder member is already built when
        // this body runs.
        fs::create_directories("sounds");
        fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav", "sounds/click.wav");
        Global.soundenabled = true;
        simulation::is_ready = true;
        Global.pause_state = 0;
        freefly = false;
        timer_reset();
        vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
        vehicle.Physics->Vmax = 100.0;
        vehicle.Physics->L = 20.0;
        vehicle.CurrentTrack = &track;
    }
    ~VehicleSounds() override
    {
        Global.soundenabled = m_sound;
        simulation::is_ready = m_running;
        Global.pause_state = m_pause;
        freefly = m_freefly;
        sound_view() = {};
        // The bogie test installs a hook that returns a vehicle local to that test. Left in place,
        // it would hand a dangling pointer to whatever asks next.
        vehicle_cab_hooks::installed().driven_vehicle = nullptr;
        timer_reset();
    }

    // Fills the sound from the file; heard from anywhere.
    static void fill(sound_source& Sound, float Af = 1.f, float Ao = 0.f, float Ff = 1.f, float Fo = 0.f)
    {
        // A sound's value v gives the gain v * Af + Ao, and the pitch follows Ff and Fo in the
        // same way. With the defaults the gain is the value itself, which lets tests compare it
        // directly.
        Sound.deserialize_string("click.wav", 0);
        Sound.range(-1.f);
        Sound.amplitude_factor = Af;
        Sound.amplitude_offset = Ao;
        Sound.frequency_factor = Ff;
        Sound.frequency_offset = Fo;
    }
    // A pitch set of two pieces.
    static void fill_combined(sound_source& Sound)
    {
        Sound.deserialize_string("{ sound0: click.wav sound50: click.wav }", 0);
        Sound.range(-1.f);
    }

    // One frame of dt seconds: the sound update, then the renderer.
    void frame(double dt = 0.02)
    {
        // The order matters: the clock moves first, the timer then turns that into the frame time,
        // the vehicle updates its sounds with it, and the renderer last carries out what they
        // asked for.
        test_clock::advance(dt);
        timer_update(false);
        vehicle.UpdateSounds();
        renderer.frame();
    }

    int plays(sound_source const& Sound) const { return renderer.plays(Sound); }
    bool heard(sound_source const& Sound) const { return Sound.is_playing(); }
    float gain_of(sound_source const& Sound) const { return Sound.get_gain(); }

    TVehicleParameters& physics() { return *vehicle.Physics; }
    // Static because it is called in the initialiser of the track member, while the fixture is
    // still being built.
    static scene::node_data track_data()
    {
        scene::node_data data;
        data.name = "line";
        data.type = "track";
        return data;
    }

    // Members are destroyed in reverse order: the vehicle with its sounds goes first, while the
    // track, the renderer, the clock and the folder still exist.
    scratch_folder scratch;
    test_clock clock;
    fake_audio_renderer renderer;
    TTrack track{track_data()};
    TDynamicObject vehicle;

private:
    bool m_sound;
    bool m_running;
    std::uint32_t m_pause;
    bool m_freefly;
};

TEST_F(VehicleSounds, NothingChangesWhilePausedOrBeforeTheScenarioRuns)
{
    fill(vehicle.EngineSounds.engine);
    fill(vehicle.BrakeSounds.cylinder_inc);
    physics().PWR = 100.0;
    physics().EngineType = enginekind_series_motor;
    physics().Mains = true;
    physics().EngineSpeed = 10.0;
    physics().MaxBP = 5.0;
    physics().BrakePress = 2.0;
    physics().SoundFlags = 8;

    // The two holds are tried one at a time: first ready but paused, then not paused but not
    // ready. Either alone must be enough to stop the update.
    for (auto const hold : {0, 1})
    {
        simulation::is_ready = hold == 0;
        Global.pause_state = hold == 0 ? 1u : 0u;
        frame();
        frame();
        EXPECT_EQ(vehicle.EngineGainSmoothed, 0.0);
        EXPECT_FALSE(vehicle.MainsSoundState);
        // The value -1 means that no pressure has been noted yet, so the first real frame can tell
        // a start from a change.
        EXPECT_EQ(vehicle.LastBrakePress, -1.f);
        EXPECT_EQ(physics().SoundFlags, 8); // not taken
        EXPECT_TRUE(renderer.log.empty());
    }

    // One free frame now does everything held back: the gain starts to rise, the switch state and
    // pressure are noted and the flags are taken. That shows the earlier silence was the hold and
    // not a missing condition.
    simulation::is_ready = true;
    Global.pause_state = 0;
    frame();
    EXPECT_GT(vehicle.EngineGainSmoothed, 0.0);
    EXPECT_TRUE(vehicle.MainsSoundState);
    EXPECT_EQ(vehicle.LastBrakePress, 2.f);
    EXPECT_EQ(physics().SoundFlags, 0);
}

TEST_F(VehicleSounds, DevicesLoopWhileTheyRun)
{
    // The power and the 110 V supply are set for the whole loop, so that the one flag switched in
    // each round decides whether its sound runs.
    auto& p = physics();
    p.PWR = 100.0;
    p.DoorClosureWarning = true;
    p.Power110vIsAvailable = true;
    // The reference stays valid because the list does not grow again in this test.
    auto& signal = vehicle.DepartureSignals.emplace_back(sound_placement::general, 25.f);
    struct fixture
    {
        sound_source* sound;
        bool* running;
    };
    for (auto const& c : {fixture{&vehicle.EngineSounds.oil_pump, &p.OilPumpActive},
                          fixture{&vehicle.EngineSounds.fuel_pump, &p.FuelPumpActive},
                          fixture{&vehicle.EngineSounds.water_pump, &p.WaterPumpActive},
                          fixture{&vehicle.EngineSounds.water_heater, &p.WaterHeaterOn},
                          fixture{&vehicle.AuxiliarySounds.braking_resistor_ventilator, &p.BrakeResistorFan},
                          fixture{&vehicle.AuxiliarySounds.small_compressor, &p.PantCompressorFlag},
                          fixture{&vehicle.AuxiliarySounds.battery, &p.BatterySwitch},
                          fixture{&vehicle.RunningGearSounds.sand, &p.Sanding}, fixture{&signal, &p.DepartureSignal}})
    {
        // Distinct factors and offsets make a mix-up visible: a running device has the value 1, so
        // the gain is 1 * 0.5 + 0.1 = 0.6 and the pitch 1 * 2 + 0.2 = 2.2.
        fill(*c.sound, 0.5f, 0.1f, 2.f, 0.2f);
        *c.running = true;
        frame();
        EXPECT_TRUE(heard(*c.sound));
        EXPECT_TRUE(renderer.looping(*c.sound));
        EXPECT_FLOAT_EQ(renderer.last_play(*c.sound)->gain, 0.6f);
        EXPECT_FLOAT_EQ(renderer.last_play(*c.sound)->pitch, 2.2f);
        *c.running = false;
        frame();
        EXPECT_FALSE(heard(*c.sound));
    }

    // the departure signal needs a supply
    p.DepartureSignal = true;
    // The signal flag is still set here; taking the 110 V supply away must silence it by itself.
    p.Power110vIsAvailable = false;
    frame();
    EXPECT_FALSE(heard(signal));
}

TEST_F(VehicleSounds, TheMainSwitchSoundsTheIgnitionAndTheLineBreaker)
{
    auto& s = vehicle.EngineSounds;
    for (auto* sound : {&s.ignition, &s.shutdown, &s.linebreaker_close, &s.linebreaker_open})
    {
        fill(*sound);
    }
    physics().PWR = 100.0;
    physics().Mains = true;
    // Two frames with the switch closed, yet one play of each sound: they answer the change of
    // state, not the state.
    frame();
    frame();
    EXPECT_EQ(plays(s.ignition), 1);
    EXPECT_EQ(plays(s.linebreaker_close), 1);
    EXPECT_EQ(plays(s.shutdown), 0);
    physics().Mains = false;
    frame();
    // Opening the switch has to cut the ignition sound off, besides starting the shutdown and the
    // opening of the line breaker.
    EXPECT_FALSE(heard(s.ignition));
    EXPECT_EQ(plays(s.shutdown), 1);
    EXPECT_EQ(plays(s.linebreaker_open), 1);
}

TEST_F(VehicleSounds, TheCompressorRunsIdleWhileItsGovernorHoldsIt)
{
    auto& aux = vehicle.AuxiliarySounds;
    fill(aux.compressor);
    auto& p = physics();
    p.CompressorSpeed = 1.0;
    p.CompressorFlag = true;
    p.CompressorGovernorLock = true;
    frame();
    EXPECT_TRUE(heard(aux.compressor)); // without an idle sound the compressor sounds as it is
    // From the moment an idle sound exists, the locked governor selects it and the normal running
    // sound must stop, with the compressor flag unchanged.
    fill(aux.compressor_idle);
    frame();
    EXPECT_FALSE(heard(aux.compressor));
    EXPECT_TRUE(heard(aux.compressor_idle));
    p.CompressorGovernorLock = false;
    frame();
    EXPECT_TRUE(heard(aux.compressor));
    EXPECT_FALSE(heard(aux.compressor_idle));
    // The compressor flag rules over both sounds: once it is clear, neither may go on.
    p.CompressorFlag = false;
    frame();
    EXPECT_FALSE(heard(aux.compressor));
    EXPECT_FALSE(heard(aux.compressor_idle));
}

TEST_F(VehicleSounds, TheBrakeCylinderSoundsOncePerChangeOfItsSteps)
{
    auto& brakes = vehicle.BrakeSounds;
    fill(brakes.cylinder_inc);
    fill(brakes.cylinder_dec);
    physics().MaxBP = 5.0;
    frame(); // the first frame only notes the pressure
    EXPECT_EQ(plays(brakes.cylinder_inc), 0);

    // Full pressure is divided into fifteen steps, so 0.2 of it is step 3. A rise over several
    // steps in one frame still makes one sound.
    physics().BrakePress = 0.2 * physics().MaxBP; // three steps of a fifteenth at once
    frame();
    EXPECT_EQ(plays(brakes.cylinder_inc), 1);
    EXPECT_FALSE(renderer.looping(brakes.cylinder_inc));
    frame();
    EXPECT_EQ(plays(brakes.cylinder_inc), 1);      // no change, no sound
    // 0.21 * 15 = 3.15 is still step 3, so this small rise stays silent. Without the steps, each
    // tiny change of pressure would start the sound again.
    physics().BrakePress = 0.21 * physics().MaxBP; // within the same step
    frame();
    EXPECT_EQ(plays(brakes.cylinder_inc), 1);
    physics().BrakePress = 0.0;
    frame();
    EXPECT_EQ(plays(brakes.cylinder_dec), 1);
    EXPECT_EQ(plays(brakes.cylinder_inc), 1);
}

TEST_F(VehicleSounds, TheAcceleratorSoundsWhenTheValveMakesItsQuickService)
{
    auto valve = std::make_shared<sounding_valve>();
    physics().Brake = valve;
    fill(vehicle.BrakeSounds.accelerator);
    frame();
    // The bit is raised while the vehicle has no accelerator. The next frame must still take it,
    // or it would sound late once the accelerator is there.
    valve->quick_service();
    frame();
    EXPECT_EQ(plays(vehicle.BrakeSounds.accelerator), 0); // a vehicle without "brakeacc:" takes the bits silently
    EXPECT_EQ(valve->TakeSoundFlags(), 0);

    // Switching the accelerator on replays nothing from before; a new quick service is needed for
    // the sound.
    vehicle.BrakeAccelerator = true;
    frame();
    EXPECT_EQ(plays(vehicle.BrakeSounds.accelerator), 0);
    valve->quick_service();
    frame();
    EXPECT_EQ(plays(vehicle.BrakeSounds.accelerator), 1);
    EXPECT_EQ(valve->TakeSoundFlags(), 0);
}

TEST_F(VehicleSounds, TheElectroPneumaticBrakeSoundsItsStepsNoFasterThanItsTimersAllow)
{
    auto handle = std::make_shared<test_handle>();
    auto& p = physics();
    p.BrakeSystem = brakesystem_electropneumatic;
    p.LocHandle = handle;
    p.MaxBP = 5.0;
    p.MaxLBP = 5.0;
    p.LocalBrakeDemand = 1.0;
    auto& brakes = vehicle.BrakeSounds;
    fill(brakes.ep_inc);
    fill(brakes.ep_dec);
    frame(); // notes the pressure
    // Frames last 0.02 s. After two of them, 0.04 s, the step must still wait, and the third, at
    // 0.06 s, lets it sound, so the shortest gap lies between the two.
    handle->pressure = 1.0;
    frame();
    frame();
    EXPECT_EQ(plays(brakes.ep_inc), 0); // 0.04 s since the last
    frame();
    EXPECT_EQ(plays(brakes.ep_inc), 1);
    EXPECT_FLOAT_EQ(vehicle.LastEpPress, 1.f);
    frame();
    EXPECT_EQ(plays(brakes.ep_inc), 1);

    handle->pressure = 0.0;
    int frames = 0;
    // The count of 50 keeps the loop from hanging if the sound does not come. With four frames
    // already on the timer, 11 to 13 more are accepted, that is 0.30 to 0.34 s in all.
    while (plays(brakes.ep_dec) == 0 && frames < 50)
    {
        frame();
        ++frames;
    }
    // the decrease timer has run since the first frame after the pressure was noted: four frames, then these
    EXPECT_NEAR((4 + frames) * 0.02, 0.32, 0.021);
    EXPECT_EQ(plays(brakes.ep_dec), 1);
    EXPECT_FLOAT_EQ(vehicle.LastEpPress, 0.f);
}

TEST_F(VehicleSounds, TheReleaseFollowsTheFallOfTheCylinderPressure)
{
    auto& release = vehicle.BrakeSounds.release;
    fill(release);
    physics().MaxBP = 5.0;
    physics().BrakePress = 3.0;
    frame();
    frame();
    EXPECT_FALSE(heard(release));

    physics().BrakePress = 2.9; // 0.1 bar in 0.02 s
    frame();
    // The fall is 0.1 / 0.02 = 5 bar per second, and the smoothing takes a twentieth of it in the
    // first frame: 0.25.
    EXPECT_NEAR(vehicle.ReleaseRate, 0.05 * 0.1 / 0.02, 1e-4);
    double const c = 2.9 / 5.0;
    // With c = 0.58 the gain is 0.25 * (0.75 * 0.58 + 0.25), about 0.171: the release rate,
    // weighted by how full the cylinder still is.
    EXPECT_NEAR(gain_of(release), 0.25 * (0.75 * c + 0.25), 1e-3);
    EXPECT_TRUE(heard(release));
    EXPECT_TRUE(renderer.looping(release));

    // the rate fades once the pressure holds, then the sound fades and stops
    for (int i = 0; i < 200 && heard(release); ++i)
    {
        // The pressure is held from here on. The limit of 200 frames, 4 s, makes a sound that does
        // not fade fail the check below instead of looping for good.
        frame();
    }
    EXPECT_FALSE(heard(release));
    EXPECT_LT(vehicle.ReleaseRate, 0.05f);
}

TEST_F(VehicleSounds, TheEmergencyValveStartsAboveItsUpperFlowAndStopsBelowItsLower)
{
    auto& emergency = vehicle.BrakeSounds.emergency;
    fill(emergency);
    struct step
    {
        double flow;
        bool heard;
    };
    // The flow 0.02 appears twice with different answers: it is too weak to start the sound but
    // enough to keep it going. The gap between the limits stops the sound from flickering when the
    // flow hovers near one of them.
    for (auto const [flow, expected] :
         {step{0.02, false}, step{0.03, true}, step{0.02, true}, step{0.016, true}, step{0.014, false}})
    {
        physics().EmergencyValveFlow = flow;
        frame();
        EXPECT_EQ(heard(emergency), expected) << flow;
    }
    // Stopping also clears the smoothed flow, so the next start does not begin from the remains of
    // the last.
    EXPECT_EQ(vehicle.EmergencyFlowSmoothed, 0.0);

    // The gain expected is 0.5 + 0.1 * 2.0 = 0.7. The flow counts in full at once because the
    // sound starts anew; a smoothed start would give less.
    physics().EmergencyValveFlow = 0.5;
    physics().PipePress = 2.0;
    frame();
    EXPECT_NEAR(gain_of(emergency), 0.5 + 0.2, 1e-6); // the first flow itself, and a tenth of the pipe pressure
    frame();
    EXPECT_NEAR(vehicle.EmergencyFlowSmoothed, 0.5, 1e-9);
}

TEST_F(VehicleSounds, EngineGainByItsKind)
{
    struct fixture
    {
        int kind;
        double speed; // rev/s
        double power; // kW
        double target;
    };
    // amplitude factor 0.01, offset 0.1; nominal power 1000 kW, highest speed 20 rev/s; a diesel engine's load 0.6
    for (auto const& c : {
             // In the first row 10 rev/s is 600 rpm; with 50 kW added the value is 650, so the
             // target is 650 * 0.01 + 0.1 = 6.6. A diesel engine takes its load of 0.6 instead
             // while it gives power and 0.5 without power, and has target 0 when turning
             // backwards.
             fixture{enginekind_dumb, 10.0, 50.0, (10.0 * 60.0 + 50.0) * 0.01 + 0.1},
             fixture{enginekind_dumb, 0.0, 30.0, 30.0 * 0.01 + 0.1}, // sounds standing still
             fixture{enginekind_diesel, 10.0, 50.0, 0.01 * 0.6 + 0.1},
             fixture{enginekind_diesel, 10.0, 0.0, 0.5 * 0.01 + 0.1},
             fixture{enginekind_diesel, -10.0, 50.0, 0.0},
             fixture{enginekind_series_motor, 10.0, 50.0, (10.0 * 60.0 + 50.0) * 0.01 + 0.1},
         })
    {
        // A new vehicle for each row, because the smoothed gain is carried from one update to the
        // next and has to start at 0 here.
        TDynamicObject engine;
        engine.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "e", 0);
        auto& p = *engine.Physics;
        p.PWR = 1000.0;
        p.nmax = 20.0;
        p.EngineFill = 0.6;
        p.EngineType = c.kind;
        p.EngineSpeed = c.speed;
        p.EnginePower = c.power;
        p.Mains = true;
        fill(engine.EngineSounds.engine, 0.01f, 0.1f);
        engine.UpdateEngineSounds(p, 0.02);
        // One update moves the gain a quarter of the way from 0 to the target, so the first row
        // gives 1.65.
        EXPECT_NEAR(engine.EngineGainSmoothed, 0.25 * c.target, 1e-6) << c.kind << " at " << c.speed;
    }

    // diesel-electric: a quarter of the power share and three quarters of the relative engine speed
    TDynamicObject generator;
    generator.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "g", 0);
    auto& p = *generator.Physics;
    p.PWR = 1000.0;
    p.EngineType = enginekind_diesel_electric;
    p.EngineSpeed = 10.0;
    p.EnginePower = 400.0;
    p.Mains = true;
    fill(generator.EngineSounds.engine, 2.f, 0.1f);
    generator.UpdateEngineSounds(p, 0.02);
    // The power share is 400 / 1000 = 0.4 and contributes 0.1 before the factor of 2 and the
    // offset of 0.1 are applied.
    EXPECT_NEAR(generator.EngineGainSmoothed, 0.25 * ((0.4 * 0.25 + p.EngineRelativeSpeed() * 0.75) * 2.0 + 0.1), 1e-6);
}

TEST_F(VehicleSounds, TheEngineGainIsSmoothedAndTheEngineStopsWhenItFades)
{
    auto& engine = vehicle.EngineSounds.engine;
    fill(engine, 0.001f);
    physics().PWR = 1000.0;
    physics().EngineType = enginekind_series_motor;
    physics().EngineSpeed = 10.0; // target 0.6
    physics().Mains = true;
    double expected = 0.0;
    // The gain closes a quarter of the distance to 0.6 in each frame: 0.15, 0.2625, 0.3469,
    // 0.4102.
    for (int i = 0; i < 4; ++i)
    {
        frame();
        expected = 0.25 * 0.6 + 0.75 * expected;
        EXPECT_NEAR(vehicle.EngineGainSmoothed, expected, 1e-6);
    }
    EXPECT_TRUE(heard(engine));
    EXPECT_TRUE(renderer.looping(engine));
    // the gain played is the one smoothed up to the frame before
    EXPECT_NEAR(gain_of(engine), (expected - 0.25 * 0.6) / 0.75, 1e-5);

    physics().EngineSpeed = 0.0; // the engine stands: the target is 0
    int frames = 0;
    // With target 0 three quarters of the gain remain after each frame, so 0.4102 falls below 0.05
    // in the eighth, at about 0.041. The sound must fade this way rather than stop as soon as the
    // engine stands.
    while (vehicle.EngineGainSmoothed >= 0.05 && frames < 50)
    {
        frame();
        ++frames;
    }
    EXPECT_FALSE(heard(engine));
    EXPECT_GT(frames, 1);
}

TEST_F(VehicleSounds, TheDieselRisingSoundNeedsTheEngineToSpeedUpFasterThanTheFrameRate)
{
    auto& rising = vehicle.EngineSounds.diesel_inc;
    fill(vehicle.EngineSounds.engine, 1.f);
    fill(rising);
    physics().PWR = 500.0;
    physics().EngineType = enginekind_diesel;
    physics().nmin = 10.0; // idle at 600 rpm
    physics().nmax = 30.0;
    physics().Mains = true;
    physics().EngineSpeed = 10.0;
    physics().EngineFill = 0.5;
    for (int i = 0; i < 5; ++i)
    {
        // The engine gain is smoothed and needs a few frames to build up. Steady idling must not
        // start the rising sound meanwhile.
        frame(); // the engine comes up to its gain, idling
    }
    EXPECT_EQ(plays(rising), 0);

    // just above idle, 0.01 rpm a frame: slower than the frame's time
    physics().EngineSpeed = 10.2;
    for (int i = 0; i < 4; ++i)
    {
        // The jump from 10 to 10.2 rev/s is itself a rise of 12 rpm and may start the sound. These
        // frames let it die away, and the plays are counted afterwards so that it does not disturb
        // the comparison.
        frame();
    }
    EXPECT_FALSE(heard(rising));
    int const before = plays(rising);
    for (int i = 0; i < 5; ++i)
    {
        // The division turns rpm into rev/s. A rise of 0.01 rpm is less than the frame's 0.02 s,
        // so it counts as no rise and the gain stays at 0.
        physics().EngineSpeed += 0.01 / 60.0;
        frame();
    }
    EXPECT_EQ(plays(rising), before);
    EXPECT_EQ(vehicle.DieselIncGain, 0.f);

    // 30 rpm a frame
    for (int i = 0; i < 3; ++i)
    {
        // Half a revolution per second is 30 rpm, far above the 0.02 of the frame time.
        physics().EngineSpeed += 0.5;
        frame();
    }
    EXPECT_GT(plays(rising), before);
    // Three frames add 5 * 0.02 = 0.1 each and two reductions take off 2.5 * 0.02 = 0.05 each,
    // which leaves 0.2. The frame that starts from 0 has nothing to lose.
    EXPECT_NEAR(vehicle.DieselIncGain, 3 * 5 * 0.02 - 2 * 2.5 * 0.02, 1e-5);
}

TEST_F(VehicleSounds, RelaysSoundOnceByTheirBits)
{
    auto& s = vehicle.EngineSounds;
    for (auto* sound : {&s.relay, &s.shunt_field, &s.wejscie_na_bezoporow, &s.wejscie_na_drugi_uklad})
    {
        fill(*sound, 1.f);
    }
    physics().PWR = 100.0;
    struct fixture
    {
        int bits;
        sound_source* sound;
        float gain;
    };
    // Bit 8 says that a relay moved; without it the last row is silent, although its bits are
    // taken too. Bit 32 selects the shunt field. Bit 16 selects one of two sounds depending on bit
    // 1. For the shunt field and the plain relay, bit 1 raises the gain from 0.8 to 1.
    for (auto const& c :
         {fixture{8 | 32 | 1, &s.shunt_field, 1.f}, fixture{8 | 32, &s.shunt_field, 0.8f},
          fixture{8 | 16 | 1, &s.wejscie_na_bezoporow, 1.f}, fixture{8 | 16, &s.wejscie_na_drugi_uklad, 1.f},
          fixture{8, &s.relay, 0.8f}, fixture{8 | 1, &s.relay, 1.f}, fixture{32 | 16 | 1, nullptr, 0.f}})
    {
        // Plays are counted from the log, so clearing it limits the count to the current row.
        renderer.log.clear();
        physics().SoundFlags = c.bits;
        frame();
        EXPECT_EQ(physics().SoundFlags, 0);
        for (auto* sound : {&s.relay, &s.shunt_field, &s.wejscie_na_bezoporow, &s.wejscie_na_drugi_uklad})
        {
            EXPECT_EQ(plays(*sound), sound == c.sound ? 1 : 0) << c.bits;
        }
        if (c.sound != nullptr)
        {
            EXPECT_FLOAT_EQ(renderer.last_play(*c.sound)->gain, c.gain) << c.bits;
            EXPECT_FALSE(renderer.looping(*c.sound));
        }
    }
}

TEST_F(VehicleSounds, AScrewCouplingSoundsTheLinksItMadeOnce)
{
    for (auto& sound : vehicle.CouplerSounds[0])
    {
        fill(sound);
    }
    TVehicleParameters other(0.0, "test", "v2", 0);
    // Both vehicles need couplers of the same kind that allow the links asked for, or CoupleWith
    // would have nothing to join.
    for (auto* p : {&physics(), &other})
    {
        for (auto& coupler : p->Couplers)
        {
            coupler.CType = 4;
            coupler.AllowedFlag = 3;
        }
    }
    ASSERT_TRUE(physics().CoupleWith(0, 1, &other, 1, true, true));
    // The second call asks for 3, the coupler and the hose, though the coupler is already joined.
    // What is left to sound is 256 for the coupler and 512 for the hose.
    ASSERT_TRUE(physics().CoupleWith(0, 1, &other, 3, true, true));
    EXPECT_EQ(physics().Couplers[0].SoundFlags, 256 | 512);
    frame();
    auto const& sounds = vehicle.CouplerSounds[0];
    for (std::size_t i = 0; i < coupler_sound_count; ++i)
    {
        EXPECT_EQ(plays(sounds[i]), (i == coupler_attach || i == brakehose_attach) ? 1 : 0) << i;
    }
    EXPECT_EQ(physics().Couplers[0].SoundFlags, 0);
    // The flags were taken in the frame before, so another frame must not repeat the sound
    // although the vehicles stay coupled.
    frame();
    EXPECT_EQ(plays(sounds[coupler_attach]), 1);

    // released, all but the coupler: the hose goes
    physics().Couplers[0].SoundFlags = 128 | 512;
    frame();
    EXPECT_EQ(plays(sounds[brakehose_detach]), 1);
    EXPECT_EQ(plays(sounds[brakehose_attach]), 1);
}

TEST_F(VehicleSounds, BuffersAndCouplersStruckHardSoundLoudWhereTheyCan)
{
    auto& sounds = vehicle.CouplerSounds[1];
    fill(sounds[buffer_clamp]);
    fill(sounds[buffer_clamp_loud]);
    // Leaving the loud stretch sound empty sets up the fallback: a hard stretch has to use the
    // ordinary sound instead of staying silent.
    fill(sounds[coupler_stretch]); // no loud form
    struct fixture
    {
        int bits;
        int clamp;
        int clamp_loud;
        int stretch;
    };
    // Bit 4 is the buffers, bit 2 the stretch and bit 1 a hard blow. With 4 | 1 the loud clamp
    // replaces the ordinary one, they do not play together; 6 makes both ordinary sounds in one
    // frame.
    for (auto const& c : {fixture{4, 1, 0, 0}, fixture{4 | 1, 0, 1, 0}, fixture{2, 0, 0, 1}, fixture{2 | 1, 0, 0, 1},
                          fixture{6, 1, 0, 1}})
    {
        renderer.log.clear();
        physics().Couplers[1].SoundFlags = c.bits;
        frame();
        EXPECT_EQ(plays(sounds[buffer_clamp]), c.clamp) << c.bits;
        EXPECT_EQ(plays(sounds[buffer_clamp_loud]), c.clamp_loud) << c.bits;
        EXPECT_EQ(plays(sounds[coupler_stretch]), c.stretch) << c.bits;
        EXPECT_EQ(physics().Couplers[1].SoundFlags, 0);
        // Sounds still playing from one row could hide or block those of the next, so they are
        // brought to an end and the renderer is given a frame to notice.
        for (auto& emitter : renderer.emitters)
        {
            emitter.finish(); // the device has played them
        }
        renderer.frame();
    }
}

TEST_F(VehicleSounds, ADerailmentSoundsAndTheIncidentIsTaken)
{
    fill(vehicle.RunningGearSounds.derail);
    physics().IncidentFlag = true; // an incident that is no derailment
    frame();
    // The flag is cleared although nothing sounded. Left set, it would turn a later derailment
    // mark into a second, late report.
    EXPECT_FALSE(physics().IncidentFlag);
    EXPECT_EQ(plays(vehicle.RunningGearSounds.derail), 0);

    physics().DamageFlags |= damage_derailed;
    physics().IncidentFlag = true;
    // The damage flag stays set for good, so it is the cleared incident flag that keeps the second
    // frame from sounding again.
    frame();
    frame();
    EXPECT_FALSE(physics().IncidentFlag);
    EXPECT_EQ(plays(vehicle.RunningGearSounds.derail), 1);
}

TEST_F(VehicleSounds, BogieNoiseIsHeardOutsideTheDrivenTrainAndLouderInTunnelsAndOnBridges)
{
    auto& bogies = vehicle.RunningGearSounds.bogie_noise;
    for (int i = 0; i < 2; ++i)
    {
        // Filled right after it is added: the next emplace_back may move the elements, and a
        // reference held across it would not be valid.
        fill(bogies.emplace_back(sound_placement::external, 200.f), 0.01f);
    }
    TAIDriver driver;
    TDynamicObject cab; // the driven train's vehicle
    cab.ControllingDriver = &driver;
    vehicle.ControllingDriver = &driver;
    // The hook is a lambda without a capture, so it can reach the local vehicle through a static
    // pointer, which is set again on every run.
    static TDynamicObject const* driven;
    driven = &cab;
    vehicle_cab_hooks::installed().driven_vehicle = [] { return driven; };
    physics().Velocity = 20.0;
    physics().Speed = 72.0;

    // Silence needs three things together: the vehicle shares its driver with the driven one, the
    // camera does not fly free, and the view is not from outside. Each of the next steps breaks
    // one of them and must bring the noise back.
    frame();
    EXPECT_FALSE(heard(bogies[0])); // in the cab of the driven train
    freefly = true;
    frame();
    EXPECT_TRUE(heard(bogies[0]));
    EXPECT_TRUE(heard(bogies[1]));
    float const flat = gain_of(bogies[0]);
    // 72 km/h * 0.01 = 0.72, and the factor 1.2 makes it 0.864. A tunnel raises that to about
    // 1.123 and a bridge to 1.296.
    EXPECT_NEAR(flat, 0.72 * 1.2, 1e-5); // the gain as defined, on track of the best quality
    freefly = false;
    sound_view().outside_view = true;
    frame();
    EXPECT_TRUE(heard(bogies[0]));
    sound_view().outside_view = false;
    vehicle.ControllingDriver = nullptr; // another train
    frame();
    EXPECT_TRUE(heard(bogies[0]));

    track.environment = environment_tunnel;
    frame();
    EXPECT_NEAR(gain_of(bogies[0]), 1.3f * flat, 1e-5);
    track.environment = environment_bridge;
    frame();
    EXPECT_NEAR(gain_of(bogies[0]), 1.5f * flat, 1e-5);

    // Velocity is left at 20, so it is the low Speed alone that ends the noise.
    physics().Speed = 0.4;
    frame();
    EXPECT_FALSE(heard(bogies[0]));
}

TEST_F(VehicleSounds, CurveSquealIsAHundredTimesStrongerOnASwitchBelow1500Metres)
{
    auto& curve = vehicle.RunningGearSounds.curve;
    fill(curve);
    physics().Speed = 40.0;
    physics().LateralAcceleration = 0.004;
    struct fixture
    {
        track_type type;
        double radius;
        double gain;
    };
    // On the switch the gain is 2.5 * 0.004 * 100 = 1. The radius of -1400 shows that the
    // direction of the curve does not matter, just its size. Plain track with the same 800 m curve
    // has to stay silent, as does a switch of 1600 m or more.
    for (auto const& c : {fixture{track_normal, 800.0, 0.0}, fixture{track_switch, 800.0, 2.5 * 0.004 * 100.0},
                          fixture{track_switch, -1400.0, 2.5 * 0.004 * 100.0}, fixture{track_switch, 1600.0, 0.0},
                          fixture{track_switch, 20000.0, 0.0}})
    {
        track.type = c.type;
        physics().TrackShape.Radius = c.radius;
        frame();
        EXPECT_EQ(heard(curve), c.gain > 0.0) << c.radius;
        if (c.gain > 0.0)
        {
            EXPECT_NEAR(gain_of(curve), c.gain, 1e-5) << c.radius;
        }
    }
}

TEST_F(VehicleSounds, AWheelFlatIsHeardAboveFiveMillimetres)
{
    auto& flat = vehicle.RunningGearSounds.wheel_flat;
    fill(flat);
    physics().Speed = 50.0;
    // A flat of exactly 5 is still silent, so the limit itself is excluded. The final 0 checks
    // that a sound already running stops.
    for (auto const& [size, expected] : {std::pair{5.0, false}, std::pair{6.0, true}, std::pair{0.0, false}})
    {
        physics().WheelFlat = size;
        frame();
        EXPECT_EQ(heard(flat), expected) << size;
    }
}

TEST_F(VehicleSounds, LoadingSoundsWhileLoadingOnBothWaysOfLoading)
{
    auto& sounds = vehicle.LoadSounds;
    fill(sounds.loading);
    fill(sounds.unloading);
    auto& p = physics();
    p.MaxLoad = 10.f;
    p.LoadType = "coal";
    p.LoadAmount = 5.f;
    p.CommandIn.Value1 = 5.0;
    p.CommandTimer = 1.0;

    // "Load=" and "UnLoad=" of a scenery event
    p.ExchangeLoad(1.0, "coal");
    ASSERT_EQ(p.LoadChangeState, 1);
    frame();
    EXPECT_TRUE(heard(sounds.loading));
    EXPECT_FALSE(heard(sounds.unloading));
    // The second exchange gets its command time anew and starts while the first state still
    // stands, so the change from loading to unloading happens without a pause between them.
    p.CommandTimer = 1.0;
    p.ExchangeLoad(-1.0, "coal");
    ASSERT_EQ(p.LoadChangeState, 2);
    frame();
    EXPECT_FALSE(heard(sounds.loading));
    EXPECT_TRUE(heard(sounds.unloading));

    // the exchange at a station, one side of doors open
    p.LoadChangeState = 0;
    frame();
    // The door is open just for the exchange step and shut again before the sounds are updated.
    // The loading sound therefore follows LoadChangeState and not the door.
    p.Doors[1].IsOpen = true; // the train's side 1 of a vehicle that stands forward
    p.LoadSpeed = 1.f;
    vehicle.QueueLoadExchange(0, 5, 1);
    vehicle.UpdateLoadExchange(1.0);
    p.Doors[1].IsOpen = false;
    ASSERT_EQ(p.LoadChangeState, 1);
    frame();
    EXPECT_TRUE(heard(sounds.loading));
    EXPECT_FALSE(heard(sounds.unloading));
}

TEST_F(VehicleSounds, DoorsAndTheirLockSoundByTheirSide)
{
    // The list gets its full size before references to its elements are taken; growing it later
    // would leave them dangling.
    vehicle.DoorSounds.resize(2);
    auto& left = vehicle.DoorSounds[0];
    // The side is an index into the physics object's Doors, so this entry follows Doors[1] and the
    // other Doors[0].
    left.side = 1;
    auto& right = vehicle.DoorSounds[1];
    right.side = 0;
    for (auto* door : {&left, &right})
    {
        for (auto* sound : {&door->open, &door->close, &door->lock, &door->unlock, &door->step_open, &door->step_close,
                            &door->permit})
        {
            fill(*sound);
        }
    }
    auto& p = physics();
    p.Doors[1].IsOpening = true;
    frame();
    EXPECT_EQ(plays(left.open), 1);
    EXPECT_EQ(plays(right.open), 0);
    p.Doors[1].IsOpening = false;
    p.Doors[1].Position = 1.f;
    // Closing has to stop the opening sound that may still be running. The step has its own flags
    // and sounds along with the door.
    p.Doors[1].IsClosing = true;
    p.Doors[1].StepFolding = true;
    p.Doors[1].StepPosition = 0.5f;
    frame();
    EXPECT_TRUE(heard(left.close));
    EXPECT_FALSE(heard(left.open));
    EXPECT_TRUE(heard(left.step_close));
    EXPECT_FALSE(heard(right.close));

    // The lock belongs to the whole vehicle, so both sides sound. A second frame with the lock
    // still on adds nothing, because the change is what counts.
    p.DoorLockActive = true;
    frame();
    frame();
    EXPECT_EQ(plays(left.lock), 1);
    EXPECT_EQ(plays(right.lock), 1);
    p.DoorLockActive = false;
    frame();
    EXPECT_EQ(plays(right.unlock), 1);

    p.SoundFlags = 65536; // a permit given
    frame();
    EXPECT_EQ(plays(left.permit), 1);
    EXPECT_EQ(plays(right.permit), 1);
}

TEST_F(VehicleSounds, HornsFollowTheirBitsAndThePulledAlarmChainWhileMoving)
{
    for (auto& horn : vehicle.Horns)
    {
        fill(horn);
    }
    auto& p = physics();
    // The bits number the horns: 1 is the first, 2 the second and 4 the third. A pulled chain adds
    // this signal to whatever the driver sounds.
    p.EmergencyBrakeWarningSignal = 4;
    struct fixture
    {
        int bits;
        bool chain;
        double speed;
        std::array<bool, 3> heard;
    };
    // At 0.4 km/h the chain stays silent and at 0.6 it sounds, so a standing train gives no alarm.
    // The fifth row has the first and third horn together; the last checks that both stop.
    for (auto const& c : {fixture{1, false, 0.0, {true, false, false}}, fixture{2, false, 0.0, {false, true, false}},
                          fixture{0, true, 0.4, {false, false, false}}, fixture{0, true, 0.6, {false, false, true}},
                          fixture{1, true, 10.0, {true, false, true}}, fixture{0, false, 10.0, {false, false, false}}})
    {
        p.WarningSignal = c.bits;
        p.AlarmChainFlag = c.chain;
        p.Speed = c.speed;
        frame();
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(heard(vehicle.Horns[i]), c.heard[i]) << c.bits << " " << c.speed << " horn " << i;
        }
    }
}

TEST_F(VehicleSounds, AnnouncementsPlayInTurnWithinTheVehicleAndGoWithoutSupply)
{
    auto& queue = vehicle.AnnouncementQueue;
    for (int i = 0; i < 2; ++i)
    {
        auto& announcement = queue.emplace_back(sound_placement::general, 50.f);
        announcement.deserialize_string("click.wav", 0);
    }
    auto& p = physics();
    frame();
    EXPECT_TRUE(queue.empty()); // no supply: nothing plays, the queue goes
    EXPECT_EQ(plays(vehicle.AnnouncementPlayer), 0);

    p.Power24vIsAvailable = true;
    for (int i = 0; i < 2; ++i)
    {
        auto& announcement = queue.emplace_back(sound_placement::general, 50.f);
        announcement.deserialize_string("click.wav", 0);
    }
    // Put on the waiting announcement and not on the player, to show that the player takes it over
    // along with the sound.
    queue.front().soundproofing({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    frame();
    auto& player = vehicle.AnnouncementPlayer;
    EXPECT_EQ(plays(player), 1);
    // One announcement has moved to the player and one waits. They must not overlap, so the second
    // has to stay until the first is over.
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_FLOAT_EQ(player.get_range(), -10.f); // half the vehicle's length, not positional
    EXPECT_EQ(player.owner(), &vehicle);
    ASSERT_TRUE(player.soundproofing());
    EXPECT_FLOAT_EQ((*player.soundproofing())[0], 0.5f);
    frame();
    EXPECT_EQ(plays(player), 1); // the first still plays
    for (auto& emitter : renderer.emitters)
    {
        emitter.finish();
    }
    renderer.frame();
    frame();
    EXPECT_EQ(plays(player), 2);
    EXPECT_TRUE(queue.empty());

    // The player is still busy with the second announcement here. Losing the supply has to stop it
    // as well as empty the queue.
    queue.emplace_back(sound_placement::general, 50.f).deserialize_string("click.wav", 0);
    p.Power24vIsAvailable = false;
    frame();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(heard(player));
}

// The start jolt: once as the train starts, either way; a train running backwards at a steady speed does not jolt.
TEST_F(VehicleSounds, TheStartJoltSoundsOnceAsTheTrainStartsEitherWay)
{
    struct fixture
    {
        double velocity;
        double acceleration;
        int plays;
    };
    // The jolt needs a low speed and an acceleration in the direction of travel, so the second row
    // has both signs reversed. Steady running at 2 m/s either way gives none, and neither does
    // accelerating at 5 m/s, which is 18 km/h.
    for (auto const& c : {fixture{2.0, 0.5, 1}, fixture{-2.0, -0.5, 1}, fixture{-2.0, 0.0, 0}, fixture{2.0, 0.0, 0},
                          fixture{5.0, 0.5, 0}})
    {
        renderer.log.clear();
        // The vehicle remembers having jolted, so each row starts with a fresh one.
        TDynamicObject other;
        other.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "j", 0);
        fill(other.RunningGearSounds.start_jolt);
        other.Physics->Velocity = c.velocity;
        other.Physics->Speed = std::abs(c.velocity) * 3.6;
        other.Physics->SmoothedAcceleration = c.acceleration;
        // Since the sound is finished after every frame, it could start again in the next. A total
        // of 1 after three frames shows that the vehicle holds it back, not a sound still playing.
        for (int i = 0; i < 3; ++i)
        {
            other.UpdateSounds();
            renderer.frame();
            for (auto& emitter : renderer.emitters)
            {
                emitter.finish(); // each jolt is over by the next frame
            }
            renderer.frame();
        }
        EXPECT_EQ(plays(other.RunningGearSounds.start_jolt), c.plays) << c.velocity << " " << c.acceleration;
    }
}

TEST_F(VehicleSounds, TheTrackPassesTheFrameToItsOccupants)
{
    fill(vehicle.RunningGearSounds.derail);
    physics().DamageFlags = damage_derailed;
    physics().IncidentFlag = true;
    track.AddOccupant(&vehicle);
    // The same steps as in frame(), except that the vehicle is reached through the track's list of
    // occupants.
    test_clock::advance(0.02);
    timer_update(false);
    track.UpdateVehicleSounds();
    EXPECT_FALSE(physics().IncidentFlag);
    EXPECT_EQ(plays(vehicle.RunningGearSounds.derail), 1);
    // The vehicle is destroyed before the track, which would otherwise be left holding a pointer
    // to it.
    track.RemoveOccupant(&vehicle);
}

} // namespace
