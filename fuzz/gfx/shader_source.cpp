// libFuzzer harness of the shader preparation: the input is cut at its NUL bytes into the shader "shaders/a.frag"
// and two files it may include, "shaders/b.glsl" and "shaders/lib/c.glsl"; the first byte of the shader chooses the
// settings (bit 0 OpenGL ES, bit 1 a context with OpenGL ES 3.1, bit 2 gamma in the shader). Whatever the texts, the
// preparation either throws shader_exception or gives a text and binding tables within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"
#include "gfx/gl/shader.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    static bool const common_built = (gl::glsl_common_setup(), true);
    (void)common_built;
    std::uint8_t const choice = Size > 0 ? Data[0] : 0;
    Global.gfx_usegles = (choice & 1) != 0;
    Global.gfx_shadergamma = (choice & 4) != 0;
    fuzz::write_files(fuzz::text(Data, Size), {"shaders/a.frag", "shaders/b.glsl", "shaders/lib/c.glsl"});
    try
    {
        auto const source = gl::shader::process_source("a.frag", (choice & 2) != 0);
        KQ29_FUZZ_CHECK(source.text.rfind("#version ", 0) == 0);
        for (auto const& [name, binding] : source.texture_bindings)
        {
            KQ29_FUZZ_CHECK(!name.empty() && binding.unit < gl::material_texture_units);
        }
        for (auto const& [name, binding] : source.param_bindings)
        {
            KQ29_FUZZ_CHECK(!name.empty() && binding.slot < 3 && binding.offset < 4 &&
                            binding.size <= 4 - binding.offset);
        }
    }
    catch (gl::shader_exception const&)
    {
    }
    return 0;
}
