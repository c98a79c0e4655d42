// The appearance file's sounds, locations and internal data, and what the loader does after the last token. The
// sounds are small WAV files made in code, decoded by a fake audio renderer.

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/support/fake_audio.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

// Fixture that runs the real LoadMmd over text written by the test. The constructor makes the
// folders and installs a null renderer, sounds() writes the WAV files a text refers to, and load()
// writes the text, builds a vehicle, sets up its physics and loads it. Sound files have to be
// written before load(), since the tests tell a sound that was found from one that was not by
// empty().
class AppearanceData : public ::testing::Test
{
protected:
    // Declared first, so it is constructed before and destroyed after the other members. All paths
    // used by the tests are relative, so the order of these members matters.
    scratch_folder folder{"kq29-vehicle-mmd-data-"};
    fake_audio_renderer audio;
    // Takes the global renderer out before the constructor body runs, which leaves
    // current_renderer null until the body installs the null one. The destructor moves it back, so
    // later tests find the renderer they started with.
    std::unique_ptr<gfx_renderer> previous{std::move(current_renderer)};
    std::string const asset_folder{"dynamic/f/"};

    AppearanceData()
    {
        fs::create_directories(asset_folder);
        fs::create_directories("sounds");
        current_renderer = std::make_unique<null_renderer>();
    }
    // The body of a destructor runs before the members go, so the null renderer is released while
    // the fake audio and the scratch folder still exist. Vehicles are locals of the test body and
    // are gone by then.
    ~AppearanceData() override { current_renderer = std::move(previous); }

    // Sound files of the names (no extension) in the vehicle's folder, or where the name says.
    void sounds(std::vector<std::string> const& Names)
    {
        for (auto const& name : Names)
        {
            // A slash anywhere makes the name a path from the working directory: "e" becomes
            // dynamic/f/e.wav, "sounds/curve" becomes sounds/curve.wav. The constructor has
            // already made both folders.
            auto const path = name.find('/') == std::string::npos ? asset_folder + name : name;
            write_file(path + ".wav", pcm_wave_file({0, 100, -100, 0}, 8000));
        }
    }

    // The vehicle loaded with the appearance file's text; the physics object is set up first.
    std::unique_ptr<TDynamicObject> load(std::string const& Text,
                                         std::function<void(TVehicleParameters&)> const& Setup = {},
                                         std::string const& Skin = "none")
    {
        // Each call overwrites the same t.mmd, so one test can load several texts in turn, and a
        // vehicle reflects the text that was there when it was loaded.
        write_file(asset_folder + "t.mmd", Text);
        // These sizes come back in the expected offsets: the couplers stand at 10 and -10 along
        // the vehicle (half of 20), sounds left at the centre at height 2 (half of 4), the doors
        // at 1.5 and -1.5 across (half of 3).
        auto vehicle = make_vehicle("v1", 20.0, 4.0, 3.0);
        vehicle->AssetFolder = asset_folder;
        // The default argument is an empty std::function, which tests false; calling it would
        // throw std::bad_function_call. Setup has to run before LoadMmd because the loader divides
        // factors by physics values and skips some sounds depending on them.
        if (Setup)
        {
            Setup(*vehicle->Physics);
        }
        vehicle->LoadMmd("t", Skin);
        return vehicle;
    }
};

// Compares axis by axis, so a failure shows which coordinate is off. The checks do not stop the
// test, and a failure is reported at the lines in here, not at the caller's.
void expect_offset(sound_source const& Sound, glm::vec3 const& Expected)
{
    EXPECT_FLOAT_EQ(Sound.offset().x, Expected.x);
    EXPECT_FLOAT_EQ(Sound.offset().y, Expected.y);
    EXPECT_FLOAT_EQ(Sound.offset().z, Expected.z);
}

// Setup for a vehicle with power. The numbers are picked for round divisors: 60 x 10 + 3 x 100 =
// 900 for the engine and traction motor amplitudes, and 10 + 1 = 11 for the clutch pitch. It
// captures nothing, so other setups can call it and then change more.
auto const powered = [](TVehicleParameters& Physics)
{
    Physics.PWR = 100.0;
    Physics.nmax = 10.0;
};

