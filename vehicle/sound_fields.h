#pragma once

// The vehicle's sounds: engine, wheels, brakes, couplers, doors and the rest, each made with its placement and range,
// filled by the appearance file, and the state the sound update keeps between frames.

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "audio/sound_source.h"

namespace vehicle_sound
{

// Count sounds of one placement and range.
template <std::size_t Count>
std::array<sound_source, Count> make_sounds(sound_placement Placement, float Range)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<sound_source, Count>{((void)I, sound_source(Placement, Range))...};
    }
    (std::make_index_sequence<Count>{});
}

} // namespace vehicle_sound

// A point of the vehicle that clatters over rail joints.
struct wheel_clatter_point
{
    double distance{0.0}; // m travelled since the last joint, within the joint spacing
    double offset{0.0};   // m along the vehicle
    sound_source sound{sound_placement::external, 50.f};
};

// The sounds of one pantograph.
struct pantograph_sounds
{
    sound_source raise{sound_placement::external, 50.f};
    sound_source lower{sound_placement::external, 50.f};
};

// The power train: engine, motors, relays, pumps, fans and transmission.
struct engine_sounds
{
    sound_source inverter{sound_placement::engine, 50.f};
    // one entry per motor position; the third coordinate of an entry's offset is its place along the vehicle
    std::vector<sound_source> motor_blowers;
    std::vector<sound_source> traction_motors;
    std::vector<sound_source> traction_ac_motors;
    sound_source relay{sound_placement::engine, 50.f};
    sound_source wejscie_na_bezoporow{sound_placement::engine, 50.f};   // into the running step
    sound_source wejscie_na_drugi_uklad{sound_placement::engine, 50.f}; // into the second motor grouping
    sound_source shunt_field{sound_placement::engine, 50.f};
    sound_source linebreaker_close{sound_placement::engine, 50.f};
    sound_source linebreaker_open{sound_placement::engine, 50.f};
    sound_source ventilator{sound_placement::engine, 50.f}; // the resistor fan
    sound_source engine{sound_placement::engine, 50.f};
    sound_source fake_engine{sound_placement::engine, 50.f};
    sound_source ignition{sound_placement::engine, 50.f};
    sound_source shutdown{sound_placement::engine, 50.f};
    sound_source diesel_inc{sound_placement::engine, 50.f}; // the engine speeding up
    sound_source turbo{sound_placement::engine, 50.f};
    sound_source oil_pump{sound_placement::engine, 50.f};
    sound_source fuel_pump{sound_placement::engine, 50.f};
    sound_source water_pump{sound_placement::engine, 50.f};
    sound_source water_heater{sound_placement::engine, 50.f};
    sound_source radiator_fan1{sound_placement::engine, 50.f};
    sound_source radiator_fan2{sound_placement::engine, 50.f};
    sound_source transmission{sound_placement::engine, 50.f};
    sound_source engage_slippery{sound_placement::engine, 50.f}; // the slipping clutch
    sound_source retarder{sound_placement::engine, 50.f};
};

struct auxiliary_sounds
{
    sound_source converter{sound_placement::engine, 50.f};
    sound_source braking_resistor_ventilator{sound_placement::engine, 50.f};
    sound_source compressor{sound_placement::engine, 50.f};
    sound_source compressor_idle{sound_placement::engine, 50.f};
    sound_source small_compressor{sound_placement::engine, 50.f};
    sound_source heater{sound_placement::engine, 50.f};
    sound_source battery{sound_placement::engine, 50.f};
    sound_source pneumatic_relay{sound_placement::external, 50.f};
};

struct brake_sounds
{
    sound_source block_noise{sound_placement::external, 100.f}; // "brakesound:"
    sound_source accelerator{sound_placement::external, 50.f};  // "brakeacc:"
    sound_source squeal{sound_placement::external, 100.f};      // "brake:"
    sound_source release{sound_placement::external, 50.f};      // "unbrake:"
    sound_source cylinder_inc{sound_placement::external, 50.f};
    sound_source cylinder_dec{sound_placement::external, 50.f};
    sound_source ep_inc{sound_placement::external, 50.f};
    sound_source ep_dec{sound_placement::external, 50.f};
    sound_source emergency{sound_placement::engine, 50.f};
    sound_source releaser{sound_placement::external, 50.f};
    sound_source spring_brake_on{sound_placement::external, 50.f};
    sound_source spring_brake_off{sound_placement::external, 50.f};
};

