// Post-processing passes on a real graphics context: the fragment shader of the name, the vertex shader "quad.vert"
// of the program's shaders compiled once for every pass, the inputs on units 0, 1, 2, the pixels drawn into a target
// or onto the screen, and depth testing left off.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/framebuffer.h"
#include "gfx/gl/postfx.h"
#include "gfx/opengl_texture.h"
#include "tests/gfx/gl_context_test.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace
{

using pixel = std::array<std::uint8_t, 4>;

// Red of input 0, green of input 1 and blue of input 2 on the left half of the rectangle; the right half is not
// drawn, so it shows what the target held.
constexpr char const* mix_shader = R"(#texture (first, 0, RGBA)
uniform sampler2D first;
#texture (second, 1, RGBA)
uniform sampler2D second;
#texture (third, 2, RGBA)
uniform sampler2D third;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    if (f_coords.x > 0.5)
    {
        discard;
    }
    out_color = FBOUT(vec4(texture(first, f_coords).r, texture(second, f_coords).g, texture(third, f_coords).b, 1.0));
}
)";

constexpr char const* copy_shader = R"(#texture (source, 0, RGBA)
uniform sampler2D source;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = FBOUT(texture(source, f_coords));
}
)";

class postfx_gl_test : public gl_context_test
{
protected:
    void SetUp() override
    {
        gl_context_test::SetUp();
        Global.gfx_shadergamma = false;
        // the inputs keep their bytes
        Global.compresstex = false;
        std::filesystem::create_directory("shaders");
        std::filesystem::copy_file(std::filesystem::path(KQ29_SOURCE_DIR) / "content/shaders/quad.vert",
                                   "shaders/quad.vert");
        write_file("shaders/postfx_mix.frag", mix_shader);
        write_file("shaders/postfx_copy.frag", copy_shader);
    }
    void TearDown() override
    {
        // the shared vertex shader and vertex array belong to this context
        gl::postfx::release_shared();
        Global.gfx_shadergamma = m_gamma;
        Global.compresstex = m_compress;
        gl_context_test::TearDown();
    }

    // Three 1 x 1 textures of a red, a green and a blue, their bytes taken as they are.
    struct inputs
    {
        inputs()
        {
            for (auto const& [texture, colour] :
                 {std::pair{&red, pixel{200, 0, 0, 255}}, std::pair{&green, pixel{0, 100, 0, 255}},
                  std::pair{&blue, pixel{0, 0, 50, 255}}})
            {
                texture->make_from_memory(1, 1, colour.data());
                texture->set_format_hint(GL_RGBA);
            }
        }
        std::vector<std::reference_wrapper<opengl_texture>> all() { return {red, green, blue}; }

        opengl_texture red;
        opengl_texture green;
        opengl_texture blue;
    };
    static pixel read_pixel(int x, int y)
    {
        pixel value{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return value;
    }
    static GLuint vertex_shader_of(gl::program const& program)
    {
        std::array<GLuint, 4> shaders{};
        GLsizei count = 0;
        glGetAttachedShaders(program.id(), static_cast<GLsizei>(shaders.size()), &count, shaders.data());
        for (GLsizei index = 0; index < count; ++index)
        {
            GLint kind = 0;
            glGetShaderiv(shaders[static_cast<std::size_t>(index)], GL_SHADER_TYPE, &kind);
            if (kind == GL_VERTEX_SHADER)
            {
                return shaders[static_cast<std::size_t>(index)];
            }
        }
        return 0;
    }
    static void switch_depth_on()
    {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    static void expect_depth_off()
    {
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLboolean writes = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        EXPECT_EQ(writes, GL_FALSE);
    }

    scratch_folder folder{"kq29-postfx-"};

private:
    bool m_gamma{Global.gfx_shadergamma};
    bool m_compress{Global.compresstex};
};

TEST_P(postfx_gl_test, a_pass_reads_its_own_fragment_shader_and_shares_the_vertex_shader)
{
    gl::postfx const mix("mix");
    // read once: the second pass does without the file
    std::filesystem::remove("shaders/quad.vert");
    gl::postfx const copy("copy");
    auto const vertex = vertex_shader_of(mix.linked_program());
    EXPECT_NE(vertex, 0u);
    EXPECT_EQ(vertex_shader_of(copy.linked_program()), vertex);
    EXPECT_EQ(mix.linked_program().texture_bindings().size(), 3u);

    try
    {
        gl::postfx const missing("tonemapping");
        ADD_FAILURE() << "made without its shader";
    }
    catch (gl::shader_exception const& failure)
    {
        EXPECT_EQ(std::string(failure.what()), "cannot read shader: shaders/postfx_tonemapping.frag");
    }
}

TEST_P(postfx_gl_test, a_pass_binds_its_inputs_to_units_and_draws_into_its_cleared_target)
{
    gl::postfx mix("mix");
    inputs input;
    opengl_texture colour;
    colour.alloc_rendertarget(GL_RGBA8, GL_RGBA, 4, 4, 1, 1, GL_CLAMP_TO_EDGE);
    gl::framebuffer target;
    target.attach_texture(colour, GL_COLOR_ATTACHMENT0);
    ASSERT_TRUE(target.is_complete());
    // what the target held before goes with the pass's clear
    glClearColor(0.f, 1.f, 1.f, 1.f);
    target.clear(GL_COLOR_BUFFER_BIT);
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glViewport(0, 0, 4, 4);
    switch_depth_on();

    mix.apply(input.all(), &target);
    auto const textures = input.all();
    for (std::size_t unit = 0; unit < textures.size(); ++unit)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), textures[unit].get().native_handle()) << unit;
    }
    opengl_texture::reset_unit_cache();
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), target.id());
    EXPECT_EQ(read_pixel(0, 1), (pixel{200, 100, 50, 255}));
    EXPECT_EQ(read_pixel(3, 1), (pixel{255, 255, 255, 255}));
    expect_depth_off();
}

TEST_P(postfx_gl_test, a_pass_without_a_target_draws_onto_the_screen_without_clearing_it)
{
    gl::postfx mix("mix");
    gl::postfx copy("copy");
    inputs input;

    gl::framebuffer::bind_id(0);
    glViewport(0, 0, 64, 64);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(1.f, 1.f, 1.f, 1.f);
    // a framebuffer the cache takes for bound does not keep the pass from the screen
    opengl_texture colour;
    colour.alloc_rendertarget(GL_RGBA8, GL_RGBA, 4, 4, 1, 1, GL_CLAMP_TO_EDGE);
    gl::framebuffer other;
    other.attach_texture(colour, GL_COLOR_ATTACHMENT0);
    switch_depth_on();

    mix.apply(input.all(), nullptr);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(read_pixel(8, 32), (pixel{200, 100, 50, 255}));
    EXPECT_EQ(read_pixel(56, 32), (pixel{0, 0, 255, 255}));
    expect_depth_off();

    // one input alone, on unit 0
    copy.apply_single(input.green, nullptr);
    EXPECT_EQ(read_pixel(56, 32), (pixel{0, 100, 0, 255}));
}

KQ29_ON_GL_CONTEXTS(postfx_gl_test);

} // namespace
