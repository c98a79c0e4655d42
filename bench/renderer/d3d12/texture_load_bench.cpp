// Loading textures of 2048 × 2048: a PNG decoded with its whole mip chain made, a BC3 DDS file whose levels are
// copied out, and a plain copy of the DDS file's bytes beside them in the same run. Each reports MB/s of file bytes.

#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "renderer/d3d12/texture_data.h"
#include "tests/renderer/d3d12/texture_files.h"

namespace
{

using namespace d3d12_texture_files;

bytes const& bc3_file()
{
    static bytes const file = []
    {
        dds_description d;
        d.width = 2048;
        d.height = 2048;
        d.mip_count = 12;
        d.fourcc = code("DXT5");
        d.block_bytes = 16;
        // every block with alpha end points 255 and 255: the alpha scan goes through all of level 0
        return dds_file(d, {255, 255, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0});
    }();
    return file;
}

bytes const& png()
{
    static bytes const file = png_file(2048, 2048, 4);
    return file;
}

texture_data_settings settings()
{
    texture_data_settings out;
    out.name = "bench";
    return out;
}

void dds_read(benchmark::State& state)
{
    auto const& file = bc3_file();
    for (auto _ : state)
    {
        texture_levels texture;
        bool const read = texture_data::load(texture, file.data(), file.size(), ".dds", settings(), 4096, 0);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(texture.levels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(dds_read)->Unit(benchmark::kMillisecond);

void dds_memcpy(benchmark::State& state)
{
    auto const& file = bc3_file();
    for (auto _ : state)
    {
        std::vector<std::uint8_t> copy(file.size());
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(dds_memcpy)->Unit(benchmark::kMillisecond);

void png_read_with_chain(benchmark::State& state)
{
    auto const& file = png();
    for (auto _ : state)
    {
        texture_levels texture;
        bool const read = texture_data::load(texture, file.data(), file.size(), ".png", settings(), 4096, 0);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(texture.levels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(png_read_with_chain)->Unit(benchmark::kMillisecond);

} // namespace
