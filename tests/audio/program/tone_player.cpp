// Plays one sound through the program's audio renderer on the default device, as the simulator does, and exits once
// the sound has been heard to its end:
//     tests_audio_tone_player <sound definition> <seconds at most>
// The sound stands 5 m ahead of the listener, well within its range of 100 m. Exits with 1 when the device does not
// open and with 3 when the sound still plays after the seconds given.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <glm/mat3x3.hpp>

#include "application/subsystem_hooks.h"
#include "audio/audio_renderer.h"
#include "audio/install.h"
#include "audio/sound_source.h"
#include "core/globals.h"
#include "gfx/install.h"

int main(int argc, char* argv[])
{
    gfx::install();
    audio::install();
    if (argc != 3)
    {
        std::cerr << "usage: tests_audio_tone_player <sound definition> <seconds at most>\n";
        return 2;
    }
    Global.camera.rotation = glm::dmat3(1.0);
    if (!app_hooks::start_audio())
    {
        std::cerr << "tone player: the audio device did not open\n";
        return 1;
    }
    auto& renderer = audio::renderer();
    int status = 3;
    {
        sound_source tone(sound_placement::general, 100.f);
        tone.deserialize_string(argv[1], 0);
        tone.offset(glm::vec3(0.f, 0.f, -5.f));
        tone.play();

        using clock = std::chrono::steady_clock;
        std::chrono::duration<double> const limit(std::atof(argv[2]));
        auto const start = clock::now();
        auto last = start;
        while (tone.is_playing() && last - start < limit)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            auto const now = clock::now();
            renderer.update(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        if (!tone.is_playing())
        {
            status = 0;
        }
    }
    // the device is closed, and the recording finished, as the process exits
    return status;
}
