#pragma once

// What sound sources need of the vehicles that carry them and of the driving mode that places the listener. Sound
// is built below both, so it knows a vehicle by name only: the vehicles install the operations on their objects here
// from their install(), each by assigning its own member,
//
//     audio::sound_vehicle_hooks::installed().on_track = [](TDynamicObject const& Vehicle) { ... };
//
// and the driving mode and the player's cab keep audio::Listener up to date. Until an operation is installed a
// vehicle stands at the origin with the world's axes, stays on its track, sits in cab 0 and muffles nothing.

#include <cstdint>

#include <glm/vec3.hpp>

class TDynamicObject;

namespace audio
{

// A vehicle's world position and the world directions of its own x (side), y (up) and z (forward) axes.
struct vehicle_frame
{
    glm::dvec3 position{0.0};
    glm::dvec3 x{1.0, 0.0, 0.0};
    glm::dvec3 y{0.0, 1.0, 0.0};
    glm::dvec3 z{0.0, 0.0, 1.0};
};

struct sound_vehicle_hooks
{
    vehicle_frame (*frame)(TDynamicObject const& Vehicle) = nullptr;
    // False once an axle could not be moved along its track: the vehicle's sounds stop.
    bool (*on_track)(TDynamicObject const& Vehicle) = nullptr;
    // The cab the user occupies in the vehicle: -1, 0 or 1.
    std::int32_t (*occupied_cab)(TDynamicObject const& Vehicle) = nullptr;
    // The vehicle's soundproofing factor for a placement row (0..4 for placements 1..5) and a listener column
    // (0..5 for listener locations -1..4).
    float (*soundproofing)(TDynamicObject const& Vehicle, int Row, int Column) = nullptr;

    // The one set of installed operations.
    static sound_vehicle_hooks& installed();
};

// Where the user listens from, kept by the driving mode. The free-camera flag is the global `freefly`.
struct listener_state
{
    TDynamicObject* vehicle{nullptr}; // the vehicle the camera belongs to; none for a free camera away from vehicles
    bool leaning_out{false};          // the camera leans out of a cab window
    std::int32_t cab{0};              // the current cab index of the player's cab
};

extern listener_state Listener;

// The operations with their stand-in answers.
vehicle_frame frame_of(TDynamicObject const& Vehicle);
bool on_track(TDynamicObject const& Vehicle);
std::int32_t occupied_cab(TDynamicObject const& Vehicle);
float soundproofing(TDynamicObject const& Vehicle, int Row, int Column);

} // namespace audio
