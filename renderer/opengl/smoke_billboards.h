#pragma once

// What both renderers' smoke drawers share: the visible sources in drawing order and the corners of a particle's
// camera-facing square.

#include <vector>

#include "model/particles.h"
#include "renderer/opengl/effect_drawers.h"

namespace renderer_opengl
{

// The sources of the particle manager whose bounds the camera sees, by ascending distance of their bounds from the
// camera; sources at the same distance in the manager's order.
std::vector<smoke_source const*> visible_smoke_sources(effect_camera const& camera);

// A source's colour in the daylight of the settings: (diffuse x 0.35 + ambient) x the colour, unclamped.
glm::vec3 daylit_smoke_colour(glm::vec3 const& colour);

// The corner of the particle's square, turned by its rotation, scaled by its size and faced to the camera, relative
// to the camera.
glm::vec3 billboard_position(smoke_particle const& particle, glm::vec3 const& corner, effect_camera const& camera);

// Room in the list for that many more vertices, growing in steps of 256 particles.
template <class Vertex_>
void reserve_particles(std::vector<Vertex_>& vertices, std::size_t particles, std::size_t corners)
{
    auto const needed = vertices.size() + particles * corners;
    if (needed > vertices.capacity())
    {
        auto const step = 256 * corners;
        vertices.reserve((needed + step - 1) / step * step);
    }
}

} // namespace renderer_opengl
