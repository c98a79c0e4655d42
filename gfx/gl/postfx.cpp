#include "gfx/gl/postfx.h"

#include <memory>

#include <epoxy/gl.h>

#include "gfx/gl/binding_cache.h"
#include "gfx/gl/framebuffer.h"
#include "gfx/gl/vao.h"
#include "gfx/opengl_texture.h"

namespace gl
{

namespace
{

// What every pass draws with: "quad.vert" places the four vertices of a triangle strip over the viewport from the
// vertex index, so the vertex array holds no attributes.
struct quad_objects
{
    std::unique_ptr<shader> vertex;
    std::unique_ptr<vao> array;
};

// Made by the first pass and never destroyed at exit: the graphics context is gone by then.
quad_objects* g_quad = nullptr;

quad_objects& shared_quad()
{
    if (g_quad == nullptr)
    {
        auto objects = std::make_unique<quad_objects>();
        objects->vertex = std::make_unique<shader>("quad.vert");
        objects->array = std::make_unique<vao>();
        g_quad = objects.release();
    }
    return *g_quad;
}

} // namespace

postfx::postfx(std::string const& name)
{
    // the fragment shader goes once the program is linked
    shader const fragment("postfx_" + name + ".frag");
    m_program.attach(*shared_quad().vertex);
    m_program.attach(fragment);
    m_program.link();
}

void postfx::apply(std::vector<std::reference_wrapper<opengl_texture>> const& inputs, framebuffer* target)
{
    if (target != nullptr)
    {
        target->clear(GL_COLOR_BUFFER_BIT);
        target->bind();
    }
    else
    {
        gl_binding_cache::current().framebuffer = nullptr;
        framebuffer::bind_id(0);
    }
    m_program.bind();
    shared_quad().array->bind();
    for (std::size_t unit = 0; unit < inputs.size(); ++unit)
    {
        inputs[unit].get().bind(static_cast<int>(unit));
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void postfx::apply_single(opengl_texture& input, framebuffer* target)
{
    apply({input}, target);
}

void postfx::release_shared()
{
    delete g_quad;
    g_quad = nullptr;
}

} // namespace gl
