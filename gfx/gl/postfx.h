#pragma once

// Post-processing passes: one full-screen rectangle drawn with the fragment shader "postfx_<name>.frag", which reads
// the textures it is given on units 0, 1, 2, ... and writes into a framebuffer or onto the screen.

#include <functional>
#include <string>
#include <vector>

#include "gfx/gl/shader.h"

class opengl_texture;

namespace gl
{

class framebuffer;

class postfx
{
public:
    // Compiles "shaders/postfx_" + name + ".frag" and links it with the vertex shader "quad.vert" that every pass
    // shares (compiled by the first pass made); throws shader_exception when a shader or the program fails.
    explicit postfx(std::string const& name);

    // Draws the pass: into the target after clearing its colour, or without a target onto the default framebuffer,
    // which is not cleared. Input i is bound to texture unit i; the shader's "#texture" directives give its samplers
    // those units. Depth testing and depth writes are off afterwards.
    void apply(std::vector<std::reference_wrapper<opengl_texture>> const& inputs, framebuffer* target);
    void apply_single(opengl_texture& input, framebuffer* target);

    gl::program const& linked_program() const { return m_program; }

    // The shared vertex shader and vertex array live until the program ends. Where a context goes away while the
    // program goes on (a test's context), this drops them while that context is still current; the next pass makes
    // them again.
    static void release_shared();

private:
    gl::program m_program;
};

} // namespace gl
