// Screen windows on the display: real windows with their own render thread, what they show read back from a
// screenshot of the screen, clicks through the windows' own callbacks, and the way they close.

#include "python/screen_viewer.h"

#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/gl_context.h"
#include "tests/support/restored.h"
#include "tests/support/scratch_folder.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{

using rgb = std::array<int, 3>;

// GLFW started for the test, the program's two shaders in a scratch working folder, and the settings given back.
class screen_windows : public ::testing::Test
{
protected:
    screen_windows()
        : viewports(Global.python_viewport), share(Global.python_sharectx), mipmaps(Global.python_mipmaps),
          vsync(Global.python_vsync)
    {
        std::filesystem::create_directory("shaders");
        for (char const* name : {"texturewindow.vert", "texturewindow.frag"})
        {
            std::filesystem::copy_file(std::filesystem::path(KQ29_SOURCE_DIR) / "content/shaders" / name,
                                       std::filesystem::path("shaders") / name);
        }
        start_glfw_retrying();
        glfwDefaultWindowHints();
        Global.python_vsync = false;
    }
    ~screen_windows() override { glfwTerminate(); }

    // A picture of Width x 4 pixels: the left half red, the right half blue; a new fill time each call.
    void fill(int Width, int Format = GL_RGBA, rgb Left = {255, 0, 0}, rgb Right = {0, 0, 255})
    {
        int const channels = Format == GL_RGB ? 3 : 4;
        std::lock_guard const lock(target->lock);
        target->internal_format = Format == GL_RGB ? GL_RGB8 : GL_RGBA8;
        target->format = Format;
        target->width = Width;
        target->height = 4;
        target->pixels.clear();
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < Width; ++x)
            {
                rgb const& colour = x < Width / 2 ? Left : Right;
                target->pixels.insert(target->pixels.end(), colour.begin(), colour.end());
                if (channels == 4)
                {
                    target->pixels.push_back(255);
                }
            }
        }
        target->filled = std::chrono::steady_clock::now();
    }

    // the colour at the point of the window, read from a screenshot of the whole screen
    static rgb shown(GLFWwindow* Window, int X, int Y)
    {
        int left = 0;
        int top = 0;
        glfwGetWindowPos(Window, &left, &top);
        std::string const command = "import -window root -crop 1x1+" + std::to_string(left + X) + "+" +
                                    std::to_string(top + Y) + " -depth 8 rgb:shot.rgb";
        rgb colour{-1, -1, -1};
        if (std::system(command.c_str()) == 0)
        {
            std::string const bytes = read_file("shot.rgb");
            if (bytes.size() >= 3)
            {
                colour = {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
                          static_cast<unsigned char>(bytes[2])};
            }
        }
        return colour;
    }
    // the colour once the render thread has drawn it, or the last one seen after a few seconds
    static rgb shown_soon(GLFWwindow* Window, int X, int Y, bool (*Expected)(rgb const&))
    {
        rgb colour{};
        for (int tries = 0; tries < 100; ++tries)
        {
            glfwPollEvents();
            colour = shown(Window, X, Y);
            if (Expected(colour))
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return colour;
    }
    static bool red(rgb const& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }
    static bool blue(rgb const& c) { return c[2] > 200 && c[0] < 60 && c[1] < 60; }
    static bool green(rgb const& c) { return c[1] > 200 && c[0] < 60 && c[2] < 60; }

    scratch_folder folder{"kq29-viewer-"};
    restored<std::vector<python_viewport_config>> viewports;
    restored<bool> share;
    restored<bool> mipmaps;
    restored<bool> vsync;
    std::shared_ptr<python_rt> target = std::make_shared<python_rt>();
    std::shared_ptr<python_screen_viewer::touch_list> touches = std::make_shared<python_screen_viewer::touch_list>();
};

TEST_F(screen_windows, OnlyAnEntryForAConnectedMonitorOrForAWindowOpensOne)
{
    Global.python_viewport = {{"screen", "no such monitor", 128, 64, {0.f, 0.f}, {1.f, 1.f}}};
    {
        python_screen_viewer const viewer(target, touches, "screen");
        EXPECT_EQ(viewer.window_count(), 0u);
        EXPECT_FALSE(viewer.drawing());
    }
    Global.python_viewport.push_back({"screen", "window", 128, 64, {0.f, 0.f}, {1.f, 1.f}});
    python_screen_viewer const viewer(target, touches, "screen");
    EXPECT_EQ(viewer.window_count(), 1u);
    EXPECT_TRUE(viewer.drawing());
    int width = 0;
    int height = 0;
    glfwGetWindowSize(viewer.window(0), &width, &height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 64);
}

