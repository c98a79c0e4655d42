// The "stat" file of the screen worker's process as the simulator's watch reads it: the worker names itself in it
// (anything up to the last closing bracket), so whatever stands there is read without a fault, and what is read is
// a time and a thread count the text holds.
#include "fuzz/support/fuzz_support.h"
#include "python/worker_process.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    auto const text = fuzz::text(Data, Size);
    for (long const ticks : {100L, 1L, 1000L})
    {
        if (auto const usage = screen_worker::usage_in(text, ticks))
        {
            KQ29_FUZZ_CHECK(usage->threads >= 0);
            KQ29_FUZZ_CHECK(usage->processor.count() >= 0);
            KQ29_FUZZ_CHECK(text.rfind(')') != std::string_view::npos);
        }
    }
    return 0;
}
