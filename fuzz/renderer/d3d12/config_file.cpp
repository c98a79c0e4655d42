// libFuzzer harness of the renderer's configuration reader: the input is the file "config.vesko" of a scratch
// folder, read as the renderer reads it. A file it cannot use raises one of the YAML reader's errors; whatever it
// reads is usable: a shadow map of 1..16384 pixels, cascades that are finite and positive, an environment map of at
// least 32 pixels, at least one light, and the profile kinds 0 and 1.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <yaml-cpp/yaml.h>

#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/config.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::scratch_folder();
    fuzz::write_files(fuzz::text(Data, Size), {"config.vesko"});
    VeConfig config;
    try
    {
        config.Load("config.vesko");
    }
    catch (YAML::Exception const&)
    {
        return 0;
    }
    KQ29_FUZZ_CHECK(config.shadow_resolution >= 1 && config.shadow_resolution <= 16384);
    KQ29_FUZZ_CHECK(!config.shadow_cascades.empty());
    for (double const distance : config.shadow_cascades)
    {
        KQ29_FUZZ_CHECK(std::isfinite(distance) && distance > 0.0);
    }
    KQ29_FUZZ_CHECK(config.envmap_resolution >= 32);
    KQ29_FUZZ_CHECK(config.max_lights_per_scene >= 1);
    KQ29_FUZZ_CHECK(config.sdr.kind == 0 && config.hdr.kind == 1);
    return 0;
}
