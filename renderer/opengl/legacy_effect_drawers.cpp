/*
 * Keeps the sky dome, the precipitation shell and the smoke quads in GL buffers and draws them
 * through client arrays. In each drawer update() fills the buffers and render() draws from them,
 * so update() has to come first. Dome and precipitation geometry is uploaded once, the dome's
 * colours again when flagged, and the smoke is rebuilt at each update. A current GL context is
 * needed throughout, also by a destructor that still holds a buffer.
 */
#include "renderer/opengl/legacy_effect_drawers.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "gfx/renderer.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/smoke_billboards.h"

// The corners go round the square in order, because GL_QUADS joins them as they come; swapping two
// neighbours would fold the quad into a bow tie.
std::array<billboard_corner, 4> const particle_quad{{
    {{-0.5f, -0.5f, 0.f}, {0.f, 0.f}},
    {{0.5f, -0.5f, 0.f}, {1.f, 0.f}},
    {{0.5f, 0.5f, 0.f}, {1.f, 1.f}},
    {{-0.5f, 0.5f, 0.f}, {0.f, 1.f}},
}};

namespace
{

constexpr std::uint32_t no_buffer = ~0u;

// Two values stand for no buffer: ~0u, not made yet, and 0, which GL reserves. Neither may be
// bound as if it were a real one.
bool valid(std::uint32_t name)
{
    return name != 0 && name != no_buffer;
}

void delete_buffer(std::uint32_t& name)
{
    if (valid(name))
    {
        glDeleteBuffers(1, &name);
    }
    // Back to the unmade mark, so a second call deletes nothing and fill() can make the buffer
    // again.
    name = no_buffer;
}

// makes the buffer on the target and fills it, unless it exists; a name of 0 leaves it unmade
template <class Item_>
void fill(std::uint32_t& name, GLenum target, Item_ const* data, std::size_t count, GLenum usage)
{
    // An existing buffer keeps its first contents; data passed later is ignored.
    if (name != no_buffer)
    {
        return;
    }
    glGenBuffers(1, &name);
    if (!valid(name))
    {
        // The mark rather than 0, so that the next update tries again.
        name = no_buffer;
        return;
    }
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(count * sizeof(Item_)), data, usage);
}

void unbind_buffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace

// --- sky dome ---

opengl_sky_dome_drawer::~opengl_sky_dome_drawer()
{
    delete_buffer(m_vertexbuffer);
    delete_buffer(m_coloursbuffer);
    delete_buffer(m_indexbuffer);
}

void opengl_sky_dome_drawer::update(sky_dome_lists const& dome)
{
    if (m_vertexbuffer == no_buffer || m_coloursbuffer == no_buffer || m_indexbuffer == no_buffer)
    {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        fill(m_vertexbuffer, GL_ARRAY_BUFFER, dome.vertices.data(), dome.vertices.size(), GL_STATIC_DRAW);
        fill(m_coloursbuffer, GL_ARRAY_BUFFER, dome.colours.data(), dome.colours.size(), GL_DYNAMIC_DRAW);
        if (m_indexbuffer == no_buffer)
        {
            fill(m_indexbuffer, GL_ELEMENT_ARRAY_BUFFER, dome.indices.data(), dome.indices.size(), GL_STATIC_DRAW);
            // Kept because render() is not given the lists. If the buffer could not be made, the
            // count is set all the same, but render() stops at the name check.
            m_indexcount = dome.indices.size();
        }
        glPopClientAttrib();
        // Comes after the pop, which brings back the buffer bindings saved by the push; this order
        // leaves both targets at 0 whatever was bound before.
        unbind_buffers();
    }
    // The flag is lowered only after an upload, so with no colour buffer it stays up for a later
    // update. The buffer keeps the size of its first fill, so the colour list must not grow beyond
    // that.
    if (dome.colours_changed != nullptr && *dome.colours_changed && valid(m_coloursbuffer))
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_coloursbuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(dome.colours.size_bytes()), dome.colours.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        *dome.colours_changed = false;
    }
}

void opengl_sky_dome_drawer::render()
{
    if (!valid(m_vertexbuffer) || !valid(m_coloursbuffer) || !valid(m_indexbuffer))
    {
        return;
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexbuffer);
    // With a buffer bound, the pointer argument is an offset into it, so null means its first
    // byte.
    glVertexPointer(3, GL_FLOAT, sizeof(glm::vec3), nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, m_coloursbuffer);
    glColorPointer(3, GL_FLOAT, sizeof(glm::vec3), nullptr);
    glEnableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexbuffer);
    // The dome has no texture coordinates; an array left enabled would make the draw read through
    // a pointer set for something else.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indexcount), GL_UNSIGNED_SHORT, nullptr);
    glPopClientAttrib();
    unbind_buffers();
}

// --- precipitation ---

opengl_precipitation_drawer::~opengl_precipitation_drawer()
{
    delete_buffer(m_vertexbuffer);
    delete_buffer(m_uvbuffer);
    delete_buffer(m_indexbuffer);
}

