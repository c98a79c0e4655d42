/*
 * Turns sky dome, precipitation and smoke data into GL buffers and draws them. Each drawer has an
 * update step that builds or refreshes its data and a render step that issues the draw; update has
 * to come first, since render draws nothing while the buffers are missing. The dome and the
 * precipitation shell are uploaded once as indexed triangles, while the smoke is rebuilt on the
 * CPU at each update and drawn without indices. Precipitation also follows the global weather
 * settings to choose its texture.
 */
#include "renderer/opengl/effect_drawers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <epoxy/gl.h>

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/renderer.h"
#include "renderer/opengl/shader_programs.h"
#include "renderer/opengl/smoke_billboards.h"

// Smoke is drawn without an index buffer, so the two corners on the shared diagonal appear twice.
// Both triangles wind the same way, and each texture coordinate is the position plus 0.5. The
// extern declaration in the header gives this constant external linkage.
std::array<billboard_corner, 6> const particle_triangles{{
    {{-0.5f, -0.5f, 0.f}, {0.f, 0.f}},
    {{0.5f, -0.5f, 0.f}, {1.f, 0.f}},
    {{0.5f, 0.5f, 0.f}, {1.f, 1.f}},
    {{-0.5f, -0.5f, 0.f}, {0.f, 0.f}},
    {{0.5f, 0.5f, 0.f}, {1.f, 1.f}},
    {{-0.5f, 0.5f, 0.f}, {0.f, 1.f}},
}};

namespace
{

template <class Item_>
std::ptrdiff_t bytes(std::span<Item_ const> items)
{
    return static_cast<std::ptrdiff_t>(items.size_bytes());
}

// Template deduction does not convert a vector to a span, so vectors need an overload of their
// own.
template <class Item_>
std::ptrdiff_t bytes(std::vector<Item_> const& items)
{
    return static_cast<std::ptrdiff_t>(items.size() * sizeof(Item_));
}

// a buffer on the target filled with the data
template <class List_>
void fill(std::optional<gl::buffer>& buffer, gl::buffer_target target, List_ const& data, std::uint32_t usage)
{
    // Replaces any buffer held before. The storage is sized first and the data sent after; an
    // empty list gets a buffer of size zero and no upload.
    buffer.emplace();
    buffer->allocate(target, bytes(data), usage);
    if (!std::empty(data))
    {
        buffer->upload(target, std::data(data), 0, bytes(data));
    }
}

// no program, past the cache
void unbind_program()
{
    // The cache's record and the GL binding have to change together, or the cache would still name
    // a program that is no longer bound.
    gl_binding_cache::current().program = nullptr;
    gl::program::bind_id(0);
}

} // namespace

// --- sky dome ---

void opengl33_sky_dome_drawer::update(sky_dome_lists const& dome)
{
    if (!m_shader)
    {
        m_shader = renderer_opengl::make_program("vbocolor.vert", "color.frag");
    }
    if (!m_vertexbuffer)
    {
        m_vao.emplace();
        // The vertex array is bound before the buffers are filled because the element array
        // binding is part of its state. It is unbound at the end so that later index buffer
        // bindings do not land in it.
        m_vao->bind();
        fill(m_vertexbuffer, gl::buffer_target::array, dome.vertices, GL_STATIC_DRAW);
        m_vao->setup_attrib(*m_vertexbuffer, 0, 3, GL_FLOAT, sizeof(glm::vec3), 0);
        fill(m_coloursbuffer, gl::buffer_target::array, dome.colours, GL_STATIC_DRAW);
        m_vao->setup_attrib(*m_coloursbuffer, 1, 3, GL_FLOAT, sizeof(glm::vec3), 0);
        fill(m_indexbuffer, gl::buffer_target::element_array, dome.indices, GL_STATIC_DRAW);
        m_vao->setup_ebo(*m_indexbuffer);
        // Kept because render gets no lists. Vertices and indices are sent only in this block, so
        // later changes to them do not reach GL.
        m_indexcount = dome.indices.size();
        gl::vao::unbind();
    }
    // A null pointer means that nobody reports changes. The upload reuses the storage made above,
    // so the colour list must not grow after the first update.
    if (dome.colours_changed != nullptr && *dome.colours_changed && m_coloursbuffer)
    {
        m_coloursbuffer->upload(gl::buffer_target::array, dome.colours.data(), 0, bytes(dome.colours));
        *dome.colours_changed = false;
    }
}

