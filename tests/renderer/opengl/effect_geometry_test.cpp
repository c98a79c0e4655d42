// What the effect drawers compute before anything reaches the graphics card: the precipitation shell, the texture
// the weather asks for, and the order in which smoke sources are drawn.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "gfx/render_camera.h"
#include "renderer/opengl/effect_drawers.h"
#include "renderer/opengl/smoke_billboards.h"
#include "tests/renderer/opengl/smoke_sources.h"

namespace
{

TEST(precipitation_shell, eighteen_steps_give_four_shells_of_four_rings)
{
    precipitation_shell shell;
    opengl33_precipitation_drawer::create(shell, 18);
    ASSERT_EQ(shell.m_vertices.size(), 304u);
    ASSERT_EQ(shell.m_uvs.size(), 304u);
    ASSERT_EQ(shell.m_indices.size(), 288u * 3);
    for (auto const index : shell.m_indices)
    {
        EXPECT_LT(index, 304u);
    }
    // the outer shell's poles stand ten radii above and below, its equator rings at its radius x cos 30 degrees
    EXPECT_NEAR(shell.m_vertices.front().y, 250.f, 1e-3f);
    EXPECT_NEAR(shell.m_vertices[19 * 3].y, -250.f, 1e-3f);
    EXPECT_NEAR(glm::length(glm::vec2(shell.m_vertices[19].x, shell.m_vertices[19].z)), 25.f * std::sqrt(3.f) / 2.f,
                1e-3f);
    // the innermost shell comes last; its texture runs once around and the poles stand half a step inwards
    auto const inner = 3 * 4 * 19;
    EXPECT_NEAR(glm::length(shell.m_vertices[inner + 19]), std::sqrt(0.75f + 25.f), 1e-4f);
    EXPECT_NEAR(shell.m_uvs[inner + 18 + 19].x, 1.f, 1e-5f);
    EXPECT_NEAR(shell.m_uvs[inner].x, 1.f / 36.f, 1e-5f);
    EXPECT_NEAR(shell.m_uvs[inner + 3 * 19].x, -1.f / 36.f, 1e-5f);
}

TEST(precipitation_shell, the_weather_and_the_overcast_choose_the_texture)
{
    struct row
    {
        char const* weather;
        float overcast;
        std::string texture;
    };
    for (auto const& [weather, overcast, texture] : {row{"rain:", 1.2f, "fx/rain_light"},
                                                     row{"rain:", 1.35f, "fx/rain_medium"},
                                                     row{"snow:", 1.34f, "fx/snow_light"},
                                                     row{"snow:", 2.f, "fx/snow_medium"},
                                                     row{"overcast:", 1.5f, ""},
                                                     row{"clear:", 0.1f, ""}})
    {
        EXPECT_EQ(renderer_opengl::precipitation_texture_name(weather, overcast), texture) << weather << overcast;
    }
}

TEST(smoke_order, visible_sources_come_nearest_first_and_equal_distances_in_list_order)
{
    placed_smoke smoke;
    smoke.add({0.0, 0.0, -50.0}, 5.f, glm::vec3(0.1f), {});  // 45 m
    smoke.add({0.0, 0.0, -20.0}, 2.f, glm::vec3(0.2f), {});  // 18 m
    smoke.add({0.0, 0.0, 40.0}, 1.f, glm::vec3(0.3f), {});   // behind the camera
    smoke.add({10.0, 0.0, -16.0}, 1.f, glm::vec3(0.4f), {}); // 17.87 m
    smoke.add({0.0, 0.0, -21.0}, 3.f, glm::vec3(0.5f), {});  // 18 m, after the other one
    render_camera culling;
    auto const projection = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 1000.f);
    culling.update_frustum(projection, glm::mat4(1.f));
    effect_camera const camera{glm::dvec3(0.0), &culling, glm::mat3(1.f)};
    auto const sources = renderer_opengl::visible_smoke_sources(camera);
    ASSERT_EQ(sources.size(), 4u);
    auto const& all = simulation::Particles.sources();
    EXPECT_EQ(sources[0], &all[3]);
    EXPECT_EQ(sources[1], &all[1]);
    EXPECT_EQ(sources[2], &all[4]);
    EXPECT_EQ(sources[3], &all[0]);
}

TEST(smoke_order, a_square_faces_the_camera_and_turns_with_its_particle)
{
    smoke_particle particle;
    particle.position = {3.0, 2.0, 1.0};
    particle.size = 2.f;
    particle.rotation = glm::radians(90.f);
    // a camera at (1, 2, 1) looking along +x: the view rotation maps +x to -z
    auto const view = glm::lookAt(glm::vec3(0.f), glm::vec3(1.f, 0.f, 0.f), glm::vec3(0.f, 1.f, 0.f));
    effect_camera const camera{glm::dvec3(1.0, 2.0, 1.0), nullptr, glm::mat3(view)};
    // the corner (0.5, 0) turned a quarter is (0, 0.5), scaled to (0, 1): straight up from the particle
    auto const up = renderer_opengl::billboard_position(particle, {0.5f, 0.f, 0.f}, camera);
    EXPECT_NEAR(glm::distance(up, glm::vec3(2.f, 1.f, 0.f)), 0.f, 1e-5f);
    // every corner lies in the plane facing the camera
    for (auto const& corner : particle_triangles)
    {
        EXPECT_NEAR(renderer_opengl::billboard_position(particle, corner.position, camera).x, 2.f, 1e-5f);
    }
}

} // namespace
