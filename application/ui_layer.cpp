#include "application/ui_layer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{

std::unique_ptr<ui_backend>& backend()
{
    static std::unique_ptr<ui_backend> installed = std::make_unique<ui_backend_standin>();
    return installed;
}

} // namespace

bool ui_backend_standin::init(GLFWwindow* window)
{
    m_window = window;
    return true;
}

void ui_backend_standin::shutdown()
{
    m_window = nullptr;
}

void ui_backend_standin::set_cursor_mode(int mode)
{
    if (m_window != nullptr)
        glfwSetInputMode(m_window, GLFW_CURSOR, mode);
}

bool ui_layer::init(GLFWwindow* window)
{
    return backend()->init(window);
}
void ui_layer::shutdown()
{
    backend()->shutdown();
}
void ui_layer::begin_ui_frame()
{
    backend()->begin_ui_frame();
}
bool ui_layer::key_callback(int key, int scancode, int action, int mods)
{
    return backend()->key_callback(key, scancode, action, mods);
}
bool ui_layer::mouse_button_callback(int button, int action, int mods)
{
    return backend()->mouse_button_callback(button, action, mods);
}
bool ui_layer::scroll_callback(double xoffset, double yoffset)
{
    return backend()->scroll_callback(xoffset, yoffset);
}
void ui_layer::char_callback(unsigned int codepoint)
{
    backend()->char_callback(codepoint);
}
void ui_layer::set_cursor_mode(int mode)
{
    backend()->set_cursor_mode(mode);
}

std::unique_ptr<ui_backend> ui_layer::install_backend(std::unique_ptr<ui_backend> replacement)
{
    if (!replacement)
        replacement = std::make_unique<ui_backend_standin>();
    backend().swap(replacement);
    return replacement;
}
