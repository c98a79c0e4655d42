// libFuzzer harness of the ".vesko" material files: the input is the file "textures/probe.vesko" of a scratch
// folder, loaded as the renderer loads a material's file. A file it cannot use raises the YAML reader's error;
// whatever it reads answers every question of the renderer.
#include <cstddef>
#include <cstdint>

#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/material_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"textures/probe.vesko"});
    Global.texture_path = "textures/";
    try
    {
        auto const adapter = MaterialAdapterVesko::Load("probe");
        KQ29_FUZZ_CHECK(adapter != nullptr);
        for (char const* key : {"diffuse", "normal", "specgloss", ""})
        {
            (void)adapter->GetTexture(key);
            (void)adapter->GetMaxResolutionBias(key);
        }
        (void)adapter->GetTemplateName();
        KQ29_FUZZ_CHECK(adapter->HasAlphaTest().has_value() == adapter->GetOpacity().has_value());
    }
    catch (YAML::Exception const&)
    {
    }
    return 0;
}
