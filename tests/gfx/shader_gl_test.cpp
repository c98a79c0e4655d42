// Shaders and programs on an OpenGL 3.3 core context and an OpenGL ES 3.0 one: the fixture shaders compile and
// link, the uniform blocks of the common text have the layout of their CPU-side records, the samplers get their
// units, failures throw, and the reference compiler accepts the prepared texts.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/shader.h"
#include "gfx/gl/uniform_blocks.h"
#include "tests/gfx/gl_calls.h"
#include "tests/gfx/gl_context_test.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Runs each case with the gamma setting off and the common text freshly built, so that results do
// not depend on what an earlier test left in Global.
class shader_gl_test : public gl_context_test
{
protected:
    void SetUp() override
    {
        gl_context_test::SetUp();
        Global.gfx_shadergamma = false;
        gl::glsl_common_setup();
    }
    void TearDown() override
    {
        Global.gfx_shadergamma = m_gamma;
        gl_context_test::TearDown();
    }

    // OpenGL ES 3.1 and desktop contexts take geometry shaders
    static bool es31() { return !epoxy_is_desktop_gl() && epoxy_gl_version() >= 31; }
    static bool geometry_shaders() { return epoxy_is_desktop_gl() || es31(); }

    // Reads a uniform back from the program object, which need not be current. An unknown name has
    // location -1; the query is then an error that leaves value alone, and -1 matches no texture
    // unit.
    static GLint uniform(gl::program const& program, char const* name)
    {
        GLint value = -1;
        glGetUniformiv(program.id(), glGetUniformLocation(program.id(), name), &value);
        return value;
    }

    // Shader names are resolved under shaders/ in the working folder, so this has to be in place
    // before a test builds its first shader.
    working_folder data{KQ29_TEST_DATA_DIR};

private:
    // Read when the fixture is built, before SetUp turns the setting off, so TearDown has the old
    // value to put back.
    bool m_gamma{Global.gfx_shadergamma};
};

TEST_P(shader_gl_test, the_fixtures_compile_and_link_with_their_binding_tables)
{
    log_lines lines;
    gl::shader const vertex("fixture.vert");
    gl::shader const fragment("fixture.frag");
    gl::program const program({vertex, fragment});
    EXPECT_NE(program.id(), 0u);
    // A faulty directive is only logged and does not throw, so the empty log is what shows that
    // the fixtures' directives were accepted.
    EXPECT_TRUE(lines.take().empty());

    auto const& textures = program.texture_bindings();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures.at("diffuse").unit, 0u);
    EXPECT_EQ(textures.at("diffuse").components, GL_SRGB_ALPHA);
    EXPECT_EQ(textures.at("normalmap").unit, 1u);
    // the parameters come from the file the fragment shader includes
    auto const& params = program.param_bindings();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params.at("color").size, 4u);
    EXPECT_EQ(params.at("color").default_value, gl::param_diffuse);
    EXPECT_EQ(params.at("reflection").slot, 1u);

    if (geometry_shaders())
    {
        gl::shader const geometry("fixture.geom");
        EXPECT_NE(geometry.id(), 0u);
    }
    else
    {
        EXPECT_THROW(gl::shader("fixture.geom"), gl::shader_exception);
    }
}

