#pragma once

// Points where subsystems built above the application shell take part in start-up and shutdown. Each installs its
// operation once, before start-up; until it does, the built-in answer given below stands.

#include <functional>

namespace app_hooks
{

// Opens the audio device; the audio library installs it. Start-up keeps "soundenabled" on only when it gives true. In
// a program without the audio library: false.
void set_audio_start(std::function<bool()> start);
bool start_audio();

// The simulation's work of one update of the driving mode, once per simulation step: the vehicles install the
// refresh of their lights. Until then: nothing.
void set_simulation_update(std::function<void()> update);
void update_simulation();

// Destroys the scenery region, when one exists, and clears its reference. Until the scene graph exists: nothing.
void set_region_release(std::function<void()> release);
void release_region();

} // namespace app_hooks
