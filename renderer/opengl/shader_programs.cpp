/*
 * Compiles a vertex and a fragment shader and links them into one program; both shader objects
 * outlive the linking and are then destroyed.
 */
#include "renderer/opengl/shader_programs.h"

namespace renderer_opengl
{

std::unique_ptr<gl::program> make_program(std::string const& vertex, std::string const& fragment)
{
    gl::shader const vertexshader(vertex);
    gl::shader const fragmentshader(fragment);
    return std::make_unique<gl::program>(
        std::vector<std::reference_wrapper<gl::shader const>>{std::cref(vertexshader), std::cref(fragmentshader)});
}

} // namespace renderer_opengl