struct running_gear_sounds
{
    sound_source slipping{sound_placement::external, 100.f}; // "slipperysound:"
    sound_source sand{sound_placement::external, 50.f};
    sound_source wiper_to_park{sound_placement::internal, 50.f};
    sound_source wiper_from_park{sound_placement::internal, 50.f};
    sound_source start_jolt{sound_placement::general, 50.f};
    sound_source wheel_flat{sound_placement::external, 200.f};
    sound_source curve{sound_placement::external, 200.f}; // flange squeal
    sound_source derail{sound_placement::external, 400.f};
    // "outernoise:", one entry per bogie; made external with range 200
    std::vector<sound_source> bogie_noise;
};

// The sounds of one coupler end, in the order of their keys in the appearance file.
enum coupler_sound : std::size_t
{
    coupler_attach,
    brakehose_attach,
    mainhose_attach,
    control_attach,
    gangway_attach,
    heating_attach,
    coupler_detach,
    brakehose_detach,
    mainhose_detach,
    control_detach,
    gangway_detach,
    heating_detach,
    coupler_stretch,
    coupler_stretch_loud,
    buffer_clamp,
    buffer_clamp_loud,
    coupler_adapter_attach,
    coupler_adapter_remove,
    coupler_sound_count
};

using coupler_sounds = std::array<sound_source, coupler_sound_count>;

// One door of one side: its seven sounds, all placed at the door.
struct door_sounds
{
    sound_source open{sound_placement::general, 50.f};
    sound_source close{sound_placement::general, 50.f};
    sound_source lock{sound_placement::general, 50.f};
    sound_source unlock{sound_placement::general, 50.f};
    sound_source step_open{sound_placement::general, 50.f};
    sound_source step_close{sound_placement::general, 50.f};
    sound_source permit{sound_placement::general, 50.f};
    int side{0}; // the physics object's door side: 1 left, 0 right
};

struct load_sounds
{
    sound_source loading{sound_placement::general, 50.f};
    sound_source unloading{sound_placement::general, 50.f};
};

struct sound_fields
{
    std::vector<wheel_clatter_point> ClatterPoints;  // sorted by offset
    std::vector<pantograph_sounds> PantographSounds; // one pair per pantograph record
    engine_sounds EngineSounds;
    auxiliary_sounds AuxiliarySounds;
    brake_sounds BrakeSounds;
    running_gear_sounds RunningGearSounds;
    std::array<coupler_sounds, 2> CouplerSounds{
        vehicle_sound::make_sounds<coupler_sound_count>(sound_placement::external, 50.f),
        vehicle_sound::make_sounds<coupler_sound_count>(sound_placement::external, 50.f)};
    std::array<sound_source, 3> Horns{vehicle_sound::make_sounds<3>(sound_placement::external, 1000.f)};
    std::vector<door_sounds> DoorSounds;
    std::vector<sound_source> DepartureSignals; // one per door line, each at its place
    load_sounds LoadSounds;
    // slot 0 unused, then near stop, stop, next stop, destination and the chime
    std::array<sound_source, 6> AnnouncementSounds{vehicle_sound::make_sounds<6>(sound_placement::general, 50.f)};
    sound_source AnnouncementPlayer{sound_placement::general, 50.f};
    std::deque<sound_source> AnnouncementQueue; // played in order, the front first
    // the soundproofing of the appearance file's announcement block, which its slots without one of their own took
    std::optional<std::array<float, 6>> AnnouncementSoundproofing;
    bool BrakeAccelerator{false}; // the appearance file gives "brakeacc:"

    // --- what the sound update keeps between frames ---
    double EngineGainSmoothed{0.0};
    bool MainsSoundState{false};
    float LastEngineRpm{-1.f};
    float DieselIncGain{0.f};
    double TurboPitch{1.0};
    double MotorGainSmoothed{0.0};
    float MotorLoadSmoothed{0.f};
    float LastBrakePress{-1.f};
    float ReleaseRate{0.f};
    float LastEpPress{-1.f};
    float EpIncTimer{0.f};
    float EpDecTimer{0.f};
    double EmergencyFlowSmoothed{0.0};
    bool SpringBrakeState{false};
    bool DoorLockState{false};
    bool StartJoltDone{false};
};