// Loads one text three times with different physics, so any difference in the results comes from
// the physics alone.
TEST_F(AppearanceData, SoundsNeedingPowerAreSkippedWithoutIt)
{
    sounds({"e", "m", "h"});
    // the skipped definitions' names and numbers are read as keys and skipped: the horn after them is read
    auto const text = std::string("sounds: engine: e 50 1800 0.5 2 3 tractionmotor: m 50 1 0 1 0 "
                                  "tractionacmotor: m 50 1 0 1 0 horn1: h h h 500 endsounds");
    auto unpowered = load(text);
    EXPECT_TRUE(unpowered->EngineSounds.engine.empty());
    EXPECT_TRUE(unpowered->EngineSounds.traction_motors.empty());
    EXPECT_TRUE(unpowered->EngineSounds.traction_ac_motors.empty());
    EXPECT_FALSE(unpowered->Horns[0].empty());
    // The range is the last number of the horn's definition. Getting 500 shows that reading found
    // its place again after the skipped definitions and did not take one of their leftover
    // numbers.
    EXPECT_FLOAT_EQ(unpowered->Horns[0].get_range(), 500.f);

    auto vehicle = load(text, powered);
    auto const& engine = vehicle->EngineSounds.engine;
    ASSERT_FALSE(engine.empty());
    EXPECT_EQ(engine.owner(), vehicle.get());
    // The numbers after the file name are range, amplitude factor, amplitude offset, pitch factor
    // and pitch offset. For the engine "50 1800 0.5 2 3" only the amplitude factor is scaled: 1800
    // / 900 = 2.
    EXPECT_FLOAT_EQ(engine.get_range(), 50.f);
    // divided by 60 nmax + 3 PWR = 900
    EXPECT_FLOAT_EQ(engine.amplitude_factor, 2.f);
    EXPECT_FLOAT_EQ(engine.amplitude_offset, 0.5f);
    EXPECT_FLOAT_EQ(engine.frequency_factor, 2.f);
    EXPECT_FLOAT_EQ(engine.frequency_offset, 3.f);
    // without motor positions each list gets the one sound
    ASSERT_EQ(vehicle->EngineSounds.traction_motors.size(), 1u);
    // Both motor kinds are written with amplitude 1. The traction motor's is divided by 900 as the
    // engine's is, the AC motor's is kept as written.
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.traction_motors[0].amplitude_factor, 1.f / 900.f);
    ASSERT_EQ(vehicle->EngineSounds.traction_ac_motors.size(), 1u);
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.traction_ac_motors[0].amplitude_factor, 1.f);

    // a diesel engine's amplitude is taken as written
    auto diesel = load(text,
                       [](TVehicleParameters& Physics)
                       {
                           powered(Physics);
                           Physics.EngineType = enginekind_diesel;
                       });
    EXPECT_FLOAT_EQ(diesel->EngineSounds.engine.amplitude_factor, 1800.f);
}

// The two texts differ in the colon after the key. The first fan's key, which does take a colon,
// follows in the second text to show that reading goes on normally after the odd one.
TEST_F(AppearanceData, SecondRadiatorFanKeyHasNoColon)
{
    sounds({"r"});
    auto with_colon = load("sounds: radiatorfan2: r endsounds");
    EXPECT_TRUE(with_colon->EngineSounds.radiator_fan2.empty());
    auto plain = load("sounds: radiatorfan2 r radiatorfan1: r endsounds");
    EXPECT_FALSE(plain->EngineSounds.radiator_fan2.empty());
    EXPECT_FALSE(plain->EngineSounds.radiator_fan1.empty());
}

