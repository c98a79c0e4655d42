// The messages of the screen worker's link as the simulator reads them (the worker runs downloaded code: its answers
// are outside input), and the render request as the worker reads it. Whatever is read encodes to the same bytes
// again, and a picture read has exactly its sides' bytes.
#include "fuzz/support/fuzz_support.h"
#include "python/link/screen_link.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    std::span<char const> const bytes(reinterpret_cast<char const*>(Data), Size);
    if (auto const answer = screen_link::decode_answer(bytes); answer.message)
    {
        auto const& message = *answer.message;
        KQ29_FUZZ_CHECK(message.pixels.empty() ||
                        message.pixels.size() == std::size_t(message.width) * message.height * 4);
        KQ29_FUZZ_CHECK(message.width <= screen_link::largest_side || message.pixels.empty());
        KQ29_FUZZ_CHECK(screen_link::encode(message) == std::string(bytes.begin(), bytes.end()));
    }
    else
    {
        KQ29_FUZZ_CHECK(!answer.reason.empty());
    }
    if (auto const ready = screen_link::decode_ready(bytes); ready.message)
    {
        KQ29_FUZZ_CHECK(screen_link::encode(*ready.message) == std::string(bytes.begin(), bytes.end()));
    }
    if (auto const render = screen_link::decode_render(bytes); render.message)
    {
        KQ29_FUZZ_CHECK(screen_link::encode(*render.message) == std::string(bytes.begin(), bytes.end()));
    }
    return 0;
}
