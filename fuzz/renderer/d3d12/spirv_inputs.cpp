// libFuzzer harness of the SPIR-V scan for the stage inputs a shader reads, by which a pipeline takes only the vertex
// attributes its vertex shader reads: any bytes. Bytes that are not a module give no inputs; the scan stops at an
// instruction that does not fit, and it answers each location once, ascending.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/rhi/rhi.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    auto const locations = rhi::input_locations(Data, Size);
    if (!rhi::is_spirv(Data, Size))
    {
        KQ29_FUZZ_CHECK(locations.empty());
    }
    KQ29_FUZZ_CHECK(std::adjacent_find(locations.begin(), locations.end(),
                                       [](std::uint32_t A, std::uint32_t B) { return A >= B; }) == locations.end());
    return 0;
}
