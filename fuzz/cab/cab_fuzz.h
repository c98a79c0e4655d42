// The set-up the cab harnesses share: a quiet log, the scratch folder as the working folder, the cab installed, a
// fake audio renderer for the run and short waves under sounds/ for the sound definitions to name.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "cab/install.h"
#include "fuzz/support/fuzz_support.h"
#include "tests/support/fake_audio.h"
#include "tests/support/wave_file.h"

namespace fuzz
{

inline void prepare_cab(std::initializer_list<char const*> Sounds)
{
    quiet_log();
    scratch_folder();
    cab::install();
    static fake_audio_renderer audio;
    std::filesystem::create_directories(scratch_folder() / "sounds");
    for (char const* name : Sounds)
    {
        std::ofstream(scratch_folder() / "sounds" / name, std::ios::binary | std::ios::trunc)
            << pcm_wave_file({0, 300, -300, 0}, 8000);
    }
}

} // namespace fuzz
