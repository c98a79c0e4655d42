// libFuzzer harness of the material templates' reading: the input is the text of "shaders/project.vesko", each
// entry of "shaders" / "materials" read into a template's bindings and binding descriptions without a device, so
// without pipelines. A file it cannot use raises the YAML reader's error or std::out_of_range (a binding outside
// 0..7, a hint it does not know); whatever it reads stays within the eight slots.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <yaml-cpp/yaml.h>

#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/material_template.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    VeResourceRegistry root;
    root.CreateTextureManager();
    try
    {
        auto const file = YAML::Load(std::string(fuzz::text(Data, Size)));
        for (auto const& entry : file["shaders"]["materials"])
        {
            NvRenderer::MaterialTemplate made(nullptr, &root, entry.first.as<std::string>());
            made.ReadBindings(entry.second);
            KQ29_FUZZ_CHECK(made.texture_binding_count <= NvRenderer::MaterialTemplate::max_textures);
            KQ29_FUZZ_CHECK(made.texture_descriptions.size() <= made.texture_binding_count);
            KQ29_FUZZ_CHECK(made.sampler_descriptions.size() == made.texture_descriptions.size());
            for (auto const& description : made.texture_descriptions)
            {
                KQ29_FUZZ_CHECK(description.slot < made.texture_binding_count);
                KQ29_FUZZ_CHECK(made.texture_bindings[description.slot].key == description.key.name);
            }
            for (std::size_t slot = 0; slot < made.texture_binding_count; ++slot)
            {
                auto const& binding = made.texture_bindings[slot];
                KQ29_FUZZ_CHECK(binding.key.empty() || binding.hint == 35906 || binding.hint == 6408 ||
                                binding.hint == 33319);
            }
            // without shaders every pass but the shadows stays without a list
            for (std::size_t slot = 0; slot < made.binding_descriptions.size(); ++slot)
            {
                KQ29_FUZZ_CHECK(made.binding_descriptions[slot].size() == (slot % 4 == 3 ? 3u : 0u));
            }
            for (std::size_t pass = 0; pass < 4; ++pass)
            {
                KQ29_FUZZ_CHECK(made.GetPipeline(pass, 0, true) == nullptr);
            }
        }
    }
    catch (YAML::Exception const&)
    {
    }
    catch (std::out_of_range const&)
    {
    }
    root.ReleaseAll();
    return 0;
}