TEST_F(AppearanceData, FactorsOfBrakeTransmissionAndRelease)
{
    sounds({"b"});
    auto vehicle = load("sounds: brake: b 100 12 0.5 transmission: b 80 unbrake: b 60 brakesound: b 3 4 9 1 endsounds",
                        [](TVehicleParameters& Physics) { Physics.Vmax = 119.0; });
    auto const& brakes = vehicle->BrakeSounds;
    // The written 12 and 0.5 are replaced by factor 1 and offset 0, while the 8 and 1 of the later
    // load are used. The range of 100 is kept either way.
    EXPECT_FLOAT_EQ(brakes.squeal.amplitude_factor, 1.f);
    EXPECT_FLOAT_EQ(brakes.squeal.amplitude_offset, 0.f);
    EXPECT_FLOAT_EQ(brakes.squeal.get_range(), 100.f);
    auto const& transmission = vehicle->EngineSounds.transmission;
    // The text gives the transmission a file and a range only, so these four factors come from the
    // loader. The same goes for the amplitude of 20 of the release sound below.
    EXPECT_FLOAT_EQ(transmission.amplitude_factor, 0.029f);
    EXPECT_FLOAT_EQ(transmission.amplitude_offset, 0.1f);
    EXPECT_FLOAT_EQ(transmission.frequency_factor, 0.005f);
    EXPECT_FLOAT_EQ(transmission.frequency_offset, 1.f);
    EXPECT_FLOAT_EQ(transmission.get_range(), 80.f);
    EXPECT_FLOAT_EQ(brakes.release.amplitude_factor, 20.f);
    EXPECT_FLOAT_EQ(brakes.release.get_range(), 60.f);
    // the block noise's pitch factor per km/h of the top speed and one
    EXPECT_FLOAT_EQ(brakes.block_noise.amplitude_factor, 3.f);
    // Vmax is set to 119 so that the divisor is 119 + 1 = 120, which turns the written 9 into
    // 0.075. Adding one also keeps a top speed of zero from dividing by zero.
    EXPECT_FLOAT_EQ(brakes.block_noise.frequency_factor, 9.f / 120.f);

    // a written amplitude offset loses up to 5 % either way
    auto quiet = load("sounds: brake: b 100 8 1 endsounds");
    EXPECT_FLOAT_EQ(quiet->BrakeSounds.squeal.amplitude_factor, 8.f);
    EXPECT_GE(quiet->BrakeSounds.squeal.amplitude_offset, 0.95f);
    EXPECT_LE(quiet->BrakeSounds.squeal.amplitude_offset, 1.05f);
}

TEST_F(AppearanceData, MotorSoundsGoToEveryMotorPosition)
{
    sounds({"m", "b"});
    // The locations have to come before the sounds: they create one entry per motor position, and
    // a sound key then fills the entries that exist. Places are negated when stored, so the
    // written 2 and -3 become -2 and 3 along the vehicle.
    auto vehicle = load("locations: tractionmotors: 2 -3 end endlocations\n"
                        "sounds: motorblower: b 50 4 0 6 0 tractionmotor: m 50 900 0 1 0 endsounds",
                        [](TVehicleParameters& Physics)
                        {
                            powered(Physics);
                            // A negative speed shows that the divisor is its magnitude: 4 / 2 = 2
                            // for the amplitude and 6 / 2 = 3 for the pitch, both still positive.
                            Physics.MotorBlowers[0].Speed = -2.f;
                        });
    auto const& engine = vehicle->EngineSounds;
    ASSERT_EQ(engine.motor_blowers.size(), 2u);
    ASSERT_EQ(engine.traction_motors.size(), 2u);
    // The motor positions size all three lists, even the one whose key is not in the text. The
    // size checks are fatal because the loop below indexes the lists.
    ASSERT_EQ(engine.traction_ac_motors.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        float const along = i == 0 ? -2.f : 3.f;
        auto const& blower = engine.motor_blowers[i];
        // fixed revolutions of 2 without begin and end sounds: both factors halved
        EXPECT_FLOAT_EQ(blower.amplitude_factor, 2.f);
        EXPECT_FLOAT_EQ(blower.frequency_factor, 3.f);
        EXPECT_EQ(blower.placement(), sound_placement::engine);
        expect_offset(blower, {0.f, 0.f, along});
        EXPECT_GE(blower.start_offset(), 0.f);
        EXPECT_LE(blower.start_offset(), 1.f);
        auto const& motor = engine.traction_motors[i];
        EXPECT_FALSE(motor.empty());
        EXPECT_FLOAT_EQ(motor.amplitude_factor, 1.f);
        expect_offset(motor, {0.f, 0.f, along});
        // the AC motors got no sound
        EXPECT_TRUE(engine.traction_ac_motors[i].empty());
    }
}

