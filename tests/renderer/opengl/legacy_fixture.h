// The fixture of the tests that start the legacy OpenGL 2.1 renderer: a compatibility context with the drawing
// fixture's target, a scratch folder with links to the content tree's effect textures and a 2 x 2 checker texture,
// and the settings the renderer reads and changes put back afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/log.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "tests/renderer/opengl/renderer_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

// what the legacy renderer reads and changes of the settings, put back afterwards
struct legacy_settings
{
    value_guard<std::array<int, 2>> framebuffer{Global.framebuffer_size, {64, 64}};
    value_guard<int> lights{Global.dynamiclights};
    value_guard<bool> vbo{Global.usevbo};
    value_guard<bool> simple{Global.renderer_simple, false};
    value_guard<bool> legacy{Global.renderer_legacy, true};
    value_guard<std::string> renderer_name{Global.gfxrenderer, "legacy"};
    value_guard<bool> shadows{Global.shadows, true};
    value_guard<std::uint32_t> shadow_size{Global.shadowtune_size, 512u};
    value_guard<int> maxtexture{Global.maxtexturesize};
    value_guard<int> maxcabtexture{Global.maxcabtexturesize};
    value_guard<int> texturelimit{Global.texture_size_limit};
    value_guard<int> multisampling{Global.multisampling, 0};
    value_guard<bool> compress{Global.compresstex, false};
    value_guard<float> anisotropy{Global.anisotropicfiltering, -1.f};
    value_guard<daylight_record> daylight{Global.daylight};
    value_guard<double> daylight_level{Global.daylight_level, 0.0};
    value_guard<bool> mirrored{OpenGLMatrices.mirrored};
    value_guard<bool> ready{simulation::is_ready, false};
    value_guard<float> factor{Global.heightbase};
    value_guard<float> target{Global.targetfps, 0.f};
    value_guard<float> average{Global.fpsaverage, 0.f};
    value_guard<std::array<int, 2>> cursor{Global.cursor_position};
    value_guard<bool> picking{Global.cab_control_mouse_mode};
    value_guard<std::string> weather{Global.weather};
    value_guard<std::string> season{Global.season};
    value_guard<std::string> gl_error{Global.last_gl_error};
    value_guard<bool> wireframe{Global.wireframe, false};
    value_guard<float> fog{Global.fog_end};
    value_guard<float> overcast{Global.overcast};
    value_guard<bool> free_fly{freefly, false};
    value_guard<double> reflections_interval{Global.gfx_reflections_framerate, 300.0};
};

// the effect textures of the content tree, copied into the current folder (a texture found through a link that
// leads out of the data tree is refused)
inline void copy_effect_textures()
{
    std::filesystem::path const content = std::filesystem::path(KQ29_SOURCE_DIR) / "content";
    std::filesystem::create_directory("textures");
    std::filesystem::copy(content / "textures" / "fx", "textures/fx", std::filesystem::copy_options::recursive);
}

// the lines logged since the renderer's banner
inline std::vector<std::string> lines_since_start()
{
    log_lines{}.take();
    auto const history = log_history_copy();
    auto const banner = std::find_if(history.rbegin(), history.rend(), [](std::string const& line) {
        return line.starts_with("Gfx Renderer: ") && line.find("Vendor: ") != std::string::npos;
    });
    return {banner == history.rend() ? history.begin() : std::prev(banner.base()), history.end()};
}

inline bool logged(std::string const& text)
{
    auto const lines = lines_since_start();
    return std::any_of(lines.begin(), lines.end(), [&](std::string const& line) { return line.starts_with(text); });
}

class legacy_renderer_test : public drawing_test
{
protected:
    void SetUp() override
    {
        drawing_test::SetUp();
        copy_effect_textures();
        renderer_fixture::write_tga("textures/checker.tga", renderer_fixture::checker);
        renderer = new opengl_renderer;
        current_renderer.reset(renderer);
    }
    void TearDown() override
    {
        current_renderer.reset();
        bind_target();
        drawing_test::TearDown();
    }
    bool init()
    {
        bool const result = renderer->init(window());
        bind_target();
        return result;
    }
    static GLint bound_texture(int unit)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        opengl_texture::reset_unit_cache();
        return name;
    }

    scratch_folder m_folder;
    legacy_settings m_settings;
    opengl_renderer* renderer{nullptr};
};

