// The fixture of the tests that start the OpenGL 3.3 renderer: a scratch folder with links to the content tree's
// shaders and effect textures and the tests' own, a 2 x 2 checker texture with its materials, and the settings the
// renderer reads put back afterwards.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/log.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace renderer_fixture
{
namespace fs = std::filesystem;

inline void write_text(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A 2 x 2 uncompressed TGA, texels given from the bottom row up, each (r, g, b, a).
inline void write_tga(fs::path const& path, std::array<rgba, 4> const& texels)
{
    fs::create_directories(path.parent_path());
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 32;
    bytes[17] = 8;
    for (auto const& texel : texels)
    {
        for (int channel : {2, 1, 0, 3})
        {
            bytes.push_back(static_cast<std::uint8_t>(texel[static_cast<std::size_t>(channel)]));
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::array<rgba, 4> const checker{rgba{255, 0, 0, 255}, rgba{0, 255, 0, 255}, rgba{0, 0, 255, 255},
                                  rgba{255, 255, 255, 255}};

} // namespace renderer_fixture

class renderer_test : public drawing_test
{
protected:
    void SetUp() override
    {
        drawing_test::SetUp();
        // the content tree's shaders and textures beside the tests' own, copied: a file found through a link that
        // leads out of the data tree is refused
        std::filesystem::path const content = std::filesystem::path(KQ29_SOURCE_DIR) / "content";
        std::filesystem::create_directory("shaders");
        for (auto const& source : {content / "shaders", std::filesystem::path(KQ29_TEST_DATA_DIR) / "shaders"})
        {
            for (auto const& entry : std::filesystem::directory_iterator(source))
            {
                if (entry.is_regular_file())
                {
                    std::filesystem::copy_file(entry.path(), std::filesystem::path("shaders") / entry.path().filename());
                }
            }
        }
        std::filesystem::create_directory("textures");
        std::filesystem::copy(content / "textures" / "fx", "textures/fx", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(content / "textures" / "invalid.mat", "textures/invalid.mat");
        renderer_fixture::write_tga("textures/checker.tga", renderer_fixture::checker);
        renderer_fixture::write_text("textures/probe.mat", "shader: probe\ntexture1: checker\n");
        renderer_fixture::write_text("textures/seethrough.mat", "shader: probe\ntexture1: checker\nopacity: 0.3\n");
        Global.framebuffer_size = {size, size};
        renderer = new opengl33_renderer;
        current_renderer.reset(renderer);
    }
    void TearDown() override
    {
        current_renderer.reset();
        // the passes' shared vertex shader belongs to this context
        gl::postfx::release_shared();
        bind_target();
        drawing_test::TearDown();
    }

    // the lines the renderer logged since it last started: its log runs longer than the history the tests read,
    // which is why they are searched from the renderer's banner on
    static std::vector<std::string> lines_since_start()
    {
        log_lines{}.take();
        auto const history = log_history_copy();
        auto const banner = std::find(history.rbegin(), history.rend(), "Velmora OpenGL Renderer");
        return {banner.base(), history.end()};
    }
    static bool logged(std::string const& text)
    {
        auto const lines = lines_since_start();
        return std::any_of(lines.begin(), lines.end(), [&](std::string const& line) { return line.starts_with(text); });
    }

    bool init()
    {
        bool const result = renderer->init(window());
        bind_target();
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        return result;
    }
    static GLint current_program()
    {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }
    // a viewport in the test's window that draws into a back buffer of its own
    viewport_config offscreen(int width, int height) const
    {
        viewport_config viewport;
        viewport.window = window();
        viewport.width = width;
        viewport.height = height;
        viewport.custom_backbuffer = true;
        viewport.real_window = false;
        return viewport;
    }
    static GLint samples_of(gl::renderbuffer const& buffer)
    {
        GLint samples = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, buffer.id());
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        return samples;
    }

    scratch_folder m_folder;
    value_guard<std::array<int, 2>> m_framebuffersize{Global.framebuffer_size};
    value_guard<int> m_width{Global.gfx_framebuffer_width, -1};
    value_guard<int> m_height{Global.gfx_framebuffer_height, -1};
    value_guard<int> m_lights{Global.dynamiclights};
    value_guard<int> m_multisampling{Global.multisampling};
    value_guard<int> m_maxtexture{Global.maxtexturesize};
    value_guard<int> m_maxcabtexture{Global.maxcabtexturesize};
    value_guard<int> m_texturelimit{Global.texture_size_limit};
    value_guard<bool> m_skippipeline{Global.gfx_skippipeline};
    value_guard<bool> m_motionblur{Global.gfx_postfx_motionblur_enabled};
    value_guard<bool> m_aberration{Global.gfx_postfx_chromaticaberration_enabled};
    value_guard<bool> m_vr{Global.vr_enabled};
    value_guard<std::string> m_vrbackend{Global.vr_backend};
    value_guard<bool> m_compress{Global.compresstex, false};
    // llvmpipe's anisotropic filtering blends even magnified texels
    value_guard<float> m_anisotropy{Global.anisotropicfiltering, -1.f};
    value_guard<daylight_record> m_daylight{Global.daylight};
    value_guard<bool> m_mirrored{OpenGLMatrices.mirrored};
    opengl33_renderer* renderer{nullptr};
};