TEST_F(AppearanceData, ZeroDivisorsLeaveTheFactorsAsRead)
{
    sounds({"b"});
    // Created before the load, so that the lines the loader logs are there to be counted.
    log_lines log;
    auto vehicle = load("sounds: motorblower: b 50 4 0 6 0 ventilator: b 50 4 0 6 0 endsounds",
                        [](TVehicleParameters& Physics)
                        {
                            Physics.MotorBlowers[0].Speed = 0.f;
                            Physics.RVentnmax = 0.0;
                        });
    // Without a locations section there is still one blower entry, so a sound has somewhere to go.
    ASSERT_EQ(vehicle->EngineSounds.motor_blowers.size(), 1u);
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.motor_blowers[0].amplitude_factor, 4.f);
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.motor_blowers[0].frequency_factor, 6.f);
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.ventilator.amplitude_factor, 4.f);
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.ventilator.frequency_factor, 6.f);
    EXPECT_EQ(
        log.count_starting_with("Bad vehicle: dynamic/f/t.mmd - the factors of \"motorblower:\" are kept as read"), 1u);
    EXPECT_EQ(log.count_starting_with("Bad vehicle: dynamic/f/t.mmd - the factors of \"ventilator:\" are kept as read"),
              1u);

    // the ventilator's factors per revolution otherwise
    auto divided = load("sounds: ventilator: b 50 4 0 6 0 endsounds",
                        [](TVehicleParameters& Physics) { Physics.RVentnmax = 4.0; });
    // With 4 as the divisor, 4 / 4 = 1 and 6 / 4 = 1.5.
    EXPECT_FLOAT_EQ(divided->EngineSounds.ventilator.amplitude_factor, 1.f);
    EXPECT_FLOAT_EQ(divided->EngineSounds.ventilator.frequency_factor, 1.5f);
}

TEST_F(AppearanceData, SecondHornSelectsItsNumber)
{
    sounds({"h"});
    auto vehicle = load("sounds: horn2: h h h 300 endsounds");
    EXPECT_EQ(vehicle->HornSelector, 2);
    EXPECT_FALSE(vehicle->Horns[1].empty());
    write_file(asset_folder + "t.mmd", "sounds: horn2: h h h 300 endsounds");
    // Built by hand because the setup passed to load() gets only the physics, and the horn
    // selector is a member of the vehicle. A selector that is 0 before loading stays 0 even though
    // the file defines the second horn.
    auto road = make_vehicle("v2");
    road->AssetFolder = asset_folder;
    road->HornSelector = 0;
    road->LoadMmd("t", "none");
    EXPECT_EQ(road->HornSelector, 0);
}

