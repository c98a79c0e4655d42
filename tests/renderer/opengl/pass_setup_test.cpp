// The pass set-up's geometry that needs no GL: cascade splits and ends, the colour pass's reach, the sun's
// quantisation, the shadow light camera's fit, the cube faces and when the environment map is due.
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "renderer/opengl/render_pass.h"

namespace
{

using namespace renderer_opengl;

TEST(shadow_cascades, splits_and_ends_follow_the_map_size_and_range)
{
    struct row
    {
        std::uint32_t size;
        float range;
        std::array<float, 4> splits;
    };
    for (auto const& [size, range, splits] : {
             row{2048, 250.f, {0.f, 250.f / 32.f, 250.f / 8.f, 250.f}},
             row{1024, 250.f, {0.f, 250.f / 32.f, 250.f / 8.f, 250.f}},
             row{4096, 250.f, {0.f, 250.f / 16.f, 250.f / 4.f, 500.f}},
             // whole steps of the size: 6000 / 2048 is 2
             row{6000, 100.f, {0.f, 100.f / 16.f, 100.f / 4.f, 200.f}},
         })
    {
        SCOPED_TRACE(size);
        auto const found = shadow_splits(size, range);
        for (std::size_t index = 0; index < 4; ++index)
        {
            EXPECT_FLOAT_EQ(found[index], splits[index]);
        }
        for (int cascade = 0; cascade < 3; ++cascade)
        {
            auto const end = splits[static_cast<std::size_t>(cascade) + 1] + 3.f - static_cast<float>(cascade);
            EXPECT_FLOAT_EQ(cascade_end_squared(found, cascade), end * end);
        }
    }
}

TEST(colour_pass, reaches_at_least_2000_m_and_at_most_twice_the_fog)
{
    struct row
    {
        float range, fog, expected;
    };
    for (auto const& [range, fog, expected] : {row{2500.f, 500.f, 2000.f}, row{2500.f, 5000.f, 2500.f},
                                               row{10000.f, 3000.f, 6000.f}, row{1000.f, 10000.f, 2000.f}})
    {
        EXPECT_FLOAT_EQ(colour_draw_range(range, fog), expected) << range << " " << fog;
    }
}

TEST(sun_direction, is_quantised_in_steps_of_a_250th_and_normalised)
{
    // components in the middle of their steps
    glm::vec3 const sun(0.3f, -0.8f, 0.2f);
    auto const quantised = quantize_sun_direction(sun);
    EXPECT_NEAR(glm::length(quantised), 1.f, 1e-6f);
    glm::vec3 expected;
    for (int axis = 0; axis < 3; ++axis)
    {
        expected[axis] = std::nearbyint(sun[axis] * 249.99998f) * 0.004f;
    }
    expected = glm::normalize(expected);
    EXPECT_NEAR(glm::distance(quantised, expected), 0.f, 1e-6f);
    EXPECT_NEAR(glm::distance(quantised, glm::normalize(sun)), 0.f, 1e-6f);
    // a sun that moves less than a step leaves it as it was
    auto const moved = quantize_sun_direction(sun + glm::vec3(0.0015f, 0.f, -0.0015f));
    EXPECT_EQ(moved, quantised);
    // halves go to the even neighbour: 2.5 steps become 2, 3.5 become 4
    auto const halves = quantize_sun_direction(glm::vec3(2.5f / 249.99998f, 3.5f / 249.99998f, 0.f));
    EXPECT_NEAR(halves.x / halves.y, 2.f / 4.f, 1e-5f);
}

// eight corners of a box before a camera at the origin looking down -z
std::vector<glm::vec3> frustum_box(float n, float f)
{
    std::vector<glm::vec3> corners;
    for (float z : {-n, -f})
    {
        for (float x : {-z, z})
        {
            for (float y : {-z, z})
            {
                corners.emplace_back(x * 0.5f, y * 0.5f, z);
            }
        }
    }
    return corners;
}

TEST(shadow_fit, the_light_never_comes_from_below_11_5_degrees)
{
    for (glm::vec3 const sun : {glm::vec3(1.f, -0.05f, 0.f), glm::vec3(0.f, 0.3f, 1.f), glm::vec3(1.f, -1.f, 0.f)})
    {
        auto const fit = fit_shadow_camera(frustum_box(1.f, 30.f), glm::dvec3(0.0), glm::dvec3(0.0),
                                           glm::normalize(sun), -0.2f, 0.f, 30.f, 2048, true);
        // the light camera looks down its -z: the third row of the rotation, negated
        glm::vec3 const forward(-fit.view[0][2], -fit.view[1][2], -fit.view[2][2]);
        auto const elevation = glm::degrees(std::asin(-forward.y));
        EXPECT_GE(elevation, 11.5f - 0.05f) << sun.x << " " << sun.y << " " << sun.z;
        if (sun.y < -0.5f)
        {
            EXPECT_NEAR(elevation, 45.f, 0.01f);
        }
    }
}

TEST(shadow_fit, texels_keep_their_place_while_the_camera_moves_less_than_a_step)
{
    glm::vec3 const sun = glm::normalize(glm::vec3(0.4f, -0.7f, 0.3f));
    glm::dvec3 const world_point(1003.25, 2.5, -497.75);
    auto const projected = [&](glm::dvec3 const& camera) {
        auto const fit = fit_shadow_camera(frustum_box(1.f, 30.f), camera, glm::dvec3(0.0), sun, -0.2f, 0.f, 30.f,
                                           2048, true);
        // drawn relative to the fit's centre
        auto const relative = glm::vec3(world_point - fit.centre);
        return glm::vec2(fit.projection * fit.view * glm::vec4(relative, 1.f));
    };
    glm::dvec3 const camera(1000.0, 2.0, -500.0);
    auto const before = projected(camera);
    double const texel = 2.0 / 2048.0;
    // small moves: the bounds stay, the point falls on the same spot of the map
    for (glm::dvec3 const step : {glm::dvec3(0.01, 0.0, 0.0), glm::dvec3(0.0, 0.0, 0.02), glm::dvec3(0.003)})
    {
        auto const after = projected(camera + step);
        EXPECT_NEAR(after.x, before.x, texel * 0.01) << step.x << " " << step.z;
        EXPECT_NEAR(after.y, before.y, texel * 0.01) << step.x << " " << step.z;
    }
    // the bounds move in whole steps of q (here 30 m): the map's left edge sits on a multiple of it in light space
    auto const fit = fit_shadow_camera(frustum_box(1.f, 30.f), camera, glm::dvec3(0.0), sun, -0.2f, 0.f, 30.f, 2048,
                                       true);
    auto const inverse = glm::inverse(glm::dmat4(fit.projection));
    auto const left = glm::dvec3(inverse * glm::dvec4(-1.0, 0.0, 0.5, 1.0));
    auto const light = glm::dmat4(fit.view);
    auto const centre_in_light = glm::dvec3(light * glm::dvec4(fit.centre, 1.0));
    auto const edge = left.x + centre_in_light.x;
    double const q = 30.0;
    auto const remainder = std::abs(edge / q - std::round(edge / q)) * q;
    // within the texel snap of half a texel of the map's width
    auto const width = 2.0 / fit.projection[0][0];
    EXPECT_LT(remainder, width / 2048.0 + 1e-6);
}

TEST(cube_faces, look_along_the_axes_with_their_up_vectors)
{
    struct row
    {
        glm::vec3 direction, up;
    };
    std::array<row, 6> const faces{{{{1, 0, 0}, {0, -1, 0}},
                                    {{-1, 0, 0}, {0, -1, 0}},
                                    {{0, 1, 0}, {0, 0, 1}},
                                    {{0, -1, 0}, {0, 0, -1}},
                                    {{0, 0, 1}, {0, -1, 0}},
                                    {{0, 0, -1}, {0, -1, 0}}}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        auto const view = glm::mat3(cube_face_view(face));
        auto const& [direction, up] = faces[static_cast<std::size_t>(face)];
        EXPECT_NEAR(glm::distance(view * direction, glm::vec3(0.f, 0.f, -1.f)), 0.f, 1e-6f);
        EXPECT_NEAR(glm::distance(view * up, glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-6f);
    }
}

TEST(environment_map, is_due_after_its_interval_or_1000_m)
{
    double const infinite = std::numeric_limits<double>::infinity();
    struct row
    {
        double interval, elapsed, travelled;
        bool due;
    };
    for (auto const& [interval, elapsed, travelled, due] : {
             row{300.0, 10.0, 0.0, false},
             row{300.0, 300.0, 0.0, true},
             row{300.0, 10.0, 1000.0, true},
             row{300.0, 299.9, 999.9, false},
             // "gfx.reflections.framerate" 0: only travel counts
             row{infinite, 1e9, 999.0, false},
             row{infinite, 0.0, 1000.0, true},
             // no interval: never
             row{0.0, 1e9, 1e9, false},
         })
    {
        EXPECT_EQ(environment_map_due(interval, elapsed, travelled), due)
            << interval << " " << elapsed << " " << travelled;
    }
}

} // namespace
