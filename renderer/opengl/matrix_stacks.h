#pragma once

// The model-view, projection and texture matrix stacks of both OpenGL renderers. Each stack starts with the identity
// and is never empty. The legacy renderer mirrors every change of a top into the fixed-function matrix of the same
// stack; the OpenGL 3.3 renderer turns the mirroring off and reads the tops into its uniform blocks.

#include <array>
#include <vector>

#include <glm/glm.hpp>

class opengl_matrix_stacks
{
public:
    enum stack_type
    {
        modelview = 0,
        projection = 1,
        texture = 2,
    };

    opengl_matrix_stacks();

    // selects the stack the operations below work on
    void mode(stack_type stack);
    stack_type current_mode() const { return m_mode; }
    glm::mat4 const& data(stack_type stack) const { return m_stacks[stack].back(); }
    glm::mat4 const& data() const { return m_stacks[m_mode].back(); }
    std::size_t depth(stack_type stack) const { return m_stacks[stack].size(); }

    void push_matrix();
    // the only matrix of a stack stays
    void pop_matrix();
    void load_identity() { load_matrix(glm::mat4(1.f)); }
    void load_matrix(glm::mat4 const& matrix);
    void multiply(glm::mat4 const& matrix) { load_matrix(data() * matrix); }
    void multiply(glm::dmat4 const& matrix) { multiply(glm::mat4(matrix)); }
    // angle in radians
    void rotate(float angle, glm::vec3 const& axis);
    void translate(glm::vec3 const& offset);

    // copy changes of the tops into the fixed-function matrices
    bool mirrored{true};

private:
    // glMatrixMode and glLoadMatrixf of the current top when mirrored
    void upload() const;

    std::array<std::vector<glm::mat4>, 3> m_stacks;
    stack_type m_mode{modelview};
};

// the stacks of the process
extern opengl_matrix_stacks OpenGLMatrices;
