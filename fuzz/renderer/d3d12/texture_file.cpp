// libFuzzer harness of the advanced renderer's texture loading: the first byte chooses the file's type (bits 0 and 1:
// ".dds", ".png", ".tga", ".bmp"), the binding (bit 2: sRGB) and the bias (bits 3 to 7); the rest is the file.
// Whatever the bytes, loading either refuses with no levels, or gives levels whose sizes fit their formats, each
// level half the one before it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/texture_data.h"

namespace
{

std::array<std::string_view, 4> const types{".dds", ".png", ".tga", ".bmp"};

void check_levels(texture_levels const& texture)
{
    KQ29_FUZZ_CHECK(!texture.levels.empty());
    KQ29_FUZZ_CHECK(texture.width >= 1 && texture.height >= 1);
    auto const& info = rhi::info_of(texture.format);
    KQ29_FUZZ_CHECK(info.bytes_per_block != 0);
    std::uint64_t width = texture.width;
    std::uint64_t height = texture.height;
    for (auto const& level : texture.levels)
    {
        std::uint64_t const across = (width + info.block_size - 1) / info.block_size;
        std::uint64_t const down = (height + info.block_size - 1) / info.block_size;
        KQ29_FUZZ_CHECK(static_cast<std::uint64_t>(level.row_pitch) == across * info.bytes_per_block);
        KQ29_FUZZ_CHECK(level.bytes.size() == across * down * info.bytes_per_block);
        width = std::max<std::uint64_t>(width / 2, 1);
        height = std::max<std::uint64_t>(height / 2, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const ready = []
    {
        fuzz::quiet_log();
        return true;
    }();
    (void)ready;
    if (Size == 0)
    {
        return 0;
    }
    std::uint8_t const choice = Data[0];
    texture_data_settings settings;
    settings.name = "textures/fuzz";
    settings.srgb = (choice & 4) != 0;
    settings.max_dimension = 4096; // keeps a decoded picture within the run's memory
    texture_levels texture;
    if (texture_data::load(texture, Data + 1, Size - 1, types[choice & 3], settings, 4096, choice >> 3))
    {
        check_levels(texture);
    }
    else
    {
        KQ29_FUZZ_CHECK(texture.levels.empty() && texture.width == 0);
    }
    return 0;
}
