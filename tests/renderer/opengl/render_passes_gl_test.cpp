// Whole frames of the OpenGL 3.3 renderer on OpenGL 3.3 core and ES 3.0: what reaches the window without a scenario
// and through the post-processing chain, the shadow cascades, the environment map's redraws and the passes' set-up.
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/timer.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/smoke_sources.h"

namespace
{

TEST_P(frame_test, without_a_scenario_and_with_skiprendering_the_window_is_black)
{
    ASSERT_TRUE(init());
    for (bool const ready : {false, true})
    {
        SCOPED_TRACE(ready ? "scenario loaded, gfx.skiprendering" : "no scenario");
        simulation::is_ready = ready;
        Global.gfx_skiprendering = ready;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(frame());
        EXPECT_EQ(window_pixel(32, 32), (rgba{0, 0, 0, 255}));
        EXPECT_EQ(window_pixel(0, 63), (rgba{0, 0, 0, 255}));
    }
}

TEST_P(frame_test, a_smoke_particle_reaches_the_window_through_every_chain)
{
    placed_smoke smoke;
    // a big particle straight before the camera, which looks down -z from the origin
    smoke.add({0.0, 0.0, -10.0}, 6.f, {0.8f, 0.5f, 0.3f}, {{0.0, 0.0, -10.0}}, 12.f, 1.f);
    simulation::is_ready = true;

    Global.gfx_skippipeline = true;
    ASSERT_TRUE(restart());
    ASSERT_TRUE(frame());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto const direct = window_pixel(32, 32);
    EXPECT_GT(direct[0], direct[2] + 20) << "the particle's colour is not there";

    struct chain
    {
        bool motionblur;
        bool aberration;
    };
    for (auto const& [motionblur, aberration] : {chain{false, false}, chain{true, false}, chain{false, true},
                                                 chain{true, true}})
    {
        SCOPED_TRACE(std::string("motion blur ") + (motionblur ? "on" : "off") + ", chromatic aberration " +
                     (aberration ? "on" : "off"));
        Global.gfx_skippipeline = false;
        Global.gfx_postfx_motionblur_enabled = motionblur;
        Global.gfx_postfx_chromaticaberration_enabled = aberration;
        ASSERT_TRUE(restart());
        ASSERT_TRUE(frame());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        auto const found = window_pixel(32, 32);
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            // the tone curve of the tone-mapping pass, applied to what the direct frame shows
            auto const c = linear(direct[channel]);
            auto const expected = encoded(c / (c + 1.f) * 1.6f);
            EXPECT_NEAR(found[channel], expected, 6) << "channel " << channel;
        }
    }
    EXPECT_EQ(renderer->colour_pass().draw_stats.particles, 1u);
}

TEST_P(frame_test, a_white_shadow_colour_leaves_the_cascades_cleared)
{
    simulation::is_ready = true;
    ASSERT_TRUE(init());
    renderer->set_shadow_color(glm::vec4(1.f));
    auto* map = renderer->shadow_map();
    ASSERT_NE(map, nullptr);
    if (!gles())
    {
        // the layers hold 1 before the frame
        std::vector<float> const ones(256 * 256 * 3, 1.f);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, map->id);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 256, 256, 3, GL_DEPTH_COMPONENT, GL_FLOAT, ones.data());
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        opengl_texture::reset_unit_cache();
    }
    ASSERT_TRUE(frame());
    auto const splits = renderer_opengl::shadow_splits(256, Global.shadowtune_range);
    for (int cascade = 0; cascade < 3; ++cascade)
    {
        auto const end = splits[static_cast<std::size_t>(cascade) + 1] + 3.f - static_cast<float>(cascade);
        EXPECT_FLOAT_EQ(renderer->scene_block().cascade_end[cascade], end * end);
        EXPECT_EQ(renderer->shadow_passes()[static_cast<std::size_t>(cascade)].draw_mode, rendermode::shadows);
    }
    if (gles())
    {
        return; // OpenGL ES reads no depth texture back
    }
    // the layers were cleared (to 0, reversed depth) and nothing was drawn into them
    std::vector<float> depths(256 * 256 * 3, -1.f);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, map->id);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    opengl_texture::reset_unit_cache();
    EXPECT_TRUE(std::all_of(depths.begin(), depths.end(), [](float depth) { return depth == 0.f; }));
}

