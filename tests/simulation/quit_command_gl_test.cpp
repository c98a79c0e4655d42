// The quit command of the simulation, carried through a driving frame, closes the main window; run on a display
// (Xvfb in the test runs).
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "application/application.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/simulation/frame_host.h"

namespace
{

// 0 when the window stood open before the frame and was asked to close after it.
int quit_in_a_frame()
{
    Global.width = 320;
    Global.height = 200;
    Global.fullscreen = false;
    current_renderer = std::make_unique<null_renderer>();
    if (Application.init_glfw() != 0)
    {
        return 2;
    }
    if (glfwWindowShouldClose(Application.window(0)))
    {
        return 3;
    }
    frame_host host;
    post_command(command_named("quitsimulation"), 0.0, 0.0, command_press, 0, glm::vec3(0.f, 0.f, 1.f));
    main_loop(host).frame();
    bool const closing = glfwWindowShouldClose(Application.window(0));
    Application.exit();
    return closing ? 0 : 1;
}

// In a process of its own, which leaves without the leak check: with the simulation's libraries linked, the display
// driver that the window loads keeps memory of its own past the end.
TEST(QuitCommand, ClosesTheMainWindowAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(quit_in_a_frame()), ::testing::ExitedWithCode(0), "");
}

} // namespace