void opengl33_sky_dome_drawer::render()
{
    if (!m_shader || !m_vao)
    {
        return;
    }
    m_shader->bind();
    m_vao->bind();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indexcount), GL_UNSIGNED_SHORT, nullptr);
}

// --- precipitation ---

opengl33_precipitation_drawer::~opengl33_precipitation_drawer()
{
    // The vertex array goes before the buffers it refers to.
    m_vao.reset();
    m_shader.reset();
    m_indexbuffer.reset();
    m_uvbuffer.reset();
    m_vertexbuffer.reset();
}

// Appends to the lists, so the shell should come in empty. Indices are 16 bits wide and there are
// 16 * (n + 1) vertices, which limits n to 4095. With n = 18 the shell has 304 vertices and 288
// triangles.
void opengl33_precipitation_drawer::create(precipitation_shell& shell, int tessellation)
{
    auto const n = std::max(tessellation, 1);
    auto const pi = std::numbers::pi_v<float>;
    int k = -1; // the running number of the last vertex
    for (float const radius : {25.f, 10.f, 5.f, 1.f})
    {
        for (int i = 0; i <= 3; ++i)
        {
            // Ring 0 lies at -90 degrees and ring 3 at +90, with the other two at -30 and +30. The
            // minus sign on y puts ring 0 at the top: for radius 25 that is y = 250.
            float const latitude = (static_cast<float>(i) / 3.f - 0.5f) * pi;
            for (int j = 0; j <= n; ++j)
            {
                float const longitude = static_cast<float>(j) * 2.f * pi / static_cast<float>(n);
                shell.m_vertices.emplace_back(-std::cos(longitude) * std::cos(latitude) * radius,
                                              -std::sin(latitude) * 10.f * radius,
                                              -std::sin(longitude) * std::cos(latitude) * radius);
                // half a step towards the middle at the poles
                float const shift = i == 0 ? pi / static_cast<float>(n) : i == 3 ? -pi / static_cast<float>(n) : 0.f;
                // The texture coordinates scale with the radius: around the shell of radius 25, u
                // runs from 0 to 25. The last column repeats the first position with its own u, so
                // the texture does not run backwards across the seam.
                shell.m_uvs.emplace_back((longitude + shift) / (2.f * pi) * radius,
                                         1.f - (static_cast<float>(i) / 3.f) * radius * 10.f * 0.5f / 1.5f);
                ++k;
                if (i >= 1 && j >= 1)
                {
                    // Here k is this vertex, k - 1 its left neighbour, and k - n - 1 and k - n - 2
                    // the same two columns one ring earlier. In the last ring k - 1 and k coincide
                    // at the pole, so this triangle would have no area.
                    if (i < 3)
                    {
                        shell.m_indices.insert(shell.m_indices.end(),
                                               {static_cast<std::uint16_t>(k - n - 2), static_cast<std::uint16_t>(k - 1),
                                                static_cast<std::uint16_t>(k)});
                    }
                    // The other half of the quad, left out next to ring 0, where both earlier
                    // vertices coincide at the pole.
                    if (i > 1)
                    {
                        shell.m_indices.insert(shell.m_indices.end(),
                                               {static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k - n - 1),
                                                static_cast<std::uint16_t>(k - n - 2)});
                    }
                }
            }
        }
    }
}

std::string renderer_opengl::precipitation_texture_name(std::string const& weather, float overcast)
{
    std::string const suffix = overcast < 1.35f ? "_light" : "_medium";
    if (weather == "rain:")
    {
        return "fx/rain" + suffix;
    }
    if (weather == "snow:")
    {
        return "fx/snow" + suffix;
    }
    // The caller takes the empty name as a sign to keep the texture it has.
    return {};
}

void renderer_opengl::follow_precipitation_weather(float& overcast, texture_handle& texture)
{
    // Exact comparison works because the stored value is a plain copy of the setting.
    if (Global.overcast == overcast)
    {
        return;
    }
    overcast = Global.overcast;
    auto const name = precipitation_texture_name(Global.weather, overcast);
    if (!name.empty() && current_renderer)
    {
        texture = current_renderer->fetch_texture(name, true, texture_format_srgb_alpha);
    }
}

