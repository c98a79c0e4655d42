// Materials on the shaders of a real graphics context: the parameters and textures placed by the shader's binding
// tables, the defaults of what a file leaves unset, the format hints of the samplers, the reports, and a default
// shader that does not compile.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/log.h"
#include "gfx/gl/shader.h"
#include "gfx/material.h"
#include "tests/gfx/gl_context_test.h"
#include "tests/gfx/material_store_renderer.h"
#include "tests/gfx/texture_files.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

using texture_files::put;
using texture_files::tex_file;

namespace
{

class material_gl_test : public gl_context_test
{
protected:
    void SetUp() override
    {
        gl_context_test::SetUp();
        std::filesystem::copy(std::filesystem::path(KQ29_TEST_DATA_DIR) / "shaders", "shaders",
                              std::filesystem::copy_options::recursive);
        Global.texture_path = "textures/";
        Global.season = "summer:";
        Global.weather = "clear:";
        Global.gfxrenderer = "default";
        Global.gfx_shadergamma = false;
        gl::glsl_common_setup();
        m_vertex = std::make_unique<gl::shader>("fixture.vert");
        // the textures the materials name: "a" has alpha, "b" has not
        put("textures/a.tex", tex_file(4, 4, true));
        put("textures/b.tex", tex_file(4, 4, false));
        m_store = std::make_unique<material_store_installed>();
        // as the OpenGL 3.3 renderer builds the programs of material shaders, one for each name
        m_store->renderer.make_shader = [this](std::string const& name)
        {
            auto& program = m_programs[name];
            if (!program)
            {
                gl::shader const fragment("mat_" + name + ".frag");
                program = std::make_shared<gl::program>(
                    std::vector<std::reference_wrapper<gl::shader const>>{*m_vertex, fragment});
            }
            return program;
        };
    }
    void TearDown() override
    {
        // the programs and textures go while their context is there
        m_store.reset();
        m_programs.clear();
        m_vertex.reset();
        Global.texture_path = m_settings.texture_path;
        Global.season = m_settings.season;
        Global.weather = m_settings.weather;
        Global.gfxrenderer = m_settings.gfxrenderer;
        Global.gfx_shadergamma = m_settings.gfx_shadergamma;
        Global.debuglog = m_settings.debuglog;
        gl_context_test::TearDown();
    }

