// The window tests' GLFW errors on their output: a start-up that fails in a busy test run (the window system refusing
// a display or a context) then says why, next to the test that failed.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>

namespace
{

void print_glfw_error(int Code, char const* Description)
{
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", static_cast<unsigned>(Code),
                 Description != nullptr ? Description : "(no description)");
}

// GLFW takes the callback before it is initialised, and keeps it across its terminations
[[maybe_unused]] GLFWerrorfun const previous = glfwSetErrorCallback(&print_glfw_error);

} // namespace
