// The region cache reader over arbitrary bytes, each input the whole of one ".sbt" file read into a region of its
// own. A file that reads must write again into a cache that reads back and writes to as many bytes, and its sections
// build their render chunks; a file that does not read must leave the region empty.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/scene/region_fuzz.h"
#include "tests/scene/material_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const quiet = (fuzz::quiet_log(), true);
    (void)quiet;
    current_renderer = std::make_unique<material_renderer>();
    {
        scene::region region;
        bool const read = region.read_cache(std::span(reinterpret_cast<char const*>(Data), Size), "fuzz.sbt");
        KQ29_FUZZ_CHECK(read || region.made_sections().empty());
        if (read)
        {
            fuzz::check_region_cache(region);
        }
    }
    current_renderer.reset();
    return 0;
}