TEST_F(AppearanceData, DoorsGiveDoorRecordsAndDepartureSignals)
{
    sounds({"d", "s"});
    // "both" makes two door records from one line, the side at positive x first. The unknown side
    // "sideways" makes no record, hence two records and not three, but its place still counts for
    // the departure signals.
    auto vehicle = load("locations: doors: 5.0 both -2 sideways end endlocations\n"
                        "sounds: dooropen: d departuresignal: s s s 40 endsounds");
    ASSERT_EQ(vehicle->DoorSounds.size(), 2u);
    auto const& left = vehicle->DoorSounds[0];
    auto const& right = vehicle->DoorSounds[1];
    EXPECT_EQ(left.side, 1);
    EXPECT_EQ(right.side, 0);
    for (auto const* sound : {&left.open, &left.close, &left.permit})
    {
        // Every sound of a record is placed when the record is made, whether or not the file names
        // a sound for it: close and permit have a place here but no sound.
        expect_offset(*sound, {1.5f, 2.f, -5.f});
    }
    for (auto const* sound : {&right.open, &right.lock, &right.step_close})
    {
        expect_offset(*sound, {-1.5f, 2.f, -5.f});
    }
    EXPECT_FALSE(left.open.empty());
    EXPECT_FALSE(right.open.empty());
    EXPECT_TRUE(left.close.empty());
    // every line gives a departure signal, also one with no known side
    ASSERT_EQ(vehicle->DepartureSignals.size(), 2u);
    expect_offset(vehicle->DepartureSignals[0], {0.f, 3.f, -5.f});
    expect_offset(vehicle->DepartureSignals[1], {0.f, 3.f, 2.f});
    EXPECT_FALSE(vehicle->DepartureSignals[0].empty());
    EXPECT_FLOAT_EQ(vehicle->DepartureSignals[0].get_range(), 40.f);

    // sounds before their doors exist give nothing
    auto early =
        load("sounds: dooropen: d departuresignal: s s s 40 endsounds locations: doors: 1 left end endlocations");
    ASSERT_EQ(early->DoorSounds.size(), 1u);
    EXPECT_TRUE(early->DoorSounds[0].open.empty());
    ASSERT_EQ(early->DepartureSignals.size(), 1u);
    EXPECT_TRUE(early->DepartureSignals[0].empty());
}

TEST_F(AppearanceData, ClatterPointsAndBogieNoise)
{
    sounds({"a", "b", "n"});
    // After the range of 30 the clatter list is pairs of place and file: -3 with a, 5 with b.
    // Negated they are 3 and -5, so sorting puts b first and reverses the written order.
    auto vehicle = load("locations: bogies: 6 -6 end endlocations\n"
                        "sounds: wheel_clatter: 30 -3 a 5 b end outernoise: n 11 2 22 4 endsounds",
                        [](TVehicleParameters& Physics) { Physics.Vmax = 10.0; });
    auto const& points = vehicle->ClatterPoints;
    ASSERT_EQ(points.size(), 2u);
    // sorted by their place along the vehicle, written negated
    EXPECT_DOUBLE_EQ(points[0].offset, -5.0);
    EXPECT_DOUBLE_EQ(points[1].offset, 3.0);
    expect_offset(points[0].sound, {0.f, 0.f, -5.f});
    EXPECT_FLOAT_EQ(points[0].sound.get_range(), 30.f);
    EXPECT_EQ(points[0].sound.placement(), sound_placement::external);
    EXPECT_FALSE(points[1].sound.empty());

    auto const& bogies = vehicle->RunningGearSounds.bogie_noise;
    ASSERT_EQ(bogies.size(), 2u);
    expect_offset(bogies[0], {0.f, 0.f, -6.f});
    expect_offset(bogies[1], {0.f, 0.f, 6.f});
    for (auto const& bogie : bogies)
    {
        // With Vmax at 10 the divisor is 11: the written amplitude 11 gives 1 and the pitch 22
        // gives 2. The numbers follow the file name directly, with no range among them.
        EXPECT_FLOAT_EQ(bogie.amplitude_factor, 1.f);
        EXPECT_FLOAT_EQ(bogie.frequency_factor, 2.f);
        EXPECT_FALSE(bogie.empty());
    }
    // the first starts half to four fifths into its sound, the second within its first 30 %
    EXPECT_GE(bogies[0].start_offset(), 0.5f);
    EXPECT_LE(bogies[0].start_offset(), 0.8f);
    EXPECT_LE(bogies[1].start_offset(), 0.3f);
}

