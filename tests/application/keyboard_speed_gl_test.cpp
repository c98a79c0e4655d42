// The mouse's repeat interval follows the X server's keyboard repeat rate; run on a display (Xvfb in the test runs).
#include "application/mouse_input.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

TEST(keyboard_speed, follows_the_x_server_repeat_rate)
{
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    Display* display = glfwGetX11Display();
    ASSERT_NE(display, nullptr);
    unsigned int delay = 0, interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval));

    struct rate_case
    {
        unsigned int milliseconds; // between repeats
        int speed;
    };
    for (auto const [milliseconds, speed] :
         {rate_case{100, 8}, rate_case{33, 31}, rate_case{500, 0}, rate_case{40, 25}})
    {
        ASSERT_TRUE(XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, milliseconds));
        XSync(display, False);
        EXPECT_EQ(system_keyboard_speed(), speed) << milliseconds;
    }

    // the server's rate as it was, for whatever else runs on this display
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
    XSync(display, False);
    glfwTerminate();
}
