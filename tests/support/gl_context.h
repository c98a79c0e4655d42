// A graphics context for tests that draw or upload: a hidden window with an OpenGL 3.3 core context, an OpenGL ES 3.0
// one or an OpenGL 2.1 compatibility one (the legacy renderer's), asked for as the program asks for its main window, current while the object lives. The test
// program links GLFW and runs on a display (Xvfb in the test runs).
#pragma once

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

enum class gl_context_kind
{
    core_33,
    es_30,
    compat_21,
};

inline std::string gl_context_name(gl_context_kind kind)
{
    switch (kind)
    {
    case gl_context_kind::core_33:
        return "opengl33core";
    case gl_context_kind::es_30:
        return "opengles30";
    case gl_context_kind::compat_21:
        return "opengl21";
    }
    return "unknown";
}

// The X display refuses a connection now and then while the machine is busy ("Failed to open display"): the
// start is tried again for a few seconds before the test fails with GLFW's own reason.
inline void start_glfw_retrying()
{
    static std::string reason;
    glfwSetErrorCallback([](int, char const* Text) { reason = Text != nullptr ? Text : ""; });
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        reason.clear();
        if (glfwInit() == GLFW_TRUE)
        {
            glfwSetErrorCallback(nullptr);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    glfwSetErrorCallback(nullptr);
    throw std::runtime_error("GLFW cannot start: " + reason);
}

class test_gl_context
{
public:
    explicit test_gl_context(gl_context_kind kind)
    {
        start_glfw_retrying();
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        if (kind == gl_context_kind::es_30)
        {
            glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
            glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        }
        else if (kind == gl_context_kind::compat_21)
        {
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        }
        else
        {
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
            glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
            // the window's framebuffer encodes sRGB when asked to, as the program's main window does
            glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
        }
        m_window = glfwCreateWindow(64, 64, "kq29 test", nullptr, nullptr);
        if (m_window == nullptr)
        {
            glfwTerminate();
            throw std::runtime_error("no " + gl_context_name(kind) + " context");
        }
        glfwMakeContextCurrent(m_window);
    }
    ~test_gl_context()
    {
        glfwDestroyWindow(m_window);
        glfwTerminate();
    }
    test_gl_context(test_gl_context const&) = delete;
    test_gl_context& operator=(test_gl_context const&) = delete;

    GLFWwindow* window() const { return m_window; }

private:
    GLFWwindow* m_window{nullptr};
};
