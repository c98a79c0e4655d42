#pragma once

// The sky dome, precipitation and smoke drawers of the OpenGL 3.3 renderer. They turn what other parts of the
// system keep into GL geometry and draw it with their own programs; the renderer's passes choose when, with which
// matrices in the uniform blocks, and with which blending and depth state.
//
// - The sky dome: the world environment's dome vertices and colours, uploaded once; the colours again whenever the
//   environment marks them changed.
// - The precipitation: a shell of four stretched spheres around the camera, drawn with the rain or snow texture the
//   weather and the overcast choose.
// - The smoke: camera-facing squares for the particles of every visible smoke source, nearest source first, built
//   on the CPU relative to the camera into one buffer that only grows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/gl/buffer.h"
#include "gfx/gl/shader.h"
#include "gfx/gl/vao.h"
#include "gfx/texture.h"

class render_camera;

// What the drawers read of the world environment's sky dome.
struct sky_dome_lists
{
    std::span<glm::vec3 const> vertices;
    std::span<std::uint16_t const> indices; // triangles
    std::span<glm::vec3 const> colours;     // one a vertex
    // set by the environment when the colours changed; the drawers clear it once they sent them
    bool* colours_changed{nullptr};
};

// What the smoke drawers read of a pass camera.
struct effect_camera
{
    glm::dvec3 position{0.0};
    render_camera const* culling{nullptr};
    // the upper-left 3 x 3 of the view matrix
    glm::mat3 rotation{1.f};
};

class opengl33_sky_dome_drawer
{
public:
    // builds the program and the buffers on first use; sends changed colours
    void update(sky_dome_lists const& dome);
    void render();

private:
    std::shared_ptr<gl::program> m_shader;
    std::optional<gl::vao> m_vao;
    std::optional<gl::buffer> m_vertexbuffer;
    std::optional<gl::buffer> m_coloursbuffer;
    std::optional<gl::buffer> m_indexbuffer;
    std::size_t m_indexcount{0};
};

// The shell's geometry, shared by both renderers' precipitation drawers.
struct precipitation_shell
{
    std::vector<glm::vec3> m_vertices;
    std::vector<glm::vec2> m_uvs;
    std::vector<std::uint16_t> m_indices;
};

class opengl33_precipitation_drawer : public precipitation_shell
{
public:
    ~opengl33_precipitation_drawer();

    // Four shells of radius 25, 10, 5 and 1, each of four rings of n + 1 vertices, stretched ten times upwards.
    static void create(precipitation_shell& shell, int tessellation);
    // Builds the program and the buffers on first use; on a new overcast value picks the texture of the weather
    // ("fx/rain" or "fx/snow" with "_light" below overcast 1.35, else "_medium") through the current renderer.
    void update();
    // binds the texture to unit 0 and draws the shell
    void render();

    texture_handle texture() const { return m_texture; }

private:
    texture_handle m_texture{null_texture_handle};
    float m_overcast{-1.f};
    std::optional<gl::buffer> m_vertexbuffer;
    std::optional<gl::buffer> m_uvbuffer;
    std::optional<gl::buffer> m_indexbuffer;
    std::unique_ptr<gl::program> m_shader;
    std::optional<gl::vao> m_vao;
};

class opengl33_smoke_drawer
{
public:
    struct vertex
    {
        glm::vec3 position; // relative to the camera
        glm::vec4 color;
        glm::vec2 texture;
    };
    static_assert(sizeof(vertex) == 36);

    // Rebuilds the vertices of the visible sources; light_factor scales their colour (1 by day).
    void update(effect_camera const& camera, float light_factor);
    // the particles drawn
    std::size_t render();

    std::vector<vertex> const& vertices() const { return m_vertices; }

private:
    std::vector<vertex> m_vertices;
    std::optional<gl::buffer> m_buffer;
    std::optional<gl::vao> m_vao;
    std::unique_ptr<gl::program> m_shader;
    std::size_t m_buffercapacity{0};
};

namespace renderer_opengl
{
// "fx/rain" or "fx/snow" with "_light" below overcast 1.35, else "_medium"; empty for a weather without precipitation
std::string precipitation_texture_name(std::string const& weather, float overcast);
// When the overcast of the settings differs from the stored one: stores it and fetches the weather's texture, if
// any, through the current renderer.
void follow_precipitation_weather(float& overcast, texture_handle& texture);
} // namespace renderer_opengl

// The corners (x, y, z, u, v) of the unit square centred on the origin, as two triangles.
struct billboard_corner
{
    glm::vec3 position;
    glm::vec2 texture;
};
extern std::array<billboard_corner, 6> const particle_triangles;
