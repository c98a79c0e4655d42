/*
 * Thin wrappers over logging, GLFW and OpenGL calls, of which only the context switch touches
 * shared state, the binding caches.
 */
#include "renderer/opengl/context_helpers.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/log.h"
#include "gfx/gl/binding_cache.h"

namespace renderer_opengl
{

void log_line(std::string const& text)
{
    write_log(text, log_type::generic);
}

void error_line(std::string const& text)
{
    write_error_log(text, log_type::generic);
}

void make_current(GLFWwindow* window)
{
    // A null window leaves the current context in place rather than releasing it, and a repeated
    // call keeps the caches warm.
    if (window == nullptr || glfwGetCurrentContext() == window)
    {
        return;
    }
    glfwMakeContextCurrent(window);
    // Object bindings belong to a context. Stale entries would make a texture look bound in the
    // new context when it is not, so both caches are emptied after the switch.
    gl_binding_cache::reset();
    opengl_texture::reset_unit_cache();
}

void clear_depth_zero()
{
    if (epoxy_is_desktop_gl())
    {
        glClearDepth(0.0);
    }
    else
    {
        glClearDepthf(0.f);
    }
}

std::unique_ptr<opengl_texture> render_target(std::uint32_t internal_format, int format, int width, int height,
                                              int layers)
{
    auto texture = std::make_unique<opengl_texture>();
    texture->alloc_rendertarget(static_cast<int>(internal_format), format, width, height, layers, 1,
                                GL_CLAMP_TO_EDGE);
    return texture;
}

std::unique_ptr<gl::renderbuffer> render_buffer(std::uint32_t format, int width, int height, int samples)
{
    auto buffer = std::make_unique<gl::renderbuffer>();
    buffer->alloc(format, width, height, samples);
    return buffer;
}

} // namespace renderer_opengl
