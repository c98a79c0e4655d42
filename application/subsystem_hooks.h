#pragma once

// Points where subsystems built above the application shell take part in start-up, the driving mode's update and
// shutdown. Each fills in its member from its install(); until it does, the answer given below stands.

#include <functional>

struct app_hooks
{
    // Opens the audio device; the audio library installs it. Start-up keeps "soundenabled" on only when it gives
    // true. In a program without the audio library: false.
    std::function<bool()> audio_start;
    // The simulation's work of one update of the driving mode, once per simulation step: the vehicles install the
    // refresh of their lights. Until then: nothing.
    std::function<void()> simulation_update;
    // Destroys the scenery region, when one exists, and clears its reference. Until the scene graph exists: nothing.
    std::function<void()> region_release;
    // Whether a Vulkan device that is real hardware exists (a CPU device such as a software rasteriser does not
    // count); the advanced renderer installs its probe. Without it "default" keeps to OpenGL 3.3.
    std::function<bool()> hardware_vulkan_device;

    // The one set of installed operations.
    static app_hooks& installed();

    // The operations, or their stand-in answers.
    static bool start_audio();
    static void update_simulation();
    static void release_region();
    static bool has_hardware_vulkan_device();
};
