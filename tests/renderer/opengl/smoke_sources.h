// Smoke sources placed straight into the particle manager for the drawer tests, cleared again when the object goes.
#pragma once

#include <vector>

#include "model/particles.h"

struct placed_smoke
{
    placed_smoke() { simulation::Particles.clear(); }
    ~placed_smoke() { simulation::Particles.clear(); }
    placed_smoke(placed_smoke const&) = delete;
    placed_smoke& operator=(placed_smoke const&) = delete;

    // a source whose bounds are the sphere, with one particle of the size and opacity at each position
    smoke_source& add(glm::dvec3 const& centre, float radius, glm::vec3 const& colour,
                      std::vector<glm::dvec3> const& particles, float size = 1.f, float opacity = 1.f)
    {
        smoke_source source;
        source.bounds_centre = centre;
        source.bounds_radius = radius;
        source.initializer.color = colour;
        for (auto const& position : particles)
        {
            smoke_particle particle;
            particle.position = position;
            particle.size = size;
            particle.opacity = opacity;
            source.particles.push_back(particle);
        }
        simulation::Particles.sources().push_back(source);
        return simulation::Particles.sources().back();
    }
};