TEST_F(AppearanceData, PlacesThatAreNoNumbersStandAtTheMiddle)
{
    sounds({"a"});
    // The standard C number parsers accept these spellings and return values that are not finite,
    // so a successful parse alone does not prove a usable place. A NaN would also break the
    // ordering the clatter points are sorted by.
    auto vehicle = load("locations: doors: nan left end tractionmotors: inf end bogies: -nan end endlocations\n"
                        "sounds: wheel_clatter: 30 infinity a end endsounds");
    ASSERT_EQ(vehicle->DoorSounds.size(), 1u);
    expect_offset(vehicle->DoorSounds[0].open, {1.5f, 2.f, 0.f});
    ASSERT_EQ(vehicle->DepartureSignals.size(), 1u);
    expect_offset(vehicle->DepartureSignals[0], {0.f, 3.f, 0.f});
    ASSERT_EQ(vehicle->EngineSounds.motor_blowers.size(), 1u);
    expect_offset(vehicle->EngineSounds.motor_blowers[0], {0.f, 0.f, 0.f});
    ASSERT_EQ(vehicle->RunningGearSounds.bogie_noise.size(), 1u);
    expect_offset(vehicle->RunningGearSounds.bogie_noise[0], {0.f, 0.f, 0.f});
    ASSERT_EQ(vehicle->ClatterPoints.size(), 1u);
    EXPECT_EQ(vehicle->ClatterPoints[0].offset, 0.0);
}

TEST_F(AppearanceData, AnnouncementBlockShareItsSoundproofing)
{
    sounds({"n", "c"});
    // The block holds its own soundproofing, one plain sound (near_stop, slot 1), a key that is
    // not known and is passed over, and a nested sound (chime, slot 5) with a soundproofing list
    // of its own.
    auto vehicle = load("sounds: announcements: { soundproofing: [0.25 -1 1 1 1 1] near_stop: n unknown: x\n"
                        "  chime: { soundmain: c soundproofing: [1 0 1 1 1 1] } } loading: n endsounds");
    auto const& slots = vehicle->AnnouncementSounds;
    EXPECT_FALSE(slots[1].empty());
    EXPECT_FALSE(slots[5].empty());
    EXPECT_EQ(slots[1].placement(), sound_placement::engine);
    ASSERT_TRUE(vehicle->AnnouncementSoundproofing.has_value());
    EXPECT_FLOAT_EQ((*vehicle->AnnouncementSoundproofing)[0], 0.5f);
    // Only values that are not -1 are turned into their square root, as 0.25 into 0.5. The -1 is
    // stored as it is.
    EXPECT_FLOAT_EQ((*vehicle->AnnouncementSoundproofing)[1], -1.f);
    // Slots 0 and 2 have no sound in this text and still get the block's soundproofing, so it is
    // not tied to a sound being defined.
    for (std::size_t i : {0u, 1u, 2u})
    {
        ASSERT_TRUE(slots[i].soundproofing().has_value());
        EXPECT_FLOAT_EQ((*slots[i].soundproofing())[0], 0.5f);
    }
    // the chime keeps its own
    ASSERT_TRUE(slots[5].soundproofing().has_value());
    EXPECT_FLOAT_EQ((*slots[5].soundproofing())[1], 0.f);
    // the key after the block is a key of the section again; the loading sound is not positional
    EXPECT_FALSE(vehicle->LoadSounds.loading.empty());
    EXPECT_FLOAT_EQ(vehicle->LoadSounds.loading.get_range(), -10.f);
}

