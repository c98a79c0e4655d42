// The start-up data files: "data/load_weights.txt", "data/sound_overrides.txt" and a file either may include, cut
// from the input at its NUL bytes in that order. The load weights are the physics' (fuzz/physics/load_weights.cpp):
// without it the start-up passes over their file.
#include "application/application.h"
#include "fuzz/support/fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"data/load_weights.txt", "data/sound_overrides.txt", "a.inc"});
    application app;
    KQ29_FUZZ_CHECK(app.init_data() == 0);
    return 0;
}
