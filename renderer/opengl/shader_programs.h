#pragma once

// Programs of the OpenGL 3.3 renderer and its drawers, made from one vertex and one fragment file under "shaders/".

#include <memory>
#include <string>

#include "gfx/gl/shader.h"

namespace renderer_opengl
{

// Compiles both files and links them; the shader objects go once linked. Throws gl::shader_exception.
std::unique_ptr<gl::program> make_program(std::string const& vertex, std::string const& fragment);

} // namespace renderer_opengl