TEST_P(frame_test, the_environment_map_is_redrawn_after_1000_m)
{
    simulation::is_ready = true;
    // only travel counts
    Global.gfx_reflections_framerate = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(init());
    auto* cube = renderer->environment_map();
    ASSERT_NE(cube, nullptr);
    // a face's centre read back, or painted with a mark
    auto const on_face = [&](int face, std::optional<glm::vec3> mark) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                               cube->id(), 0);
        std::array<float, 4> value{-1.f, -1.f, -1.f, -1.f};
        if (mark)
        {
            glClearColor(mark->r, mark->g, mark->b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        else
        {
            glReadPixels(512, 512, 1, 1, GL_RGBA, GL_FLOAT, value.data());
        }
        glDeleteFramebuffers(1, &framebuffer);
        gl_binding_cache::reset();
        bind_target();
        return glm::vec3(value[0], value[1], value[2]);
    };
    glm::vec3 const mark(1.f, 0.f, 1.f);
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->environment_update_location(), glm::dvec3(0.0));
    // the first frame draws the map: the sky reaches every face but the one looking down
    for (int face : {0, 1, 2, 4, 5})
    {
        auto const sky = on_face(face, std::nullopt);
        if (!gles())
        {
            EXPECT_GT(sky.b, 0.f) << "face " << face;
        }
        on_face(face, mark);
    }
    place_camera({999.0, 0.0, 0.0});
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->environment_update_location(), glm::dvec3(0.0));
    if (!gles())
    {
        EXPECT_EQ(on_face(2, std::nullopt), mark) << "redrawn before 1000 m";
    }
    place_camera({1000.0, 0.0, 0.0});
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->environment_update_location(), glm::dvec3(1000.0, 0.0, 0.0));
    if (!gles())
    {
        EXPECT_NE(on_face(2, std::nullopt), mark) << "not redrawn at 1000 m";
    }
}

// the nearest and farthest distance of the pass's culling frustum from its camera
std::pair<float, float> depth_span(renderpass_config const& pass)
{
    float nearest = std::numeric_limits<float>::max();
    float farthest = 0.f;
    for (auto const& point : pass.pass_camera.frustum_points())
    {
        auto const distance = -(glm::mat3(pass.view) * glm::vec3(point)).z;
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    return {nearest, farthest};
}

TEST_P(frame_test, passes_take_their_reach_and_planes)
{
    simulation::is_ready = true;
    ASSERT_TRUE(init());
    auto& viewport = *renderer->viewports().front();
    struct row
    {
        float fog, zoom, range;
    };
    for (auto const& [fog, zoom, range] : {row{800.f, 1.f, 2000.f}, row{5000.f, 2.f, 2500.f}, row{1200.f, 1.f, 2400.f}})
    {
        SCOPED_TRACE(fog);
        Global.fog_end = fog;
        Global.overcast = 0.1f;
        Global.zoom_factor = zoom;
        // the colour pass's lights keep the fog range the next set-up reads
        ASSERT_TRUE(frame());
        EXPECT_FLOAT_EQ(renderer->fog_range(), fog);
        renderpass_config pass;
        renderer->setup_pass(viewport, pass, rendermode::color, 0.f, 1.f, false);
        EXPECT_FLOAT_EQ(pass.draw_range, range);
        auto const [nearest, farthest] = depth_span(pass);
        EXPECT_NEAR(nearest, 0.1f * zoom, 1e-3f * zoom);
        // the corners come through the inverse of a projection spanning 0.1 m to kilometres
        EXPECT_NEAR(farthest, range, range * 1e-2f);
    }
    Global.zoom_factor = 1.f;
    renderpass_config pick;
    renderer->setup_pass(viewport, pick, rendermode::pickcontrols, 0.f, 1.f, false);
    EXPECT_FLOAT_EQ(pick.draw_range, 50.f);
    EXPECT_NEAR(depth_span(pick).second, 50.f, 0.05f);
    // the overcast thins the fog
    Global.fog_end = 3000.f;
    Global.overcast = 1.5f;
    ASSERT_TRUE(frame());
    EXPECT_FLOAT_EQ(renderer->fog_range(), 1000.f);
}

INSTANTIATE_TEST_SUITE_P(contexts, frame_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace

namespace
{

// What the update's once-a-second step leaves: the draw-range factor adapted and the last GL error drained.
TEST_P(frame_test, the_update_adapts_once_a_second_and_keeps_the_last_gl_error)
{
    ASSERT_TRUE(init());
    value_guard<float> factor(Global.heightbase, 1.f);
    value_guard<float> target(Global.targetfps, 50.f);
    value_guard<float> average(Global.fpsaverage, 0.f);
    value_guard<std::string> error(Global.last_gl_error, std::string("1285 (GL_OUT_OF_MEMORY)"));
    // frames of 20 ms: 50 per second, the target itself, which raises the factor
    value_guard<float> frame_time(stopwatches::mainloop_total.accumulator, 400.f);
    // the accumulator reaches a second at the 63rd step of 0.016 s
    for (int step = 0; step < 62; ++step)
    {
        renderer->update(0.016);
    }
    EXPECT_FLOAT_EQ(Global.heightbase, 1.f);
    // Mesa keeps one error at a time: the drained one replaces the text of an earlier one
    glLineWidth(-1.f);
    renderer->update(0.016);
    EXPECT_FLOAT_EQ(Global.heightbase, 1.05f);
    EXPECT_FLOAT_EQ(renderer->framerate(), 50.f);
    EXPECT_EQ(Global.last_gl_error, "1281 (GL_INVALID_VALUE)");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (int step = 0; step < 62; ++step)
    {
        renderer->update(0.016);
    }
    EXPECT_FLOAT_EQ(Global.heightbase, 1.05f);
}

} // namespace