TEST_P(shader_gl_test, the_uniform_blocks_have_the_layout_of_their_records)
{
    gl::shader const vertex("fixture.vert");
    gl::shader const fragment("fixture.frag");
    gl::program const program({vertex, fragment});
    struct member
    {
        char const* name;
        std::size_t offset;
    };
    struct block
    {
        char const* name;
        std::size_t size;
        GLint binding;
        std::vector<member> members;
    };
    using light = gl::light_element_data;
    // Offset of a field of light number index within the light block's record: the array's start,
    // then index whole lights, then the field. light_at(1, offsetof(light, pos)) thus lies exactly
    // sizeof(light) past light_at(0, offsetof(light, pos)).
    auto const light_at = [](std::size_t index, std::size_t offset)
    { return offsetof(gl::light_ubo_data, lights) + index * sizeof(light) + offset; };
    // Arrays go by the name of their first element, as OpenGL lists them. Among the lights,
    // element 1 checks the distance between neighbours and element 7 that this distance still
    // holds at the last of the eight.
    std::vector<block> const blocks{
        {"scene_ubo",
         sizeof(gl::scene_ubo_data),
         0,
         {{"projection", offsetof(gl::scene_ubo_data, projection)},
          {"inv_view", offsetof(gl::scene_ubo_data, inv_view)},
          {"lightview[0]", offsetof(gl::scene_ubo_data, lightview)},
          {"cascade_end", offsetof(gl::scene_ubo_data, cascade_end)},
          {"time", offsetof(gl::scene_ubo_data, time)}}},
        {"model_ubo",
         sizeof(gl::model_ubo_data),
         1,
         {{"modelview", offsetof(gl::model_ubo_data, modelview)},
          {"modelviewnormal", offsetof(gl::model_ubo_data, modelviewnormal)},
          {"param[0]", offsetof(gl::model_ubo_data, param)},
          {"future", offsetof(gl::model_ubo_data, future)},
          {"opacity", offsetof(gl::model_ubo_data, opacity)},
          {"emission", offsetof(gl::model_ubo_data, emission)},
          {"fog_density", offsetof(gl::model_ubo_data, fog_density)},
          {"alpha_mult", offsetof(gl::model_ubo_data, alpha_mult)},
          {"shadow_tone", offsetof(gl::model_ubo_data, shadow_tone)}}},
        {"light_ubo",
         sizeof(gl::light_ubo_data),
         2,
         {{"ambient", offsetof(gl::light_ubo_data, ambient)},
          {"fog_color", offsetof(gl::light_ubo_data, fog_color)},
          {"lights_count", offsetof(gl::light_ubo_data, lights_count)},
          {"lights[0].pos", light_at(0, offsetof(light, pos))},
          {"lights[0].type", light_at(0, offsetof(light, type))},
          {"lights[0].dir", light_at(0, offsetof(light, dir))},
          {"lights[0].in_cutoff", light_at(0, offsetof(light, in_cutoff))},
          {"lights[0].color", light_at(0, offsetof(light, color))},
          {"lights[0].out_cutoff", light_at(0, offsetof(light, out_cutoff))},
          {"lights[0].linear", light_at(0, offsetof(light, linear))},
          {"lights[0].quadratic", light_at(0, offsetof(light, quadratic))},
          {"lights[0].intensity", light_at(0, offsetof(light, intensity))},
          {"lights[0].ambient", light_at(0, offsetof(light, ambient))},
          {"lights[0].headlight_projection", light_at(0, offsetof(light, headlight_projection))},
          {"lights[0].headlight_weights", light_at(0, offsetof(light, headlight_weights))},
          {"lights[1].pos", light_at(1, offsetof(light, pos))},
          {"lights[7].headlight_weights", light_at(7, offsetof(light, headlight_weights))}}},
    };
    // Fixed numbers besides the comparison with the driver: if a record and its block grew
    // together, the loop below would still pass, but these would not.
    EXPECT_EQ(sizeof(gl::scene_ubo_data), 336u);
    EXPECT_EQ(sizeof(gl::model_ubo_data), 256u);
    EXPECT_EQ(sizeof(gl::light_ubo_data), 1184u);
    for (auto const& [name, size, binding, members] : blocks)
    {
        SCOPED_TRACE(name);
        GLuint const index = glGetUniformBlockIndex(program.id(), name);
        ASSERT_NE(index, GL_INVALID_INDEX);
        GLint value = 0;
        glGetActiveUniformBlockiv(program.id(), index, GL_UNIFORM_BLOCK_DATA_SIZE, &value);
        EXPECT_EQ(static_cast<std::size_t>(value), size);
        glGetActiveUniformBlockiv(program.id(), index, GL_UNIFORM_BLOCK_BINDING, &value);
        EXPECT_EQ(value, binding);
        for (auto const& [member_name, offset] : members)
        {
            SCOPED_TRACE(member_name);
            GLuint uniform_index = GL_INVALID_INDEX;
            // OpenGL takes an array of names; the address of the single pointer serves as an array
            // of one. The names have no block prefix, which works for blocks declared without an
            // instance name.
            glGetUniformIndices(program.id(), 1, &member_name, &uniform_index);
            ASSERT_NE(uniform_index, GL_INVALID_INDEX);
            // If the query fails, -1 stays and becomes the largest std::size_t in the cast, which
            // no member offset equals.
            GLint member_offset = -1;
            glGetActiveUniformsiv(program.id(), 1, &uniform_index, GL_UNIFORM_OFFSET, &member_offset);
            EXPECT_EQ(static_cast<std::size_t>(member_offset), offset);
        }
    }
    // the strides of the arrays and of the normal matrix's columns
    struct stride
    {
        char const* name;
        GLenum what;
        GLint bytes;
    };
    // The offset of element 0 says nothing about where element 1 begins, so the spacing is asked
    // for separately: 64 bytes between lightview elements, 16 between param elements and between
    // the columns of modelviewnormal.
    for (auto const& [name, what, bytes] :
         {stride{"lightview[0]", GL_UNIFORM_ARRAY_STRIDE, 64}, stride{"param[0]", GL_UNIFORM_ARRAY_STRIDE, 16},
          stride{"modelviewnormal", GL_UNIFORM_MATRIX_STRIDE, 16}})
    {
        GLuint uniform_index = GL_INVALID_INDEX;
        glGetUniformIndices(program.id(), 1, &name, &uniform_index);
        GLint value = 0;
        glGetActiveUniformsiv(program.id(), 1, &uniform_index, what, &value);
        EXPECT_EQ(value, bytes) << name;
    }
}

