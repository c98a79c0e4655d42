/*
 * Turns projection and view into culling planes and camera-relative frustum corners; the
 * visibility tests read only the planes, so they answer for the matrices last given to
 * update_frustum.
 */
#include "gfx/render_camera.h"

#include <iterator>

void render_camera::update_frustum(glm::mat4 const& projection, glm::mat4 const& view)
{
    m_frustum.build(projection, view);
    // the corners are kept relative to the camera, so the view loses its translation
    auto rotation = view;
    rotation[3] = glm::vec4(0.f, 0.f, 0.f, 1.f);
    m_inversetransformation = glm::inverse(projection * rotation);
    m_frustumpoints.assign(std::begin(ndc_cube_corners), std::end(ndc_cube_corners));
    for (auto& point : m_frustumpoints)
    {
        point = m_inversetransformation * point;
        // Under a perspective projection the inverse leaves w different from 1; without this
        // division the corners would not be real positions.
        point /= point.w;
    }
}

bool render_camera::visible(glm::dvec3 const& centre, float radius) const
{
    auto const point = glm::vec3(centre);
    return m_frustum.sphere_distance(point.x, point.y, point.z, radius) > 0.f;
}

bool render_camera::visible_vehicle(glm::dvec3 const& position, double half_length) const
{
    // A half length of 10 is tested with a radius of 12.5.
    return visible(position, static_cast<float>(half_length * 1.25));
}
