// Sound definitions: the input after its first byte is a definition, block or inline form, read as a vehicle or a
// scenery would read it, over a data folder with three small sounds ("a", "b", "c") and a broken one ("x"). The
// first byte picks the inline form (bit 0), its values (bits 1 to 3) and a pitch (bits 4 to 7, 0 to 1.875). The
// source is then played looping and once, at its pitch and at the others of the set, stopped, and its emitters run
// out through the fake renderer of the tests; when no emitter is left, nothing of the source may still count as
// playing.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_source.h"
#include "fuzz/support/fuzz_support.h"
#include "tests/support/fake_audio.h"
#include "tests/support/wave_file.h"

namespace
{

// A mono WAV file of a short ramp.
void write_wav(char const* Path, int Samples)
{
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < Samples; ++i)
    {
        ramp.push_back(static_cast<std::int16_t>(i * 100));
    }
    std::ofstream(Path, std::ios::binary) << pcm_wave_file(ramp, 8000);
}

fake_audio_renderer& renderer()
{
    static fake_audio_renderer* const made = []
    {
        fuzz::quiet_log();
        fuzz::write_files("", {"sounds/x.wav"});
        write_wav("sounds/a.wav", 8);
        write_wav("sounds/b.wav", 16);
        write_wav("sounds/c.wav", 32);
        return new fake_audio_renderer;
    }();
    return *made;
}

// Lets every emitter finish what it plays, a few frames long.
void run_out(fake_audio_renderer& Renderer)
{
    for (int frame = 0; frame < 8 && !Renderer.emitters.empty(); ++frame)
    {
        Renderer.frame();
        for (auto& emitter : Renderer.emitters)
        {
            emitter.finish();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    auto& output = renderer();
    if (Size == 0)
    {
        return 0;
    }
    std::uint8_t const mode = Data[0];
    auto const text = fuzz::text(Data + 1, Size - 1);
    {
        sound_source sound(sound_placement::general, 50.f);
        sound.deserialize_string(std::string(text), mode & 1, (mode >> 1) & 7);
        float const pitch = static_cast<float>(mode >> 4) / 8.f;
        sound.pitch(pitch).play(sound_source::looping | sound_source::event);
        output.frame();
        sound.pitch(pitch * 0.5f).play();
        sound.replay_looping_event();
        output.frame();
        sound.pitch(pitch + 1.f).play(sound_source::exclusive);
        sound.stop();
        run_out(output);
        if (output.emitters.empty())
        {
            KQ29_FUZZ_CHECK(!sound.is_playing());
        }
        std::ostringstream exported;
        sound.export_as_text(exported);
        sound_source copy(sound_placement::custom, -1.f);
        copy.copy_sounds(sound);
        KQ29_FUZZ_CHECK(!copy.is_playing());
    }
    // the source's destruction takes its emitters along
    KQ29_FUZZ_CHECK(output.emitters.empty());
    return 0;
}