TEST_P(shader_gl_test, samplers_read_their_units)
{
    gl::shader const vertex("fixture.vert");
    gl::shader const fragment("fixture.frag");
    gl::shader const other_vertex("diffuse_unit3.vert");
    gl::program const program({vertex, fragment});
    EXPECT_EQ(uniform(program, "diffuse"), 0);
    EXPECT_EQ(uniform(program, "normalmap"), 1);
    // Units 8 to 10 are not in texture_bindings(), which holds just diffuse and normalmap for
    // these two shaders, yet the linked program has them set.
    EXPECT_EQ(uniform(program, "shadowmap"), 8);
    EXPECT_EQ(uniform(program, "envmap"), 9);
    EXPECT_EQ(uniform(program, "headlightmap"), 10);

    // both shaders bind "diffuse": the one attached first decides
    gl::program const fragment_first({fragment, other_vertex});
    gl::program const vertex_first({other_vertex, fragment});
    EXPECT_EQ(fragment_first.texture_bindings().at("diffuse").unit, 0u);
    EXPECT_EQ(uniform(fragment_first, "diffuse"), 0);
    // The table and the value in the program have to agree in both orders: 0 with the fragment
    // shader first, 3 with other_vertex first.
    EXPECT_EQ(vertex_first.texture_bindings().at("diffuse").unit, 3u);
    EXPECT_EQ(uniform(vertex_first, "diffuse"), 3);
    EXPECT_EQ(uniform(vertex_first, "headlightmap"), 10);
}

TEST_P(shader_gl_test, a_shader_or_program_that_cannot_be_built_throws)
{
    {
        log_lines lines;
        try
        {
            gl::shader const broken("broken.frag");
            ADD_FAILURE() << "compiled";
        }
        catch (gl::shader_exception const& failure)
        {
            std::string const message = failure.what();
            std::string const prefix = "failed to compile broken.frag: ";
            // An ASSERT, because the substr() calls below rely on the message being at least as
            // long as the prefix.
            ASSERT_EQ(message.substr(0, prefix.size()), prefix);
            // The detail is the compiler's own wording and differs between drivers, so only its
            // presence is checked here.
            EXPECT_GT(message.size(), prefix.size());
            EXPECT_EQ(lines.take(),
                      std::vector<std::string>{"bad shader: broken.frag: " + message.substr(prefix.size())});
        }
    }
    gl::shader const vertex("fixture.vert");
    // Compiles on its own, since the lack of a main function is found only when the program is
    // linked.
    gl::shader const no_main("no_main.frag");
    try
    {
        gl::program const program({vertex, no_main});
        ADD_FAILURE() << "linked";
    }
    catch (gl::shader_exception const& failure)
    {
        EXPECT_EQ(std::string(failure.what()).rfind("failed to link program: ", 0), 0u) << failure.what();
    }
    // A program that failed to link must leave no pointer to itself in the cache, as its object is
    // gone.
    EXPECT_EQ(gl_binding_cache::current().program, nullptr);
    EXPECT_THROW(gl::shader("missing.frag"), gl::shader_exception);
}

TEST_P(shader_gl_test, a_program_is_made_current_once)
{
    gl::shader const vertex("fixture.vert");
    gl::shader const fragment("fixture.frag");
    // The optional reuses one piece of storage, so the second round's program has the same address
    // as the destroyed one. A cache that compares addresses is only right if the destructor clears
    // its entry.
    std::optional<gl::program> program;
    gl::program other({vertex, fragment});
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // a new program in the storage of a destroyed one is not taken for current
        program.emplace(std::vector<std::reference_wrapper<gl::shader const>>{vertex, fragment});
        // Another program is made current before the log starts, so the first bind below has
        // something to change and this call is not counted.
        other.bind();
        gl_call_log log;
        program->bind();
        program->bind();
        EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glUseProgram", {program->id()}}}));
        // a raw name goes past the cache
        gl::program::bind_id(0);
        // bind_id() leaves the cache entry alone: it still names the program while the context has
        // none in use.
        EXPECT_EQ(gl_binding_cache::current().program, &*program);
        EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glUseProgram", {0}}}));
        program.reset();
        EXPECT_EQ(gl_binding_cache::current().program, nullptr);
    }
}

TEST_P(shader_gl_test, the_reference_compiler_accepts_the_prepared_texts)
{
    temp_folder output{"kq29-glslang-"};
    std::vector<std::string> names{"fixture.vert", "fixture.frag", "diffuse_unit3.vert"};
    if (geometry_shaders())
    {
        names.push_back("fixture.geom");
    }
    for (bool const gamma : {false, true})
    {
        Global.gfx_shadergamma = gamma;
        for (auto const& name : names)
        {
            SCOPED_TRACE(name + (gamma ? " with gamma" : ""));
            // The file keeps its name, because glslangValidator picks the shader stage by the
            // extension.
            auto const path = output.path() / name;
            write_file(path, gl::shader::process_source(name, es31()).text);
            auto const report = output.path() / "report.txt";
            // Both output streams go to the report, which is read back only when the check fails.
            std::string const command = "glslangValidator " + path.string() + " > " + report.string() + " 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << read_file(report);
        }
    }
}

// Cases written with TEST_P run only once they are instantiated, so without this line none of the
// above would run.
KQ29_ON_GL_CONTEXTS(shader_gl_test);

} // namespace
