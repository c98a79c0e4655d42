// A "make:" texture drawn by a screen script of the tests' own: the texture asks for the render when it is made,
// and the picture reaches it in the queue's update on the main thread, pixel by pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "application/application.h"
#include "gfx/texture_manager.h"
#include "tests/python/screen_run.h"
#include "tests/support/gl_context.h"

namespace
{

// The program's queue, started for the test and stopped after it.
struct started_screens
{
    started_screens() { Application.script_screens().init(); }
    ~started_screens() { Application.script_screens().exit(); }
};

std::vector<std::uint8_t> read_back(opengl_texture const& Texture)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Texture.width()) * Texture.height() * 4);
    glBindTexture(GL_TEXTURE_2D, Texture.native_handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST(screen_texture, the_scripts_picture_is_uploaded_into_its_texture_in_the_update)
{
    test_gl_context const context(gl_context_kind::core_33);
    working_folder const data{KQ29_TEST_DATA_DIR};
    opengl_texture::query_context();
    opengl_texture::reset_unit_cache();
    started_screens const screens;
    texture_manager textures;
    auto const handle = textures.create("make:screens/sized?width=4&height=2");
    ASSERT_NE(handle, null_texture_handle);
    textures.bind(0, handle);
    auto const& texture = textures.texture(handle);
    ASSERT_TRUE(texture.is_ready());
    EXPECT_EQ(texture.width(), 2); // the placeholder until the picture comes

    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (texture.width() != 4 && std::chrono::steady_clock::now() < until)
    {
        Application.script_screens().update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(read_back(texture), sized_pattern(32));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
