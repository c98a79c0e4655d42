// libFuzzer harness of the material reader: the input is cut at its NUL bytes into the material file
// "textures/a.mat" and a file it may include, "textures/b.mat"; the first byte chooses the settings (bits 0 and 1 the
// season, bits 2 to 4 the weather, bit 5 the renderer of fixed functions). The texture "textures/t.tex" exists. The
// material is made through a fresh store, then read again for another season and another weather. Whatever the
// text, the store gives the same handle for the name again, every texture slot holds a handle of the texture store,
// and the texture path of the settings is the same after the reloads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"
#include "tests/gfx/material_store_renderer.h"
#include "tests/gfx/texture_files.h"

namespace
{

std::array<char const*, 4> const seasons{"winter:", "spring:", "summer:", "autumn:"};
std::array<char const*, 8> const weathers{
    "clear:", "cloudy:", "scattered:", "broken:", "overcast:", "rain:", "snow:", "fog:"};

void check(material_store_renderer const& renderer, material_handle handle)
{
    auto const& material = renderer.made(handle);
    for (int slot = 0; slot < 8; ++slot)
    {
        auto const texture = material.texture(slot);
        KQ29_FUZZ_CHECK(texture >= 0 && static_cast<std::size_t>(texture) <= renderer.textures.count());
    }
    for (auto const& binding : material.params_state)
    {
        KQ29_FUZZ_CHECK(binding.slot < 3 && binding.offset + binding.size <= 4);
    }
    KQ29_FUZZ_CHECK(Global.texture_path == "textures/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const ready = []
    {
        fuzz::quiet_log();
        fuzz::scratch_folder();
        texture_files::put("textures/t.tex", texture_files::tex_file(2, 2, true));
        return true;
    }();
    (void)ready;
    std::uint8_t const choice = Size > 0 ? Data[0] : 0;
    Global.texture_path = "textures/";
    Global.season = seasons[choice & 3];
    Global.weather = weathers[(choice >> 2) & 7];
    Global.gfxrenderer = (choice & 32) != 0 ? "legacy" : "default";
    fuzz::write_files(fuzz::text(Data, Size), {"textures/a.mat", "textures/b.mat"});

    material_store_installed store;
    auto& renderer = store.renderer;
    auto const handle = renderer.fetch_material("a", true);
    KQ29_FUZZ_CHECK(handle == 0 || handle == 1);
    KQ29_FUZZ_CHECK(renderer.fetch_material("A.dds", true) == handle);
    check(renderer, handle);

    Global.season = seasons[(choice + 1) & 3];
    renderer.materials.on_season_change();
    check(renderer, handle);
    Global.weather = weathers[((choice >> 2) + 3) & 7];
    renderer.materials.on_weather_change();
    check(renderer, handle);
    KQ29_FUZZ_CHECK(renderer.fetch_material("a", true) == handle);
    return 0;
}
