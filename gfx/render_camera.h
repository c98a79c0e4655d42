#pragma once

// The culling camera of the drawing renderers.

#include <vector>

#include <glm/glm.hpp>

#include "core/random.h"

class render_camera
{
public:
    // builds the frustum planes and the frustum corners, which are relative to the camera position
    void update_frustum(glm::mat4 const& projection, glm::mat4 const& view);
    // true when the sphere lies at least partly inside the frustum
    bool visible(glm::dvec3 const& centre, float radius) const;
    // the same for a vehicle: its position, with a radius of its half length x 1.25
    bool visible_vehicle(glm::dvec3 const& position, double half_length) const;
    // for anything with the vehicles' position and half length
    template <class Vehicle_>
    bool visible_vehicle(Vehicle_ const& vehicle) const
    {
        return visible_vehicle(glm::dvec3(vehicle.Position), vehicle.HalfLength());
    }

    view_frustum const& frustum() const { return m_frustum; }
    std::vector<glm::vec4> const& frustum_points() const { return m_frustumpoints; }
    glm::mat4 const& inverse_transform() const { return m_inversetransformation; }

private:
    view_frustum m_frustum;
    std::vector<glm::vec4> m_frustumpoints;
    glm::mat4 m_inversetransformation{1.f};
};
