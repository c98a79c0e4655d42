// Transcript files: the input after its first two bytes is the text of a sound's transcript, added at a time of day
// the first byte picks (0 to 24 hours) and expired by updates up to a second clock the second byte picks, across
// midnight too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/sound_transcripts.h"
#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const quiet = []
    {
        fuzz::quiet_log();
        return true;
    }();
    (void)quiet;
    if (Size < 2)
    {
        return 0;
    }
    sound_transcripts transcripts;
    Global.day_angle = Data[0] * (360.0 / 256.0);
    transcripts.add_text(std::string(fuzz::text(Data + 2, Size - 2)));
    for (int step = 1; step <= 4; ++step)
    {
        Global.day_angle = std::fmod(Data[0] * (360.0 / 256.0) + Data[1] * step * (90.0 / 256.0), 360.0);
        transcripts.update();
    }
    return 0;
}