void opengl33_precipitation_drawer::update()
{
    if (!m_shader)
    {
        m_shader = renderer_opengl::make_program("precipitation.vert", "precipitation.frag");
    }
    if (!m_vertexbuffer)
    {
        // A shell that was already filled is used as it is.
        if (m_vertices.empty())
        {
            create(*this, 18);
        }
        m_vao.emplace();
        m_vao->bind();
        fill(m_vertexbuffer, gl::buffer_target::array, m_vertices, GL_STATIC_DRAW);
        m_vao->setup_attrib(*m_vertexbuffer, 0, 3, GL_FLOAT, sizeof(glm::vec3), 0);
        fill(m_uvbuffer, gl::buffer_target::array, m_uvs, GL_STATIC_DRAW);
        m_vao->setup_attrib(*m_uvbuffer, 1, 2, GL_FLOAT, sizeof(glm::vec2), 0);
        fill(m_indexbuffer, gl::buffer_target::element_array, m_indices, GL_STATIC_DRAW);
        m_vao->setup_ebo(*m_indexbuffer);
        gl::vao::unbind();
    }
    renderer_opengl::follow_precipitation_weather(m_overcast, m_texture);
}

void opengl33_precipitation_drawer::render()
{
    if (!m_shader || !m_vao)
    {
        return;
    }
    if (current_renderer)
    {
        current_renderer->bind_texture(0, m_texture);
    }
    m_shader->bind();
    m_vao->bind();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    gl::vao::unbind();
}

// --- smoke ---

void opengl33_smoke_drawer::update(effect_camera const& camera, float light_factor)
{
    if (!Global.gfx_smoke)
    {
        return;
    }
    // Clearing before the early return below makes render draw nothing when no source is visible.
    m_vertices.clear();
    auto const sources = renderer_opengl::visible_smoke_sources(camera);
    if (sources.empty())
    {
        return;
    }
    for (auto const* source : sources)
    {
        // The clamp comes after the scaling: a channel of 0.8 with a light factor of 1.5 gives 1.2
        // and ends at 1.
        glm::vec3 const color =
            glm::clamp(renderer_opengl::daylit_smoke_colour(source->initializer.color) * light_factor, 0.f, 1.f);
        renderer_opengl::reserve_particles(m_vertices, source->particles.size(), particle_triangles.size());
        for (auto const& particle : source->particles)
        {
            glm::vec4 const shade(color, std::clamp(particle.opacity, 0.f, 1.f));
            for (auto const& corner : particle_triangles)
            {
                m_vertices.push_back(
                    {renderer_opengl::billboard_position(particle, corner.position, camera), shade, corner.texture});
            }
        }
    }
    // Capacity counts vertices, not bytes. After a peak of 600 vertices, an update with 300
    // overwrites only the front half, and render draws only those 300.
    if (m_vertices.size() > m_buffercapacity)
    {
        m_buffercapacity = m_vertices.size();
        if (!m_buffer)
        {
            m_buffer.emplace();
        }
        m_buffer->allocate(gl::buffer_target::array, static_cast<std::ptrdiff_t>(m_buffercapacity * sizeof(vertex)),
                           GL_STREAM_DRAW);
    }
    if (m_buffer)
    {
        m_buffer->upload(gl::buffer_target::array, m_vertices.data(), 0, bytes(m_vertices));
    }
}

std::size_t opengl33_smoke_drawer::render()
{
    if (!Global.gfx_smoke || m_buffercapacity == 0 || m_vertices.empty())
    {
        return 0;
    }
    // Built once, on the first draw that has a buffer. Growing the buffer replaces its storage but
    // not the buffer object, so the attributes stay valid. The offsets 12 and 28 follow from three
    // floats of position and four of colour.
    if (!m_vao)
    {
        m_vao.emplace();
        m_vao->setup_attrib(*m_buffer, 0, 3, GL_FLOAT, sizeof(vertex), 0);
        m_vao->setup_attrib(*m_buffer, 1, 4, GL_FLOAT, sizeof(vertex), 12);
        m_vao->setup_attrib(*m_buffer, 2, 2, GL_FLOAT, sizeof(vertex), 28);
        gl::vao::unbind();
    }
    if (!m_shader)
    {
        m_shader = renderer_opengl::make_program("smoke.vert", "smoke.frag");
    }
    m_buffer->bind(gl::buffer_target::array);
    m_shader->bind();
    m_vao->bind();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    unbind_program();
    gl::vao::unbind();
    gl::buffer::unbind(gl::buffer_target::array);
    // Each particle has six vertices, so 600 vertices make 100 particles.
    return m_vertices.size() / particle_triangles.size();
}
