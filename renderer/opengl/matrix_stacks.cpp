/*
 * Edits the stack that mode has selected: rotate and translate build a new top from the current
 * one and hand it to load_matrix, which stores it and calls upload to pass it on to OpenGL while
 * mirroring is on.
 */
#include "renderer/opengl/matrix_stacks.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

opengl_matrix_stacks OpenGLMatrices;

namespace
{

// Indexed by stack_type, so the order has to follow that enum: texture = 2 picks GL_TEXTURE.
constexpr std::array<GLenum, 3> fixed_function_modes{GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};

} // namespace

opengl_matrix_stacks::opengl_matrix_stacks()
{
    for (auto& stack : m_stacks)
    {
        stack.emplace_back(1.f);
    }
}

void opengl_matrix_stacks::mode(stack_type stack)
{
    m_mode = stack;
    if (mirrored)
    {
        glMatrixMode(fixed_function_modes[stack]);
    }
}

// The copy equals the old top, so nothing is uploaded here, unlike in pop_matrix.
void opengl_matrix_stacks::push_matrix()
{
    auto& stack = m_stacks[m_mode];
    stack.push_back(stack.back());
}

void opengl_matrix_stacks::pop_matrix()
{
    auto& stack = m_stacks[m_mode];
    if (stack.size() > 1)
    {
        stack.pop_back();
        upload();
    }
}

void opengl_matrix_stacks::load_matrix(glm::mat4 const& matrix)
{
    m_stacks[m_mode].back() = matrix;
    upload();
}

void opengl_matrix_stacks::rotate(float angle, glm::vec3 const& axis)
{
    load_matrix(glm::rotate(data(), angle, axis));
}

void opengl_matrix_stacks::translate(glm::vec3 const& offset)
{
    load_matrix(glm::translate(data(), offset));
}

void opengl_matrix_stacks::upload() const
{
    if (mirrored)
    {
        glMatrixMode(fixed_function_modes[m_mode]);
        glLoadMatrixf(&data()[0][0]);
    }
}