    material_store_renderer& renderer() { return m_store->renderer; }
    opengl_texture& texture_of(material_handle material, int slot)
    {
        return renderer().textures.texture(renderer().made(material).texture(slot));
    }
    static void material_file(std::string const& name, std::string const& text)
    {
        std::filesystem::create_directories("textures");
        write_file("textures/" + name + ".mat", text);
    }
    // the lines of the log that begin with the text, sorted: finalize walks hash maps
    static std::vector<std::string> sorted_lines(log_lines const& lines, std::string const& start)
    {
        std::vector<std::string> found;
        for (auto const& line : lines.take())
        {
            if (line.rfind(start, 0) == 0)
            {
                found.push_back(line);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    scratch_folder folder{"kq29-material-gl-"};

private:
    struct saved_settings
    {
        std::string texture_path{Global.texture_path};
        std::string season{Global.season};
        std::string weather{Global.weather};
        std::string gfxrenderer{Global.gfxrenderer};
        bool gfx_shadergamma{Global.gfx_shadergamma};
        int debuglog{Global.debuglog};
    } m_settings;
    std::unique_ptr<gl::shader> m_vertex;
    std::unordered_map<std::string, std::shared_ptr<gl::program>> m_programs;
    std::unique_ptr<material_store_installed> m_store;
};

TEST_P(material_gl_test, a_material_on_a_shader_gets_its_defaults_and_hands_its_textures_the_sampler_formats)
{
    material_file("m", "shader: tinted\n"
                       "texture_diffuse: a\n"
                       "texture_detail: b\n"
                       "param3: 0.75\n"
                       "glossiness: 12\n");
    log_lines lines;
    auto const handle = renderer().fetch_material("m", true);
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(sorted_lines(lines, "bad ").empty());
    auto const& material = renderer().made(handle);
    EXPECT_TRUE(material.ready);
    ASSERT_NE(material.shader, nullptr);
    // the shader was named: no default one is asked for
    EXPECT_EQ(renderer().shaders_asked, std::vector<std::string>{"tinted"});
    EXPECT_EQ(material.parse_info, nullptr);

    EXPECT_EQ(renderer().texture_name(handle, 0), "textures/a");
    EXPECT_EQ(renderer().texture_name(handle, 1), "");
    EXPECT_EQ(renderer().texture_name(handle, 2), "textures/b");
    EXPECT_EQ(texture_of(handle, 0).format_hint, GL_RGBA);
    EXPECT_EQ(texture_of(handle, 2).format_hint, GL_RGB);

    // tint "one", rim "zero", the vector the file set whole, and what no binding covers left unset
    auto const& tint = material.params[0];
    EXPECT_EQ(tint.x, 1.f);
    EXPECT_EQ(tint.y, 1.f);
    EXPECT_EQ(tint.z, 1.f);
    EXPECT_TRUE(std::isnan(tint.w));
    auto const& rim = material.params[1];
    EXPECT_EQ(rim.x, 0.f);
    EXPECT_EQ(rim.y, 0.f);
    EXPECT_TRUE(std::isnan(rim.z) && std::isnan(rim.w));
    EXPECT_EQ(material.params[2], glm::vec4(0.75f, 0.f, 0.f, 0.f));
    // the glossiness reaches its component at draw time
    ASSERT_EQ(material.params_state.size(), 1u);
    EXPECT_EQ(material.params_state[0].slot, 0u);
    EXPECT_EQ(material.params_state[0].offset, 3u);
    EXPECT_EQ(material.params_state[0].size, 1u);
    EXPECT_EQ(material.params_state[0].default_value, gl::param_glossiness);
    EXPECT_EQ(material.glossiness, 12.f);
}

TEST_P(material_gl_test, entries_the_shader_cannot_place_are_reported)
{
    material_file("m", "shader: tinted\n"
                       "texture1: a\n"
                       "texture_normals: b\n"
                       "param1: 0.5 0.25\n"
                       "param4: 1 1 1 1\n"
                       "param_glow: 1\n"
                       "paramx: 1\n");
    log_lines lines;
    auto const handle = renderer().fetch_material("m", true);
    ASSERT_NE(handle, 0);
    std::string const prefix = "bad material: textures/m: ";
    EXPECT_EQ(sorted_lines(lines, "bad "), (std::vector<std::string>{
                                               prefix + "invalid param binding: 3",
                                               prefix + "missing texture: detail",
                                               prefix + "unknown param binding: glow",
                                               prefix + "unknown texture binding: normals",
                                               prefix + "unrecognized param binding: x:",
                                               prefix + "unspecified required param: mask",
                                           }));
    auto const& material = renderer().made(handle);
    EXPECT_FALSE(material.ready);
    // the numbered vector takes the line as four floats, and a set first component keeps the default off
    EXPECT_EQ(material.params[0], glm::vec4(0.5f, 0.25f, 0.f, 0.f));
    EXPECT_TRUE(std::isnan(material.params[2].x));
}

TEST_P(material_gl_test, a_shader_of_the_file_that_fails_is_reported_and_reading_goes_on)
{
    put("textures/c.tex");
    material_file("m", "shader: missing\ntexture1: a texture2: b texture3: c\nopacity: 0.4\n");
    log_lines lines;
    auto const handle = renderer().fetch_material("m", true);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(sorted_lines(lines, "bad material: "),
              std::vector<std::string>{
                  "bad material: textures/m: invalid shader: cannot read shader: shaders/mat_missing.frag"});
    // three textures take no default shader; without one the material is not ready
    EXPECT_EQ(renderer().shaders_asked, std::vector<std::string>{"missing"});
    EXPECT_FALSE(renderer().made(handle).ready);
    EXPECT_FLOAT_EQ(renderer().material(handle).opacity(), 0.4f);
}

TEST_P(material_gl_test, a_default_shader_that_fails_leaves_the_name_with_the_default_material)
{
    put("textures/wall.tex");
    // the log service writes into the working folder
    Global.debuglog = 1;
    log_service_start();
    EXPECT_EQ(renderer().fetch_material("wall", true), 0);
    EXPECT_EQ(renderer().fetch_material("Wall.dds", true), 0);
    log_service_drain();
    EXPECT_EQ(renderer().materials.count(), 0u);
    EXPECT_EQ(renderer().material(0).name(), "");
    EXPECT_EQ(renderer().shaders_asked, std::vector<std::string>{"default_1"});

    std::istringstream errors(read_file("errors.txt"));
    std::vector<std::string> invalid;
    for (std::string line; std::getline(errors, line);)
    {
        if (line.rfind("invalid shader: ", 0) == 0)
        {
            invalid.push_back(line);
        }
    }
    // reported once: the second request does not try again
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0].rfind("invalid shader: failed to compile mat_default_1.frag: ", 0), 0u) << invalid[0];
}

KQ29_ON_GL_CONTEXTS(material_gl_test);

} // namespace
