// What both model harnesses do before each input.
#pragma once

#include <memory>

#include "fuzz/support/fuzz_support.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"

namespace fuzz
{

// A log that keeps nothing and the scratch folder as the working folder, once; then a fresh null renderer, so that
// geometry and materials do not pile up from input to input.
inline void begin_model_input()
{
    static bool const ready = []
    {
        quiet_log();
        scratch_folder();
        return true;
    }();
    (void)ready;
    current_renderer = std::make_unique<null_renderer>();
}

} // namespace fuzz
