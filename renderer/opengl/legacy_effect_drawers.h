#pragma once

// The sky dome, precipitation and smoke drawers of the legacy renderer: the same geometry as the OpenGL 3.3 drawers
// (effect_drawers.h), drawn through the fixed-function client arrays. Buffer names are -1 until made; a drawer with
// a buffer missing draws nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/texture.h"
#include "renderer/opengl/effect_drawers.h"

class opengl_sky_dome_drawer
{
public:
    ~opengl_sky_dome_drawer();

    void update(sky_dome_lists const& dome);
    void render();

private:
    std::uint32_t m_indexbuffer{~0u};
    std::size_t m_indexcount{0};
    std::uint32_t m_vertexbuffer{~0u};
    std::uint32_t m_coloursbuffer{~0u};
};

class opengl_precipitation_drawer : public precipitation_shell
{
public:
    ~opengl_precipitation_drawer();

    // as opengl33_precipitation_drawer::update
    void update();
    // Draws the shell with its texture coordinates on the texture unit, the streaks scrolled down the texture by
    // the offset (the precipitation's texture offset).
    void render(int texture_unit, float texture_offset);

    texture_handle texture() const { return m_texture; }

private:
    std::uint32_t m_vertexbuffer{~0u};
    std::uint32_t m_uvbuffer{~0u};
    std::uint32_t m_indexbuffer{~0u};
    texture_handle m_texture{null_texture_handle};
    float m_overcast{-1.f};
};

class opengl_smoke_drawer
{
public:
    struct vertex
    {
        glm::vec3 position; // relative to the camera
        std::uint8_t color[4];
        glm::vec2 texture;
        std::uint8_t padding[8];
    };
    static_assert(sizeof(vertex) == 32);

    ~opengl_smoke_drawer();

    void update(effect_camera const& camera);
    // draws with the texture coordinates on the unit; the particles drawn
    std::size_t render(int texture_unit);

    std::vector<vertex> const& vertices() const { return m_vertices; }

private:
    std::vector<vertex> m_vertices;
    std::uint32_t m_buffer{~0u};
    std::size_t m_buffercapacity{0};
};

// The corners (x, y, z, u, v) of the unit square centred on the origin, as one quad.
extern std::array<billboard_corner, 4> const particle_quad;