TEST_F(AppearanceData, ReadsTheInternalData)
{
    sounds({"c", "k"});
    std::string soundproofing = "soundproofing: 0.25 -1";
    // Adds 28 values to the two already there, which makes 30: a table of 5 rows by 6 columns,
    // read row by row. The last one lands in [4][5], since 4 x 6 + 5 = 29.
    for (int i = 2; i < 30; ++i)
    {
        soundproofing += " -1";
    }
    auto vehicle = load("internaldata:\n"
                        "cab0model: c.t3d cab1model: none cab2model: x.t3d jointcabs: yes cablight: 255 510 -5\n"
                        "mechspring: 100 0.5 1 2 3 4 5 6 enginespring: 1 120 3 600 5 huntingspring: 1 2 3 4\n" +
                            soundproofing +
                            "\ncouplerstretch: c engageslippery: k 1 0 33 0 destinationsignbackground: Plain\n"
                            "sounds: horn1: c endsounds",
                        powered);
    EXPECT_EQ(vehicle->CabModelMask, 2 | 4);
    EXPECT_TRUE(vehicle->jointcabs);
    // Colours are written from 0 to 255 and limited after the division: 255 gives 1, 510 would
    // give 2 and is held at 1, -5 is held at 0.
    EXPECT_FLOAT_EQ(vehicle->cablight.r, 1.f);
    EXPECT_FLOAT_EQ(vehicle->cablight.g, 1.f);
    EXPECT_FLOAT_EQ(vehicle->cablight.b, 0.f);
    EXPECT_DOUBLE_EQ(vehicle->ShakeSpring.stiffness, 100.0);
    EXPECT_DOUBLE_EQ(vehicle->ShakeSpring.damping, 0.5);
    // The eight numbers of mechspring are stiffness, damping, three scales, the limit and two
    // angle factors, so "3 4 5 6" ends as the third scale, the limit and the angle factors.
    EXPECT_DOUBLE_EQ(vehicle->ShakeScale[2], 3.0);
    EXPECT_DOUBLE_EQ(vehicle->ShakeLimit, 4.0);
    EXPECT_DOUBLE_EQ(vehicle->ShakeAngleFactor[1], 6.0);
    // Engine speeds are written per minute and kept per second: 120 / 60 = 2 and 600 / 60 = 10.
    // The fade rate of 5 is not converted.
    EXPECT_FLOAT_EQ(vehicle->EngineShakeStart, 2.f);
    EXPECT_FLOAT_EQ(vehicle->EngineShakeFade, 10.f);
    EXPECT_FLOAT_EQ(vehicle->EngineShakeFadeRate, 5.f);
    EXPECT_FLOAT_EQ(vehicle->HuntingSpeedMax, 4.f);
    // 0.25 becomes its square root, -1 keeps what was there
    EXPECT_FLOAT_EQ(vehicle->soundproofing[0][0], 0.5f);
    EXPECT_FLOAT_EQ(vehicle->soundproofing[0][1], default_soundproofing[0][1]);
    EXPECT_FLOAT_EQ(vehicle->soundproofing[4][5], default_soundproofing[4][5]);
    // One couplerstretch key gives its sound to both ends of the vehicle.
    for (auto const& end : vehicle->CouplerSounds)
    {
        EXPECT_FALSE(end[coupler_stretch].empty());
    }
    // the clutch's pitch factor per revolution of the top engine speed and one
    EXPECT_FLOAT_EQ(vehicle->EngineSounds.engage_slippery.frequency_factor, 3.f);
    EXPECT_EQ(vehicle->DestinationSign.background, "plain");
    // nothing after the internal data is a section
    EXPECT_TRUE(vehicle->Horns[0].empty());
}

TEST_F(AppearanceData, MissingAnimationsAreReported)
{
    log_lines log;
    auto vehicle = load("sounds: endsounds");
    EXPECT_EQ(log.count_starting_with("Animations tag is missing from the .mmd file \"dynamic/f/t.mmd\""), 1u);
    // The loader changes these globals while it reads. They have to be back at their resting
    // values afterwards, or the next file would be looked up in this vehicle's folder.
    EXPECT_EQ(Global.texture_path, "textures/");
    EXPECT_TRUE(Global.current_asset_path.empty());
}

