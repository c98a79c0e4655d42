/*
 * Picks the smoke sources in view, orders them nearest first, and works out the daylight colour
 * and the camera-facing corners their particles are drawn with.
 */
#include "renderer/opengl/smoke_billboards.h"

#include <map>

#include <glm/gtc/quaternion.hpp>

#include "core/globals.h"
#include "gfx/render_camera.h"

namespace renderer_opengl
{

std::vector<smoke_source const*> visible_smoke_sources(effect_camera const& camera)
{
    // a multimap keeps equal keys in the order they went in
    std::multimap<double, smoke_source const*> sorted;
    for (auto const& source : simulation::Particles.sources())
    {
        // the culling frustum is relative to the camera
        if (camera.culling != nullptr &&
            !camera.culling->visible(source.bounds_centre - camera.position, source.bounds_radius))
        {
            continue;
        }
        // The key is the distance to the near edge of the bounds: a centre 100 away with radius 30
        // gives 70 and precedes one 80 away with radius 5, at 75. It is negative with the camera
        // inside.
        sorted.emplace(glm::length(source.bounds_centre - camera.position) - source.bounds_radius, &source);
    }
    std::vector<smoke_source const*> sources;
    sources.reserve(sorted.size());
    for (auto const& [key, source] : sorted)
    {
        sources.push_back(source);
    }
    return sources;
}

glm::vec3 daylit_smoke_colour(glm::vec3 const& colour)
{
    auto const& daylight = Global.daylight;
    return (glm::vec3(daylight.diffuse) * 0.35f + glm::vec3(daylight.ambient)) * colour;
}

glm::vec3 billboard_position(smoke_particle const& particle, glm::vec3 const& corner, effect_camera const& camera)
{
    auto const offset = glm::vec3(particle.position - camera.position);
    auto const rotation = glm::angleAxis(particle.rotation, glm::vec3(0.f, 0.f, 1.f));
    // The transpose of a rotation is its inverse, so it turns the corner from the camera's axes to
    // the world's.
    return glm::transpose(camera.rotation) * (rotation * corner * particle.size) + offset;
}

} // namespace renderer_opengl