TEST_F(screen_windows, WholePictureOrItsRightHalfAndClicksAddThePicturePosition)
{
    Global.python_sharectx = false;
    Global.python_viewport = {{"screen", "window", 128, 64, {0.f, 0.f}, {1.f, 1.f}},
                              {"screen", "window", 128, 64, {1.f, 0.f}, {2.f, 1.f}}};
    fill(64);
    python_screen_viewer viewer(target, touches, "screen");
    ASSERT_EQ(viewer.window_count(), 2u);
    GLFWwindow* const whole = viewer.window(0);
    GLFWwindow* const right = viewer.window(1);
    // side by side, not one over the other
    glfwSetWindowPos(whole, 0, 0);
    glfwSetWindowPos(right, 300, 0);
    EXPECT_TRUE(red(shown_soon(whole, 10, 32, red))) << "whole, left";
    EXPECT_TRUE(blue(shown_soon(whole, 118, 32, blue))) << "whole, right";
    // the right half stretched over the whole window
    EXPECT_TRUE(blue(shown_soon(right, 10, 32, blue))) << "right half, left";
    EXPECT_TRUE(blue(shown_soon(right, 118, 32, blue))) << "right half, right";

    // the picture for a look, when asked for
    if (char const* shot = std::getenv("KQ29_VIEWER_SHOT"))
    {
        std::system((std::string("import -window root ") + shot).c_str());
    }

    // clicks, as the window system reports them to the window's callbacks
    GLFWcursorposfun const cursor = glfwSetCursorPosCallback(whole, nullptr);
    glfwSetCursorPosCallback(whole, cursor);
    GLFWmousebuttonfun const button = glfwSetMouseButtonCallback(whole, nullptr);
    glfwSetMouseButtonCallback(whole, button);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(button, nullptr);
    cursor(whole, 0.0, 0.0);
    button(whole, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    button(whole, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    button(whole, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    cursor(whole, 128.0, 64.0);
    button(whole, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    ASSERT_EQ(touches->size(), 2u);
    EXPECT_EQ((*touches)[0], glm::vec2(0.f, 1.f));
    EXPECT_EQ((*touches)[1], glm::vec2(1.f, 0.f));
}

TEST_F(screen_windows, WithoutASharedContextOnlyANewPictureIsDrawnAndRgbTakesThreeBytesAPixel)
{
    Global.python_sharectx = false;
    Global.python_viewport = {{"screen", "window", 128, 64, {0.f, 0.f}, {1.f, 1.f}}};
    // an odd width: rows of three bytes a pixel are not four-byte aligned
    fill(63, GL_RGB);
    python_screen_viewer viewer(target, touches, "screen");
    ASSERT_EQ(viewer.window_count(), 1u);
    GLFWwindow* const window = viewer.window(0);
    EXPECT_TRUE(red(shown_soon(window, 10, 32, red)));
    EXPECT_TRUE(blue(shown_soon(window, 118, 32, blue)));

    // new pixels under the same fill time are not taken
    {
        std::lock_guard const lock(target->lock);
        std::fill(target->pixels.begin(), target->pixels.end(), std::uint8_t{0});
        for (std::size_t at = 1; at < target->pixels.size(); at += 3)
        {
            target->pixels[at] = 255;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(red(shown(window, 10, 32)));
    // a picture that holds fewer bytes than its size needs is not shown
    {
        std::lock_guard const lock(target->lock);
        target->width = 500;
        target->filled = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(red(shown(window, 10, 32)));
    // a new fill, of another size, is
    fill(32, GL_RGBA, {0, 255, 0}, {0, 255, 0});
    EXPECT_TRUE(green(shown_soon(window, 10, 32, green)));
}

TEST_F(screen_windows, OnOpenGlEsTheWindowShowsThePictureAsWell)
{
    restored<bool> const gles(Global.gfx_usegles);
    Global.gfx_usegles = true;
    Global.python_sharectx = false;
    Global.python_viewport = {{"screen", "window", 128, 64, {0.f, 0.f}, {1.f, 1.f}}};
    fill(64);
    python_screen_viewer const viewer(target, touches, "screen");
    ASSERT_EQ(viewer.window_count(), 1u);
    EXPECT_EQ(glfwGetWindowAttrib(viewer.window(0), GLFW_CLIENT_API), GLFW_OPENGL_ES_API);
    EXPECT_TRUE(red(shown_soon(viewer.window(0), 10, 32, red)));
    EXPECT_TRUE(blue(shown_soon(viewer.window(0), 118, 32, blue)));
}

TEST_F(screen_windows, DestroyingTheViewerStopsItsThreadAndClosesItsWindows)
{
    Global.python_sharectx = false;
    Global.python_viewport = {{"screen", "window", 64, 64, {0.f, 0.f}, {1.f, 1.f}},
                              {"screen", "window", 64, 64, {0.f, 0.f}, {1.f, 1.f}}};
    fill(16);
    auto viewer = std::make_unique<python_screen_viewer>(target, touches, "screen");
    ASSERT_EQ(viewer->window_count(), 2u);
    EXPECT_TRUE(red(shown_soon(viewer->window(0), 10, 32, red)));
    std::weak_ptr<python_rt> const watched = target;
    target.reset();
    viewer.reset();
    // the viewer held the last reference to the target
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);
}

} // namespace