void opengl_precipitation_drawer::update()
{
    if (m_vertexbuffer == no_buffer || m_uvbuffer == no_buffer || m_indexbuffer == no_buffer)
    {
        // The geometry is built once and kept, so a buffer that failed earlier is filled from the
        // same vectors, and render() takes its index count from them.
        if (m_vertices.empty())
        {
            opengl33_precipitation_drawer::create(*this, 18);
        }
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        fill(m_vertexbuffer, GL_ARRAY_BUFFER, m_vertices.data(), m_vertices.size(), GL_STATIC_DRAW);
        fill(m_uvbuffer, GL_ARRAY_BUFFER, m_uvs.data(), m_uvs.size(), GL_STATIC_DRAW);
        fill(m_indexbuffer, GL_ELEMENT_ARRAY_BUFFER, m_indices.data(), m_indices.size(), GL_STATIC_DRAW);
        glPopClientAttrib();
        unbind_buffers();
    }
    // Outside the buffer block, so the weather is followed at every update. While m_texture is
    // null, render() draws nothing.
    renderer_opengl::follow_precipitation_weather(m_overcast, m_texture);
}

void opengl_precipitation_drawer::render(int texture_unit, float texture_offset)
{
    if (m_texture == null_texture_handle || !valid(m_vertexbuffer) || !valid(m_uvbuffer) || !valid(m_indexbuffer))
    {
        return;
    }
    if (current_renderer)
    {
        current_renderer->bind_texture_default(m_texture);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexbuffer);
    glVertexPointer(3, GL_FLOAT, sizeof(glm::vec3), nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Picks the unit whose coordinate array the next calls set, so it has to precede both the
    // pointer and the enable.
    glClientActiveTexture(GL_TEXTURE0 + texture_unit);
    glBindBuffer(GL_ARRAY_BUFFER, m_uvbuffer);
    glTexCoordPointer(2, GL_FLOAT, sizeof(glm::vec2), nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // the streaks scroll down the shell
    OpenGLMatrices.mode(opengl_matrix_stacks::texture);
    OpenGLMatrices.load_matrix(glm::translate(glm::mat4(1.f), glm::vec3(0.f, texture_offset, 0.f)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexbuffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    // Without this reset later draws on the unit would be shifted too, and without the mode change
    // below later matrix calls would land on the texture stack.
    OpenGLMatrices.load_identity();
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    glPopClientAttrib();
    unbind_buffers();
}

// --- smoke ---

opengl_smoke_drawer::~opengl_smoke_drawer()
{
    delete_buffer(m_buffer);
}

void opengl_smoke_drawer::update(effect_camera const& camera)
{
    // Emptied before the early returns, so with smoke off or no source in view render() finds
    // nothing to draw.
    m_vertices.clear();
    if (!Global.gfx_smoke)
    {
        return;
    }
    auto const sources = renderer_opengl::visible_smoke_sources(camera);
    if (sources.empty())
    {
        return;
    }
    for (auto const* source : sources)
    {
        // Clamped before the narrowing cast, which is undefined for values out of range: a
        // component of 1.2 becomes 306, then 255.
        glm::vec3 const color =
            glm::clamp(renderer_opengl::daylit_smoke_colour(source->initializer.color) * 255.f, 0.f, 255.f);
        renderer_opengl::reserve_particles(m_vertices, source->particles.size(), particle_quad.size());
        for (auto const& particle : source->particles)
        {
            // The fraction is cut off, so an opacity of 0.5 gives 127.
            auto const alpha = static_cast<std::uint8_t>(std::clamp(particle.opacity, 0.f, 1.f) * 255.f);
            for (auto const& corner : particle_quad)
            {
                vertex item{renderer_opengl::billboard_position(particle, corner.position, camera),
                            {static_cast<std::uint8_t>(color.r), static_cast<std::uint8_t>(color.g),
                             static_cast<std::uint8_t>(color.b), alpha},
                            corner.texture,
                            {}};
                m_vertices.push_back(item);
            }
        }
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The buffer only ever grows, and takes the vector's capacity rather than its size. With 100
    // vertices in a vector holding 128 it gets 128 * 32 = 4096 bytes and is not remade until the
    // 129th vertex.
    if (m_buffercapacity < m_vertices.size())
    {
        // Zeroed first, so that if either step below fails render() draws nothing and the next
        // update with vertices tries again.
        m_buffercapacity = 0;
        delete_buffer(m_buffer);
        glGenBuffers(1, &m_buffer);
        if (valid(m_buffer))
        {
            glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.capacity() * sizeof(vertex)), nullptr,
                         GL_DYNAMIC_DRAW);
            if (glGetError() == GL_OUT_OF_MEMORY)
            {
                write_error_log("openGL error: out of memory; failed to create a geometry buffer", log_type::generic);
                delete_buffer(m_buffer);
            }
            else
            {
                m_buffercapacity = m_vertices.capacity();
            }
        }
        else
        {
            m_buffer = no_buffer;
        }
    }
    if (valid(m_buffer))
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(vertex)),
                        m_vertices.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glPopClientAttrib();
}

std::size_t opengl_smoke_drawer::render(int texture_unit)
{
    if (!Global.gfx_smoke || m_buffercapacity == 0 || m_vertices.empty() || !valid(m_buffer))
    {
        return 0;
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(vertex), nullptr);
    // Byte offsets within the 32-byte vertex: the position takes 0 to 11, the colour 12 to 15, the
    // texture coordinates 16 to 23. A change to the struct has to be repeated here.
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(vertex), reinterpret_cast<void const*>(12));
    glClientActiveTexture(GL_TEXTURE0 + texture_unit);
    glTexCoordPointer(2, GL_FLOAT, sizeof(vertex), reinterpret_cast<void const*>(16));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_vertices.size()));
    glPopClientAttrib();
    unbind_buffers();
    // Four vertices make a particle, so 400 vertices are reported as 100.
    return m_vertices.size() / particle_quad.size();
}
