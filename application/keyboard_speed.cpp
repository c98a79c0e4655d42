// The keyboard repeat speed of the window system. Kept apart: the X11 headers define names (None, Bool, Status, ...)
// that collide with the rest of the program.
#include "application/mouse_input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

int system_keyboard_speed()
{
    constexpr int fastest = 31;
    // null unless GLFW is up and runs on X11
    Display* display = glfwGetX11Display();
    if (display == nullptr)
    {
        return fastest;
    }
    unsigned int delay = 0;
    unsigned int interval = 0; // milliseconds between repeats
    if (XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval) == False || interval == 0)
    {
        return fastest;
    }
    return keyboard_speed_from_rate(1000.0 / interval);
}
