// The fixture of the drawing tests of the OpenGL renderers: a fresh context of the kind the test is instantiated
// with, a 64 x 64 colour target of its own that every draw goes to, the settings and the thread's caches made to
// fit that context, and no GL error at the end. A pixel comparison that fails saves the frame as a PNG named after
// the test in the folder the test program started in, beside its log.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/shader.h"
#include "gfx/opengl_texture.h"
#include "tests/support/gl_context.h"

using rgba = std::array<int, 4>;

// taken as the program starts, before any test changes the working folder
inline std::filesystem::path const start_folder_path = std::filesystem::current_path();

inline std::filesystem::path const& start_folder()
{
    return start_folder_path;
}

// Keeps a global's value and puts it back when it goes, also when an assertion failed.
template <class Value_>
class value_guard
{
public:
    explicit value_guard(Value_& value) : m_value(value), m_kept(value) {}
    value_guard(Value_& value, Value_ const& set) : value_guard(value) { m_value = set; }
    ~value_guard() { m_value = m_kept; }
    value_guard(value_guard const&) = delete;
    value_guard& operator=(value_guard const&) = delete;

private:
    Value_& m_value;
    Value_ m_kept;
};

class drawing_test : public ::testing::TestWithParam<gl_context_kind>
{
public:
    static constexpr int size = 64;

    static std::string context_name(::testing::TestParamInfo<gl_context_kind> const& info)
    {
        return gl_context_name(info.param);
    }

protected:
    void SetUp() override
    {
        m_context = std::make_unique<test_gl_context>(GetParam());
        Global.gfx_usegles = gles();
        gl_binding_cache::reset();
        opengl_texture::query_context();
        opengl_texture::reset_unit_cache();
        gl::glsl_common_setup();
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, size, size);
        clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
        gl_binding_cache::reset();
        Global.gfx_usegles = m_gles;
        m_context.reset();
    }

    bool gles() const { return GetParam() == gl_context_kind::es_30; }
    bool legacy() const { return GetParam() == gl_context_kind::compat_21; }

    static void clear(float r = 0.f, float g = 0.f, float b = 0.f)
    {
        glClearColor(r, g, b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static std::vector<std::uint8_t> frame()
    {
        std::vector<std::uint8_t> pixels(size * size * 4);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static rgba pixel(int x, int y)
    {
        std::array<std::uint8_t, 4> value{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return {value[0], value[1], value[2], value[3]};
    }
    // every channel within the tolerance; otherwise a failure and the frame saved
    void expect_pixel(int x, int y, rgba const& expected, int tolerance = 2)
    {
        auto const found = pixel(x, y);
        bool near = true;
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            near = near && std::abs(found[channel] - expected[channel]) <= tolerance;
        }
        EXPECT_TRUE(near) << "pixel (" << x << ", " << y << ") is " << found[0] << " " << found[1] << " "
                          << found[2] << " " << found[3] << ", expected " << expected[0] << " " << expected[1] << " "
                          << expected[2] << " " << expected[3];
        if (!near)
        {
            save_frame();
        }
    }
    void save_frame()
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
        for (auto& character : name)
        {
            if (character == '/')
            {
                character = '_';
            }
        }
        auto pixels = frame();
        // rows bottom-up in GL, top-down in the picture
        stbi_flip_vertically_on_write(1);
        stbi_write_png((start_folder() / name).string().c_str(), size, size, 4, pixels.data(), size * 4);
    }

private:
    std::unique_ptr<test_gl_context> m_context;
    bool m_gles{Global.gfx_usegles};
    GLuint m_framebuffer{0};
    GLuint m_colour{0};
};
