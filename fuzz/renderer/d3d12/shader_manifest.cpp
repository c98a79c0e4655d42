// libFuzzer harness of the shader manifest reader: the input is the manifest's text, read into the tables of a
// back-end without a device. A manifest it cannot use raises the YAML reader's error or the kind table's
// std::out_of_range; whatever it reads lands in the tables, material entries under the three kinds only.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/backend.h"

namespace
{

// The tables alone: no device, so no shader objects.
class tables_only final : public NvRendererBackend
{
public:
    std::string LoadShaderBinary(std::string const&, std::string const&) override { return {}; }
    bool BeginFrame() override { return true; }
    void Present() override {}
    std::uint32_t GetCurrentBackBufferIndex() override { return 0; }
    std::uint32_t GetBackBufferCount() override { return 0; }
    rhi::texture_handle GetBackBuffer(std::uint32_t) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    tables_only backend;
    try
    {
        ReadShaderManifest(backend, std::string(fuzz::text(Data, Size)));
    }
    catch (YAML::Exception const&)
    {
    }
    catch (std::out_of_range const&)
    {
    }
    for (auto const& [name, entry] : backend.utility_shaders)
    {
        // a shader made from what was read is refused without a device, never read out of bounds
        KQ29_FUZZ_CHECK(backend.CreateUtilityShader(name, rhi::shader_type::pixel) == nullptr);
        (void)entry;
    }
    for (auto const& [name, entries] : backend.material_shaders)
    {
        for (int kind = -1; kind <= 3; ++kind)
        {
            KQ29_FUZZ_CHECK(backend.CreateMaterialShader(name, kind) == nullptr);
        }
        (void)entries;
    }
    return 0;
}