TEST_F(AppearanceData, RailVehiclesGetDefaultSounds)
{
    // The names must match the loader's own spelling letter for letter. The second differs by a
    // letter from the field it fills, and the third, with its brackets, is the brake release.
    sounds({"sounds/wejscie_na_bezoporow", "sounds/wescie_na_drugi_uklad", "sounds/[1007]estluz",
            "sounds/couplerattach_default", "sounds/couplerdetach_default", "sounds/couplerstretch_default",
            "sounds/bufferclamp_default", "sounds/lomotpodkucia", "sounds/curve"});
    // The text is empty, so whatever sound is found below comes from the defaults and not from a
    // key.
    auto vehicle = load("", powered);
    auto const& v = *vehicle;
    for (auto const* sound :
         {&v.EngineSounds.wejscie_na_bezoporow, &v.EngineSounds.wejscie_na_drugi_uklad, &v.BrakeSounds.release,
          &v.RunningGearSounds.wheel_flat, &v.RunningGearSounds.curve, &v.CouplerSounds[0][coupler_attach],
          &v.CouplerSounds[1][coupler_detach], &v.CouplerSounds[0][coupler_stretch], &v.CouplerSounds[1][buffer_clamp]})
    {
        EXPECT_FALSE(sound->empty());
        EXPECT_EQ(sound->owner(), vehicle.get());
    }
    EXPECT_FLOAT_EQ(v.RunningGearSounds.wheel_flat.frequency_factor, 0.23f);
    EXPECT_FLOAT_EQ(v.RunningGearSounds.wheel_flat.frequency_offset, 0.f);
    EXPECT_TRUE(v.CouplerSounds[0][heating_attach].empty());

    // unpowered: no relay sounds; not on rails: none at all
    auto unpowered = load("");
    EXPECT_TRUE(unpowered->EngineSounds.wejscie_na_drugi_uklad.empty());
    EXPECT_FALSE(unpowered->BrakeSounds.release.empty());
    auto road = load("",
                     [](TVehicleParameters& Physics)
                     {
                         // Power is kept so that the category is the only difference from the
                         // first vehicle, and the missing relay sound cannot be put down to
                         // missing power.
                         powered(Physics);
                         Physics.Category = 2;
                     });
    for (auto const* sound : {&road->EngineSounds.wejscie_na_bezoporow, &road->BrakeSounds.release,
                              &road->RunningGearSounds.curve, &road->CouplerSounds[0][coupler_attach]})
    {
        EXPECT_TRUE(sound->empty());
    }
}

TEST_F(AppearanceData, SoundsTakeTheirPlacesOnTheVehicle)
{
    sounds({"e", "c"});
    auto vehicle =
        load("models: none animations: 0 0 0 0 0 2 0 0 0 0 pantfactors: 3 -4 0.3 0.3 endmodels\n"
             "sounds: engine: e 50 900 0 1 0 compressor: { soundmain: c offset: 1 1 1 } pantographup: c endsounds",
             [](TVehicleParameters& Physics)
             {
                 powered(Physics);
                 // a pantograph of no known type: placed by the factors alone
                 Physics.EnginePowerSource.CollectorParameters.PantType = 9;
             });
    // left at the centre: half the height up; placed by the file: where it is
    expect_offset(vehicle->EngineSounds.engine, {0.f, 2.f, 0.f});
    expect_offset(vehicle->AuxiliarySounds.heater, {0.f, 2.f, 0.f});
    // An offset given in the file is kept, while the engine above, which has none, is lifted from
    // the centre to half the height.
    expect_offset(vehicle->AuxiliarySounds.compressor, {1.f, 1.f, 1.f});
    // at the couplers
    for (auto const& sound : vehicle->CouplerSounds[0])
    {
        expect_offset(sound, {0.f, 1.f, 10.f});
    }
    expect_offset(vehicle->CouplerSounds[1][coupler_adapter_remove], {0.f, 1.f, -10.f});
    // at the pantographs' bases
    ASSERT_EQ(vehicle->PantographSounds.size(), 2u);
    // PantographAnims is a plain pointer, so it is checked before the loop indexes it.
    ASSERT_NE(vehicle->PantographAnims, nullptr);
    for (std::size_t k = 0; k < 2; ++k)
    {
        auto const& pant = *vehicle->PantographAnims[k].Pantograph;
        // The expected place is built from the pantograph's own base. The place along the vehicle
        // changes sign here too, so the second one's -4 is heard at 4.
        glm::vec3 const place{0.f, static_cast<float>(pant.BaseHeight), static_cast<float>(-pant.BaseAlong)};
        expect_offset(vehicle->PantographSounds[k].raise, place);
        expect_offset(vehicle->PantographSounds[k].lower, place);
    }
    EXPECT_FLOAT_EQ(vehicle->PantographSounds[1].raise.offset().z, 4.f);
    // The single pantographup key reaches the second pantograph as well. Its lowering sound was
    // placed but never defined, so it stays empty.
    EXPECT_FALSE(vehicle->PantographSounds[1].raise.empty());
    EXPECT_TRUE(vehicle->PantographSounds[1].lower.empty());
}

} // namespace
