// Every texture file reader, and the header parser with its image positions, on one input: whatever the bytes, a
// reader either fills its image or refuses, and nothing is read past the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "gfx/texture_file_info.h"
#include "gfx/texture_readers.h"

namespace
{

using reader = bool (*)(texture_image&, std::uint8_t const*, std::size_t, texture_read_settings const&);

void read_with_every_reader(std::uint8_t const* data, std::size_t size, texture_read_settings const& settings)
{
    for (reader const read : {&texture_readers::read_dds, &texture_readers::read_ktx, &texture_readers::read_tga,
                              &texture_readers::read_tex, &texture_readers::read_stb})
    {
        texture_image image;
        if (read(image, data, size, settings))
        {
            // what a reader gives is what the upload takes
            KQ29_FUZZ_CHECK(image.width >= 0 && image.height >= 0 && image.mipmap_count >= 1);
        }
    }
}

void walk_header(std::uint8_t const* data, std::size_t size)
{
    texture_file_info info;
    if (!parse_texture_header(info, data, size))
    {
        return;
    }
    texture_subimage image;
    std::uint32_t const levels = std::min<std::uint32_t>(info.mipmap_count, 16);
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        if (info.subimage(image, data, size, 0, 0, level))
        {
            KQ29_FUZZ_CHECK(image.data >= data && static_cast<std::size_t>(image.data - data) + image.size <= size);
        }
    }
    info.subimage(image, data, size, info.layers - 1, 0, 0);
    info.subimage(image, data, size, 0, (info.flags & texture_file_info::cube_map) != 0 ? 5 : info.depth - 1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::quiet_log();
    read_with_every_reader(data, size, {"fuzz", 4096, false});
    // a small limit skips levels and halves pictures; upper origin turns DXT levels over
    read_with_every_reader(data, size, {"fuzz", 16, true});
    walk_header(data, size);
    return 0;
}
