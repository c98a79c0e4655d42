// The vehicle of the sound tests (vehicles are built above sound, so the tests of sound never link the real one),
// with the operations that sources ask of it installed while a vehicle_setup lives, and the listener, the camera
// and the sound switch of the settings brought back afterwards.
#pragma once

#include <array>

#include "audio/sound_hooks.h"
#include "core/globals.h"

class TDynamicObject
{
public:
    TDynamicObject()
    {
        // the vehicle's default table: rows internal, engine, external, placement 4, custom; columns for listener
        // locations -1..4
        constexpr float A = 0.8062258f, B = 0.4472136f, C = 0.1f;
        soundproofing = {
            {{1, B, 1, A, B, B}, {B, 1, B, A, A, A}, {B, B, B, A, A, 1}, {C, C, C, B, B, 1}, {1, 1, 1, 1, 1, 1}}};
    }

    audio::vehicle_frame frame;
    bool on_track{true};
    int cab{0};
    std::array<std::array<float, 6>, 5> soundproofing;
};

class vehicle_setup
{
public:
    vehicle_setup()
        : m_hooks(audio::sound_vehicle_hooks::installed()), m_listener(audio::Listener),
          m_camera(Global.camera.position), m_freefly(freefly), m_sound(Global.soundenabled)
    {
        auto& hooks = audio::sound_vehicle_hooks::installed();
        hooks.frame = [](TDynamicObject const& Vehicle) { return Vehicle.frame; };
        hooks.on_track = [](TDynamicObject const& Vehicle) { return Vehicle.on_track; };
        hooks.occupied_cab = [](TDynamicObject const& Vehicle) { return Vehicle.cab; };
        hooks.soundproofing = [](TDynamicObject const& Vehicle, int Row, int Column)
        { return Vehicle.soundproofing.at(Row).at(Column); };
        audio::Listener = {};
        Global.camera.position = glm::dvec3{0.0};
        freefly = false;
        Global.soundenabled = true;
    }
    ~vehicle_setup()
    {
        audio::sound_vehicle_hooks::installed() = m_hooks;
        audio::Listener = m_listener;
        Global.camera.position = m_camera;
        freefly = m_freefly;
        Global.soundenabled = m_sound;
    }
    vehicle_setup(vehicle_setup const&) = delete;
    vehicle_setup& operator=(vehicle_setup const&) = delete;

private:
    audio::sound_vehicle_hooks m_hooks;
    audio::listener_state m_listener;
    glm::dvec3 m_camera;
    bool m_freefly;
    bool m_sound;
};
