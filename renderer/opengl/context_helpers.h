#pragma once

// Small helpers of the OpenGL 3.3 renderer's start: its log lines, the switch of contexts and the render targets it
// makes by the dozen.

#include <memory>
#include <string>

#include "gfx/gl/renderbuffer.h"
#include "gfx/opengl_texture.h"

struct GLFWwindow;

namespace renderer_opengl
{

// write_log and write_error_log of the generic type
void log_line(std::string const& text);
void error_line(std::string const& text);
// makes the window's context current unless it is; the thread's binding caches, which describe the context left,
// are forgotten
void make_current(GLFWwindow* window);
// the reversed depth's clear value: glClearDepthf on OpenGL ES, glClearDepth on desktop OpenGL 3.3
void clear_depth_zero();
// a texture render target of one sample, clamped at its edges
std::unique_ptr<opengl_texture> render_target(std::uint32_t internal_format, int format, int width, int height,
                                              int layers = 1);
std::unique_ptr<gl::renderbuffer> render_buffer(std::uint32_t format, int width, int height, int samples = 1);

} // namespace renderer_opengl
